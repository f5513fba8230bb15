// Connect and disconnect: the status sequence, cancellation and rollback, the kept bypass set, the
// service's refusals and the error retry.
#include "support/test_main.h"
#include "test_windows_world.h"

#include "i18n/mstrings.h"

#include <QCoroTask>
#include <QtTest>

using namespace mirvalo;
using test::FakeService;
using test::WindowsWorld;

namespace {

using Statuses = QList<VpnStatus>;

// Lines of `log` that are in `wanted`, in their order.
QStringList only(const QStringList& log, const QStringList& wanted) {
    // Repeats in `log` are kept, so comparing the result with `wanted` proves presence, order and
    // count at once: a wanted line logged twice makes the result longer than the list and the
    // comparison fails.
    QStringList out;
    for (const QString& line : log) {
        if (wanted.contains(line))
            out << line;
    }
    return out;
}

} // namespace

// Each test builds its own WindowsWorld, scripts the replies to `/api/conf/xray`, drives the
// engine and reads back statuses, log lines, core calls and request counts. `w.connect()` and
// `w.disconnect()` have settled when they return, so checks can follow at once. Tests that need a
// connect in flight call `w.vpn().connect()` instead, keep the returned task, act while the reply
// is delayed or hanging, and wait for the task afterwards.
class TestWindowsConnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectAndDisconnect() {
        WindowsWorld w;
        w.connect(3);
        // `statuses` is the whole history since the world was made, not the latest value, so the
        // comparison after the disconnect repeats these two entries before its own two.
        QCOMPARE(w.statuses, (Statuses{VpnStatus::connecting, VpnStatus::connected}));
        QCOMPARE(w.vpn().serverId(), std::optional<int>(3));
        const auto conf = w.service.last(QStringLiteral("/api/conf/xray"));
        // QVERIFY leaves the test function on failure, which keeps the dereferences below from
        // running when no configuration request was made.
        QVERIFY(conf);
        QCOMPARE(conf->query.queryItemValue(QStringLiteral("server_id")), QStringLiteral("3"));
        QCOMPARE(conf->query.queryItemValue(QStringLiteral("platform")), QStringLiteral("windows"));
        // The default transport is named in the log (`transport=tcp`) but left out of the request.
        QVERIFY(!conf->query.hasQueryItem(QStringLiteral("transport")));
        QCOMPARE(conf->query.queryItemValue(QStringLiteral("evict_ui")), QStringLiteral("1"));

        w.disconnect();
        QCOMPARE(w.statuses, (Statuses{VpnStatus::connecting, VpnStatus::connected, VpnStatus::disconnecting,
                                       VpnStatus::disconnected}));
        QCOMPARE(w.vpn().serverId(), std::nullopt);
        QVERIFY(!w.vpn().connectPending());

