// The whole client in the demo world through its models: the real engine on the simulated host with
// the stand-in core loaded by name, the main shell, and the demo service.
#include "api/mirvalo_api.h"
#include "app/main_shell.h"
#include "app/open_link.h"
#include "app/shell_process.h"
#include "auth/device_id.h"
#include "auth/device_notice.h"
#include "auth/ref_invite.h"
#include "auth/session_store.h"
#include "demo/demo_world.h"
#include "engine/entry_directory.h"
#include "engine/host_resolver.h"
#include "engine/windows_vpn_controller.h"
#include "mcore/mcore_adapter_state.h"
#include "mcore/mcore_api.h"
#include "mcore/mcore_ffi.h"
#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Runs one client session from sign-in to disconnect against a DemoWorld and checks the result on
// both sides. The test acts through MainShell and RoutingController, then reads the outcome from
// the VPN controller, the simulated host's routes and the requests the demo service recorded. The
// phases share one connection and depend on their order: the server change, the routing edits and
// the final toggle each start from the connected state left by the phase before. NoLinks refuses
// to launch a URL, so the shell has a link opener that opens nothing.
class NoLinks final : public LinkOpener {
public:
    bool launch(const QUrl&) override { return false; }
};

// Both ranges go into the asset file, one per line, but the checks look up only the first as a
// host route. It has to stay a range that the engine turns into a route with the same prefix text.
const QStringList kRuCidrs{QStringLiteral("5.3.0.0/16"), QStringLiteral("31.13.0.0/18")};

} // namespace

class TestDemoE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signInConnectSwitchRerouteDisconnect() {
        DemoWorld world;
        QVERIFY(world.start());
        TestPlatform tp;
        tp.endpoints = world.endpoints();
        // Periods stay shrunk; network waits get room enough for a loaded machine.
        for (Ms* wait :
             {&tp.timing.apiConnectTimeout, &tp.timing.apiReceiveTimeout, &tp.timing.traceTimeoutV4,
              &tp.timing.traceTimeoutV6, &tp.timing.tcpProbeTimeout, &tp.timing.pingTimeout,
              &tp.timing.plainProbeConnectTimeout, &tp.timing.traceProbeConnectTimeout,
              &tp.timing.probeReadTimeout, &tp.timing.verdictTimeout, &tp.timing.entryFetchTimeout,
              &tp.timing.dnsResolveTimeout, &tp.timing.systemCommandTimeout}) {
            *wait = 5s;
        }
        // Stays above the 5 s given to the single waits, so one slow network step does not use up
        // the whole limit.
        tp.timing.engineWaitLimit = 30s;
        // Sets the window for the routing phase: two edits made back to back must fall inside 200
        // ms, and the check for a stray reconnect waits three times as long, 600 ms.
        tp.timing.reconnectDebounce = 200ms;
        // Direct traffic leaves through the bypass set rather than the socket binding.
        QFile marker(QDir(tp.system.exeDir).filePath(QStringLiteral("no_sockopt.txt")));
        // Opening for writing creates the file. Nothing is written to it, so its presence is all
        // there is to find.
        QVERIFY(marker.open(QIODevice::WriteOnly));
        const QString assets = mcoreAssetDir(tp.system.exeDir);
        // QFile does not create missing directories, so the path has to exist before the list is
        // opened.
        QVERIFY(QDir().mkpath(assets));
        QFile cidrs(QDir(assets).filePath(QStringLiteral("ru_cidrs.txt")));
        QVERIFY(cidrs.open(QIODevice::WriteOnly));
        cidrs.write(kRuCidrs.join(QLatin1Char('\n')).toUtf8());
        // Closing flushes the buffered text to disk before the engine is built and can read the
        // list.
        cidrs.close();

        const Platform platform{tp.settings, tp.secrets, world.host,  tp.clock,
                                tp.system,   tp.timing,  tp.endpoints};
        ApiDirectory directory(tp.endpoints, tp.clock, tp.timing);
        SessionStore session(tp.secrets, tp.settings);
        DeviceId deviceId(tp.settings);
        MirvaloApi api(directory, session, deviceId);
        RoutingController routing(tp.settings);
        ParentalController parental(tp.settings, tp.clock, tp.timing);
        EntryDirectory entries(platform, directory);
        SystemHostResolver resolver;
        McoreFfi core;
        // Locals are destroyed in reverse order, so the controller goes before the core, resolver,
        // directory and other objects it was given here. Keep those declared above it.
        WindowsVpnController vpn(
            platform,
            WindowsVpnController::Deps{core, directory, deviceId, routing, parental, entries, resolver},
            VpnController::DiagSink{});
        DeviceNotice notice(deviceId, tp.timing);
        RefInvite invite(tp.settings);
        NoLinks links;
        ShellProcess process;

