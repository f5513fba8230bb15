// How long the GUI thread stalls while the engine connects, switches country and disconnects in the
// demo world, with the stand-in core taking its time over every call (2 s by default, as an adapter
// bring-up on Windows does). A 1 ms timer on the GUI thread measures its own lateness; the figures are
// the longest gap and the gaps over one 60 Hz frame (16 ms).
//
// For comparison the same core calls are then made directly on the GUI thread, as the engine did
// before its core calls moved to a thread of their own.
//
// On a loaded machine the GUI thread also waits for a CPU; each gap is therefore reported twice: as
// wall time, and as wall time less what the thread spent waiting in the run queue (the kernel's
// schedstat), which leaves what the client itself cost: its own work and any blocking wait.
//
//   LD_LIBRARY_PATH=build/core-standin build/bench/bench_event_loop_stall [--core-delay 2000] [--idle 4000]
#include "app/app_context.h"
#include "demo/demo_world.h"
#include "mcore/mcore_adapter_state.h"
#include "mcore/mcore_ffi.h"

#include <QCommandLineParser>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace mirvalo;

namespace {

constexpr qint64 kFrameMs = 16;

// How long the calling thread has waited in the run queue for a CPU so far, in nanoseconds.
qint64 runQueueWaitNs() {
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}

// The GUI thread's own lateness, seen from a 1 ms timer.
class StallMeter {
public:
    StallMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] { sample(); });
    }
    void start() {
        _wall.clear();
        _own.clear();
        _clock.start();
        _last = 0;
        _lastQueued = runQueueWaitNs();
        _timer.start();
    }
    void stop() { _timer.stop(); }

    // Prints the figures; true when no gap, less run-queue waits, was over one frame.
    bool report(const char* what) const {
        std::printf(
            "%-40s wall: longest %7.1f ms, %3lld over %lld ms | less run-queue waits: longest %7.1f ms, "
            "%3lld over %lld ms | %5zu ticks in %.1f s\n",
            what, longest(_wall), over(_wall), static_cast<long long>(kFrameMs), longest(_own), over(_own),
            static_cast<long long>(kFrameMs), _wall.size(), double(_clock.nsecsElapsed()) / 1e9);
        std::fflush(stdout);
        return over(_own) == 0;
    }

private:
    static double longest(const std::vector<qint64>& gaps) {
        return gaps.empty() ? 0 : double(*std::max_element(gaps.begin(), gaps.end())) / 1e6;
    }
    static long long over(const std::vector<qint64>& gaps) {
        return std::count_if(gaps.begin(), gaps.end(), [](qint64 ns) { return ns > kFrameMs * 1'000'000; });
    }
    void sample() {
        const qint64 now = _clock.nsecsElapsed();
        const qint64 queued = runQueueWaitNs();
        // What the timer was late by: the gap beyond its own millisecond.
        const qint64 late = std::max<qint64>(0, now - _last - 1'000'000);
        _wall.push_back(late);
        _own.push_back(std::max<qint64>(0, late - (queued - _lastQueued)));
        // The monotonic clock's reading is the one `perf record -k CLOCK_MONOTONIC` stamps samples with.
        if (qEnvironmentVariableIsSet("STALL_TRACE") && _own.back() > kFrameMs * 1'000'000) {
            timespec mono{};
            clock_gettime(CLOCK_MONOTONIC, &mono);
            std::printf("  stall %.1f ms ending %s (monotonic %.6f s)\n", double(_own.back()) / 1e6,
                        qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))),
                        double(mono.tv_sec) + double(mono.tv_nsec) / 1e9);
        }
        _last = now;
        _lastQueued = queued;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _lastQueued = 0;
    std::vector<qint64> _wall;
    std::vector<qint64> _own;
};

// Runs the event loop until `done` or `ms` have passed. The loop blocks in its own wait between
// events, so the 1 ms timer is served on time (QTest::qWaitFor sleeps up to 10 ms a pass and hides
// every stall shorter than that).
bool waitFor(const std::function<bool()>& done, int ms) {
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QElapsedTimer clock;
    clock.start();
    bool met = done();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        met = done();
        if (met || clock.elapsed() >= ms)
            loop.quit();
    });
    if (!met) {
        check.start();
        loop.exec();
    }
    return met;
}

