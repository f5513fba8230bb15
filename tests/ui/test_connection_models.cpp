// The connection details sheet, its timeline and its self-test, computed without a window from a
// tunnel that plays the engine's events and values.
#include "app/fake_vpn.h"
#include "connection_story.h"
#include "i18n/mstrings.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "support/test_main.h"
#include "support/test_platform.h"
#include "ui/screens/connection_details_model.h"
#include "ui/screens/connection_services.h"
#include "ui/screens/connection_texts.h"
#include "ui/screens/connection_timeline_model.h"
#include "ui/screens/server_map.h"

#include <QSignalSpy>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

using Kind = ConnectionEvent::Kind;
using Reason = ConnectionEvent::Reason;

// One fake tunnel with its clock and clipboard, and the services built on them. Tests push events
// in through step() or the story, move the clock by hand, and read the results from the models.
// Each test makes its own, so no session or clipboard text carries over.
struct World {
    World() { vpn.set(VpnStatus::disconnected); }
    // The defaults describe a plain successful step. A duration of -1 stands for none, which the
    // timeline shows as an empty text and not as 0 ms.
    void step(int session, Kind kind, Reason reason = Reason::none, bool ok = true,
              const QString& detail = {}, qint64 durationMs = -1) {
        story.step(session, kind, reason, ok, detail, durationMs);
    }
    ConnectionTimelineModel& timeline() { return *services.timeline(); }
    // Reads one role from top to bottom, so a complete timeline can be compared with one list and
    // a failure shows the row at which they differ.
    QStringList column(int role) {
        QStringList out;
        for (int row = 0; row < timeline().rowCount(); ++row) {
            out << timeline().data(timeline().index(row), role).toString();
        }
        return out;
    }

    TestPlatform tp;
    // Stands still until a test or the story moves it, so times can be compared as exact texts.
    ManualClock clock{QDateTime(QDate(2027, 1, 2), QTime(14, 3, 7))};
    FakeVpn vpn;
    MemoryClipboard clipboard;
    // Takes references to the tunnel, clipboard, clock and timing, so it has to be declared after
    // them. Members are built in this order and destroyed in reverse.
    ConnectionServices services{vpn, clipboard, clock, tp.timing};
    ConnectionStory story{vpn, clock};
};

// The first reason belongs to the session's opening row and the second to its closing row. A
// fallback, for example, passes engine and tierTwo, and the timeline must show them on rows 0 and
// 5.
void cameUp(World& w, int session, Reason started = Reason::none, Reason why = Reason::none) {
    w.story.cameUp(session, started, why);
}

// The texts of a session that came up, as the timeline shows them.
QStringList upTexts(bool reconnect) {
    // Only the last text tells a reconnect from a first start. The list must stay at six entries,
    // because the expected reasons, session heads and row counts below are laid out for six.
    return {"Connecting",   "Configuration received",
            "Core started", "Adapter found",
            "Routes laid",  reconnect ? "Reconnected" : "Tunnel up"};
}

// Goes through serverToMap(), so the model receives the same kind of map that the function yields
// for other servers. Title and name differ on purpose: the details rows must show "Germany" and
// not "de".
QVariantMap germany() {
    ServerItem s;
    s.id = 1;
    s.title = QStringLiteral("Germany");
    s.name = QStringLiteral("de");
    return serverToMap(s);
}

} // namespace

