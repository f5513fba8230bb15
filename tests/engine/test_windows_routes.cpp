// The engine's log, its commands, the configuration URL, and the Windows routes, adapters and bypass
// set, run against the simulated host.
#include "support/test_main.h"
#include "test_windows_world.h"

#include "engine/connect_rules.h"
#include "i18n/mstrings.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

using namespace mirvalo;
using test::WindowsWorld;

namespace {

const QString kGw = SimulatedWindowsHost::kPhysicalGateway;

// What a connect to the first entry installs, in order, when the adapter got `index`.
QStringList bringUpCommands(int index, const QString& server = QStringLiteral("127.0.0.1")) {
    const QString i = QString::number(index);
    return {
        "netsh interface ipv4 set address name=" + i + " static 172.19.0.1 255.255.255.0",
        "route add " + server + " mask 255.255.255.255 " + kGw + " metric 1",
        "route add 0.0.0.0 mask 128.0.0.0 172.19.0.1 metric 1 if " + i,
        "route add 128.0.0.0 mask 128.0.0.0 172.19.0.1 metric 1 if " + i,
        "netsh interface ipv4 set dns name=" + i + " static 1.1.1.1",
        "netsh interface ipv6 add route ::/1 interface=1 metric=1 store=active",
        "netsh interface ipv6 add route 8000::/1 interface=1 metric=1 store=active",
    };
}

// Routes are named by gateway here, not by interface index, so no index has to be passed. There is
// no command for the adapter's address or DNS: these go with the adapter when the core stops.
QStringList tearDownCommands(const QString& server = QStringLiteral("127.0.0.1")) {
    return {
        "route delete 0.0.0.0 mask 128.0.0.0 172.19.0.1",
        "route delete 128.0.0.0 mask 128.0.0.0 172.19.0.1",
        "netsh interface ipv6 delete route ::/1 interface=1",
        "netsh interface ipv6 delete route 8000::/1 interface=1",
        "route delete " + server + " mask 255.255.255.255 " + kGw,
    };
}

} // namespace

