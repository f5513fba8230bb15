#pragma once

// What the start-up benchmark (bench/startup_memory_idle.py) asks of a run of the client.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <functional>
#include <optional>

class QQuickWindow;

namespace mirvalo {

// The first frame of the main shell reported on standard output, then the window hidden and
// minimised at set times.
struct FrameProbe {
    bool report = false;
    std::optional<int> hideAfterMs;
    std::optional<int> minimizeAfterMs;
    // The connection details opened this long after that frame, by `openDetails`.
    std::optional<int> detailsAfterMs;
    std::function<void()> openDetails;

    bool wanted() const { return report || hideAfterMs || minimizeAfterMs || detailsAfterMs; }
};

// A non-negative number of milliseconds from the option, or none when it is absent; false when it
// is malformed.
bool readMs(const QCommandLineParser& parser, const QCommandLineOption& option, std::optional<int>& out);

// Reports "first-frame <ms since start>" for the first frame drawn with the main shell as the
// current page; then hides or minimises the window as the probe asks.
void watchFirstShellFrame(QQuickWindow* window, QElapsedTimer sinceStart, FrameProbe probe);

} // namespace mirvalo
