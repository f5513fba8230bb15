// How long a cancel takes, pressed while the ring says "Connecting…", against a core that takes its
// time over each start and stop (as the product's core does while Windows brings an adapter up).
// Goal: the cancel waits only for the native call already running, then stops what was started:
// at most the running call's remaining time + the stops of what it started + 1 s.
//
// bench_cancel [delay ms …]   (default: 0 2000 8000)
#include "engine/test_windows_world.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>

using namespace mirvalo;
using test::FakeService;
using test::WindowsWorld;

namespace {

struct Point {
    const char* name;
    QString call;  // the native call under way when the cancel comes; empty: the configuration request
    int stops = 0; // what that connect has started by then and must stop: MStop, and MStopTun
};

struct Figure {
    qint64 cancelMs = 0;
    qint64 boundMs = 0;
    bool ended = false;
};

Figure measure(int delayMs, const Point& point) {
    WindowsWorld w;
    // The product's limits: a slow core is never given up on here.
    w.tp.timing.coreCallLimit = 60s;
    w.tp.timing.engineWaitLimit = 180s;
    w.tp.timing.monitorTick = 60s;
    w.core.setDelay(std::chrono::milliseconds(delayMs));
    if (point.call.isEmpty()) {
        w.service.route("GET", QStringLiteral("/api/conf/xray"),
                        FakeService::delayed(LocalReply::text(WindowsWorld::configFor()), 400));
    }
    auto connecting = w.vpn().connect(1);
    QElapsedTimer sinceCall;
    const bool reached = WindowsWorld::waitUntil(
        [&] {
            if (point.call.isEmpty())
                return w.service.count(QStringLiteral("/api/conf/xray")) == 1;
            if (!w.core.entered().contains(point.call))
                return false;
            if (!sinceCall.isValid())
                sinceCall.start();
            return true;
        },
        120000);
    Figure figure;
    if (!reached)
        return figure;
    const qint64 remaining =
        point.call.isEmpty() ? 0
                             : std::max<qint64>(0, delayMs - (sinceCall.isValid() ? sinceCall.elapsed() : 0));
    figure.boundMs = remaining + qint64(point.stops) * delayMs + 1000;
    QElapsedTimer timer;
    timer.start();
    auto cancelling = w.vpn().disconnect();
    figure.ended = WindowsWorld::waitUntil([&] { return cancelling.isReady(); }, 180000);
    figure.cancelMs = timer.elapsed();
    WindowsWorld::waitUntil([&] { return connecting.isReady(); }, 180000);
    figure.ended = figure.ended && w.vpn().status() == VpnStatus::disconnected;
    return figure;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QList<int> delays;
    for (int i = 1; i < argc; ++i)
        delays << QString::fromLocal8Bit(argv[i]).toInt();
    if (delays.isEmpty())
        delays = {0, 2000, 8000};
    const QList<Point> points{
        {"during the configuration request", QString(), 0},
        {"during MStart", QStringLiteral("start"), 1},
        {"during MStartTun", QStringLiteral("startTun"), 2},
    };
    qInfo("goal: cancel <= remaining native call + stops of what it started + 1 s (ratio <= 1.00)");
    bool allMet = true;
    for (const int delay : delays) {
        for (const Point& point : points) {
            const Figure f = measure(delay, point);
            const double ratio = f.boundMs > 0 ? double(f.cancelMs) / double(f.boundMs) : 0;
            const bool met = f.ended && ratio <= 1.0;
            allMet = allMet && met;
            qInfo("core delay %5d ms, cancel %-33s %6lld ms, bound %6lld ms, ratio %.2f  %s", delay,
                  point.name, f.cancelMs, f.boundMs, ratio,
                  met ? "MET" : (f.ended ? "MISSED" : "DID NOT END"));
        }
    }
    qInfo("verdict: %s", allMet ? "MET" : "MISSED");
    return 0;
}
