// Exit verification with its fallbacks, the monitor and the watchdog, and the verdicts.
#include "support/test_main.h"
#include "test_windows_world.h"

#include "engine/exit_rules.h"
#include "i18n/mstrings.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QtTest>

using namespace mirvalo;
using test::WindowsWorld;

namespace {

using Statuses = QList<VpnStatus>;
// The closing line of a good verification, with %1 for the entry. It reports the verdict as sent,
// so tests that go on to read the posted verdicts wait for this line and not just for verified().
const QString kVerdictOk = QStringLiteral("вердикт клиента: node=%1 ok=true — отправлен");

// Keeps the fallback lines in log order. Tests compare the whole list, so a missing, extra or
// misplaced step fails.
QStringList fallbackLines(const QStringList& log) {
    QStringList out;
    for (const QString& line : log) {
        if (line.startsWith(QLatin1String("fallback: ")))
            out << line;
    }
    return out;
}

// A schedule that blocks the internet at the test clock's noon.
QJsonObject blockingParental() {
    // The window from 20:00 to 21:00 is when the internet is allowed, so noon falls outside it.
    // Weekdays and weekends get the same window, which makes the day of the week irrelevant.
    const QJsonObject evening{{"from", "20:00"}, {"to", "21:00"}};
    return QJsonObject{{"ok", true},
                       {"enabled", true},
                       {"schedule", QJsonObject{{"weekdays", evening}, {"weekend", evening}}}};
}

} // namespace