void waitMs(int ms) {
    waitFor([] { return false; }, ms);
}

const QString kConfig =
    QStringLiteral(R"({"outbounds":[{"tag":"proxy","protocol":"vless"}],)"
                   R"("inbounds":[{"listen":"127.0.0.1","port":10808,"protocol":"socks"}]})");

int failed(const char* what, const VpnController& vpn) {
    std::fprintf(stderr, "%s (status %d, error \"%s\")\n", what, int(vpn.status()),
                 qPrintable(vpn.error().value_or(QString())));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption delayOption(QStringLiteral("core-delay"),
                                         QStringLiteral("Milliseconds the stand-in core takes per call."),
                                         QStringLiteral("ms"), QStringLiteral("2000"));
    const QCommandLineOption idleOption(QStringLiteral("idle"),
                                        QStringLiteral("Milliseconds the meter runs alone first."),
                                        QStringLiteral("ms"), QStringLiteral("4000"));
    parser.addOption(delayOption);
    parser.addOption(idleOption);
    parser.process(app);
    const int delay = parser.value(delayOption).toInt();

    DemoWorld world;
    if (!world.start() || !setStandinDelay(delay)) {
        std::fprintf(stderr, "the demo world or the stand-in core (LD_LIBRARY_PATH) is missing\n");
        return 1;
    }
    QTemporaryDir profile;
    AppContext::Options options;
    options.settingsFile = profile.filePath(QStringLiteral("settings.ini"));
    options.memorySecrets = true;
    options.endpoints = world.endpoints();
    options.commands = &world.host;
    // The stand-in core, by the name the demo world reads its state under (found on the library path).
    options.coreLibrary = world.coreLibrary;
    AppContext context(std::move(options));
    VpnController& vpn = context.vpn();
    vpn.setUid(DemoService::kUuid);
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load =
        loadavg.open(QIODevice::ReadOnly) ? loadavg.readLine().trimmed() : QByteArray("?");
    std::printf("stand-in core: %d ms per call; machine load (1, 5, 15 min, …): %s\n", delay,
                load.constData());

    const int limit = 60000 + delay * 10;
    const auto settled = [&](VpnStatus status) {
        return waitFor([&] { return vpn.status() == status; }, limit);
    };

    // The machine's own noise: the meter alone, nothing else running.
    StallMeter meter;
    meter.start();
    waitMs(parser.value(idleOption).toInt());
    meter.stop();
    meter.report("idle (the machine's own noise)");

    bool smooth = true;
    // Two rounds: the first meets what a process does once (the network stack's first use, the core
    // library's loading); the second is every later connect.
    for (const char* round : {"first round", "second round"}) {
        std::printf("%s\n", round);
        meter.start();
        auto connecting = vpn.connect(1);
        if (!settled(VpnStatus::connected))
            return failed("the connect never finished", vpn);
        meter.stop();
        smooth = meter.report("  connect") && smooth;

        meter.start();
        auto switching = vpn.switchTo(2);
        if (!waitFor([&] { return switching.isReady(); }, limit) || vpn.status() != VpnStatus::connected)
            return failed("the country switch never finished connected", vpn);
        meter.stop();
        smooth = meter.report("  switch country") && smooth;

        meter.start();
        auto disconnecting = vpn.disconnect();
        if (!waitFor([&] { return disconnecting.isReady(); }, limit))
            return failed("the disconnect never finished", vpn);
        meter.stop();
        smooth = meter.report("  disconnect") && smooth;
    }

    // The same four calls on the GUI thread itself.
    McoreFfi direct;
    bool called = false;
    meter.start();
    QTimer::singleShot(5, [&] {
        direct.setAsset(QStringLiteral("."));
        direct.start(kConfig);
        direct.startTun(kTunUrl, kTunProxy, kTunMtu);
        direct.stopTun();
        direct.stop();
        called = true;
    });
    waitFor([&] { return called; }, limit);
    waitMs(20);
    meter.stop();
    meter.report("the same core calls on the GUI thread");
    std::printf("goal: no gap over %lld ms (less run-queue waits) while the engine connects, switches and "
                "disconnects: %s\n",
                static_cast<long long>(kFrameMs), smooth ? "met" : "MISSED");
    return 0;
}