        // Sign in, then the shell loads the account and the servers.
        QVERIFY(QCoro::waitFor(api.login(DemoService::kEmail, DemoService::kPassword)).ok);
        // Built after the login has finished, because waitFor blocks until then and the account
        // load in initState needs the session.
        MainShell shell(MainShell::Deps{
            platform, api, vpn, routing, parental, notice, invite, links, process, PaymentLinks{}, {}});
        shell.initState();
        QTRY_VERIFY_WITH_TIMEOUT(shell.hasAccount(), 15000);
        QVERIFY(shell.errorText().isEmpty());
        // The test never passes a uid to the controller, so this shows that the shell handed over
        // the one from the loaded account.
        QCOMPARE(vpn.uid(), std::optional<QString>(DemoService::kUuid));
        QVERIFY(shell.servers().size() >= 6);

        // Connect: the exit is verified and the verdict posted.
        shell.selectServer(1);
        shell.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(vpn.status(), VpnStatus::connected, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(vpn.verified(), 30000);
        QVERIFY(world.host.trafficIntoTunnel());
        QCOMPARE(vpn.exitIp(), std::optional<QString>(world.host.exitV4));
        QTRY_VERIFY_WITH_TIMEOUT(
            !world.service.server.requestsTo(QStringLiteral("/vpnapi/probe/client-verdict")).isEmpty(),
            15000);
        QVERIFY(vpn.bypassActive());
        QVERIFY(world.host.hasRoute(kRuCidrs[0]));

        // Switch country: the bypass set stays in place throughout.
        int confs = int(world.service.server.requestsTo(QStringLiteral("/vpnapi/api/conf/xray")).size());
        bool bypassLost = false;
        // A check after the switch would miss a route that was removed and put back. This samples
        // the route at each change signal and latches: once bypassLost is true it stays true.
        QMetaObject::Connection watch = QObject::connect(&vpn, &VpnController::changed, &vpn, [&] {
            bypassLost = bypassLost || !world.host.hasRoute(kRuCidrs[0]);
        });
        shell.selectServer(2);
        // The server is awaited before the status, since the status may still read connected from
        // the first server and would pass at once.
        QTRY_COMPARE_WITH_TIMEOUT(vpn.serverId(), std::optional<int>(2), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(vpn.status(), VpnStatus::connected, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(vpn.verified(), 30000);
        QVERIFY(!bypassLost);
        QVERIFY(world.host.hasRoute(kRuCidrs[0]));
        QCOMPARE(world.service.server.requestsTo(QStringLiteral("/vpnapi/api/conf/xray")).size(), confs + 1);
        // The lambda holds bypassLost by reference and vpn outlives that variable, so the
        // connection must not stay. The final disconnect also removes the route on purpose.
        QObject::disconnect(watch);

        // Two routing changes while connected: exactly one reconnect.
        confs = int(world.service.server.requestsTo(QStringLiteral("/vpnapi/api/conf/xray")).size());
        routing.addSite(QStringLiteral("example.org"), false);
        routing.addSite(QStringLiteral("example.net"), true);
        // This wait ends as soon as the count reaches confs + 1, so it cannot rule out a second
        // reconnect. The pause and the repeated count below do that.
        QTRY_COMPARE_WITH_TIMEOUT(
            world.service.server.requestsTo(QStringLiteral("/vpnapi/api/conf/xray")).size(), confs + 1,
            30000);
        QTRY_COMPARE_WITH_TIMEOUT(vpn.status(), VpnStatus::connected, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(vpn.verified(), 30000);
        QTest::qWait(int(tp.timing.reconnectDebounce.count()) * 3);
        QCOMPARE(world.service.server.requestsTo(QStringLiteral("/vpnapi/api/conf/xray")).size(), confs + 1);
        QCOMPARE(vpn.serverId(), std::optional<int>(2));

        // Disconnect: no route, adapter or core left.
        shell.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(vpn.status(), VpnStatus::disconnected, 30000);
        // The host learns of adapters the core removed on its next look.
        world.host.syncCore();
        QVERIFY(world.host.tunnelAdapterIndexes().isEmpty());
        QVERIFY(!world.host.trafficIntoTunnel());
        QVERIFY(!world.host.hasRoute(kRuCidrs[0]));
        // Looks at the remaining routes by next hop, so a tunnel route with any prefix is caught,
        // and the failure message names it.
        for (const SimulatedWindowsHost::Route& r : world.host.routes) {
            QVERIFY2(r.nextHop != WindowsVpnController::kTunGateway, qPrintable(r.prefix));
        }
        // A missing state fails separately, so an unreadable state cannot pass for a stopped core.
        const std::optional<McoreAdapterState> state = readStandinState();
        QVERIFY(state.has_value());
        QVERIFY(!state->running);
        QVERIFY(!state->tunUp);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestDemoE2e)
#include "test_demo_e2e.moc"
