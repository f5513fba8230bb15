// The native core on a thread of its own: the GUI thread never enters it, a call that never answers
// is given up at its limit without blocking later connects, and a disconnect during a slow adapter
// bring-up waits for the adapter and then stops it.
#include "support/test_main.h"
#include "test_windows_world.h"

#include "i18n/mstrings.h"

#include <QCoroTask>
#include <QtTest>

using namespace mirvalo;
using test::WindowsWorld;

namespace {

using Statuses = QList<VpnStatus>;

// Whether the worker has run everything posted to it: the core is down and the last call a stop.
bool coreSettled(const WindowsWorld& w) {
    const McoreAdapterState state = w.core.adapterState();
    const QStringList calls = w.core.recorded();
    return !state.running && !state.tunUp && !calls.isEmpty() && calls.last() == QLatin1String("stop");
}

} // namespace

class TestWindowsCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theGuiThreadNeverEntersTheCore() {
        WindowsWorld w;
        w.core.setDelay(20ms);
        w.connect(1);
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        w.disconnect();
        QCOMPARE(w.core.calls,
                 (QStringList{QStringLiteral("setAsset ") + mcoreAssetDir(w.tp.system.exeDir), "start",
                              "startTun tun://Mirvalo socks5://127.0.0.1:10808 8500", "stopTun", "stop"}));
        QCOMPARE(w.core.mainThreadCalls(), 0);
    }

    void aCallThatNeverReturnsIsGivenUp_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        const QString start = QStringLiteral("mcore: MStart did not answer within 200 ms");
        const QString tun = QStringLiteral("mcore: MStartTun did not answer within 200 ms");
        QTest::newRow("MStart") << "start" << QStringLiteral("MStart -> ") + start
                                << mt(QStringLiteral("vpn.coreFailed"), {{QStringLiteral("e"), start}});
        QTest::newRow("MStartTun") << "startTun"
                                   << QStringLiteral("MStartTun(tun://Mirvalo, socks5://127.0.0.1:10808, "
                                                     "mtu=8500) -> ") +
                                          tun
                                   << mt(QStringLiteral("vpn.tunFailed"), {{QStringLiteral("e"), tun}});
    }
    void aCallThatNeverReturnsIsGivenUp() {
        QFETCH(QString, call);
        QFETCH(QString, line);
        QFETCH(QString, message);
        WindowsWorld w;
        w.tp.timing.coreCallLimit = 200ms;
        w.core.hold(call);
        w.connect(1);
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        QCOMPARE(w.vpn().errorText(), message);
        QVERIFY2(w.engineLog().contains(line), qPrintable(w.engineLog().join('\n')));
        QVERIFY(w.core.held());

        // A later connect waits for its turn with a limit, then finds the core unavailable; a
        // disconnect does not wait for the stuck call at all.
        w.connect(2);
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        QCOMPARE(w.vpn().errorText(), mt(QStringLiteral("vpn.coreBusy")));
        QVERIFY(!w.vpn().connectPending());
        w.disconnect();
        QCOMPARE(w.vpn().status(), VpnStatus::disconnected);
        QVERIFY(w.core.held());

        // The stuck call answers at last: what it brought up goes again, and the later start, whose
        // caller gave up before its turn, never runs.
        w.core.release();
        QVERIFY(w.waitUntil([&] { return coreSettled(w); }));
        QCOMPARE(w.core.recorded().count(QStringLiteral("start")), 1);
        w.host.syncCore();
        QCOMPARE(w.host.tunnelAdapterIndexes(), QList<int>());
        QCOMPARE(w.engineRoutes(), QStringList());
        QCOMPARE(w.core.mainThreadCalls(), 0);

        // And the core serves the next connect again.
        w.connect(1);
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
    }

    void disconnectDuringASlowAdapterBringUp() {
        WindowsWorld w;
        w.core.hold(QStringLiteral("startTun"));
        auto connecting = w.vpn().connect(1);
        QVERIFY(w.waitUntil([&] { return w.core.held(); }));
        auto disconnecting = w.vpn().disconnect();
        QCOMPARE(w.vpn().status(), VpnStatus::disconnecting);
        QTest::qWait(50);
        QVERIFY(!disconnecting.isReady()); // the teardown waits for the adapter

        w.core.release();
        QVERIFY(w.waitUntil([&] { return connecting.isReady() && disconnecting.isReady(); }));
        QCOMPARE(w.statuses,
                 (Statuses{VpnStatus::connecting, VpnStatus::disconnecting, VpnStatus::disconnected}));
        // Stopped once: the disconnect stops nothing the rolled-back connect has stopped already.
        QCOMPARE(w.core.calls.mid(2),
                 (QStringList{"startTun tun://Mirvalo socks5://127.0.0.1:10808 8500", "stopTun", "stop"}));
        QVERIFY(!w.core.adapterState().running);
        QVERIFY(!w.core.adapterState().tunUp);
        w.host.syncCore();
        QCOMPARE(w.host.tunnelAdapterIndexes(), QList<int>());
        QCOMPARE(w.engineRoutes(), QStringList());
        const QStringList log = w.engineLog();
        const auto up =
            log.indexOf(QStringLiteral("MStartTun(tun://Mirvalo, socks5://127.0.0.1:10808, mtu=8500) -> ok"));
        QVERIFY(up >= 0);
        QVERIFY(log.indexOf(QStringLiteral("disconnect: жду сворачивания незавершённого connect")) < up);
        QVERIFY(up < log.indexOf(QStringLiteral(
                         "connect: сессия отменена — сворачиваюсь, «подключено» не показываю")));
        QVERIFY(!log.contains(QStringLiteral("=== connected ===")));
    }

    // A cancel waits for the native call that is running, then stops what was started and nothing
    // else: a stop the core never needed costs its whole stop time.
    void aCancelStopsOnlyWhatWasStarted_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("during MStart") << "start" << QStringList{"start", "stop"};
        QTest::newRow("during MStartTun")
            << "startTun"
            << QStringList{"start", "startTun tun://Mirvalo socks5://127.0.0.1:10808 8500", "stopTun",
                           "stop"};
    }
    void aCancelStopsOnlyWhatWasStarted() {
        QFETCH(QString, running);
        QFETCH(QStringList, after);
        WindowsWorld w;
        w.core.hold(running);
        auto connecting = w.vpn().connect(1);
        QVERIFY(w.waitUntil([&] { return w.core.held(); }));
        auto disconnecting = w.vpn().disconnect();
        w.core.release();
        QVERIFY(w.waitUntil([&] { return connecting.isReady() && disconnecting.isReady(); }));
        QCOMPARE(w.vpn().status(), VpnStatus::disconnected);
        QCOMPARE(w.core.recorded().mid(1), after);
        QVERIFY(!w.core.adapterState().running);
        QVERIFY(!w.core.adapterState().tunUp);

        // The next connect and its disconnect start and stop everything again.
        w.connect(2);
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        w.disconnect();
        QCOMPARE(w.core.recorded().mid(1 + after.size()),
                 (QStringList{"start", "startTun tun://Mirvalo socks5://127.0.0.1:10808 8500", "stopTun",
                              "stop"}));
    }

    // Nothing started, nothing stopped: a disconnect after a failed start or from an error.
    void aDisconnectWithNothingStartedCallsNoStop() {
        WindowsWorld w;
        w.core.startError = QStringLiteral("bad config");
        w.connect(1);
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        w.disconnect();
        QCOMPARE(w.vpn().status(), VpnStatus::disconnected);
        QCOMPARE(w.core.recorded().mid(1), QStringList{"start"});
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestWindowsCore)
#include "test_windows_core.moc"
