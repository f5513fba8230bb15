// Many toggles, switches and disconnects in random order, with random answer delays, end in a
// consistent machine once the last disconnect is done.
#include "support/test_main.h"
#include "test_windows_world.h"

#include <QCoroTask>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>
#include <vector>

using namespace mirvalo;
using test::WindowsWorld;

// Fires 200 operations without awaiting them, waits until all their tasks are finished,
// disconnects once more and then inspects the controller, the simulated host and the core. That
// order matters: an operation still pending after the last disconnect could bring the tunnel up
// again.
class TestWindowsStress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void randomOperationsEndConsistent_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("bypassRoutes");
        QTest::addColumn<int>("coreDelayMs");
        QTest::newRow("bypass routes, seed 7") << 7u << true << 0;
        QTest::newRow("socket binding, seed 2024") << 2024u << false << 0;
        // The core takes its time on its own thread, so operations overlap its calls.
        QTest::newRow("bypass routes, slow core, seed 7") << 7u << true << 5;
        QTest::newRow("socket binding, slow core, seed 2024") << 2024u << false << 5;
    }
    void randomOperationsEndConsistent() {
        QFETCH(quint32, seed);
        QFETCH(bool, bypassRoutes);
        QFETCH(int, coreDelayMs);
        // One generator serves the operations and both delay callbacks, so an added draw anywhere
        // shifts the values that follow. It is declared before the world because callbacks stored
        // there refer to it, and locals are destroyed in reverse order.
        QRandomGenerator rng(seed);
        WindowsWorld w;
        w.core.setDelay(std::chrono::milliseconds(coreDelayMs));
        if (bypassRoutes)
            w.useBypassRoutes();
        // bounded() excludes its limit, so host answers take 0 to 3 ms and configuration answers
        // below 0 to 24 ms.
        w.host.answerDelayMs = [&rng] { return int(rng.bounded(4)); };
        const QByteArray config = WindowsWorld::configFor();
        w.service.route("GET", QStringLiteral("/api/conf/xray"), [&rng, config](const LocalRequest&) {
            LocalReply reply = LocalReply::text(config);
            reply.delayMs = int(rng.bounded(25));
            return reply;
        });

        // The tasks are collected and not awaited, which is what lets operations overlap.
        std::vector<QCoro::Task<>> running;
        for (int i = 0; i < 200; ++i) {
            // Drawn for a disconnect too, which ignores it, so each round uses the same number of
            // draws up to the operation.
            const int server = int(rng.bounded(5));
            switch (rng.bounded(3)) {
            case 0:
                running.push_back(w.vpn().toggle(server));
                break;
            case 1:
                running.push_back(w.vpn().switchTo(server));
                break;
            default:
                running.push_back(w.vpn().disconnect());
                break;
            }
            // Mostly quick succession; now and then long enough for a connect to reach the tunnel, however
            // loaded the machine is.
            if (rng.bounded(8) == 0)
                w.waitUntil([&] { return !w.vpn().connecting(); }, 5000);
            else
                QTest::qWait(int(rng.bounded(20)));
        }
        QVERIFY(w.waitUntil(
            [&] {
                // A single unfinished task keeps the wait going.
                for (const auto& task : running) {
                    if (!task.isReady())
                        return false;
                }
                return true;
            },
            60000));

        QCoro::waitFor(w.vpn().disconnect());
        // The removal of the bypass set runs on after the disconnect.
        QVERIFY(w.waitUntil([&] {
            w.host.syncCore();
            return w.engineRoutes().isEmpty() && !w.hasBypass(bypass::kDelFile);
        }));

        QCOMPARE(w.vpn().status(), VpnStatus::disconnected);
        // The last status announced must agree with the one held, or listeners would be left
        // showing an old state.
        QCOMPARE(w.statuses.last(), VpnStatus::disconnected);
        QVERIFY(!w.vpn().connectPending());
        QVERIFY(!w.vpn().connecting());
        QVERIFY(!w.vpn().bypassActive());
        QCOMPARE(w.host.tunnelAdapterIndexes(), QList<int>());
        QVERIFY(!w.core.adapterState().running);
        QVERIFY(!w.core.adapterState().tunUp);
        QVERIFY(!w.host.trafficIntoTunnel());
        QVERIFY(!w.hasBypass(bypass::kCtxFile));
        QVERIFY(!w.engineLog().contains(QStringLiteral("MStart -> core is already running")));
        QCOMPARE(w.core.mainThreadCalls(), 0);
        // Keeps the test from passing emptily: if every connect were cancelled early, the checks
        // above would hold without a tunnel ever having existed.
        const auto connected = w.engineLog().filter(QStringLiteral("=== connected ===")).size();
        QVERIFY2(connected > 0,
                 qPrintable(QStringLiteral("only %1 connects reached the tunnel").arg(connected)));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestWindowsStress)
#include "test_windows_stress.moc"
