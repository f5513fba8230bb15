// A client that dies connected leaves routes, an adapter and the IPv6 block behind; the next start
// takes them away before the user touches anything.
#include "auth/session_store.h"
#include "engine/windows_vpn_controller.h"
#include "i18n/mstrings.h"
#include "mcore/mcore_adapter_state.h"
#include "support/test_main.h"
#include "theme/text_styles.h"
#include "window/demo_client.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

bool machineIsClean(SimulatedWindowsHost& host) {
    host.syncCore();
    if (!host.tunnelAdapterIndexes().isEmpty() || host.ipv6Blocked() || host.trafficIntoTunnel())
        return false;
    for (const SimulatedWindowsHost::Route& r : host.routes) {
        if (r.nextHop == WindowsVpnController::kTunGateway || r.prefix.endsWith(QStringLiteral("/32")))
            return false;
    }
    return true;
}

} // namespace

class TestWindowRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QGuiApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerMirvaloFonts();
    }

    void aClientThatDiedConnectedLeavesNothingAtTheNextStart() {
        DemoClient c;
        // The simulated machine kept in a file, as the demo keeps it.
        const QString machineDir = c.dir.filePath(QStringLiteral("machine"));
        QVERIFY(QDir().mkpath(machineDir));
        const QString machineFile = QDir(machineDir).filePath(QStringLiteral("windows-host.json"));
        QCOMPARE(c.world.host.keepStateIn(machineFile), std::nullopt);
        QVERIFY(c.start());
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
        QVERIFY(c.press(QStringLiteral("onboardingHaveAccount")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authEmail")), kWait);
        QVERIFY(c.type(QStringLiteral("authEmail"), DemoService::kEmail));
        QVERIFY(c.type(QStringLiteral("authPassword"), DemoService::kPassword));
        QVERIFY(c.press(QStringLiteral("authLogin")));
        // A tap while the page still slides in reaches nothing.
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("mainShellPage"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("homeStatus")), mt(QStringLiteral("home.statusIdle")),
                                  kWait);
        QVERIFY(c.tap(QStringLiteral("homeRing")));
        QTRY_VERIFY_WITH_TIMEOUT(c.app->context().vpn().status() == VpnStatus::connected, kWait);
        QVERIFY(!machineIsClean(c.world.host));

        // The process ends where it stands: no teardown, its core gone with it.
        c.app.reset();
        c.world.host.clientEnded();
        QVERIFY(resetStandin());
        // The next start knows the machine only from its file.
        c.world.host.adapters.clear();
        c.world.host.routes.clear();
        QCOMPARE(c.world.host.keepStateIn(machineFile), std::nullopt);
        QVERIFY(!machineIsClean(c.world.host));

        QVERIFY(c.open());
        QTRY_VERIFY_WITH_TIMEOUT(machineIsClean(c.world.host), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
        QCOMPARE(c.app->context().vpn().status(), VpnStatus::disconnected);
    }
};

MIRVALO_TEST_MAIN(TestWindowRecovery)
#include "test_window_recovery.moc"
