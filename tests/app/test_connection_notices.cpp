// The tray balloons about the tunnel: one per gap (the latest waiting one told when it ends), none
// while the switch is off, texts in the language in force when they show.
#include "app/connection_notices.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

using Notice = ConnectionNotices::Notice;

struct World {
    World() {
        timing.connectionNoticeGap = 60ms;
        notices = std::make_unique<ConnectionNotices>(
            tp.settings, timing,
            [this](const QString& title, const QString& text) { balloons << title + " / " + text; });
    }
    // Past the gap, with room for a busy machine.
    void waitOut() { QTest::qWait(int(timing.connectionNoticeGap.count()) * 3); }

    TestPlatform tp;
    Timing timing = TestPlatform::testTiming();
    std::unique_ptr<ConnectionNotices> notices;
    QStringList balloons;
};

QString balloon(Notice notice, const QString& reason = {}) {
    return ConnectionNotices::title(notice) + " / " + ConnectionNotices::text(notice, reason);
}

Notice noticeNamed(const QString& name) {
    static const QHash<QString, Notice> names{{"up", Notice::up},
                                              {"dropped", Notice::dropped},
                                              {"reconnected", Notice::reconnected},
                                              {"fellBack", Notice::fellBack},
                                              {"gaveUp", Notice::gaveUp}};
    return names.value(name);
}

} // namespace

class TestConnectionNotices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    // Steps: a notice's name, "wait" (past the gap), "off" or "on" (the account switch).
    void throttleAndSwitch_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one at a time")
            << QStringList{"up", "wait", "dropped"} << QStringList{"up", "dropped"};
        QTest::newRow("a burst: the first at once, the latest after the gap")
            << QStringList{"dropped", "reconnected", "fellBack", "up"} << QStringList{"dropped", "up"};
        QTest::newRow("a burst after a gap starts a new gap")
            << QStringList{"up", "wait", "dropped", "reconnected", "wait", "gaveUp"}
            << QStringList{"up", "dropped", "reconnected", "gaveUp"};
        QTest::newRow("off: nothing") << QStringList{"off", "up", "dropped"} << QStringList{};
        QTest::newRow("turned off while one waits: it is dropped")
            << QStringList{"up", "dropped", "off"} << QStringList{"up"};
        QTest::newRow("on again") << QStringList{"off", "up", "on", "wait", "gaveUp"}
                                  << QStringList{"gaveUp"};
    }
    void throttleAndSwitch() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        World w;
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
        w.waitOut();
        QStringList expected;
        for (const QString& name : shown) {
            expected << balloon(noticeNamed(name));
        }
        QCOMPARE(w.balloons, expected);
    }

    // A waiting balloon takes the language in force when it shows; the reason goes first.
    void textsOfTheMomentWithTheReason() {
        World w;
        w.notices->tell(Notice::up);
        w.notices->tell(Notice::gaveUp, QStringLiteral("balloon.upBody"));
        setActiveLanguageCode(QStringLiteral("ru"));
        w.waitOut();
        QCOMPARE(w.balloons.size(), 2);
        QCOMPARE(w.balloons.last(), QStringLiteral("Мирвало не удалось подключиться / ") +
                                        mt("balloon.upBody") + " " + mt("balloon.gaveUpBody"));
        setActiveLanguageCode(QStringLiteral("en"));
        QCOMPARE(w.balloons.first(), QStringLiteral("Mirvalo is connected / ") + mt("balloon.upBody"));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestConnectionNotices)
#include "test_connection_notices.moc"
