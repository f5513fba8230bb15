// The engine's story of a connection (the events beside its log lines) and the details values.
#include "support/test_main.h"
#include "test_windows_world.h"

#include <QSignalSpy>
#include <QtTest>

using namespace mirvalo;
using test::WindowsWorld;

namespace {

using Kind = ConnectionEvent::Kind;

// Every event the engine emits, as "kind ok|failed reason=… detail=…".
struct Story {
    // Only events emitted after this point are recorded, so a story has to be made before the
    // connect it is to tell. The slot keeps `this`, which means the object must stay where it was
    // built.
    explicit Story(WindowsWorld& w) {
        // Tied to `_listening`: the world's own teardown after the story went tells nobody.
        QObject::connect(&w.vpn(), &VpnController::connectionEvent, &_listening,
                         [this](const ConnectionEvent& e) { events << e; });
    }
    // The events of `kinds` only (all when empty), in order.
    QStringList lines(const QList<Kind>& kinds = {}) const {
        QStringList out;
        for (const ConnectionEvent& e : events) {
            // The result follows the order of emission, not the order of `kinds`, so a comparison
            // with it also checks the sequence.
            if (kinds.isEmpty() || kinds.contains(e.kind))
                out << e.toString();
        }
        return out;
    }
    QList<ConnectionEvent> events;

private:
    // Declared last and so destroyed first: the connection is gone before `events` is, and no
    // event can reach a dead list.
    QObject _listening;
};

// The steps that tell a story's turns, without the steps of each connect.
const QList<Kind> kTurns{Kind::connected,
                         Kind::exitVerified,
                         Kind::exitNotVerified,
                         Kind::fallbackTaken,
                         Kind::watchdogReconnect,
                         Kind::reconnected,
                         Kind::disconnected,
                         Kind::gaveUp,
                         Kind::failed};

// The tunnel passes nothing (no HTTPS, no plain HTTP, no TLS reach) until the engine reconnects.
void silentUntilReconnect(WindowsWorld& w) {
    // The real ports are read before they are overwritten and captured by value, as the slot runs
    // long after this function has returned. A second call on the same world would save the dead
    // ports as the real ones.
    const quint16 tls = w.tp.endpoints.tcpProbeTlsPort;
    const quint16 plain = w.tp.endpoints.tcpProbePlainPort;
    w.exit = WindowsWorld::Exit::silent;
    w.tp.endpoints.tcpProbeTlsPort = w.deadPort;
    w.tp.endpoints.tcpProbePlainPort = w.deadPort;
    QObject::connect(&w.vpn(), &VpnController::changed, &w.vpn(), [&w, tls, plain] {
        // Healing at `disconnecting` puts the change between two sessions: the first has already
        // failed its check, and the next finds a working tunnel. Later disconnects set the same
        // values again, which changes nothing.
        if (w.vpn().status() == VpnStatus::disconnecting) {
            w.exit = WindowsWorld::Exit::model;
            w.tp.endpoints.tcpProbeTlsPort = tls;
            w.tp.endpoints.tcpProbePlainPort = plain;
        }
    });
}

} // namespace