// The active language is global state that the expected texts depend on. Qt Test runs a _data slot
// before init(), so en() there uses the language left by the previous test. A test that switches
// language should therefore not stand directly before a data-driven one.
class TestConnectionModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first _data slot runs before the first init(), so the language has to be set here as
    // well for its expected texts.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }
    void init() { setActiveLanguageCode(QStringLiteral("en")); }

    // Sessions come newest first, each in the order of its steps, with the reasons beside them.
    void timelineTellsTheSessions_data() {
        // Names the script that the test plays. The other three columns hold one entry per row of
        // the resulting timeline, top to bottom.
        QTest::addColumn<QString>("story");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<QStringList>("heads");
        // A session that came up has six rows; its reasons are on the first and the last.
        const auto upReasons = [](const QString& started, const QString& why) {
            return QStringList{started, "", "", "", "", why};
        };
        // Fifteen rows: the newer session takes 0 to 5 and the older one 6 to 14, six for coming
        // up and three for how it ended. The marks are therefore at 0 and 6.
        const QStringList twoHeads{"1", "", "", "", "", "", "1", "", "", "", "", "", "", "", ""};
        QTest::newRow("a fallback to the backup transport")
            << "fallback"
            << upTexts(true) + upTexts(false) +
                   QStringList{"Exit not verified", "Fallback taken", "Disconnected"}
            << upReasons(en("reason.engine"), en("reason.tierTwo")) + upReasons("", "") +
                   QStringList{en("reason.noTraffic"), en("reason.tierTwo"), en("reason.engine")}
            << twoHeads;
        // Laid out like the fallback, but the older session had a verified exit. That step
        // succeeded, so its reason is empty.
        QTest::newRow("a watchdog reconnect")
            << "watchdog"
            << upTexts(true) + upTexts(false) +
                   QStringList{"Exit verified", "Watchdog reconnect", "Disconnected"}
            << upReasons(en("reason.engine"), en("reason.nextEntry")) + upReasons("", "") +
                   QStringList{"", en("reason.nextEntry"), en("reason.engine")}
            << twoHeads;
        QTest::newRow("a give-up") << "giveUp" << upTexts(false) + QStringList{"Exit not verified", "Gave up"}
                                   << upReasons("", "") +
                                          QStringList{en("reason.leakV6"), en("reason.leakV6")}
                                   << QStringList{"1", "", "", "", "", "", "", ""};
        // Four rows, since the session ended before it found an adapter. The failed core step
        // shows its failure in its text, and the reason stands only on the closing row.
        QTest::newRow("a core that did not start")
            << "coreFailed"
            << QStringList{"Connecting", "Configuration received", "Core did not start", "Connection failed"}
            << QStringList{"", "", "", en("reason.coreFailed")} << QStringList{"1", "", "", ""};
    }
    void timelineTellsTheSessions() {
        QFETCH(QString, story);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, reasons);
        QFETCH(QStringList, heads);
        World w;
        // Events are played oldest first, while the expected lists begin with the newest session.
        // The reversal is the model's work.
        if (story == QLatin1String("fallback")) {
            cameUp(w, 1);
            w.step(1, Kind::exitNotVerified, Reason::noTraffic, false);
            w.step(1, Kind::fallbackTaken, Reason::tierTwo, true, QStringLiteral("xhttp"));
            w.step(1, Kind::disconnected, Reason::engine);
            // Session 2 gives the same reason as the fallback step of session 1, so both ends of
            // the change tell one story.
            cameUp(w, 2, Reason::engine, Reason::tierTwo);
        } else if (story == QLatin1String("watchdog")) {
            cameUp(w, 1);
            w.step(1, Kind::exitVerified, Reason::none, true, QStringLiteral("198.51.100.4"), 900);
            w.step(1, Kind::watchdogReconnect, Reason::nextEntry, true, QStringLiteral("203.0.113.11"));
            w.step(1, Kind::disconnected, Reason::engine);
            cameUp(w, 2, Reason::engine, Reason::nextEntry);
        } else if (story == QLatin1String("giveUp")) {
            cameUp(w, 1);
            w.step(1, Kind::exitNotVerified, Reason::leakV6, false, QStringLiteral("2001:db8::7"));
            w.step(1, Kind::gaveUp, Reason::leakV6, false);
        } else {
            // Written out step by step because cameUp() would report a core that started. The
            // failed flag on coreStarted is what turns its text into "Core did not start".
            w.step(1, Kind::connectStarted, Reason::none, true, QStringLiteral("tcp"));
            w.step(1, Kind::configFetched, Reason::none, true, QStringLiteral("200"), 180);
            w.step(1, Kind::coreStarted, Reason::none, false, QStringLiteral("bad outbound"), 40);
            w.step(1, Kind::failed, Reason::coreFailed, false);
        }
        QCOMPARE(w.column(ConnectionTimelineModel::TextRole), texts);
        QCOMPARE(w.column(ConnectionTimelineModel::ReasonRole), reasons);
        QStringList gotHeads;
        QStringList current;
        // Heads and current marks are booleans, so they are turned into short texts here; an
        // unexpected mark is then easy to place in a list comparison.
        for (int row = 0; row < w.timeline().rowCount(); ++row) {
            const QModelIndex at = w.timeline().index(row);
            gotHeads << (at.data(ConnectionTimelineModel::SessionStartRole).toBool() ? "1" : "");
            current << (at.data(ConnectionTimelineModel::CurrentRole).toBool() ? "now" : "");
        }
        QCOMPARE(gotHeads, heads);
        // Only the newest session is the one in force.
        QCOMPARE(current.first(), QStringLiteral("now"));
        // In the two stories with a second session the last row belongs to the old one and must be
        // unmarked. With a single session the first and last rows are both current.
        QCOMPARE(current.last(), story == QLatin1String("fallback") || story == QLatin1String("watchdog")
                                     ? QString()
                                     : QStringLiteral("now"));
    }

    // Local time, the duration in the language's words, and a new language re-translates every row.
    void timelineFollowsTheLanguage() {
        World w;
        cameUp(w, 1);
        // Row 3 is the found adapter, counting from the connecting step at 0. The index is used
        // again after the language switch, which works because the model announces changed data
        // and does not rebuild its rows.
        const QModelIndex adapter = w.timeline().index(3);
        QCOMPARE(w.timeline().index(0).data(ConnectionTimelineModel::TimeRole).toString(),
                 QStringLiteral("14:03:07"));
        QCOMPARE(w.timeline().index(5).data(ConnectionTimelineModel::TimeRole).toString(),
                 QStringLiteral("14:03:08"));
        // Shows both forms of a duration: below a second in milliseconds, as for row 1, and above
        // it in seconds with one decimal. A step without a duration shows nothing.
        QCOMPARE(adapter.data(ConnectionTimelineModel::DurationRole).toString(), QStringLiteral("1.3 s"));
        QCOMPARE(w.timeline().index(1).data(ConnectionTimelineModel::DurationRole).toString(),
                 QStringLiteral("180 ms"));
        QCOMPARE(w.timeline().index(0).data(ConnectionTimelineModel::DurationRole).toString(), QString());
        QSignalSpy changed(&w.timeline(), &QAbstractItemModel::dataChanged);
        setActiveLanguageCode(QStringLiteral("ru"));
        // Changing the global language does not by itself tell the model; setLang() makes it
        // announce the change. A single signal has to cover the rows.
        w.timeline().setLang(QStringLiteral("ru"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(adapter.data(ConnectionTimelineModel::TextRole).toString(),
                 QStringLiteral("Адаптер найден"));
        // The number follows the language too: the decimal point becomes a comma.
        QCOMPARE(adapter.data(ConnectionTimelineModel::DurationRole).toString(), QStringLiteral("1,3 с"));
    }

    // A fixed number of sessions and of steps: the oldest go first, the rest keep their order.
    void timelineKeepsOnlySoMuch() {
        World w;
        // Two sessions too many: 1 and 2 must go, so the top row belongs to the newest and the
        // bottom row to session 3.
        for (int session = 1; session <= ConnectionTimelineModel::kMaxSessions + 2; ++session) {
            cameUp(w, session);
        }
        QCOMPARE(w.timeline().rowCount(), ConnectionTimelineModel::kMaxSessions * 6);
        QCOMPARE(w.timeline().index(0).data(ConnectionTimelineModel::SessionRole).toInt(),
                 ConnectionTimelineModel::kMaxSessions + 2);
        QCOMPARE(w.timeline()
                     .index(w.timeline().rowCount() - 1)
                     .data(ConnectionTimelineModel::SessionRole)
                     .toInt(),
                 3);

        // A separate world for the second limit, so the sessions above do not count towards it.
        World many;
        // Overfills session 1 by five steps, then opens session 2. The step limit holds for both
        // sessions together, so the newcomer takes one row and session 1 keeps one fewer than the
        // limit.
        for (int i = 0; i < ConnectionTimelineModel::kMaxSteps + 5; ++i) {
            many.step(1, Kind::exitVerified);
        }
        many.step(2, Kind::connectStarted);
        QCOMPARE(many.timeline().rowCount(), ConnectionTimelineModel::kMaxSteps);
        const int last = many.timeline().rowCount() - 1;
        QCOMPARE(many.timeline().index(last).data(ConnectionTimelineModel::SessionRole).toInt(), 1);
        // The original first step of session 1 has been dropped, so the head mark must move to the
        // oldest step that is left. Row 0 is session 2, row 1 is that new head, and row 2 must
        // have no mark.
        QVERIFY(many.timeline().index(1).data(ConnectionTimelineModel::SessionStartRole).toBool());
        QVERIFY(!many.timeline().index(2).data(ConnectionTimelineModel::SessionStartRole).toBool());
    }

    // "Copy for support": oldest first, with the journal's redaction (public addresses hidden,
    // the local network's kept).
    void timelineCopiedRedacted() {
        World w;
        cameUp(w, 1);
        w.step(1, Kind::exitVerified, Reason::none, true, QStringLiteral("198.51.100.4"), 900);
        w.step(1, Kind::exitNotVerified, Reason::leakV6, false, QStringLiteral("2a02:6b8::1"));
        w.step(1, Kind::adapterFound, Reason::none, true, QStringLiteral("10.8.0.2"));
        w.step(2, Kind::connectStarted, Reason::errorRetry, true, QStringLiteral("tcp"));
        w.timeline().copyForSupport();
        const QStringList lines = w.clipboard.text().split('\n');
        QCOMPARE(lines.size(), 10);
        QVERIFY2(lines.first().contains("#1 Connecting tcp (ok)"), qPrintable(lines.first()));
        // The reason follows the result after a dash, and a step without a reason has no such
        // tail.
        QVERIFY(lines.last().contains(QStringLiteral("#2 Connecting tcp (ok) — ") + en("reason.errorRetry")));
        QVERIFY(lines[6].contains("Exit verified <ip> (900 ms, ok)"));
        QVERIFY(lines[7].contains("Exit not verified <ip6> (failed)"));
        // A private address is useful to support and identifies nobody outside, so it has to
        // survive the redaction that replaces the public ones.
        QVERIFY(lines[8].contains("10.8.0.2"));
        QVERIFY(!w.clipboard.text().contains("198.51.100.4"));
        QVERIFY(!w.clipboard.text().contains("203.0.113.10"));
    }

    // The rows of the sheet from the tunnel's values: the exit addresses by how far they are known.
    void detailsRows_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("v6");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QStringList>("values");
        // A dash stands for a value that does not apply without a tunnel. The two exit addresses
        // use the word for "none" instead, so the two texts must not be exchanged.
        const QString dash = QStringLiteral("—");
        // The eight values are in the order of the sheet: exit IPv4, exit IPv6, server, entry
        // address, transport, time, traffic and ping. The test does pass an exit address here, but
        // it must stay hidden until it is verified.
        QTest::newRow("verifying") << int(VpnStatus::connected) << int(ExitState::verifying) << ""
                                   << ""
                                   << QStringList{en("details.verifying"),
                                                  en("details.verifying"),
                                                  "Germany",
                                                  "203.0.113.10",
                                                  en("details.transportDefault"),
                                                  "1:02:03",
                                                  "↓ 12.4 MB   ↑ 512 B",
                                                  "42 ms"};
        // An empty IPv6 address means "none" only after verification; in the row above the same
        // empty text reads as still verifying.
        QTest::newRow("verified, no IPv6, backup transport")
            << int(VpnStatus::connected) << int(ExitState::verified) << ""
            << "xhttp"
            << QStringList{"198.51.100.4",
                           en("details.none"),
                           "Germany",
                           "203.0.113.10",
                           en("details.transportFallback", {{"name", "xhttp"}}),
                           "1:02:03",
                           "↓ 12.4 MB   ↑ 512 B",
                           "42 ms"};
        QTest::newRow("verified with IPv6")
            << int(VpnStatus::connected) << int(ExitState::verified) << "2001:db8::4"
            << "" << QStringList{"198.51.100.4",
                                 "2001:db8::4",
                                 "Germany",
                                 "203.0.113.10",
                                 en("details.transportDefault"),
                                 "1:02:03",
                                 "↓ 12.4 MB   ↑ 512 B",
                                 "42 ms"};
        // The tunnel still holds the values of its last session, and the sheet must ignore them.
        // The server stays because it comes from setServer() and not from the tunnel.
        QTest::newRow("not connected: nothing of the last session shows")
            << int(VpnStatus::disconnected) << int(ExitState::verified) << "2001:db8::4"
            << ""
            << QStringList{en("details.none"), en("details.none"), "Germany", dash, dash, dash, dash, dash};
    }
    void detailsRows() {
        QFETCH(int, status);
        QFETCH(int, exit);
        QFETCH(QString, v6);
        QFETCH(QString, transport);
        QFETCH(QStringList, values);
        World w;
        w.vpn.set(VpnStatus(status), 1);
        // The session began 3723 seconds ago, which is one hour, two minutes and three seconds,
        // hence "1:02:03".
        w.vpn.details(ExitState(exit), QStringLiteral("198.51.100.4"), v6, QStringLiteral("203.0.113.10"),
                      transport, w.clock.now().addSecs(-3723));
        // Megabytes are counted as 1024 × 1024: 13,002,342 / 1,048,576 gives 12.4, while dividing
        // by a million would give 13.0. A count of 512 is small enough to stay in bytes.
        w.vpn.traffic(13'002'342, 512);
        w.vpn.pingIs(42);
        ConnectionDetailsModel m;
        m.setServer(germany());
        // Attached last, after the tunnel has its values. The model must therefore read the
        // present state on attaching and not merely wait for the next change.
        m.setServices(&w.services);
        QStringList got;
        for (const ConnectionRow& row : m.rows()->rows()) {
            got << row.value;
        }
        QCOMPARE(got, values);
        QCOMPARE(m.connected(), status == int(VpnStatus::connected));
    }

    // The clock runs while connected and changes only its own row; a copy puts the shown value on the
    // clipboard and says so.
    void detailsTickAndCopy() {
        World w;
        w.vpn.set(VpnStatus::connected, 1);
        w.vpn.details(ExitState::verified, QStringLiteral("198.51.100.4"), {}, QStringLiteral("203.0.113.10"),
                      {}, w.clock.now());
        ConnectionDetailsModel m;
        m.setServices(&w.services);
        QSignalSpy changed(m.rows(), &QAbstractItemModel::dataChanged);
        // Moving the manual clock sends nothing to the sheet in this test's view; the new time
        // appears at the model's next real tick, so the check below waits. 65 seconds become
        // "0:01:05".
        w.clock.set(w.clock.now().addSecs(65));
        QTRY_COMPARE(m.rows()->rows().at(5).value, QStringLiteral("0:01:05"));
        // The first argument of dataChanged is the top changed index. Row 5 is the running time,
        // so a tick that refreshed other rows would fail here.
        for (const QList<QVariant>& signal : std::as_const(changed)) {
            QCOMPARE(signal.at(0).toModelIndex().row(), 5);
        }
        QSignalSpy notices(&m, &ConnectionDetailsModel::notice);
        // Rows are copied by key and not by position. The notice carries the row's translated
        // label, so the user reads what was copied.
        m.copy(QStringLiteral("exitV4"));
        QCOMPARE(w.clipboard.text(), QStringLiteral("198.51.100.4"));
        QCOMPARE(notices.takeFirst().at(0).toString(),
                 en("details.copied", {{"what", en("details.exitV4")}}));
    }

    // A sheet left open behind the tray: no clock, no row updates, until it is seen again.
    void detailsRestOffScreen() {
        World w;
        w.vpn.set(VpnStatus::connected, 1);
        w.vpn.details(ExitState::verified, QStringLiteral("198.51.100.4"), {}, QStringLiteral("203.0.113.10"),
                      {}, w.clock.now());
        ConnectionDetailsModel m;
        m.setServices(&w.services);
        // Goes off screen after attaching and before the spies are made, so the rows filled on
        // attaching are not counted as updates.
        m.setOnScreen(false);
        QSignalSpy changed(m.rows(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(m.rows(), &QAbstractItemModel::modelReset);
        w.clock.set(w.clock.now().addSecs(65));
        // The clock has already moved 65 seconds ahead, so going back 65 gives the same start as
        // before. Only the exit address is new.
        w.vpn.details(ExitState::verified, QStringLiteral("198.51.100.7"), {}, QStringLiteral("203.0.113.10"),
                      {}, w.clock.now().addSecs(-65));
        // To show that nothing happens, the test has to let real time pass: three tick lengths are
        // enough for a running timer to give itself away.
        QTest::qWait(3 * int(w.tp.timing.detailsTick.count()));
        QCOMPARE(changed.count() + reset.count(), 0);
        m.setOnScreen(true);
        // Checked without waiting: coming back on screen must refresh the rows at once and not
        // leave old values until the next tick.
        QCOMPARE(m.rows()->rows().at(0).value, QStringLiteral("198.51.100.7"));
        QCOMPARE(m.rows()->rows().at(5).value, QStringLiteral("0:01:05"));
    }

    // The self-test's lines and verdicts as the sheet shows them; busy while it runs, and one check
    // at a time.
    void selfTest_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("v6Verdict");
        QTest::addColumn<QString>("routesGone");
        // Each line is written as label, value and colour role joined by bars, so one comparison
        // covers all three.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("role");
        using V = SelfTestLine::Verdict;
        QTest::newRow("through the tunnel")
            << int(SelfTestReport::Outcome::done) << int(V::ok) << ""
            << QStringList{"Exit IPv4|198.51.100.4|green", "Exit IPv6|none|green",
                           "DNS servers|10.8.0.1|green", "Routes|all in place|green"}
            << en("check.summaryOk") << "green";
        // One bad line decides the verdict for the sheet: the IPv4 exit is fine, yet the summary
        // and its role report the leak.
        QTest::newRow("own IPv6 visible")
            << int(SelfTestReport::Outcome::done) << int(V::leak) << ""
            << QStringList{"Exit IPv4|198.51.100.4|green", "Exit IPv6|2001:db8::77|red",
                           "DNS servers|10.8.0.1|green", "Routes|all in place|green"}
            << en("check.summaryLeak") << "red";
        // The addresses still look right, but a missing route alone turns the summary to "no
        // tunnel".
        QTest::newRow("routes gone") << int(SelfTestReport::Outcome::done) << int(V::ok) << "0.0.0.0/1"
                                     << QStringList{"Exit IPv4|198.51.100.4|green", "Exit IPv6|none|green",
                                                    "DNS servers|10.8.0.1|green",
                                                    "Routes|gone: 0.0.0.0/1|red"}
                                     << en("check.summaryNoTunnel") << "red";
        // A check that could not run has no lines, and its role is a warning and not red, because
        // nothing was found to be wrong.
        QTest::newRow("still verifying") << int(SelfTestReport::Outcome::busy) << int(V::ok) << ""
                                         << QStringList{} << en("check.busy") << "warn";
        QTest::newRow("no tunnel to check") << int(SelfTestReport::Outcome::notConnected) << int(V::ok) << ""
                                            << QStringList{} << en("check.notConnected") << "warn";
    }
    void selfTest() {
        QFETCH(int, outcome);
        QFETCH(int, v6Verdict);
        QFETCH(QString, routesGone);
        QFETCH(QStringList, lines);
        QFETCH(QString, summary);
        QFETCH(QString, role);
        using V = SelfTestLine::Verdict;
        World w;
        w.vpn.set(VpnStatus::connected, 1);
        SelfTestReport report;
        report.outcome = SelfTestReport::Outcome(outcome);
        if (report.outcome == SelfTestReport::Outcome::done) {
            const bool leak = V(v6Verdict) == V::leak;
            // The second field is the value now and the third the value before the tunnel. For a
            // leak both are the same IPv6 address, which is what makes it the user's own.
            report.lines = {
                {SelfTestLine::Kind::exitV4, "198.51.100.4", "203.0.113.50", V::ok},
                {SelfTestLine::Kind::exitV6, leak ? "2001:db8::77" : "", leak ? "2001:db8::77" : "",
                 V(v6Verdict)},
                {SelfTestLine::Kind::dns, "10.8.0.1", "192.168.1.1", V::ok},
                {SelfTestLine::Kind::routes, routesGone, "0.0.0.0/1, 128.0.0.0/1",
                 routesGone.isEmpty() ? V::ok : V::noTunnel},
            };
        }
        w.vpn.report = report;
        // The answer is delayed so that the running state can be seen; the checks after runCheck()
        // rely on this gap.
        w.vpn.checkTakes = 20ms;
        ConnectionDetailsModel m;
        m.setServices(&w.services);
        m.runCheck();
        QVERIFY(m.checking());
        QCOMPARE(m.checkSummary(), en("details.checking"));
        // A second request while the first is running must be ignored. The call count below stays
        // at 1, and reading it after the end also catches a request that was merely queued.
        m.runCheck();
        QTRY_VERIFY(!m.checking());
        QCOMPARE(w.vpn.count("checkConnection"), 1);
        QStringList got;
        for (const ConnectionRow& row : m.checkRows()->rows()) {
            got << row.label + "|" + row.value + "|" + row.role;
        }
        QCOMPARE(got, lines);
        QCOMPARE(m.checkSummary(), summary);
        QCOMPARE(m.checkRole(), role);
        if (!lines.isEmpty()) {
            // The value from before the tunnel is shown as the line's second text, so the user can
            // compare the two.
            QCOMPARE(m.checkRows()->rows().first().sub, en("check.before", {{"v", "203.0.113.50"}}));
        }
    }

    // A sheet closed while the check runs: the check ends without it.
    void selfTestOutlivedBySheet() {
        World w;
        w.vpn.set(VpnStatus::connected, 1);
        w.vpn.checkTakes = 20ms;
        // Held by pointer so that the test can destroy the sheet in the middle of the check, while
        // the services and the tunnel live on.
        auto m = std::make_unique<ConnectionDetailsModel>();
        m->setServices(&w.services);
        m->runCheck();
        m.reset();
        // Three times the length of the check, so its answer arrives after the sheet is gone. A
        // callback that still used the sheet would be caught here; the count then confirms that
        // the check had really started.
        QTest::qWait(60);
        QCOMPARE(w.vpn.count("checkConnection"), 1);
    }

private:
    // Looks the text up in the active language and is English only because init() sets that.
    // Expected texts come from the same table as the shown ones, so rewording a translation does
    // not break these rows.
    static QString en(const char* key, const MtParams& params = {}) {
        return mt(QString::fromLatin1(key), params);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestConnectionModels)
#include "test_connection_models.moc"
