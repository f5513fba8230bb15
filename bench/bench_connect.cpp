// The client's own time from connect to connected in the simulated world: every answer instant, the
// adapter appearing at once. The verification that runs after connected is not part of it.
#include "engine/test_windows_world.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QtTest>
#include <algorithm>
#include <vector>

using namespace mirvalo;

class BenchConnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectToConnected() {
        test::WindowsWorld w;
        w.tp.timing.monitorTick = 2s; // keep the monitor out of the measured stretch
        w.connect(1);
        w.disconnect();
        std::vector<qint64> runs;
        for (int i = 0; i < 40; ++i) {
            QElapsedTimer timer;
            timer.start();
            QCoro::waitFor(w.vpn().connect(1));
            runs.push_back(timer.nsecsElapsed());
            QVERIFY(w.vpn().status() == VpnStatus::connected);
            w.disconnect();
        }
        std::sort(runs.begin(), runs.end());
        const double medianMs = double(runs[runs.size() / 2]) / 1e6;
        qInfo("connect -> connected: median %.2f ms, best %.2f ms, worst %.2f ms", medianMs,
              double(runs.front()) / 1e6, double(runs.back()) / 1e6);
        QTest::setBenchmarkResult(medianMs, QTest::WalltimeMilliseconds);
    }
};

QTEST_GUILESS_MAIN(BenchConnect)
#include "bench_connect.moc"
