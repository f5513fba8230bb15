/*
 * Times the first frames of the main shell and prints them to standard output, then hides or
 * minimises the window on request. The work is split over two window signals that may come from
 * the render thread: one evaluates each milestone's condition while the scene is synchronised, the
 * other waits for the swap that follows. Printing and window changes are queued back to the
 * window's own thread. The two atomic flags of a milestone carry its progress from one signal to
 * the other.
 */
#include "app/startup_probe.h"

#include "platform/whole_number.h"

#include <QMetaEnum>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace mirvalo {

namespace {

void printLine(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is normally block-buffered, so without the flush a reading process would
    // get the line late.
    std::fflush(stdout);
}

QQuickItem* currentPage(QQuickItem* stack) {
    return stack->property("currentItem").value<QQuickItem*>();
}

bool showsMainShell(QQuickItem* stack) {
    const QQuickItem* page = currentPage(stack);
    return page != nullptr && page->objectName() == QLatin1String("mainShellPage");
}

void scheduleAway(QQuickWindow* window, const FrameProbe& probe) {
    if (probe.hideAfterMs) {
        // The window is the timer's context, so the timer does nothing once the window is
        // destroyed. The delay runs from the handling of the first frame, not from process start.
        QTimer::singleShot(*probe.hideAfterMs, window, [window] { window->hide(); });
    }
    if (probe.minimizeAfterMs) {
        QTimer::singleShot(*probe.minimizeAfterMs, window, [window] { window->showMinimized(); });
    }
}

// A frame worth reporting. Its condition is read while the scene is synchronised (the GUI thread
// waits then), and it counts once that same frame has been swapped.
struct Milestone {
    QByteArray name;
    std::function<bool()> reached;
    std::atomic<bool> synced{false};
    std::atomic<bool> done{false};
};

} // namespace

bool readMs(const QCommandLineParser& parser, const QCommandLineOption& option, std::optional<int>& out) {
    if (!parser.isSet(option)) {
        return true;
    }
    const std::optional<qint64> ms = wholeNumber(parser.value(option));
    // Checked before the narrowing to int: 0 and 2147483647 pass, 2147483648 is refused. On
    // refusal `out` keeps its earlier value.
    if (!ms || *ms < 0 || *ms > std::numeric_limits<int>::max()) {
        return false;
    }
    out = int(*ms);
    return true;
}

void watchFirstShellFrame(QQuickWindow* window, QElapsedTimer sinceStart, FrameProbe probe) {
    auto* stack = window->findChild<QQuickItem*>(QStringLiteral("rootStack"));
    if (stack == nullptr) {
        qWarning("first frame: the window has no root stack");
        return;
    }
    auto first = std::make_shared<Milestone>();
    first->name = "first-frame";
    first->reached = [stack] { return showsMainShell(stack); };
    auto inPlace = std::make_shared<Milestone>();
    inPlace->name = "shell-in-place";
    inPlace->reached = [stack] { return showsMainShell(stack) && !stack->property("busy").toBool(); };
    const QList<std::shared_ptr<Milestone>> milestones{first, inPlace};

    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [milestones] {
            for (const std::shared_ptr<Milestone>& m : milestones) {
                // Once synced, the condition is not read again, so a later page change cannot
                // withdraw a milestone.
                if (!m->synced && m->reached()) {
                    m->synced = true;
                }
            }
        },
        Qt::DirectConnection);
    // The direct connection runs this on the emitting thread at the swap itself; a queued one
    // would add the event loop's delay to the measured time.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, milestones, first, sinceStart, probe] {
            for (const std::shared_ptr<Milestone>& m : milestones) {
                // The signal comes with every frame; exchange returns the earlier value, so each
                // milestone gets past this line once.
                if (!m->synced || m->done.exchange(true)) {
                    continue;
                }
                // Read before the call is queued, so a busy GUI thread does not inflate the
                // figure.
                const qint64 ms = sinceStart.elapsed();
                const bool isFirst = m == first;
                QMetaObject::invokeMethod(
                    window,
                    [window, line = m->name + ' ' + QByteArray::number(ms), isFirst, probe] {
                        if (probe.report) {
                            printLine(line);
                        }
                        if (isFirst) {
                            scheduleAway(window, probe);
                        }
                    },
                    Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
    QObject::connect(window, &QWindow::visibilityChanged, window, [](QWindow::Visibility visibility) {
        printLine(QByteArray("visibility ") +
                  QMetaEnum::fromType<QWindow::Visibility>().valueToKey(visibility));
    });
}

} // namespace mirvalo
