// How long the GUI thread stalls while the engine connects, switches country and disconnects in the
// demo world, with the stand-in core taking its time over every call (2 s by default, as an adapter
// bring-up on Windows does). A 1 ms timer on the GUI thread measures its own lateness; the figures are
// the longest gap and the gaps over one 60 Hz frame (16 ms).
//
// For comparison the same core calls are then made directly on the GUI thread, as the engine did
// before its core calls moved to a thread of their own.
//
//   LD_LIBRARY_PATH=build/core-standin build/bench/bench_event_loop_stall [--core-delay 2000]
#include "app/app_context.h"
#include "demo/demo_world.h"
#include "mcore/mcore_adapter_state.h"
#include "mcore/mcore_ffi.h"

#include <QCommandLineParser>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>

using namespace mirvalo;

namespace {

constexpr qint64 kFrameMs = 16;

// The GUI thread's own lateness, seen from a 1 ms timer.
class StallMeter {
public:
    StallMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] { sample(); });
    }
    void start() {
        _gaps.clear();
        _clock.start();
        _last = 0;
        _timer.start();
    }
    void stop() { _timer.stop(); }

    void report(const char* what) const {
        const double longest =
            _gaps.empty() ? 0 : double(*std::max_element(_gaps.begin(), _gaps.end())) / 1e6;
        const auto over =
            std::count_if(_gaps.begin(), _gaps.end(), [](qint64 ns) { return ns > kFrameMs * 1'000'000; });
        std::printf("%-46s longest stall %8.1f ms, %3lld stalls over %lld ms, %6zu timer ticks in %.1f s\n",
                    what, longest, static_cast<long long>(over), static_cast<long long>(kFrameMs),
                    _gaps.size(), double(_clock.nsecsElapsed()) / 1e9);
        std::fflush(stdout);
    }

private:
    void sample() {
        const qint64 now = _clock.nsecsElapsed();
        // What the timer was late by: the gap beyond its own millisecond.
        _gaps.push_back(std::max<qint64>(0, now - _last - 1'000'000));
        _last = now;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    std::vector<qint64> _gaps;
};

bool waitFor(const std::function<bool()>& done, int ms) {
    return QTest::qWaitFor(done, ms);
}

const QString kConfig =
    QStringLiteral(R"({"outbounds":[{"tag":"proxy","protocol":"vless"}],)"
                   R"("inbounds":[{"listen":"127.0.0.1","port":10808,"protocol":"socks"}]})");

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption delayOption(QStringLiteral("core-delay"),
                                         QStringLiteral("Milliseconds the stand-in core takes per call."),
                                         QStringLiteral("ms"), QStringLiteral("2000"));
    parser.addOption(delayOption);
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
    AppContext context(std::move(options));
    VpnController& vpn = context.vpn();
    vpn.setUid(DemoService::kUuid);
    std::printf("stand-in core: %d ms per call\n", delay);

    const int limit = 60000 + delay * 10;
    const auto settled = [&](VpnStatus status) {
        return waitFor([&] { return vpn.status() == status; }, limit);
    };

    StallMeter meter;
    meter.start();
    auto connecting = vpn.connect(1);
    if (!settled(VpnStatus::connected))
        return 2;
    meter.stop();
    meter.report("connect");

    meter.start();
    auto switching = vpn.switchTo(2);
    if (!waitFor([&] { return switching.isReady(); }, limit) || vpn.status() != VpnStatus::connected)
        return 2;
    meter.stop();
    meter.report("switch country");

    meter.start();
    auto disconnecting = vpn.disconnect();
    if (!waitFor([&] { return disconnecting.isReady(); }, limit))
        return 2;
    meter.stop();
    meter.report("disconnect");

    // The same four calls on the GUI thread itself.
    McoreFfi direct;
    meter.start();
    QTimer::singleShot(5, [&] {
        direct.setAsset(QStringLiteral("."));
        direct.start(kConfig);
        direct.startTun(kTunUrl, kTunProxy, kTunMtu);
        direct.stopTun();
        direct.stop();
    });
    QTest::qWait(50);
    meter.stop();
    meter.report("the same core calls on the GUI thread");
    return 0;
}
