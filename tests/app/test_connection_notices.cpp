// The tray balloons about the tunnel: one per gap (the latest waiting one told when it ends), none
// while the switch is off, texts in the language in force when they show.
#include "app/connection_notices.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QMetaEnum>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

using Notice = ConnectionNotices::Notice;

struct World {
    World() {
        // Shortened before the notices object is built; waitOut() then lasts 180 ms.
        timing.connectionNoticeGap = 60ms;
        notices = std::make_unique<ConnectionNotices>(
            tp.settings, timing,
            [this](const QString& title, const QString& text) { balloons << title + " / " + text; });
    }
    // Past the gap, with room for a busy machine.
    void waitOut() { QTest::qWait(int(timing.connectionNoticeGap.count()) * 3); }

    // Settings and timing are declared before the notices object that is built from them, so they
    // are also destroyed after it.
    TestPlatform tp;
    Timing timing = TestPlatform::testTiming();
    std::unique_ptr<ConnectionNotices> notices;
    QStringList balloons;
};

// Uses the same title and text functions as the class under test, so the rows check which balloons
// show and in what order, not their wording. The texts are in the language in force at the call.
QString balloon(Notice notice, const QString& reason = {}) {
    return ConnectionNotices::title(notice) + " / " + ConnectionNotices::text(notice, reason);
}

// A name missing from the table gives the zero Notice and raises no error, so a new notice needs
// its entry here before a row can use it.
Notice noticeNamed(const QString& name) {
    static const QHash<QString, Notice> names{{"up", Notice::up},
                                              {"dropped", Notice::dropped},
                                              {"reconnected", Notice::reconnected},
                                              {"fellBack", Notice::fellBack},
                                              {"gaveUp", Notice::gaveUp}};
    return names.value(name);
}

} // namespace