// Tests of a whole session go through the controller, w.vpn(). Those for a single step build
// test::EngineParts and call its commands, routes, adapters or bypass part directly, so the log
// and the host's calls hold nothing but that step.
class TestWindowsRoutes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A log line goes to the file with a time stamp and, unless the second argument is false, also
    // to the diagnostics with a "win: " prefix and no stamp.
    void logLinesAreStampedAppendedAndMirrored() {
        WindowsWorld w;
        QFile old(QDir(w.tp.system.exeDir).filePath(EngineCommands::kLogFile));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Content from before the engine starts, to show that the log is appended to and not begun
        // anew.
        old.write("earlier run\n");
        old.close();
        test::EngineParts parts(w);
        parts.commands.log(QStringLiteral("первая строка"));
        parts.commands.log(QStringLiteral("только в файл"), false);

        QVERIFY(old.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(old.readAll()).split(QLatin1Char('\n'));
        // The four pieces are the earlier line, the two new ones and the empty text after the
        // final line feed.
        QCOMPARE(lines.size(), 4); // the last line ends with a line feed too
        QCOMPARE(lines[0], QStringLiteral("earlier run"));
        const QRegularExpression stamped(
            QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}  первая строка$)"));
        QVERIFY2(stamped.match(lines[1]).hasMatch(), qPrintable(lines[1]));
        QVERIFY(lines[2].endsWith(QStringLiteral("  только в файл")));
        QCOMPARE(w.diagLines, QStringList{QStringLiteral("win: первая строка")});
    }

    // diagLines counts what reaches the diagnostics. A command that succeeds mirrors its first
    // line and keeps its output in the file. One that fails mirrors the output as well, so the
    // reason is visible there: 1 line against 2.
    void runLogsExitAndOutput_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("diagLines");
        const QString line = QStringLiteral("$ route add 10.1.2.3 mask 255.255.255.255 192.0.2.1");
        QTest::newRow("success, output only in the file")
            << 0 << false << QStringList{line + "  -> exit 0", "  | OK!"} << 1;
        QTest::newRow("failure, output in the journal too")
            << 1 << false << QStringList{line + "  -> exit 1", "  | The route addition failed"} << 2;
        // A program that could not be started gives -1, apart from the exit codes 0 and 1 of the
        // other rows, and the system's message takes the place of the exit code in the log.
        QTest::newRow("program missing")
            << -1 << true << QStringList{line + "  -> EXC The system cannot find the file specified."} << 1;
    }
    void runLogsExitAndOutput() {
        QFETCH(int, exitCode);
        QFETCH(bool, missing);
        QFETCH(QStringList, log);
        QFETCH(int, diagLines);
        WindowsWorld w;
        if (missing)
            w.host.missingPrograms.insert(QStringLiteral("route"));
        if (exitCode == 1)
            w.host.fail(QStringLiteral("route add"), 1, QStringLiteral("The route addition failed"));
        const QStringList args{"add", "10.1.2.3", "mask", "255.255.255.255", "192.0.2.1"};
        test::EngineParts parts(w);
        const int code = QCoro::waitFor(parts.commands.run(QStringLiteral("route"), args));
        QCOMPARE(code, exitCode);
        // engineLog() gives the lines without their time stamps, so they can be compared whole.
        QCOMPARE(w.engineLog(), log);
        QCOMPARE(w.diagLines.size(), diagLines);
        QCOMPARE(w.host.calls.first().arguments, args); // a program and its arguments, no shell line
    }

    void confUrlEncodesItsValues_data() {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain values as they are")
            << QStringLiteral("8c1f0f5e-4d1b") << QStringLiteral("a1b2c3d4e5f60718")
            << QStringLiteral(
                   "https://b/vpnapi/api/conf/xray?uid=8c1f0f5e-4d1b&server_id=7&device_id=a1b2c3d4e5f60718"
                   "&platform=windows&app_ver=1.1.39&evict_ui=1");
        // An unescaped "&" or "=" in the uid would add a second server_id, and "#" would cut off
        // the rest of the query. Escaped, "u&server_id=4#x" becomes "u%26server_id%3D4%23x" and
        // stays one value.
        QTest::newRow("separators cannot add parameters")
            << QStringLiteral("u&server_id=4#x") << QStringLiteral("d =?")
            << QStringLiteral("https://b/vpnapi/api/conf/xray?uid=u%26server_id%3D4%23x&server_id=7"
                              "&device_id=d%20%3D%3F&platform=windows&app_ver=1.1.39&evict_ui=1");
    }
    void confUrlEncodesItsValues() {
        QFETCH(QString, uid);
        QFETCH(QString, device);
        QFETCH(QString, url);
        WindowsWorld w;
        const QString built = confUrl(QStringLiteral("https://b/vpnapi"),
                                      {uid, 7, device, std::nullopt, w.vpn().evictParams()});
        QCOMPARE(built, url);
        // Reads the URL back with Qt's own parser: the uid must come out exactly as it went in, so
        // the escaping loses nothing and is not applied twice.
        QCOMPARE(QUrlQuery(QUrl(built)).queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded), uid);
    }

    // A default route left by an earlier tunnel can have the best metric. Picking it would send
    // the connection to the server through a dead adapter, so routes through the tunnel's gateway
    // are passed over.
    void outboundPathSkipsTheTunnelsGateway() {
        WindowsWorld w;
        const int stale = w.host.addStaleAdapter();
        // Metric 1 makes this the first choice by metric alone. Without it the order is 25 for the
        // physical adapter, then 50 and 60, so the expected pick is the physical one.
        w.host.addRoute(QStringLiteral("0.0.0.0/0"), QStringLiteral("172.19.0.1"), stale, 1);
        w.host.addRoute(QStringLiteral("0.0.0.0/0"), QStringLiteral("192.0.2.254"), 13, 50);
        w.host.addRoute(QStringLiteral("0.0.0.0/0"), QStringLiteral("192.0.2.253"), 14, 60);
        test::EngineParts parts(w);
        const auto path = QCoro::waitFor(parts.routes.outboundPath());
        QVERIFY(path);
        QCOMPARE(path->gateway, kGw);
        QCOMPARE(path->index, SimulatedWindowsHost::kPhysicalIndex);
        // The count of 4 includes the route that was passed over: it tells how many the query
        // returned, not how many were usable.
        QCOMPARE(w.engineLog(), QStringList{QStringLiteral(
                                    "выход наружу: ifIndex=12 («Ethernet»), шлюз 192.0.2.1, метрика 25, "
                                    "всего кандидатов 4")});
    }

    // The choice among the outbound query's answer, without the host.
    void outboundPickSkipsWhatIsNotTheWayOut_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("tunIndex");
        QTest::addColumn<QString>("gateway"); // empty: none chosen
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("one object, not a list")
            << QByteArray(R"({"ifIndex":7,"NextHop":" 10.0.0.1 ","RouteMetric":5,"InterfaceAlias":"Wi-Fi"})")
            << -1 << QStringLiteral("10.0.0.1") << 7 << false;
        // Two separate reasons to skip: index 3 has the tunnel's gateway, and index 41 has an
        // ordinary gateway but is the tunnel adapter itself. That leaves 7.
        QTest::newRow("tunnel gateway and own adapter skipped")
            << QByteArray(R"([{"ifIndex":3,"NextHop":"172.19.0.1"},{"ifIndex":41,"NextHop":"10.0.0.9"},)"
                          R"({"ifIndex":7,"NextHop":"10.0.0.1"}])")
            << 41 << QStringLiteral("10.0.0.1") << 7 << false;
        // An index given as text is not converted, and an entry without a hop is no way out.
        // Nothing is chosen, yet the answer was readable, so this is no error.
        QTest::newRow("index as text, empty hop")
            << QByteArray(R"([{"ifIndex":"7","NextHop":"10.0.0.1"},{"ifIndex":8,"NextHop":""}])") << -1
            << QString() << 0 << false;
        // Blank output means that no route was found. It is kept apart from the next row, where
        // the output is an error text and cannot be parsed.
        QTest::newRow("empty answer") << QByteArray("  \r\n") << -1 << QString() << 0 << false;
        QTest::newRow("not JSON") << QByteArray("Get-NetRoute : access denied") << -1 << QString() << 0
                                  << true;
    }
    void outboundPickSkipsWhatIsNotTheWayOut() {
        QFETCH(QByteArray, json);
        QFETCH(int, tunIndex);
        QFETCH(QString, gateway);
        QFETCH(int, index);
        QFETCH(bool, unreadable);
        // In the data, -1 stands for a tunnel adapter that is not known yet. It is passed on as an
        // empty optional, so no index is excluded.
        const routes::OutboundPick pick =
            routes::pickOutbound(json, tunIndex < 0 ? std::nullopt : std::optional<int>(tunIndex));
        QCOMPARE(!pick.error.isEmpty(), unreadable);
        QCOMPARE(pick.route.has_value(), !gateway.isEmpty());
        if (pick.route) {
            QCOMPARE(pick.route->gateway, gateway);
            QCOMPARE(pick.route->index, index);
        }
    }

    // Having no default route is a normal answer and logs nothing. Failing to ask is logged with
    // the system's message. In both cases the caller gets no path.
    void outboundPathFailures_data() {
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("no default route") << false << QStringList();
        QTest::newRow("powershell missing")
            << true
            << QStringList{
                   QStringLiteral("выход наружу не определён: The system cannot find the file specified.")};
    }
    void outboundPathFailures() {
        QFETCH(bool, missing);
        QFETCH(QStringList, log);
        WindowsWorld w;
        // Leaves the query with nothing to find. In the second row it does not matter, because the
        // query cannot be started at all.
        w.host.routes.clear();
        if (missing)
            w.host.missingPrograms.insert(QStringLiteral("powershell"));
        test::EngineParts parts(w);
        QVERIFY(!QCoro::waitFor(parts.routes.outboundPath()));
        QCOMPARE(w.engineLog(), log);
    }

    // Checks the exact commands in their order, and then their effect on the simulated host, so a
    // command that is worded as expected but does nothing is noticed too.
    void connectInstallsRoutesAndDisconnectRemovesThem() {
        WindowsWorld w;
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        // The index exists only once the adapter has been identified, so it is read after the
        // status check above.
        const int index = *w.vpn().tunIndex();
        QCOMPARE(w.netCommands(), bringUpCommands(index));
        QVERIFY(w.host.trafficIntoTunnel());
        QVERIFY(w.host.ipv6Blocked());
        QCOMPARE(w.host.adapter(index)->address, QStringLiteral("172.19.0.1"));
        QCOMPARE(w.host.adapter(index)->dns, QStringLiteral("1.1.1.1"));
        QVERIFY(w.engineLog().contains(QStringLiteral("split routes exit: 0/1=0  128/1=0")));
        QVERIFY(w.engineLog().contains(QStringLiteral("ipv6 block routes: ::/1=0  8000::/1=0")));

        // The host records calls from the start of the world. Clearing them leaves just the
        // teardown for the comparison below.
        w.host.calls.clear();
        w.disconnect();
        QCOMPARE(w.netCommands(), tearDownCommands());
        // The core removes its adapter by itself, without a command. The host has to take that
        // over before its routes and adapters are checked.
        w.host.syncCore();
        QCOMPARE(w.engineRoutes(), QStringList());
        QCOMPARE(w.host.tunnelAdapterIndexes(), QList<int>());
        QVERIFY(!w.core.adapterState().running);
    }

    // One row for each stage: a route refused, the adapter's address refused, and no gateway to
    // begin with.
    void routeFailuresFailTheConnectAndTearDown_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        // The first half succeeds and the second fails, so the message carries both codes, 0 and
        // 1, and the teardown has a route to take back.
        QTest::newRow("half route 128/1")
            << QStringLiteral("route add 128.0.0.0")
            << QStringLiteral("The tunnel routes were not fully applied (route add 0/1=0, 128/1=1)");
        QTest::newRow("adapter address")
            << QStringLiteral("netsh interface ipv4 set address")
            << QStringLiteral("No rights to configure the adapter (netsh=5) — run as administrator");
        // An empty failing command selects the other branch of the test, which takes the routes
        // away instead of making a command fail.
        QTest::newRow("no default route")
            << QString() << QStringLiteral("No system gateway found — check your network");
    }
    void routeFailuresFailTheConnectAndTearDown() {
        QFETCH(QString, failing);
        QFETCH(QString, message);
        WindowsWorld w;
        if (failing.isEmpty()) {
            w.vpn(); // the default route goes after the binding of direct traffic was looked up
            // Clears the routes when the status turns to connecting, so the gateway lookup of this
            // connect finds none. Making w.vpn() the context object ends the connection together
            // with the controller.
            QObject::connect(&w.vpn(), &VpnController::changed, &w.vpn(), [&w] {
                if (w.vpn().status() == VpnStatus::connecting)
                    w.host.routes.clear();
            });
        } else {
            // The code comes back in the error text: 5 for netsh, as in "netsh=5", and 1 for
            // route, as in "128/1=1".
            w.host.fail(failing, failing.startsWith(QLatin1String("netsh")) ? 5 : 1);
        }
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        QCOMPARE(w.vpn().errorText(), message);
        QVERIFY(w.engineLog().contains(QStringLiteral("routes FAILED: ") + message));
        // The status history is checked, not just the final value: a short moment of "connected"
        // before the failure would already have misled the user.
        QVERIFY(!w.statuses.contains(VpnStatus::connected));
        w.host.syncCore();
        // Holds for a half-finished set too, where one half was added before the other was
        // refused.
        QCOMPARE(w.engineRoutes(), QStringList());
        QVERIFY(!w.core.adapterState().running);
        QVERIFY(!w.core.adapterState().tunUp);
    }

    // Adapters of earlier runs are removed before the tunnel starts. The one that appears
    // afterwards can then be told apart, which matters because the half routes and DNS are bound
    // to its index.
    void staleAdaptersGoAndTheNewOneIsIdentified() {
        WindowsWorld w;
        const int first = w.host.addStaleAdapter();
        // A second name, such as Windows gives when the first is taken. It has to be found and
        // removed as well.
        const int second = w.host.addStaleAdapter(QStringLiteral("Mirvalo 2"));
        // A half route on a stale adapter. If it stayed, it could compete with the new one and
        // draw traffic to an adapter with nothing behind it.
        w.host.addRoute(QStringLiteral("0.0.0.0/1"), QStringLiteral("172.19.0.1"), first);
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        const int own = *w.vpn().tunIndex();
        QVERIFY(own != first && own != second);
        const QStringList log = w.engineLog();
        const auto at = [&](const QString& line) { return log.indexOf(line); };
        const QString removing = QStringLiteral("tun: адаптеры от прошлых запусков: [%1, %2] — пробую убрать")
                                     .arg(first)
                                     .arg(second);
        // Checked by itself first, because indexOf() gives -1 for a missing line and -1 would pass
        // the order check that follows.
        QVERIFY(at(removing) >= 0);
        QVERIFY(at(removing) <
                at(QStringLiteral("MStartTun(tun://Mirvalo, socks5://127.0.0.1:10808, mtu=8500) -> ok")));
        QVERIFY(at(QStringLiteral("tun: удаление ifIndex=%1 -> exit 0").arg(second)) >= 0);
        QVERIFY(at(QStringLiteral("tun: свой адаптер ifIndex=%1").arg(own)) >= 0);
        QCOMPARE(w.host.tunnelAdapterIndexes(), QList<int>{own});
        QVERIFY(w.host.trafficIntoTunnel());
    }

    void ownAdapterNotIdentified_data() {
        QTest::addColumn<bool>("never");
        QTest::addColumn<bool>("twice");
        QTest::newRow("never appears") << true << false;
        QTest::newRow("appears twice") << false << true;
    }
    // Without exactly one new adapter the engine cannot know which index to route into. It gives
    // up before touching the network settings and does not guess.
    void ownAdapterNotIdentified() {
        QFETCH(bool, never);
        QFETCH(bool, twice);
        WindowsWorld w;
        w.host.adapterNeverAppears = never;
        w.host.adapterAppearsTwice = twice;
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        QCOMPARE(w.vpn().errorText(), mt(QStringLiteral("vpn.tunStale")));
        QVERIFY(w.engineLog().contains(
            QStringLiteral("tun: свой адаптер не опознан — отказываюсь подключаться")));
        // With two candidates the line comes once for each of the 20 tries. With none it never
        // comes. The search therefore ends by itself in both rows.
        QCOMPARE(w.engineLog().filter(QStringLiteral("tun: адаптеров tun2socks несколько")).size(),
                 twice ? 20 : 0);
        // The last two core calls: the tunnel is stopped before the core that serves it.
        QCOMPARE(w.core.calls.mid(w.core.calls.size() - 2), (QStringList{"stopTun", "stop"}));
        // Identification comes before the first network command, so a refusal at this point leaves
        // no route or address to undo.
        QCOMPARE(w.netCommands(), QStringList());
    }

    // Follows the fallback for direct traffic, where sites meant to go past the tunnel get their
    // own routes through the physical adapter. The files written are compared whole, since the
    // delete file is what a later run relies on.
    void bypassSetIsLaidAndRemoved() {
        WindowsWorld w;
        w.useBypassRoutes();
        // Entered as a full address with a capital letter. The resolver below knows just
        // "bank.example", so the routes appear only if the scheme, the path and the letter case
        // are stripped.
        w.routing->addSite(QStringLiteral("https://Bank.example/login"), false);
        w.resolver.answers.insert(QStringLiteral("bank.example"), {"10.20.30.40", "10.20.30.41"});
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        QVERIFY(w.engineLog().contains(
            QStringLiteral("direct через sockopt недоступен — старый путь с bypass-маршрутами")));
        // The connect does not wait for the set, so the status can be connected while the routes
        // are still being added.
        QVERIFY(w.waitUntil([&] { return w.vpn().bypassActive(); }));

        // The order counts, as the files are compared as text: first the site's resolved addresses
        // as /32, then two networks that this test does not add itself.
        const QStringList prefixes{"10.20.30.40/32", "10.20.30.41/32", "5.3.0.0/16", "31.13.0.0/18"};
        QStringList add, del;
        for (const QString& p : prefixes) {
            add << "interface ipv4 add route prefix=" + p +
                       " interface=12 nexthop=192.0.2.1 metric=1 store=active";
            del << "interface ipv4 delete route prefix=" + p + " interface=12 store=active";
        }
        QCOMPARE(w.readBypass(bypass::kAddFile), add.join(QStringLiteral("\r\n")));
        QCOMPARE(w.readBypass(bypass::kDelFile), del.join(QStringLiteral("\r\n")));
        // The context is gateway, interface index and routing mode, joined by "|". A later run
        // compares it with its own to decide whether the set still fits.
        QCOMPARE(w.readBypass(bypass::kCtxFile), QStringLiteral("192.0.2.1|12|smart"));
        for (const QString& p : prefixes)
            QVERIFY(w.host.hasRoute(p));
        QVERIFY(
            w.engineLog()
                .filter(QRegularExpression(QStringLiteral(
                    R"(^bypass: 4 маршрутов через ifIndex=12 gw=192\.0\.2\.1 \(netsh exit=0, \d+ мс\)$)")))
                .size() == 1);

        w.disconnect();
        // Removal goes on after the disconnect, and the delete file is what shows its end. The
        // routes are checked after that.
        QVERIFY(w.waitUntil([&] { return !w.hasBypass(bypass::kDelFile); }));
        QVERIFY(!w.hasBypass(bypass::kCtxFile));
        for (const QString& p : prefixes)
            QVERIFY(!w.host.hasRoute(p));
        QVERIFY(!w.vpn().bypassActive());
        QVERIFY(w.netCommands().contains("netsh -f " + w.bypassFile(bypass::kDelFile)));
    }

    // Three reasons for having no set: direct traffic is bound to the adapter by a socket option,
    // parental control is on, or the chosen entry sends nothing direct. An empty line column means
    // that no log line is demanded.
    void noBypassSetWhenItIsNotNeeded_data() {
        QTest::addColumn<int>("server");
        QTest::addColumn<bool>("sockopt");
        QTest::addColumn<bool>("parental");
        QTest::addColumn<QString>("line");
        QTest::newRow("direct bound to the adapter")
            << 1 << true << false << QStringLiteral("bypass: не нужен — direct уходит через sockopt");
        QTest::newRow("parental control") << 1 << false << true << QString();
        QTest::newRow("russia access, nothing direct") << 4 << false << false << QString();
    }
    void noBypassSetWhenItIsNotNeeded() {
        QFETCH(int, server);
        QFETCH(bool, sockopt);
        QFETCH(bool, parental);
        QFETCH(QString, line);
        WindowsWorld w;
        if (!sockopt)
            w.useBypassRoutes();
        if (parental) {
            // This site would normally get a bypass route. With it in place, an empty result can
            // be put down to parental control and not to a lack of sites.
            w.routing->addSite(QStringLiteral("bank.example"), false);
            w.resolver.answers.insert(QStringLiteral("bank.example"), {"10.20.30.40"});
            w.parental->applyServer(QJsonObject{{"ok", true}, {"enabled", true}});
            QVERIFY(w.parental->enabled());
        }
        w.connect(server);
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        if (!line.isEmpty())
            QVERIFY(w.engineLog().contains(line));
        // A set would be laid in the background after the connect. Checking at once would pass
        // even if one were on its way, so it is given time to appear.
        QTest::qWait(50);
        QVERIFY(!w.hasBypass(bypass::kAddFile));
        QVERIFY(w.netCommands().filter(QStringLiteral("netsh -f")).isEmpty());
    }

    void sweepJudgesTheLeftoverSet_data() {
        QTest::addColumn<QString>("storedKey");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("line");
        QTest::newRow("same network") << QStringLiteral("192.0.2.1|12|smart") << true
                                      << QStringLiteral("bypass: набор от прошлой сессии лёг в ту же сеть "
                                                        "(192.0.2.1|12|smart) — уборка не нужна, пропускаю");
        QTest::newRow("mode changed")
            << QStringLiteral("192.0.2.1|12|allVpn") << false
            << QStringLiteral("bypass: контекст сменился (было \"192.0.2.1|12|allVpn\", стало "
                              "\"192.0.2.1|12|smart\") — снимаю старый набор");
        QTest::newRow("no context file") << QString() << false
                                         << QStringLiteral("bypass: контекст сменился (было \"null\", стало "
                                                           "\"192.0.2.1|12|smart\") — снимаю старый набор");
    }
    void sweepJudgesTheLeftoverSet() {
        QFETCH(QString, storedKey);
        QFETCH(bool, valid);
        QFETCH(QString, line);
        WindowsWorld w;
        const QStringList prefixes{QStringLiteral("5.3.0.0/16")};
        QVERIFY(!bypass::writeFiles(w.tp.system.protDir, prefixes, 12, kGw,
                                    storedKey.section(QLatin1Char('|'), 2)));
        if (storedKey.isEmpty())
            QVERIFY(QFile::remove(w.bypassFile(bypass::kCtxFile)));
        // Run on the host directly, without the engine, so the routes are there but no part of the
        // engine remembers having added them.
        QCoro::waitFor(
            w.host.run(QStringLiteral("netsh"), {QStringLiteral("-f"), w.bypassFile(bypass::kAddFile)}, {}));
        // Without this the row that expects the route to be gone could pass because it was never
        // added.
        QVERIFY(w.host.hasRoute(QStringLiteral("5.3.0.0/16")));

        test::EngineParts parts(w);
        QCoro::waitFor(parts.bypass.sweepOrphans());
        QVERIFY(w.engineLog().contains(line));
        // The same value tells both outcomes: a valid set keeps its route, an outdated one loses
        // it.
        QCOMPARE(w.host.hasRoute(QStringLiteral("5.3.0.0/16")), valid);
        QVERIFY(w.hasBypass(bypass::kDelFile)); // the next addition overwrites it
    }

    // Routes through the tunnel's gateway that Windows refused to remove are named, not hidden.
    void orphanRouteCleanupReportsWhatIsLeft_data() {
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("line");
        // The cleanup answers with the number of routes still there, and the line ending after it
        // must not disturb the reading. Zero and an empty answer log nothing. A PowerShell that
        // did not start is logged with its error.
        QTest::newRow("two left") << true << QStringLiteral("2\r\n")
                                  << QStringLiteral("чистка маршрутов на 172.19.0.1: осталось 2");
        QTest::newRow("all gone") << true << QStringLiteral("0") << QString();
        QTest::newRow("no answer") << true << QString() << QString();
        QTest::newRow("not started") << false << QString()
                                     << QStringLiteral("чистка маршрутов EXC: no powershell");
    }
    void orphanRouteCleanupReportsWhatIsLeft() {
        QFETCH(bool, started);
        QFETCH(QString, out);
        QFETCH(QString, line);
        WindowsWorld w;
        CommandResult answer;
        answer.started = started;
        answer.exitCode = started ? 0 : -1;
        answer.out = out;
        answer.error = started ? QString() : QStringLiteral("no powershell");
        // The fault gives the beginning of the command, which is enough for the host to answer
        // with the prepared result. It also ties the test to the filter on the tunnel's gateway,
        // so routes through other gateways stay out of the removal.
        w.host.faults.append({QStringLiteral("powershell -NoProfile -Command Get-NetRoute -ErrorAction "
                                             "SilentlyContinue | Where-Object NextHop -eq '172.19.0.1' | "
                                             "Remove-NetRoute"),
                              answer});
        test::EngineParts parts(w);
        QCoro::waitFor(parts.adapters.dropOrphanRoutes());
        const QStringList cleanup = w.engineLog().filter(QStringLiteral("чистка маршрутов"));
        // Compares the whole list of cleanup lines, so an unexpected extra line fails the rows
        // that should stay silent.
        QCOMPARE(cleanup, line.isEmpty() ? QStringList() : QStringList{line});
    }

    // Only whole numbers are interface indexes: output read in the wrong encoding (UTF-16 read as
    // UTF-8 puts a NUL after every character) names no adapter.
    void adapterListTakesOnlyWholeNumbers_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QList<int>>("indexes");
        QTest::newRow("plain") << QStringLiteral("41,42\r\n") << QList<int>{41, 42};
        QTest::newRow("blanks around") << QStringLiteral(" 41 , 42 ") << QList<int>{41, 42};
        // Each digit is followed by a NUL, so the text is not a number. Skipping the NULs would
        // give 42, an adapter that the output did not reliably name.
        QTest::newRow("UTF-16 read as UTF-8")
            << QStringLiteral("4") + QChar(0) + QStringLiteral("2") + QChar(0) << QList<int>{};
        // The pieces are judged one by one: "41" is kept and the broken second piece is dropped,
        // without losing the whole list.
        QTest::newRow("one piece broken")
            << QStringLiteral("41,4") + QChar(0) + QStringLiteral("2") << QList<int>{41};
        QTest::newRow("no number") << QStringLiteral("Mirvalo") << QList<int>{};
    }
    void adapterListTakesOnlyWholeNumbers() {
        QFETCH(QString, out);
        QFETCH(QList<int>, indexes);
        WindowsWorld w;
        CommandResult answer;
        answer.started = true;
        answer.exitCode = 0;
        answer.out = out;
        // Just the start of the listing command is given, so its remaining text can change without
        // touching this test.
        w.host.faults.append({QStringLiteral("powershell -NoProfile -Command (Get-NetAdapter"), answer});
        test::EngineParts parts(w);
        QCOMPARE(QCoro::waitFor(parts.adapters.list()), indexes);
    }

    // The addition has to look up hosts before it can write routes, and the session may end
    // meanwhile. It must notice this after the lookup, or it would add routes that no disconnect
    // is left to remove.
    void disconnectWhileTheAdditionResolvesHosts() {
        WindowsWorld w;
        w.useBypassRoutes();
        w.routing->addSite(QStringLiteral("slow.example"), false);
        w.resolver.answers.insert(QStringLiteral("slow.example"), {"10.9.9.9"});
        // Long enough for the connect and the start of the disconnect to happen while the lookup
        // is still open.
        w.resolver.delayMs = 100;
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        w.disconnect();
        // Waits for the addition to reach its own check and give up. Looking at the files earlier
        // would prove nothing, as the lookup would still be running.
        QVERIFY(w.waitForLog(QStringLiteral("bypass: сессия устарела до применения — пропуск")));
        // A little more time, so that anything done after that log line would show in the checks
        // below.
        QTest::qWait(20);
        QVERIFY(!w.hasBypass(bypass::kAddFile));
        QVERIFY(!w.host.hasRoute(QStringLiteral("10.9.9.9/32")));
        QVERIFY(!w.vpn().bypassActive());
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestWindowsRoutes)
#include "test_windows_routes.moc"