// Most tests here attach a Story to the engine, break something in the world, wait for the outcome
// and compare the recorded lines as text. Some compare each step, others only the turns in
// `kTurns`. The last test leaves the story aside and counts the signals behind the details values.
class TestWindowsEvents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A session whose first entry carries nothing: the engine falls back to the next one, and the
    // story tells each step of both connects, with the reconnect's reason.
    void aSessionWithAFallback() {
        WindowsWorld w;
        Story story(w);
        silentUntilReconnect(w);
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().exitState() == ExitState::verified; }, 20000));
        // The adapter's index is not known in advance, so it is taken from event 3,
        // `adapterFound`. `value()` gives a default event when the list is too short, and the
        // comparison below then fails instead of the index access.
        const QString first = QString::number(story.events.value(3).detail.toInt());
        // Events 0 to 5 are the first connect, 6 to 8 the failed check, the fallback and the
        // teardown, and 9 to 15 the second connect with its check. The second connect ends in
        // `reconnected` where the first had `connected`, and its reason repeats that of the
        // fallback.
        QCOMPARE(story.lines(), (QStringList{
                                    "connectStarted ok detail=tcp",
                                    "configFetched ok detail=200",
                                    "coreStarted ok",
                                    "adapterFound ok detail=" + first,
                                    "routesLaid ok detail=127.0.0.1",
                                    "connected ok detail=127.0.0.1",
                                    "exitNotVerified failed reason=noTraffic",
                                    "fallbackTaken ok reason=nextEntry detail=127.0.0.2",
                                    "disconnected ok reason=engine",
                                    "connectStarted ok reason=engine detail=tcp",
                                    "configFetched ok detail=200",
                                    "coreStarted ok",
                                    "adapterFound ok detail=" + QString::number(*w.vpn().tunIndex()),
                                    "routesLaid ok detail=127.0.0.2",
                                    "reconnected ok reason=nextEntry detail=127.0.0.2",
                                    "exitVerified ok detail=203.0.113.99",
                                }));
        // The disconnect belongs to the session it ended; every step carries its server.
        QCOMPARE(story.events[8].session, story.events[0].session);
        // Event 9 opens the second connect and already carries the new session, which is still the
        // current one at the end.
        QCOMPARE(story.events[9].session, w.vpn().session());
        for (const ConnectionEvent& e : std::as_const(story.events)) {
            QCOMPARE(e.serverId, 1);
            QVERIFY(e.at.isValid());
        }
        QCOMPARE(w.vpn().exitV4(), QStringLiteral("203.0.113.99"));
        QCOMPARE(w.vpn().entryPoint(), QStringLiteral("127.0.0.2"));
        // The transport stays empty here although `connectStarted` tells `tcp`.
        QCOMPARE(w.vpn().entryTransport(), QString());
        QVERIFY(w.vpn().connectedSince().isValid());
    }

    // Here the exit was verified before it went wrong, so it is the watchdog that acts: the story
    // has `watchdogReconnect` where a session that failed its first check has `fallbackTaken`.
    void aWatchdogReconnect() {
        WindowsWorld w;
        Story story(w);
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        w.exit = WindowsWorld::Exit::home; // traffic walks past the tunnel until the engine reconnects
        w.healOnReconnect();
        QVERIFY(w.waitUntil(
            [&] { return w.vpn().entry() == QStringLiteral("127.0.0.2") && w.vpn().verified(); }, 20000));
        QCOMPARE(story.lines(kTurns), (QStringList{
                                          "connected ok detail=127.0.0.1",
                                          "exitVerified ok detail=203.0.113.99",
                                          "watchdogReconnect ok reason=nextEntry detail=127.0.0.2",
                                          "disconnected ok reason=engine",
                                          "reconnected ok reason=watchdog detail=127.0.0.2",
                                          "exitVerified ok detail=203.0.113.99",
                                      }));
    }

    // A watchdog that finds no entry left tells so, and its retry a minute later starts afresh.
    void aWatchdogRetryAfterTheEntriesRanOut() {
        WindowsWorld w;
        w.service.route("GET", QStringLiteral("/api/conf/xray"),
                        LocalReply::text(WindowsWorld::configFor(QStringLiteral("vpn.example"))));
        w.resolver.answers.insert(QStringLiteral("vpn.example"), {QStringLiteral("127.0.0.9")});
        // The retry delay is set to 300 ms so that the test can wait for it.
        w.tp.timing.retryAfterFailure = 300ms;
        Story story(w);
        w.connect(6);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        w.exit = WindowsWorld::Exit::home;
        // The world is mended only after the watchdog has found the tunnel without traffic, so
        // that the report is made while the fault still holds.
        QVERIFY(w.waitUntil([&] { return w.vpn().health() == TunnelHealth::noTraffic; }));
        w.healOnReconnect();
        QVERIFY(w.waitUntil([&] { return story.lines({Kind::exitVerified}).size() == 2; }, 20000));
        // The retry reads like a first connect: `connectStarted` has no reason and the end is
        // `connected`, not `reconnected`. The teardown before it is put down to the watchdog and
        // not to the engine.
        QCOMPARE(story.lines({Kind::connectStarted, Kind::watchdogNoTraffic, Kind::watchdogReconnect,
                              Kind::disconnected, Kind::connected, Kind::exitVerified}),
                 (QStringList{
                     "connectStarted ok detail=tcp",
                     "connected ok detail=127.0.0.9",
                     "exitVerified ok detail=203.0.113.99",
                     "watchdogNoTraffic failed reason=noTraffic",
                     "watchdogReconnect ok reason=entriesExhausted",
                     "disconnected ok reason=watchdog",
                     "connectStarted ok detail=tcp",
                     "connected ok detail=127.0.0.9",
                     "exitVerified ok detail=203.0.113.99",
                 }));
    }

    // The addresses told in the first two rows are the ones the machine had before the tunnel,
    // which is how the engine recognises a leak or an unused tunnel. Neither is tried again.
    // Missing traffic, by contrast, goes through two further connects, `tierOne` and then
    // `tierTwo` over `xhttp`, before the engine gives up.
    void aGiveUp_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("turns");
        QTest::newRow("IPv6 leak") << "leak"
                                   << QStringList{"connected ok detail=127.0.0.1",
                                                  "exitNotVerified failed reason=leakV6 detail=2001:db8::7",
                                                  "gaveUp failed reason=leakV6"};
        QTest::newRow("IPv4 unchanged")
            << "home"
            << QStringList{"connected ok detail=127.0.0.1",
                           "exitNotVerified failed reason=noTunnel detail=198.51.100.7",
                           "gaveUp failed reason=noTunnel"};
        QTest::newRow("no traffic through the tiers")
            << "silent"
            << QStringList{"connected ok detail=127.0.0.9",
                           "exitNotVerified failed reason=noTraffic",
                           "fallbackTaken ok reason=tierOne",
                           "disconnected ok reason=engine",
                           "reconnected ok reason=tierOne detail=127.0.0.9",
                           "exitNotVerified failed reason=noTraffic",
                           "fallbackTaken ok reason=tierTwo detail=xhttp",
                           "disconnected ok reason=engine",
                           "reconnected ok reason=tierTwo detail=127.0.0.9",
                           "exitNotVerified failed reason=noTraffic",
                           "gaveUp failed reason=noTraffic"};
    }
    void aGiveUp() {
        QFETCH(QString, fault);
        QFETCH(QStringList, turns);
        WindowsWorld w;
        if (fault == QLatin1String("leak")) {
            // A failed IPv6 route does not fail the connect: it still reaches `connected`, and
            // only the exit check finds the leak.
            w.host.fail(QStringLiteral("netsh interface ipv6 add route"), 1);
        } else if (fault == QLatin1String("home")) {
            w.exit = WindowsWorld::Exit::home;
        } else {
            // The silence is never lifted here, unlike in `silentUntilReconnect()`, so each tier
            // fails in turn. The single resolved address leaves no other entry, which sends the
            // engine straight to the tiers.
            w.exit = WindowsWorld::Exit::silent;
            w.tp.endpoints.tcpProbeTlsPort = w.deadPort;
            w.tp.endpoints.tcpProbePlainPort = w.deadPort;
            w.service.route("GET", QStringLiteral("/api/conf/xray"),
                            LocalReply::text(WindowsWorld::configFor(QStringLiteral("vpn.example"))));
            w.resolver.answers.insert(QStringLiteral("vpn.example"), {QStringLiteral("127.0.0.9")});
        }
        Story story(w);
        w.connect(fault == QLatin1String("silent") ? 5 : 1);
        QVERIFY(w.waitUntil([&] { return w.vpn().status() == VpnStatus::error; }, 20000));
        // The list ends with `gaveUp`: the teardown that follows it is not told as a
        // `disconnected` of its own.
        QCOMPARE(story.lines(kTurns), turns);
        QCOMPARE(story.events.last().serverId, fault == QLatin1String("silent") ? 5 : 1);
        // An engine in `error` shows no exit state and no start time, although the session had
        // been connected.
        QCOMPARE(w.vpn().exitState(), ExitState::none);
        QCOMPARE(w.vpn().connectedSince(), QDateTime());
    }

    // A toggle on a live connection counts as the user's own disconnect, while a switch and a
    // sign-out each have a reason of their own.
    void whoAskedForTheDisconnect_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("told");
        QTest::newRow("disconnect") << "disconnect"
                                    << "disconnected ok reason=userAsked";
        QTest::newRow("toggle") << "toggle"
                                << "disconnected ok reason=userAsked";
        QTest::newRow("switch") << "switch"
                                << "disconnected ok reason=countrySwitch";
        QTest::newRow("sign-out") << "signOut"
                                  << "disconnected ok reason=signOut";
    }
    void whoAskedForTheDisconnect() {
        QFETCH(QString, how);
        QFETCH(QString, told);
        WindowsWorld w;
        Story story(w);
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        if (how == QLatin1String("disconnect"))
            w.disconnect();
        else if (how == QLatin1String("toggle"))
            QCoro::waitFor(w.vpn().toggle(1));
        else if (how == QLatin1String("switch"))
            QCoro::waitFor(w.vpn().switchTo(2));
        else
            QCoro::waitFor(w.vpn().disconnectForSignOut());
        // The switch connects again afterwards, so only the `disconnected` events are compared;
        // there has to be exactly one in each row.
        QCOMPARE(story.lines({Kind::disconnected}), QStringList{told});
        // The comparison above has left the test if there was no such event, so `ended` can be
        // dereferenced.
        const auto ended =
            std::find_if(story.events.cbegin(), story.events.cend(),
                         [](const ConnectionEvent& e) { return e.kind == Kind::disconnected; });
        // The event names the server that was left: after `switchTo(2)` it is still 1.
        QCOMPARE(ended->serverId, 1);
        QCOMPARE(ended->session, story.events.first().session);
    }

    // In each line the first `failed` is the kind of event and the second its outcome, followed by
    // the reason for the step that broke.
    void aFailedConnectTellsWhichStep_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        QTest::newRow("empty configuration") << "noConfig"
                                             << "failed failed reason=noConfig";
        QTest::newRow("core refused") << "core"
                                      << "failed failed reason=coreFailed";
        QTest::newRow("no own adapter") << "adapter"
                                        << "failed failed reason=tunStale";
        QTest::newRow("routes partial") << "routes"
                                        << "failed failed reason=routesFailed";
        QTest::newRow("evicted") << "evicted"
                                 << "failed failed reason=evicted";
        QTest::newRow("no account") << "uid"
                                    << "failed failed reason=noAccount";
    }
    void aFailedConnectTellsWhichStep() {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        WindowsWorld w;
        if (fault == QLatin1String("noConfig"))
            w.service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::text(QByteArray()));
        else if (fault == QLatin1String("core"))
            w.core.startError = QStringLiteral("bad outbound");
        else if (fault == QLatin1String("adapter"))
            w.host.adapterNeverAppears = true;
        else if (fault == QLatin1String("routes"))
            w.host.fail(QStringLiteral("route add 128.0.0.0"), 1);
        else if (fault == QLatin1String("evicted"))
            w.service.route("GET", QStringLiteral("/api/conf/xray"),
                            LocalReply::json(R"({"detail":"device_evicted","by":"Laptop"})", 409));
        else
            w.vpn().setUid(std::nullopt);
        // The story starts after the fault is in place, so whatever the setup itself may emit
        // stays out of it.
        Story story(w);
        w.connect(1);
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        // The failure has to be the last word and be told once, with no `connected` before it.
        QCOMPARE(story.lines().last(), told);
        QCOMPARE(story.lines({Kind::failed}).size(), 1);
        QVERIFY(story.lines({Kind::connected}).isEmpty());
    }

    // The details notify through their own signals and only on a change: the shared `changed()`
    // stays for what it always told.
    void detailsNotifyOnlyWhenTheyChange() {
        WindowsWorld w;
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().exitState() == ExitState::verified; }));
        QCOMPARE(w.vpn().sessionBytesDown(), 0);
        // The spies are made once the exit is verified, so the changes made while connecting are
        // not counted.
        QSignalSpy details(&w.vpn(), &VpnController::detailsChanged);
        QSignalSpy traffic(&w.vpn(), &VpnController::trafficChanged);
        w.host.countTunnelTraffic(5'000'000, 1'000'000);
        QVERIFY(w.waitUntil([&] { return w.vpn().sessionBytesDown() == 5'000'000; }));
        QCOMPARE(w.vpn().sessionBytesUp(), 1'000'000);
        // Both counters moved, 5,000,000 down and 1,000,000 up, but they are told in one signal.
        QCOMPARE(traffic.size(), 1);
        // More ticks with the same counters change nothing.
        QTest::qWait(int(w.tp.timing.monitorTick.count()) * 4);
        QCOMPARE(traffic.size(), 1);
        // Traffic has its own signal so that byte counts do not make listeners of the details
        // update.
        QCOMPARE(details.size(), 0);

        w.disconnect();
        QCOMPARE(w.vpn().sessionBytesDown(), 0);
        QCOMPARE(w.vpn().exitState(), ExitState::none);
        QCOMPARE(w.vpn().exitV4(), QString());
        QCOMPARE(w.vpn().entryPoint(), QString());
        QCOMPARE(w.vpn().connectedSince(), QDateTime());
        // The exit state, exit address, entry point and start time are all cleared before the
        // single signal goes out.
        QCOMPARE(details.size(), 1); // one change of the group, not one per value
    }
};

MIRVALO_TEST_MAIN(TestWindowsEvents)
#include "test_windows_events.moc"