        // A reader can follow the connect in the engine log alone.
        const QStringList log = w.engineLog();
        // The order is the point here: the public addresses are taken before the core starts, the
        // adapter comes up after `MStart`, and the bypass decision follows `=== connected ===`.
        // The asset directory is computed from the world's `exeDir`, as the engine's own line
        // depends on it.
        const QStringList milestones{
            QStringLiteral("=== connect(server=3, transport=tcp) ==="),
            QStringLiteral("базовый публичный IP: v4=198.51.100.7 v6=2001:db8::7"),
            QStringLiteral("direct через sockopt, адаптер \"Ethernet\""),
            QStringLiteral("entry: 127.0.0.1"),
            QStringLiteral("MSetAsset(") + mcoreAssetDir(w.tp.system.exeDir) + QLatin1Char(')'),
            QStringLiteral("MStart -> ok"),
            QStringLiteral("MStartTun(tun://Mirvalo, socks5://127.0.0.1:10808, mtu=8500) -> ok"),
            QStringLiteral("шлюз наружу = 192.0.2.1"),
            QStringLiteral("IP сервера = 127.0.0.1"),
            QStringLiteral("=== connected ==="),
            QStringLiteral("bypass: не нужен — direct уходит через sockopt"),
            QStringLiteral("=== disconnect ==="),
            QStringLiteral("=== disconnected ==="),
        };
        QCOMPARE(only(log, milestones), milestones);
        // The byte count and the stop time differ between runs, so these two lines are matched by
        // an anchored pattern and counted instead of standing among the milestones.
        QVERIFY(log.filter(QRegularExpression(QStringLiteral(R"(^conf: http 200, \d+ байт$)"))).size() == 1);
        QVERIFY(log.filter(QRegularExpression(QStringLiteral(R"(^ядро остановлено за \d+ мс$)"))).size() ==
                1);
        // The asset directory has to be the first thing the core is told, ahead of the start that
        // receives the configuration.
        QCOMPARE(w.core.calls.first(), QStringLiteral("setAsset ") + mcoreAssetDir(w.tp.system.exeDir));
        // These are substrings of the JSON text, so they hold only while it is written compactly,
        // with no space after the colon. The bound interface is what makes bypass routes
        // unnecessary in this session: direct traffic leaves through that adapter.
        QVERIFY(w.core.lastConfig.contains(QStringLiteral("\"address\":\"127.0.0.1\"")));
        QVERIFY(w.core.lastConfig.contains(QStringLiteral("\"interface\":\"Ethernet\"")));
    }

    // The service holds its reply for 100 ms, which keeps the first connect pending while the
    // second one is made. The second task finishes early without touching the first.
    void aRepeatedConnectIsIgnored() {
        WindowsWorld w;
        w.service.route("GET", QStringLiteral("/api/conf/xray"),
                        FakeService::delayed(LocalReply::text(WindowsWorld::configFor()), 100));
        // The task is kept and not waited for here; waiting would finish the first connect and
        // leave nothing for the second to collide with.
        auto first = w.vpn().connect(1);
        QCoro::waitFor(w.vpn().connect(2));
        QVERIFY(w.engineLog().contains(
            QStringLiteral("connect: подключение уже идёт — игнор повторного запуска")));
        QCoro::waitFor(first);
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        // The ignored call must not leave its server number behind: the session stays on 1
        // although 2 was asked for last. One request and one `=== connect(` line show that it did
        // not get as far as a start of its own.
        QCOMPARE(w.vpn().serverId(), std::optional<int>(1));
        QCOMPARE(w.service.count(QStringLiteral("/api/conf/xray")), 1);
        QCOMPARE(w.engineLog().filter(QStringLiteral("=== connect(")).size(), 1);
    }

    // The cancel lands between the request and its reply. The connect itself notices that its
    // session was cancelled and rolls back, while the disconnect waits for that rollback before it
    // reports `disconnected`.
    void disconnectWhileTheConfigurationIsAwaited() {
        WindowsWorld w;
        w.useBypassRoutes();
        w.service.route("GET", QStringLiteral("/api/conf/xray"),
                        FakeService::delayed(LocalReply::text(WindowsWorld::configFor()), 150));
        auto connecting = w.vpn().connect(1);
        // Waiting for the request to reach the service pins the cancel to the configuration step.
        // Without it the disconnect could land in an earlier step and the test would prove
        // something else.
        QVERIFY(w.waitUntil([&] { return w.service.count(QStringLiteral("/api/conf/xray")) == 1; }));
        QCoro::waitFor(w.vpn().disconnect());
        QCoro::waitFor(connecting);

        QCOMPARE(w.statuses,
                 (Statuses{VpnStatus::connecting, VpnStatus::disconnecting, VpnStatus::disconnected}));
        const QStringList log = w.engineLog();
        QVERIFY(log.contains(QStringLiteral("disconnect: жду сворачивания незавершённого connect")));
        QVERIFY(log.contains(
            QStringLiteral("connect: сессия отменена — сворачиваюсь, «подключено» не показываю")));
        QVERIFY(log.indexOf(QStringLiteral("bypass: сохраняю набор (смена страны)")) <
                log.indexOf(QStringLiteral("=== disconnected ===")));
        // The reply arrives after the cancel or not at all; in either case it must not lead to a
        // core start, a running adapter or a route left in the system.
        QVERIFY(!log.contains(QStringLiteral("MStart -> ok")));
        QVERIFY(!w.core.adapterState().running);
        QVERIFY(!w.vpn().connectPending());
        QCOMPARE(w.engineRoutes(), QStringList());
    }

    // A cancel during a network wait of the connect ends at once: it does not wait for the probe or
    // the service to answer or to time out.
    void aCancelDoesNotWaitForTheNetwork_data() {
        QTest::addColumn<bool>("probe");
        QTest::newRow("public address probe") << true;
        QTest::newRow("configuration request") << false;
    }
    void aCancelDoesNotWaitForTheNetwork() {
        QFETCH(bool, probe);
        WindowsWorld w;
        // The limits are raised to 60 s so that no timeout can end the hanging wait within the 10
        // s allowed below. If both tasks finish in time, it was the cancel that ended them.
        w.tp.timing.traceTimeoutV4 = 60s;
        w.tp.timing.apiReceiveTimeout = 60s;
        w.tp.timing.apiExchangeLimit = 60s;
        const LocalReply hang = LocalReply::faulty(LocalReply::Fault::Hang);
        if (probe)
            w.probe.route("GET", QStringLiteral("/https/trace"), hang);
        else
            w.service.route("GET", QStringLiteral("/api/conf/xray"), hang);
        auto connecting = w.vpn().connect(1);
        // The cancel is sent only once the hanging endpoint has received its request, so the
        // engine is known to be inside the wait that the row names.
        QVERIFY(w.waitUntil([&] {
            return probe ? w.probe.requestsTo(QStringLiteral("/https/trace")).size() == 1
                         : w.service.count(QStringLiteral("/api/conf/xray")) == 1;
        }));
        auto disconnecting = w.vpn().disconnect();
        QVERIFY(w.waitUntil([&] { return connecting.isReady() && disconnecting.isReady(); }, 10000));
        QCOMPARE(w.statuses,
                 (Statuses{VpnStatus::connecting, VpnStatus::disconnecting, VpnStatus::disconnected}));
        QVERIFY(w.engineLog().contains(
            QStringLiteral("connect: сессия отменена — сворачиваюсь, «подключено» не показываю")));
        // The record is empty, without even the `setAsset` call that opens a full connect: both
        // waits come before the core is used at all.
        QCOMPARE(w.core.recorded(), QStringList());

        // The next connect is not refused as a repeat of the abandoned one.
        w.probe.route("GET", QStringLiteral("/https/trace"), LocalReply::text("ip=198.51.100.7\n"));
        // Both endpoints are set to answer again whichever of them was hanging, so the last part
        // is the same for both rows.
        w.service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::text(WindowsWorld::configFor()));
        w.connect(2);
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
    }

    // Three toggles in a row: the first starts a connect, the second finds it in progress and
    // cancels it, and the third starts from `disconnected` and connects.
    void toggleWhileConnectingDisconnects() {
        WindowsWorld w;
        w.service.route("GET", QStringLiteral("/api/conf/xray"),
                        FakeService::delayed(LocalReply::text(WindowsWorld::configFor()), 100));
        auto connecting = w.vpn().toggle(2);
        // The status has changed by the time `toggle()` returns, before the event loop runs. The
        // second toggle relies on that to see a connect to cancel.
        QCOMPARE(w.vpn().status(), VpnStatus::connecting);
        QCoro::waitFor(w.vpn().toggle(2));
        QCoro::waitFor(connecting);
        QCOMPARE(w.vpn().status(), VpnStatus::disconnected);
        QVERIFY(!w.statuses.contains(VpnStatus::connected));
        QCoro::waitFor(w.vpn().toggle(2));
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
    }

    // The set is laid once for server 1 and has to survive the switch to server 2 untouched. The
    // add file and the number of `netsh -f` runs are noted before the switch and compared after
    // it.
    void switchToKeepsTheBypassSet() {
        WindowsWorld w;
        w.useBypassRoutes();
        w.connect(1);
        // The set may become active after the status is already `connected`, so the snapshot below
        // has to wait for it.
        QVERIFY(w.waitUntil([&] { return w.vpn().bypassActive(); }));
        const QString add = w.readBypass(bypass::kAddFile);
        const int netshScripts = w.netCommands().filter(QStringLiteral("netsh -f")).size();

        QCoro::waitFor(w.vpn().switchTo(2));
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        QCOMPARE(w.vpn().serverId(), std::optional<int>(2));
        const QStringList log = w.engineLog();
        QVERIFY(log.contains(QStringLiteral("=== disconnect (смена страны, bypass сохраняем) ===")));
        QVERIFY(log.contains(QStringLiteral("bypass: сохраняю набор (смена страны)")));
        QVERIFY(
            log.contains(QStringLiteral("bypass: набор сохранён с прошлой страны — не раскладываю заново")));
        // Neither a changed context nor a new laying into the same network may be logged, as
        // either would mean that the set was worked on again.
        QVERIFY(log.filter(QStringLiteral("bypass: контекст сменился")).isEmpty());
        QVERIFY(log.filter(QStringLiteral("лёг в ту же сеть")).isEmpty());
        // A short pause gives a late `netsh` run the chance to show up before the count is
        // compared.
        QTest::qWait(30);
        QCOMPARE(w.netCommands().filter(QStringLiteral("netsh -f")).size(),
                 netshScripts); // neither swept nor re-laid
        QVERIFY(w.vpn().bypassActive());
        QCOMPARE(w.readBypass(bypass::kAddFile), add);
        QVERIFY(w.host.hasRoute(QStringLiteral("5.3.0.0/16")));

        w.disconnect(); // a plain disconnect removes the set
        // The routes may still be going when the disconnect returns, hence the wait.
        QVERIFY(w.waitUntil([&] { return !w.host.hasRoute(QStringLiteral("5.3.0.0/16")); }));
        QVERIFY(!w.hasBypass(bypass::kDelFile));
    }

    // `message` is compared with the whole error text, while `line` only has to occur inside some
    // log line. That is why the last row can give just the prefix `connect EXC: `. The core and
    // adapter rows spell out the English text because it carries the core's own error.
    void failuresEndInError_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        QTest::newRow("no account") << QStringLiteral("uid") << mt(QStringLiteral("vpn.noAccount"))
                                    << QStringLiteral("нет uuid аккаунта");
        QTest::newRow("empty configuration") << QStringLiteral("empty") << mt(QStringLiteral("vpn.noConfig"))
                                             << QStringLiteral("conf: http 200, 0 байт");
        QTest::newRow("core refuses")
            << QStringLiteral("start") << QStringLiteral("The core did not start: bad config")
            << QStringLiteral("MStart -> bad config");
        QTest::newRow("adapter refused")
            << QStringLiteral("tun")
            << QStringLiteral(
                   "Could not bring up the adapter (needs to run as administrator): Access is denied")
            << QStringLiteral(
                   "MStartTun(tun://Mirvalo, socks5://127.0.0.1:10808, mtu=8500) -> Access is denied");
        QTest::newRow("service error") << QStringLiteral("500") << mt(QStringLiteral("vpn.connectFailed"))
                                       << QStringLiteral("connect EXC: ");
    }
    // Each fault stops the connect at a different step, but the end state is the same: `error`,
    // nothing pending, no retry armed and the core not running.
    void failuresEndInError() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, line);
        WindowsWorld w;
        if (fault == QLatin1String("uid"))
            w.vpn().setUid(QString());
        if (fault == QLatin1String("empty"))
            w.service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::text(""));
        if (fault == QLatin1String("start"))
            w.core.startError = QStringLiteral("bad config");
        if (fault == QLatin1String("tun"))
            w.core.startTunError = QStringLiteral("Access is denied");
        if (fault == QLatin1String("500"))
            w.service.route("GET", QStringLiteral("/api/conf/xray"),
                            LocalReply::json(R"({"detail":"boom"})", 500));
        w.connect(1);
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        QCOMPARE(w.vpn().errorText(), message);
        QVERIFY2(!w.engineLog().filter(line).isEmpty(), qPrintable(w.engineLog().join('\n')));
        QVERIFY(!w.vpn().connectPending());
        QVERIFY(!w.vpn().retryArmed()); // a connect the user started is not retried
        QVERIFY(!w.core.adapterState().running);
        // By the time the adapter is refused the core has already started, so the failing connect
        // has to stop it itself.
        if (fault == QLatin1String("tun"))
            QCOMPARE(w.core.calls.last(), QStringLiteral("stop"));

        w.disconnect(); // nothing to wait for
        QVERIFY(
            !w.engineLog().contains(QStringLiteral("disconnect: жду сворачивания незавершённого connect")));
        QCOMPARE(w.vpn().status(), VpnStatus::disconnected);
    }

    // The first two rows share status 409 and differ only in `detail`, so the engine has to tell
    // refusals apart by the body and not by the HTTP code. Only the eviction names another device.
    void serviceRefusals_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("evicted");
        QTest::newRow("evicted") << 409 << QByteArray(R"({"detail":"device_evicted","by":"Office PC"})")
                                 << mt(QStringLiteral("vpn.evicted")) << true;
        QTest::newRow("office full") << 409 << QByteArray(R"({"detail":"org_office_full"})")
                                     << mt(QStringLiteral("vpn.orgOfficeFull")) << false;
        QTest::newRow("server not allowed")
            << 403 << QByteArray(R"({"detail":"plan_basic_server_not_allowed"})")
            << mt(QStringLiteral("vpn.serverNotAllowed")) << false;
    }
    void serviceRefusals() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, evicted);
        WindowsWorld w;
        int before = 0;
        // Even a connect the engine made itself arms no retry after a refusal.
        w.reconnectByItself(1, [&] {
            // The callback runs before the engine's own connect asks for a configuration, so that
            // connect is the one to meet the refusal. The count taken here excludes it, which is
            // where the `before + 1` below comes from.
            w.service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::json(body, status));
            before = w.service.count(QStringLiteral("/api/conf/xray"));
        });
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        QCOMPARE(w.vpn().errorText(), message);
        QCOMPARE(w.vpn().evictedBy(),
                 evicted ? std::optional<QString>(QStringLiteral("Office PC")) : std::nullopt);
        QVERIFY(!w.vpn().retryArmed());
        // Three retry intervals are enough for a wrongly armed retry to fire and raise the count
        // to `before + 2`.
        QTest::qWait(w.tp.timing.retryAfterFailure.count() * 3);
        QCOMPARE(w.service.count(QStringLiteral("/api/conf/xray")), before + 1);
    }

    // A refused connect leaves the name of the device that took the place. `reclaim()` repeats the
    // request with `reclaim=1`, and a successful connect clears the name.
    void reclaimAsksForThePlaceBack() {
        WindowsWorld w;
        w.service.route("GET", QStringLiteral("/api/conf/xray"),
                        LocalReply::json(R"({"detail":"device_evicted","by":"Laptop"})", 409));
        w.connect(1);
        QCOMPARE(w.vpn().evictedBy(), std::optional<QString>(QStringLiteral("Laptop")));
        w.service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::text(WindowsWorld::configFor()));
        QCoro::waitFor(w.vpn().reclaim(1));
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        QCOMPARE(
            w.service.last(QStringLiteral("/api/conf/xray"))->query.queryItemValue(QStringLiteral("reclaim")),
            QStringLiteral("1"));
        QCOMPARE(w.vpn().evictedBy(), std::nullopt);
    }

    // The counterpart of the refusals: a plain server error on a connect the engine made itself
    // arms a retry, and each failed retry arms another until one succeeds.
    void anAutomaticConnectRetriesUntilTheUserDisconnects() {
        WindowsWorld w;
        int before = 0;
        w.reconnectByItself(2, [&] {
            w.service.route("GET", QStringLiteral("/api/conf/xray"),
                            LocalReply::json(R"({"detail":"boom"})", 500));
            before = w.service.count(QStringLiteral("/api/conf/xray"));
        });
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        QVERIFY(w.vpn().retryArmed());
        QVERIFY(w.engineLog().contains(
            QStringLiteral("connect: автоматическое подключение не удалось — повтор через минуту")));

        // The retry fails again and arms the next one.
        QVERIFY(w.waitUntil([&] { return w.service.count(QStringLiteral("/api/conf/xray")) >= before + 3; }));
        QVERIFY(w.engineLog().contains(QStringLiteral("connect: повтор после ошибки подключения")));
        // While a retry is running none is armed, so the test waits for the failure to arm the
        // next one before the service is mended.
        QVERIFY(w.waitUntil([&] { return w.vpn().retryArmed(); }));

        // Then the service answers and the retry connects.
        w.service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::text(WindowsWorld::configFor()));
        QVERIFY(w.waitUntil([&] { return w.vpn().status() == VpnStatus::connected; }));
        QCOMPARE(w.vpn().serverId(), std::optional<int>(2));
        QVERIFY(!w.vpn().retryArmed());
    }

    void aUsersDisconnectCancelsTheRetry() {
        WindowsWorld w;
        w.reconnectByItself(2, [&] {
            w.service.route("GET", QStringLiteral("/api/conf/xray"),
                            LocalReply::json(R"({"detail":"boom"})", 500));
        });
        QVERIFY(w.vpn().retryArmed());
        w.disconnect();
        QVERIFY(!w.vpn().retryArmed());
        // The baseline is taken after the disconnect, so any later request could come only from a
        // retry that outlived it.
        const int requests = w.service.count(QStringLiteral("/api/conf/xray"));
        QTest::qWait(w.tp.timing.retryAfterFailure.count() * 3);
        QCOMPARE(w.service.count(QStringLiteral("/api/conf/xray")), requests);
        QCOMPARE(w.vpn().status(), VpnStatus::disconnected);
    }
};

// The `.moc` include below belongs here because a class with Q_OBJECT is defined in this source
// file and not in a header.
MIRVALO_TEST_GUILESS_MAIN(TestWindowsConnect)
#include "test_windows_connect.moc"
