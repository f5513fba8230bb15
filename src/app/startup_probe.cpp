/*
 * Measures how long the client takes to put the main shell on screen and reports it on standard
 * output. Two window signals work together: one notes that the synchronised scene holds the main
 * shell, and the next swap takes the time. The GUI thread then prints the line and starts the
 * timers that hide or minimise the window or open the details. Both signals can come from Qt
 * Quick's render thread, hence the direct connections and the shared atomics.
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
#include <limits>
#include <memory>

namespace mirvalo {

namespace {

void printLine(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    // Standard output is usually buffered when it goes to a pipe; without the flush a waiting
    // reader would get the line late.
    std::fflush(stdout);
}

QQuickItem* currentPage(QQuickItem* stack) {
    return stack->property("currentItem").value<QQuickItem*>();
}

bool showsMainShell(QQuickItem* stack) {
    const QQuickItem* page = currentPage(stack);
    return page != nullptr && page->objectName() == QLatin1String("mainShellPage");
}

// The delays all count from this call and not from one another: hide after 1000 and minimise after
// 3000 happen two seconds apart.
void scheduleAway(QQuickWindow* window, const FrameProbe& probe) {
    if (probe.hideAfterMs) {
        QTimer::singleShot(*probe.hideAfterMs, window, [window] { window->hide(); });
    }
    if (probe.minimizeAfterMs) {
        QTimer::singleShot(*probe.minimizeAfterMs, window, [window] { window->showMinimized(); });
    }
    if (probe.detailsAfterMs && probe.openDetails) {
        QTimer::singleShot(*probe.detailsAfterMs, window, probe.openDetails);
    }
}

} // namespace

bool readMs(const QCommandLineParser& parser, const QCommandLineOption& option, std::optional<int>& out) {
    if (!parser.isSet(option)) {
        return true;
    }
    const std::optional<qint64> ms = wholeNumber(parser.value(option));
    // The upper bound keeps the cast to int below exact: 2147483647 is accepted, 2147483648 is
    // refused and leaves `out` untouched.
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
    // Read while the scene is synchronised (the GUI thread waits then); counted once that same
    // frame has been swapped.
    auto synced = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [stack, synced] {
            if (!*synced && showsMainShell(stack)) {
                *synced = true;
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, synced, done, sinceStart, probe] {
            // The order of the two tests matters: `done` is exchanged only after the main shell
            // was synchronised, so swaps of earlier pages do not use up the single report.
            if (!*synced || done->exchange(true)) {
                return;
            }
            // Taken at the swap, before the hop to the GUI thread, so time spent in that thread's
            // queue is not counted.
            const qint64 ms = sinceStart.elapsed();
            QMetaObject::invokeMethod(
                window,
                [window, line = "first-frame " + QByteArray::number(ms), probe] {
                    if (probe.report) {
                        printLine(line);
                    }
                    scheduleAway(window, probe);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // Printed for every visibility change from now on, whatever probe.report says and without
    // waiting for the first frame.
    QObject::connect(window, &QWindow::visibilityChanged, window, [](QWindow::Visibility visibility) {
        printLine(QByteArray("visibility ") +
                  QMetaEnum::fromType<QWindow::Visibility>().valueToKey(visibility));
    });
}

} // namespace mirvalo