// The first two tests call the exits functions directly. The others connect a WindowsWorld and
// steer what its probes see through w.exit, failing host commands or their own routes, then wait
// for a status or a log line. When a fault is set decides what is tested: before connect() it
// meets the verification, after verified() it meets the monitor and the watchdog.
class TestWindowsVerify : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the trace answers give, without the network.
    void traceAnswersGiveTheSeenAddress_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("https"); // traceIp of the body; empty: none
        QTest::addColumn<QString>("plain"); // seenThroughTrace of the whole answer; empty: none
        // The spaces around the address are trimmed in both results.
        QTest::newRow("address") << QStringLiteral("HTTP/1.1 200 OK\r\n\r\nfl=1\nip= 203.0.113.7 \nts=1\n")
                                 << QStringLiteral("203.0.113.7") << QStringLiteral("203.0.113.7");
        QTest::newRow("first ip line wins") << QStringLiteral("HTTP/1.1 200\nip=1.1.1.1\nip=2.2.2.2")
                                            << QStringLiteral("1.1.1.1") << QStringLiteral("1.1.1.1");
        // An HTTP answer without an address still proves that traffic passes, so the plain check
        // gives "http-ok" while traceIp gives nothing.
        QTest::newRow("empty ip") << QStringLiteral("HTTP/1.1 200\nip=\n") << QString()
                                  << QStringLiteral("http-ok");
        QTest::newRow("no ip line") << QStringLiteral("HTTP/1.1 200\nfl=1") << QString()
                                    << QStringLiteral("http-ok");
        // traceIp looks just for the ip line. seenThroughTrace also wants an HTTP status line
        // first, so another protocol's answer does not count as traffic.
        QTest::newRow("not HTTP") << QStringLiteral("SSH-2.0\nip=1.1.1.1") << QStringLiteral("1.1.1.1")
                                  << QString();
    }
    void traceAnswersGiveTheSeenAddress() {
        QFETCH(QString, answer);
        QFETCH(QString, https);
        QFETCH(QString, plain);
        // An absent result becomes an empty string, which is how the rows write "none".
        QCOMPARE(exits::traceIp(answer).value_or(QString()), https);
        QCOMPARE(exits::seenThroughTrace(answer).value_or(QString()), plain);
    }

    void verdictBodyNamesTheExitOnlyWhenOk_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("body");
        // The bodies are compared byte for byte: compact JSON with its keys in alphabetical order.
        QTest::newRow("ok")
            << true
            << QByteArray(
                   R"({"exit":"203.0.113.7","node":"127.0.0.1","ok":true,"server_id":null,"uid":"u"})");
        QTest::newRow("not ok")
            << false
            << QByteArray(R"({"exit":null,"node":"127.0.0.1","ok":false,"server_id":null,"uid":"u"})");
    }
    void verdictBodyNamesTheExitOnlyWhenOk() {
        QFETCH(bool, ok);
        QFETCH(QByteArray, body);
        // Both rows pass an exit address, so the null in the "not ok" row shows that verdictBody
        // drops it. The missing server id becomes null in both.
        const exits::Verdict verdict{QStringLiteral("u"), QStringLiteral("127.0.0.1"), ok, std::nullopt,
                                     QStringLiteral("203.0.113.7")};
        QCOMPARE(exits::verdictBody(verdict), body);
    }

    void aVerifiedExitIsReported() {
        WindowsWorld w;
        w.connect(1);
        QVERIFY(w.waitForLog(kVerdictOk.arg(QStringLiteral("127.0.0.1"))));
        QVERIFY(w.vpn().verified());
        QCOMPARE(w.vpn().exitIp(), std::optional<QString>(QStringLiteral("203.0.113.99")));
        // v6=null with a home IPv6 address on record means IPv6 is blocked beside the tunnel,
        // which is the wanted result. The exit differs from the home IPv4 address, so the session
        // counts as verified.
        QVERIFY(w.engineLog().contains(
            QStringLiteral("verify #1: v4=203.0.113.99 v6=null (было v4=198.51.100.7 v6=2001:db8::7)")));
        const QList<QJsonObject> verdicts = w.verdicts();
        QCOMPARE(verdicts.size(), 1);
        QCOMPARE(verdicts[0], (QJsonObject{{"uid", "8c1f0f5e-4d1b-4a53-9d2e-3a1b2c3d4e5f"},
                                           {"node", "127.0.0.1"},
                                           {"ok", true},
                                           {"server_id", 1},
                                           {"exit", "203.0.113.99"}}));
        // The uid travels in the body, and the post must not carry the session or device headers.
        const LocalRequest post = *w.service.last(QStringLiteral("/probe/client-verdict"));
        QVERIFY(!post.hasHeader("X-Session-Token"));
        QVERIFY(!post.hasHeader("X-Device-Id"));
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
    }

    void withoutHomeIPv6NoLeakCanBeSeen() {
        WindowsWorld w;
        w.host.homeV6.clear();
        // The IPv6 block fails as well, so the missing home address is the one thing left that
        // keeps this from being judged a leak.
        w.host.fail(QStringLiteral("netsh interface ipv6 add route"), 1); // even with IPv6 not blocked
        w.connect(1);
        // Counted after connect(), when the lookup made before the tunnel is already in. An equal
        // count later shows that the verification did not ask for IPv6.
        const auto beforeTunnel = w.probe.requestsTo(QStringLiteral("/https/trace6")).size();
        QVERIFY(w.waitForLog(kVerdictOk.arg(QStringLiteral("127.0.0.1"))));
        QVERIFY(w.engineLog().contains(
            QStringLiteral("verify #1: v4=203.0.113.99 v6=null (было v4=198.51.100.7 v6=null)")));
        QCOMPARE(w.probe.requestsTo(QStringLiteral("/https/trace6")).size(),
                 beforeTunnel); // never asked again
    }

    void aLeakOrAnUnchangedAddressGivesUpAtOnce_data() {
        QTest::addColumn<bool>("leak");
        QTest::addColumn<QString>("message");
        QTest::newRow("IPv6 leak") << true << mt(QStringLiteral("vpn.leakV6"));
        QTest::newRow("IPv4 unchanged") << false << mt(QStringLiteral("vpn.noTunnel"));
    }
    void aLeakOrAnUnchangedAddressGivesUpAtOnce() {
        QFETCH(bool, leak);
        QFETCH(QString, message);
        WindowsWorld w;
        // Without its IPv6 route the home IPv6 address stays visible. In the other row the routes
        // are fine but the probe sees the home IPv4 address.
        if (leak)
            w.host.fail(QStringLiteral("netsh interface ipv6 add route"), 1);
        else
            w.exit = WindowsWorld::Exit::home;
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().status() == VpnStatus::error; }));
        QCOMPARE(w.vpn().errorText(), message);
        // The session is connected first and verified afterwards, so "connected" appears before
        // the failure. A second "connecting" would mean that a fallback had been tried.
        QCOMPARE(w.statuses, (Statuses{VpnStatus::connecting, VpnStatus::connected, VpnStatus::disconnecting,
                                       VpnStatus::error}));
        const QStringList log = w.engineLog();
        QVERIFY(log.contains(QStringLiteral("verify FAILED: ") + message));
        QVERIFY(log.contains(QStringLiteral("verify: маршруты сняты, ядро остановлено")));
        QCOMPARE(fallbackLines(log), QStringList());
        // A single configuration request confirms that there was no reconnect. Another entry or
        // transport is tried when no traffic passes, not when traffic is seen going around the
        // tunnel.
        QCOMPARE(w.service.count(QStringLiteral("/api/conf/xray")), 1);
        QCOMPARE(w.engineRoutes(), QStringList());
        QVERIFY(!w.core.adapterState().running);
        QCOMPARE(w.vpn().serverId(), std::nullopt);
        // The failed verdict is posted apart from the status change, so it may arrive after the
        // error shows.
        QVERIFY(w.waitUntil([&] { return w.verdicts().size() == 1; }));
        QCOMPARE(w.verdicts()[0].value("ok"), QJsonValue(false));
        QCOMPARE(w.verdicts()[0].value("exit"), QJsonValue(QJsonValue::Null));
    }

    // The error still shows when the core reports trouble stopping; the log says what it reported.
    void aFailedStopAfterGivingUpIsLogged_data() {
        QTest::addColumn<bool>("tun");
        QTest::addColumn<bool>("core");
        QTest::newRow("MStopTun") << true << false;
        QTest::newRow("MStop") << false << true;
        QTest::newRow("both") << true << true;
    }
    void aFailedStopAfterGivingUpIsLogged() {
        QFETCH(bool, tun);
        QFETCH(bool, core);
        WindowsWorld w;
        w.exit = WindowsWorld::Exit::home;
        if (tun)
            w.core.stopTunError = QStringLiteral("wintun: adapter busy");
        if (core)
            w.core.stopError = QStringLiteral("xray: close timeout");
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().status() == VpnStatus::error; }));
        QCOMPARE(w.vpn().errorText(), mt(QStringLiteral("vpn.noTunnel")));
        // The tunnel's error comes before the core's. The row with both shows that a failing
        // MStopTun does not keep MStop from being called.
        QStringList expected;
        if (tun)
            expected << QStringLiteral("verify: остановка после провала EXC: wintun: adapter busy");
        if (core)
            expected << QStringLiteral("verify: остановка после провала EXC: xray: close timeout");
        QStringList stopLines;
        for (const QString& line : w.engineLog()) {
            // "verify #1" and "verify FAILED" do not match the prefix, because there the colon
            // does not follow the word directly. What remains are the stop messages, and the exact
            // comparison below also rules out the line reporting a clean stop.
            if (line.startsWith(QLatin1String("verify: ")) && !line.startsWith(QLatin1String("verify: IP")))
                stopLines << line;
        }
        QCOMPARE(stopLines, expected);
        // The routes must be gone even though the core reported trouble, or traffic would still be
        // sent to a dead tunnel.
        QCOMPARE(w.engineRoutes(), QStringList());
    }

    void noTrafficWalksTheEntriesThenXhttpThenTheError() {
        WindowsWorld w;
        // The silent exit and the two dead ports together leave no probe that could show traffic,
        // neither by address nor by a bare TCP connection.
        w.exit = WindowsWorld::Exit::silent;
        w.tp.endpoints.tcpProbeTlsPort = w.deadPort;
        w.tp.endpoints.tcpProbePlainPort = w.deadPort;
        w.connect(0);
        QVERIFY(w.waitUntil([&] { return w.vpn().status() == VpnStatus::error; }, 20000));
        QCOMPARE(w.vpn().errorText(), mt(QStringLiteral("vpn.noTraffic")));
        QCOMPARE(fallbackLines(w.engineLog()),
                 (QStringList{
                     "fallback: вход 127.0.0.1 не пропустил трафик — пробую 127.0.0.2",
                     "fallback: вход 127.0.0.2 не пропустил трафик — пробую 127.0.0.3",
                     "fallback: тир 2 — та же страна по XHTTP",
                     "fallback: вход 127.0.0.1 не пропустил трафик — пробую 127.0.0.2",
                     "fallback: вход 127.0.0.2 не пропустил трафик — пробую 127.0.0.3",
                     "fallback: тир 3 — и XHTTP не понёс, показываю ошибку",
                 }));
        QStringList transports;
        QStringList entries;
        for (const LocalRequest& r : w.service.requests(QStringLiteral("/api/conf/xray")))
            transports << r.query.queryItemValue(QStringLiteral("transport"));
        // One configuration request per attempt. The first three name no transport, for which
        // queryItemValue() gives an empty string.
        QCOMPARE(transports, (QStringList{"", "", "", "xhttp", "xhttp", "xhttp"}));
        QVERIFY(w.engineLog().contains(QStringLiteral("=== connect(server=0, transport=xhttp, auto) ===")));
        QVERIFY(w.engineLog().contains(QStringLiteral("entry: 127.0.0.3 (перезаход)")));
        QCOMPARE(w.engineRoutes(), QStringList());
        QVERIFY(!w.core.adapterState().running);
    }

    void withoutEntriesTier1ThenXhttpThenTheError() {
        WindowsWorld w;
        w.exit = WindowsWorld::Exit::silent;
        w.tp.endpoints.tcpProbeTlsPort = w.deadPort;
        w.tp.endpoints.tcpProbePlainPort = w.deadPort;
        // This configuration names a host instead of the entry list, so there is no next entry to
        // try. A plain reconnect over the same transport takes the place of the walk.
        w.service.route("GET", QStringLiteral("/api/conf/xray"),
                        LocalReply::text(WindowsWorld::configFor(QStringLiteral("vpn.example"))));
        // The resolver has to know the name before the connect, which pins it to this address.
        w.resolver.answers.insert(QStringLiteral("vpn.example"), {QStringLiteral("127.0.0.9")});
        w.connect(5);
        QVERIFY(w.waitUntil([&] { return w.vpn().status() == VpnStatus::error; }, 20000));
        QCOMPARE(fallbackLines(w.engineLog()), (QStringList{
                                                   "fallback: тир 1 — авто-реконнект тем же транспортом",
                                                   "fallback: тир 2 — та же страна по XHTTP",
                                                   "fallback: тир 3 — и XHTTP не понёс, показываю ошибку",
                                               }));
        QVERIFY(w.engineLog().contains(QStringLiteral("pin: vpn.example -> 127.0.0.9")));
        // The first connect, the tier 1 reconnect and the XHTTP attempt fetch one configuration
        // each.
        QCOMPARE(w.service.count(QStringLiteral("/api/conf/xray")), 3);
    }

    void onlyPlainHttpKeepsTheConnection() {
        WindowsWorld w;
        // HTTPS gives no address, but the plain probe gets an answer. Traffic does pass, so the
        // session is kept.
        w.exit = WindowsWorld::Exit::plainOnly;
        w.connect(1);
        QVERIFY(w.waitForLog(kVerdictOk.arg(QStringLiteral("127.0.0.1"))));
        QVERIFY(w.engineLog().contains(QStringLiteral("verify: IP не подтверждён (HTTPS-проверка не "
                                                      "ответила), но трафик через туннель идёт — подключение "
                                                      "оставляю")));
        QVERIFY(w.engineLog().contains(QStringLiteral("plain-http проба: \"HTTP/1.1 200\"")));
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        QCOMPARE(w.vpn().exitIp(), std::nullopt);
        // The verdict is ok yet names no exit: the address was never confirmed, and none is made
        // up.
        QCOMPARE(w.verdicts()[0].value("exit"), QJsonValue(QJsonValue::Null));
    }

    void threeFailedProbesReEnterOnTheNextEntry() {
        WindowsWorld w;
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        // Set after verification on purpose. Before it, the home address would end the session at
        // once, with no probes counted and no other entry tried.
        w.exit = WindowsWorld::Exit::home; // traffic walks past the tunnel until the engine reconnects
        // Has to be armed before the third failed probe, so that the reconnect it triggers finds a
        // working exit.
        w.healOnReconnect();
        QVERIFY(
            w.waitForLog(QStringLiteral("сторож: вход 127.0.0.1 не несёт трафик — перезаход на 127.0.0.2")));
        const QStringList log = w.engineLog();
        QVERIFY(log.contains(QStringLiteral("сторож: трафик идёт мимо туннеля (виден домашний IP)")));
        QVERIFY(log.indexOf(QStringLiteral("сторож: проба не прошла (1/3)")) <
                log.indexOf(QStringLiteral("сторож: проба не прошла (3/3)")));
        QVERIFY(w.waitUntil([&] { return w.vpn().status() == VpnStatus::connected && w.vpn().verified(); }));
        QCOMPARE(w.vpn().entry(), std::optional<QString>(QStringLiteral("127.0.0.2")));
        // The engine's own reconnect is marked "auto" and keeps the server the user chose, moving
        // just the entry.
        QVERIFY(w.engineLog().contains(QStringLiteral("=== connect(server=1, transport=tcp, auto) ===")));
        QVERIFY(w.engineLog().contains(QStringLiteral("entry: 127.0.0.2 (перезаход)")));
    }

    void deadTunnelWithoutEntriesRetriesAfterAMinute() {
        WindowsWorld w;
        w.service.route("GET", QStringLiteral("/api/conf/xray"),
                        LocalReply::text(WindowsWorld::configFor(QStringLiteral("vpn.example"))));
        w.resolver.answers.insert(QStringLiteral("vpn.example"), {QStringLiteral("127.0.0.9")});
        // Stands in for the minute that the log line speaks of.
        w.tp.timing.retryAfterFailure = 300ms;
        w.connect(6);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        w.exit = WindowsWorld::Exit::home;
        QVERIFY(w.waitUntil([&] { return w.vpn().health() == TunnelHealth::noTraffic; }));
        QVERIFY(w.engineLog().contains(
            QStringLiteral("сторож: входы перебраны — нет трафика, повтор через минуту")));
        QVERIFY(w.vpn().retryArmed());
        // The first verdict came from the successful verification. The second reports the dead
        // tunnel and still names the server.
        QVERIFY(w.waitUntil([&] { return w.verdicts().size() >= 2; }));
        QCOMPARE(w.verdicts()[1].value("ok"), QJsonValue(false));
        QCOMPARE(w.verdicts()[1].value("server_id"), QJsonValue(6));

        // Healing is armed after the failure has been seen, so it is the timed retry that finds
        // the tunnel working again.
        w.healOnReconnect();
        QVERIFY(w.waitForLog(QStringLiteral("сторож: повтор — новый цикл перебора входов")));
        QVERIFY(w.waitUntil([&] { return w.vpn().status() == VpnStatus::connected && w.vpn().verified(); }));
        QCOMPARE(w.vpn().serverId(), std::optional<int>(6)); // the same server, not Auto
        // The filter ends right after the transport, so "auto" reconnects do not match. The two
        // lines are the user's connect and the retry, which starts a fresh cycle.
        QCOMPARE(w.engineLog().filter(QStringLiteral("=== connect(server=6, transport=tcp) ===")).size(), 2);
    }

    void aProbeThatPassesBeforeTheRetryRestoresHealth() {
        WindowsWorld w;
        w.service.route("GET", QStringLiteral("/api/conf/xray"),
                        LocalReply::text(WindowsWorld::configFor(QStringLiteral("vpn.example"))));
        w.resolver.answers.insert(QStringLiteral("vpn.example"), {QStringLiteral("127.0.0.9")});
        // Long enough for a passing probe to arrive before the retry is due.
        w.tp.timing.retryAfterFailure = 1000ms;
        w.connect(6);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        w.exit = WindowsWorld::Exit::home;
        QVERIFY(w.waitUntil([&] { return w.vpn().health() == TunnelHealth::noTraffic; }));
        w.exit = WindowsWorld::Exit::model;
        QVERIFY(w.waitUntil([&] { return w.vpn().health() == TunnelHealth::ok; }));
        // Waits past the 1000 ms of the retry, so a timer left armed after the recovery would have
        // fired and logged by now.
        QTest::qWait(1200);
        QVERIFY(!w.engineLog().contains(QStringLiteral("сторож: повтор — новый цикл перебора входов")));
        // Matches connects of every kind, so neither a retry nor an automatic reconnect took
        // place.
        QCOMPARE(w.engineLog().filter(QStringLiteral("=== connect(")).size(), 1);
    }

    // The ping times a connection to the routed server on the port the endpoints name.
    void thePingUsesTheEndpointsPort() {
        WindowsWorld w;
        QTcpServer target;
        // No port is given, so the system picks a free one. It is known only after listen(), and
        // the endpoints must hold it before the connect.
        QVERIFY(target.listen(QHostAddress::LocalHost));
        w.tp.endpoints.pingPort = target.serverPort();
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return target.hasPendingConnections(); }));
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
    }

    void russiaAccessCountsTheHomeAddressAsCarrying() {
        WindowsWorld w;
        // For this server the home address is no sign of traffic passing around the tunnel, so the
        // watchdog must accept it. With an ordinary server the same exit makes probes fail.
        w.connect(WindowsVpnController::kRussiaAccessServer);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        w.exit = WindowsWorld::Exit::home;
        QTest::qWait(w.tp.timing.monitorTick.count() * 60);
        // At least two probes must have run. Otherwise the empty list of failures below would
        // prove nothing.
        QVERIFY(w.probe.requestsTo(QStringLiteral("/cdn-cgi/trace")).size() >= 2);
        QVERIFY(w.engineLog().filter(QStringLiteral("сторож: проба не прошла")).isEmpty());
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
    }

    void missingAdapterCountersFailTheProbeWithoutANetworkRequest() {
        WindowsWorld w;
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        // The command contains the adapter's index, which is known once the tunnel is up. It has
        // to match the monitor's own command for the fault to apply.
        w.host.fail(QStringLiteral("powershell -NoProfile -Command Get-NetAdapter -InterfaceIndex %1 "
                                   "-ErrorAction SilentlyContinue | Get-NetAdapterStatistics")
                        .arg(*w.vpn().tunIndex()),
                    0);
        const auto traces = w.probe.requestsTo(QStringLiteral("/cdn-cgi/trace")).size();
        QVERIFY(w.waitForLog(QStringLiteral("сторож: проба не прошла (1/3)")));
        QVERIFY(!w.engineLog()
                     .filter(QRegularExpression(
                         QStringLiteral(R"(^сторож: адаптера туннеля нет \(\d+ тиков\)$)")))
                     .isEmpty());
        // Leaves room for one request, such as that of a probe already begun when the counters
        // went missing.
        QVERIFY(w.probe.requestsTo(QStringLiteral("/cdn-cgi/trace")).size() <= traces + 1);
    }

    void speedFollowsTheAdapterCounters() {
        WindowsWorld w;
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        // Gives the monitor time for a first reading, since a speed needs two readings to compare.
        QTest::qWait(w.tp.timing.monitorTick.count() * 2);
        // The clock moves two seconds: 2,500,000 bytes are 20 megabits, so 10 Mbps down, and
        // 250,000 bytes are 2 megabits, so 1 Mbps up. Exact comparison works because the time
        // comes from the test clock and not from the machine.
        w.host.countTunnelTraffic(2'500'000, 250'000);
        w.tp.clock.advanceMs(2000);
        QVERIFY(w.waitUntil([&] { return w.vpn().downMbps() > 0; }));
        QCOMPARE(w.vpn().downMbps(), 10.0);
        QCOMPARE(w.vpn().upMbps(), 1.0);
        w.disconnect();
        // A disconnect must reset the speed, or the last figure would stay on display.
        QCOMPARE(w.vpn().downMbps(), 0.0);
    }

    void aTickThatFindsThePreviousStillRunningIsSkipped() {
        WindowsWorld w;
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        const auto counterReads = [&] {
            return w.host.lines().filter(QStringLiteral("Get-NetAdapterStatistics")).size();
        };
        // Each read of the counters now takes five ticks: overlapping ticks would start one per tick.
        const int tick = int(w.tp.timing.monitorTick.count());
        // The tick is captured by value, because the callback stays in the world after this line.
        w.host.answerDelayMs = [tick] { return tick * 5; };
        const auto before = counterReads();
        QTest::qWait(tick * 30);
        const auto reads = counterReads() - before;
        // Thirty ticks with reads of five ticks each leave room for 6 reads, and 2 more are
        // allowed for the edges, so at most 8. Overlapping ticks would come near 30, and at least
        // one read shows that the monitor is alive.
        QVERIFY2(reads >= 1 && reads <= 30 / 5 + 2, qPrintable(QString::number(reads)));
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
    }

    void aVerificationThatOutlivesItsSessionWritesNothing() {
        WindowsWorld w;
        // The first session's exit check answers only after the user has reconnected; the second
        // session sees no address over HTTPS and keeps its connection on plain HTTP.
        int asked = 0;
        // The requests are told apart by number: 1 is the home address before the first tunnel, 2
        // the first session's exit check, 3 the home address before the second tunnel. From 4 on
        // they belong to the second session's check and are dropped.
        w.probe.route("GET", QStringLiteral("/https/trace"), [&](const LocalRequest&) {
            ++asked;
            if (asked == 2) {
                LocalReply late = LocalReply::text("fl=1\nip=203.0.113.50\n");
                late.delayMs = 1500;
                return late;
            }
            if (asked == 1 || asked == 3) // the addresses before each tunnel
                return LocalReply::text(QByteArray("fl=1\nip=") + w.host.homeV4.toUtf8() + "\n");
            return LocalReply::faulty(LocalReply::Fault::Drop);
        });
        w.connect(1);
        // Disconnecting before the second request arrived would shift the numbering, and the late
        // answer would go to the wrong session.
        QVERIFY(w.waitUntil([&] { return asked == 2; }));
        w.disconnect();
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        // The old check still finishes and logs its address, so the checks below run after it had
        // its chance to overwrite the new session's state. The space after the address keeps
        // longer ones from matching.
        QVERIFY(w.waitUntil(
            [&] { return !w.engineLog().filter(QStringLiteral("verify #1: v4=203.0.113.50 ")).isEmpty(); }));
        QVERIFY(w.waitUntil([&] { return w.verdicts().size() == 2; }));

        QCOMPARE(w.vpn().exitIp(), std::nullopt);
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        QList<QJsonValue> exits;
        for (const QJsonObject& verdict : w.verdicts())
            exits << verdict.value("exit");
        // Each verdict names what its own session saw.
        QVERIFY(exits.contains(QJsonValue(QStringLiteral("203.0.113.50"))));
        QVERIFY(exits.contains(QJsonValue(QJsonValue::Null)));
    }

    void parentalBlockStopsVerificationAndProbes() {
        WindowsWorld w;
        w.parental->applyServer(blockingParental());
        QVERIFY(w.parental->enabled());
        // Confirms that the test clock lies outside the allowed window, without which the silence
        // checked below would mean nothing.
        QVERIFY(!w.parental->allowedNow());
        w.connect(1);
        // The block does not end the session: the tunnel stays up while checking is suspended. A
        // verification would find no traffic and take the block for a broken entry.
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        // Forty ticks give the verification and the watchdog ample time to act if they were going
        // to.
        QTest::qWait(w.tp.timing.monitorTick.count() * 40);
        QVERIFY(w.engineLog().filter(QStringLiteral("verify #")).isEmpty());
        QVERIFY(w.engineLog().filter(QStringLiteral("сторож:")).isEmpty());
        QVERIFY(w.verdicts().isEmpty());
        QVERIFY(!w.vpn().verified());
        QCOMPARE(w.probe.requestsTo(QStringLiteral("/cdn-cgi/trace")).size(), 0);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestWindowsVerify)
#include "test_windows_verify.moc"