// The two table tests run small scripts: each row lists steps as strings and the balloons they
// must leave, and one driver plays them against a fresh World.
class TestConnectionNotices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected and shown texts are compared as strings, so both need one fixed language.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    // Steps: a notice's name, "wait" (past the gap), "off" or "on" (the account switch).
    void throttleAndSwitch_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one at a time")
            << QStringList{"up", "wait", "dropped"} << QStringList{"up", "dropped"};
        // "dropped" shows at once and opens the gap; "reconnected" waits, "fellBack" replaces it
        // and "up" replaces that, so only "up" is left when the gap ends.
        QTest::newRow("a burst: the first at once, the latest after the gap")
            << QStringList{"dropped", "reconnected", "fellBack", "up"} << QStringList{"dropped", "up"};
        // "reconnected" shows about 60 ms into the second wait and opens a gap of its own. That
        // gap ends near 120 ms, inside the 180 ms wait, so "gaveUp" shows at once.
        QTest::newRow("a burst after a gap starts a new gap")
            << QStringList{"up", "wait", "dropped", "reconnected", "wait", "gaveUp"}
            << QStringList{"up", "dropped", "reconnected", "gaveUp"};
        QTest::newRow("off: nothing") << QStringList{"off", "up", "dropped"} << QStringList{};
        // The switch counts when a waiting balloon comes due, not only when it is told; "up" was
        // already out.
        QTest::newRow("turned off while one waits: it is dropped")
            << QStringList{"up", "dropped", "off"} << QStringList{"up"};
        // What is told while the switch is off is not kept for later.
        QTest::newRow("on again") << QStringList{"off", "up", "on", "wait", "gaveUp"}
                                  << QStringList{"gaveUp"};
    }
    void throttleAndSwitch() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        World w;
        // With nothing stored the notices are on, which the rows without an "on" step rely on.
        QVERIFY(ConnectionNotices::enabled(w.tp.settings));
        for (const QString& step : steps) {
            if (step == QLatin1String("wait")) {
                w.waitOut();
            } else if (step == QLatin1String("off") || step == QLatin1String("on")) {
                QVERIFY(
                    w.tp.settings.setBoolean(ConnectionNotices::kEnabledKey, step == QLatin1String("on")));
            } else {
                w.notices->tell(noticeNamed(step));
            }
        }
        // Gives a balloon still waiting after the last step the time to show, or to be dropped.
        w.waitOut();
        QStringList expected;
        for (const QString& name : shown) {
            expected << balloon(noticeNamed(name));
        }
        QCOMPARE(w.balloons, expected);
    }

    // The engine's steps that become balloons: what it did on its own, never what the user asked.
    // Steps: "kind reason session"; balloons: "notice" or "notice:reason".
    void eventsBecomeBalloons_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the user's connect comes up quietly")
            << QStringList{"connectStarted none 1", "configFetched none 1", "connected none 1",
                           "exitVerified none 1"}
            << QStringList{};
        // The same "connected" is silent in the row above: the reason given at connectStarted
        // decides whether the user or the engine began the session.
        QTest::newRow("the engine's retry comes up")
            << QStringList{"connectStarted errorRetry 2", "connected none 2"} << QStringList{"up"};
        // fallbackTaken itself shows nothing. The balloon comes with "reconnected tierOne", while
        // "reconnected entriesExhausted" in the next row is told as a plain reconnect.
        QTest::newRow("a fallback is told once it carries traffic")
            << QStringList{"connectStarted none 1",   "connected none 1",      "exitNotVerified noTraffic 1",
                           "fallbackTaken tierOne 1", "disconnected engine 1", "connectStarted engine 2",
                           "reconnected tierOne 2"}
            << QStringList{"fellBack"};
        // The drop is told as noTraffic although the event carries entriesExhausted, and the
        // "disconnected engine" that follows adds no second balloon.
        QTest::newRow("a watchdog reconnect: the drop, then the reconnect")
            << QStringList{"connectStarted none 1",
                           "connected none 1",
                           "watchdogReconnect entriesExhausted 1",
                           "disconnected engine 1",
                           "connectStarted engine 2",
                           "reconnected entriesExhausted 2"}
            << QStringList{"dropped:noTraffic", "reconnected"};
        QTest::newRow("a give-up with its reason")
            << QStringList{"connectStarted none 1", "connected none 1", "exitNotVerified leakV6 1",
                           "gaveUp leakV6 1"}
            << QStringList{"gaveUp:leakV6"};
        QTest::newRow("the user's failed connect shows in the window only")
            << QStringList{"connectStarted none 1", "failed coreFailed 1"} << QStringList{};
        // Unlike the row above, the session was started by the engine, so its failure is told as a
        // give-up with the failure's reason.
        QTest::newRow("the engine's failed reconnect")
            << QStringList{"connectStarted engine 2", "failed tunFailed 2"}
            << QStringList{"gaveUp:tunFailed"};
        QTest::newRow("what the user asked for is never told")
            << QStringList{"disconnected userAsked 1", "disconnected signOut 1",
                           "disconnected countrySwitch 1"}
            << QStringList{};
        QTest::newRow("another device took the place")
            << QStringList{"disconnected evicted 1"} << QStringList{"dropped:evicted"};
    }
    void eventsBecomeBalloons() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        World w;
        // World's constructor built its notices with the 60 ms gap; they are built anew so that
        // the events below, 5 ms apart, never wait on each other.
        w.timing.connectionNoticeGap = 1ms;
        w.notices = std::make_unique<ConnectionNotices>(
            w.tp.settings, w.timing,
            [&w](const QString& title, const QString& text) { w.balloons << title + " / " + text; });
        const QMetaEnum kinds = QMetaEnum::fromType<ConnectionEvent::Kind>();
        const QMetaEnum reasons = QMetaEnum::fromType<ConnectionEvent::Reason>();
        for (const QString& step : steps) {
            const QStringList parts = step.split(' ');
            ConnectionEvent event;
            bool known = false;
            // Kinds and reasons are looked up by enum key, so a misspelt or renamed one stops the
            // row at the check below instead of sending a wrong event.
            event.kind = ConnectionEvent::Kind(kinds.keyToValue(qPrintable(parts[0]), &known));
            QVERIFY2(known, qPrintable(parts[0]));
            event.reason = ConnectionEvent::Reason(reasons.keyToValue(qPrintable(parts[1]), &known));
            QVERIFY2(known, qPrintable(parts[1]));
            event.session = parts[2].toInt();
            // The rows don't spell out ok: it is false for failed and gaveUp and true for the
            // other kinds.
            event.ok =
                event.kind != ConnectionEvent::Kind::failed && event.kind != ConnectionEvent::Kind::gaveUp;
            w.notices->onEvent(event);
            // Past the gap, so that each balloon shows.
            QTest::qWait(5);
        }
        QStringList expected;
        for (const QString& notice : shown) {
            const QString name = notice.section(':', 0, 0);
            const QString reason = notice.section(':', 1);
            // "gaveUp:leakV6" becomes the text key "reason.leakV6"; a notice without a colon has
            // no reason.
            expected << balloon(noticeNamed(name), reason.isEmpty() ? QString() : "reason." + reason);
        }
        QCOMPARE(w.balloons, expected);
    }

    // A waiting balloon takes the language in force when it shows; the reason goes first.
    void textsOfTheMomentWithTheReason() {
        World w;
        w.notices->tell(Notice::up);
        // The reason is a text key, so any existing one will do. This balloon falls into the gap
        // opened by the first and is still waiting when the language changes.
        w.notices->tell(Notice::gaveUp, QStringLiteral("balloon.upBody"));
        setActiveLanguageCode(QStringLiteral("ru"));
        w.waitOut();
        QCOMPARE(w.balloons.size(), 2);
        QCOMPARE(w.balloons.last(), QStringLiteral("Мирвало не удалось подключиться / ") +
                                        mt("balloon.upBody") + " " + mt("balloon.gaveUpBody"));
        // mt() reads the language in force, so English must be back before the first balloon,
        // shown in English, is compared. The tests that follow need it too.
        setActiveLanguageCode(QStringLiteral("en"));
        QCOMPARE(w.balloons.first(), QStringLiteral("Mirvalo is connected / ") + mt("balloon.upBody"));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestConnectionNotices)
#include "test_connection_notices.moc"
