/*
 * Follows parental control from the parsing of its times to the routing rules it produces.
 * ParentalController takes the service's record through applyServer(), works out how far the
 * service clock is from this machine's, stores the result in the settings and tells from the
 * schedule whether access is open. Its sig() sums up the state that matters to the rules, and
 * changed() is emitted when the outcome moves. buildParentalRules() then reads the controller. The
 * tests build records with the helpers below and set the time on TestPlatform's clock, so edges
 * and clock jumps can be reached without waiting for them.
 */
#include "parental/parental_controller.h"
#include "parental/parental_rules.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace mirvalo;

namespace {

// A moment given in the schedule's default zone (UTC+3), on the first week of June 2026
// (the 1st is a Monday).
QDateTime msk(int day, int hour, int minute) {
    // A fixed offset has no daylight saving and does not depend on the zone of the machine running
    // the tests. In these rows day 2 is a Tuesday, 3 a Wednesday, 6 a Saturday and 7 a Sunday.
    return QDateTime(QDate(2026, 6, day), QTime(hour, minute), Qt::OffsetFromUTC, 3 * 3600);
}

// Passes the texts on unchecked, so tests can also build malformed windows such as "8:00".
QJsonObject window(const char* from, const char* to) {
    return QJsonObject{{QStringLiteral("from"), QString::fromLatin1(from)},
                       {QStringLiteral("to"), QString::fromLatin1(to)}};
}

QJsonObject record(bool enabled, const QJsonObject& schedule, const QStringList& hosts,
                   const QDateTime& serverTime) {
    // The time is written in UTC to the whole second: msk(3, 12, 0) becomes 2026-06-03T09:00:00Z.
    // Milliseconds are lost, so an exact skew can be expected only from whole-second times.
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("enabled"), enabled},
                       {QStringLiteral("schedule"), schedule},
                       {QStringLiteral("block_hosts"), QJsonArray::fromStringList(hosts)},
                       {QStringLiteral("now_utc"), serverTime.toUTC().toString(Qt::ISODate)}};
}

// Weekday nights 22:00-07:00, weekend days 10:00-20:00.
QJsonObject nightSchedule() {
    // The offset is in minutes: 180 is UTC+3, the same zone as msk(), so the hours in the tests
    // can be read directly against these windows.
    return QJsonObject{{QStringLiteral("tz_offset"), 180},
                       {QStringLiteral("weekdays"), window("22:00", "07:00")},
                       {QStringLiteral("weekend"), window("10:00", "20:00")}};
}

// The rules are compared as compact text, so the order of the rules and of the members inside each
// one is part of the check.
QString rulesText(const ParentalController& pc, const QStringList& apiHosts) {
    return QString::fromStdString(buildParentalRules(pc, apiHosts).dump());
}

} // namespace

class TestParental : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hhmm_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("minutes"); // -1: none
        // The value is minutes since midnight: 7 * 60 = 420, and 23 * 60 + 59 = 1439 is the
        // largest.
        QTest::newRow("morning") << QJsonValue(QStringLiteral("07:00")) << 420;
        QTest::newRow("midnight") << QJsonValue(QStringLiteral("00:00")) << 0;
        QTest::newRow("last minute") << QJsonValue(QStringLiteral("23:59")) << 1439;
        // Two digits are required on both sides; a shorter hour is not padded.
        QTest::newRow("one-digit hour") << QJsonValue(QStringLiteral("7:00")) << -1;
        QTest::newRow("hour 24") << QJsonValue(QStringLiteral("24:00")) << -1;
        QTest::newRow("minute 60") << QJsonValue(QStringLiteral("23:60")) << -1;
        QTest::newRow("trailing blank") << QJsonValue(QStringLiteral("07:00 ")) << -1;
        QTest::newRow("seconds") << QJsonValue(QStringLiteral("07:00:00")) << -1;
        // In a regular expression "$" also matches just before a final line feed, so a pattern
        // ending that way would let this text through.
        QTest::newRow("line feed") << QJsonValue(QStringLiteral("07:00\n")) << -1;
        QTest::newRow("carriage return, line feed") << QJsonValue(QStringLiteral("07:00\r\n")) << -1;
        QTest::newRow("leading blank") << QJsonValue(QStringLiteral(" 07:00")) << -1;
        // The text has six characters, the last one NUL; it must not be read as if it ended at the
        // fifth.
        QTest::newRow("NUL") << QJsonValue(QStringLiteral("07:00") + QChar(0)) << -1;
        // 420 would be the right number of minutes, but only text is accepted.
        QTest::newRow("number") << QJsonValue(420) << -1;
        QTest::newRow("null") << QJsonValue() << -1;
    }
    void hhmm() {
        QFETCH(QJsonValue, value);
        QFETCH(int, minutes);
        // -1 can stand for "none" because valid results run from 0 to 1439.
        QCOMPARE(parseHhmm(value).value_or(-1), minutes);
    }

    void windowJson() {
        // Three ways to have no window: equal ends, a malformed time, and a value that is not an
        // object.
        QVERIFY(!ParentalWindow::fromJson(window("08:00", "08:00")));
        QVERIFY(!ParentalWindow::fromJson(window("8:00", "20:00")));
        QVERIFY(!ParentalWindow::fromJson(QJsonValue(QStringLiteral("08:00-20:00"))));
        // An end earlier than the start is valid and means that the window runs over midnight. The
        // text must come back unchanged.
        const auto w = ParentalWindow::fromJson(window("22:05", "07:00"));
        QVERIFY(w);
        QCOMPARE(w->toJson(), window("22:05", "07:00"));
        QCOMPARE(ParentalWindow::fmt(5), QStringLiteral("00:05"));
    }

    void scheduleJson() {
        // A window with equal ends is no window: that day type is open all day.
        const auto s =
            ParentalSchedule::fromJson(QJsonObject{{QStringLiteral("tz_offset"), 330.9},
                                                   {QStringLiteral("weekdays"), window("09:00", "09:00")},
                                                   {QStringLiteral("weekend"), window("10:00", "12:00")}});
        // The fraction is cut off, not rounded: 330.9 gives 330, not 331.
        QCOMPARE(s.tzOffset, 330);
        QVERIFY(!s.weekdays);
        // Wednesday 03:00 in UTC+3 is 05:30 at this schedule's offset of 330 minutes. It is a
        // weekday without a window, so it is open.
        QVERIFY(s.allowedAt(msk(3, 3, 0)));
        // A day type without a window is written as null and not left out.
        QCOMPARE(QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"tz_offset":330,"weekdays":null,"weekend":{"from":"10:00","to":"12:00"}})"));
        // Anything but an object falls back to the default offset of 180 minutes.
        QCOMPARE(ParentalSchedule::fromJson(QJsonValue(QStringLiteral("x"))).tzOffset, 180);
        // Clamped to one day, 24 * 60 = 1440. The limit has to be applied before the conversion,
        // since turning a double this large into an int is undefined in C++.
        QCOMPARE(ParentalSchedule::fromJson(QJsonObject{{QStringLiteral("tz_offset"), 1e300}}).tzOffset,
                 1440);
    }

    void allowedAt_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<bool>("allowed");
        // On weekdays the window is 22:00-07:00. Its start belongs to it and its end does not:
        // 22:00 and 06:59 are open, 07:00 and 21:59 are closed.
        QTest::newRow("Tuesday 23:30") << msk(2, 23, 30) << true;
        QTest::newRow("Wednesday 06:59") << msk(3, 6, 59) << true;
        QTest::newRow("Wednesday 07:00") << msk(3, 7, 0) << false;
        QTest::newRow("Wednesday 21:59") << msk(3, 21, 59) << false;
        QTest::newRow("Wednesday 22:00") << msk(3, 22, 0) << true;
        // Friday's window runs over midnight, but Saturday follows the weekend window.
        QTest::newRow("Saturday 01:00") << msk(6, 1, 0) << false;
        QTest::newRow("Saturday 10:00") << msk(6, 10, 0) << true;
        // The weekend window 10:00-20:00 treats its ends the same way, so 20:00 is already closed.
        QTest::newRow("Sunday 20:00") << msk(7, 20, 0) << false;
        // The schedule's zone decides, not the zone the time is given in.
        QTest::newRow("Wednesday 07:00 seen from UTC+10") << msk(3, 7, 0).toOffsetFromUtc(10 * 3600) << false;
        QTest::newRow("Tuesday 23:30 seen from UTC") << msk(2, 23, 30).toUTC() << true;
    }
    void allowedAt() {
        QFETCH(QDateTime, time);
        QFETCH(bool, allowed);
        QCOMPARE(ParentalSchedule::fromJson(nightSchedule()).allowedAt(time), allowed);
    }

    void nextAllowed() {
        const auto s = ParentalSchedule::fromJson(nightSchedule());
        // While the window is open there is no next opening, so the result is empty.
        QVERIFY(!s.nextAllowed(msk(2, 23, 30)));
        // 07:00:17 on Wednesday gives 22:00:00 that evening: the odd seconds must not carry over
        // into the result, which is in UTC (19:00).
        QCOMPARE(s.nextAllowed(msk(3, 7, 0).addSecs(17)), std::optional(msk(3, 22, 0).toUTC()));
        // Saturday 01:00 is closed under the weekend window, and the next opening is 10:00 on the
        // same day.
        QCOMPARE(s.nextAllowed(msk(6, 1, 0)), std::optional(msk(6, 10, 0).toUTC()));
    }

    void skew_data() {
        QTest::addColumn<qint64>("serverAheadMs");
        QTest::addColumn<qint64>("skewMs");
        // Differences of up to 120 seconds either way count as zero. A larger one is kept whole,
        // without subtracting the tolerance: 121 s behind gives -121,000 ms.
        QTest::newRow("3 minutes ahead") << qint64(180'000) << qint64(180'000);
        QTest::newRow("90 s ahead is noise") << qint64(90'000) << qint64(0);
        QTest::newRow("120 s behind is noise") << qint64(-120'000) << qint64(0);
        QTest::newRow("121 s behind") << qint64(-121'000) << qint64(-121'000);
        QTest::newRow("hours ahead") << qint64(5 * 3600'000) << qint64(5 * 3600'000);
    }
    void skew() {
        QFETCH(qint64, serverAheadMs);
        QFETCH(qint64, skewMs);
        test::TestPlatform tp;
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        // The service time is set relative to the test clock, so the difference is exactly the
        // row's value.
        pc.applyServer(record(true, {}, {}, tp.clock.now().addMSecs(serverAheadMs)));
        QCOMPARE(pc.skewMs(), skewMs);
        QCOMPARE(pc.serverNow(), tp.clock.now().toUTC().addMSecs(skewMs));
    }

    void serviceClockDecides() {
        test::TestPlatform tp;
        // The machine says Wednesday 12:00 (closed); the service says Wednesday 23:00 (open).
        tp.clock.set(msk(3, 12, 0));
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        // 23:00 against the machine's 12:00 gives a skew of eleven hours. The schedule is asked at
        // the service's time, so access is open although it is noon here.
        pc.applyServer(record(true, nightSchedule(), {}, msk(3, 23, 0)));
        QVERIFY(pc.enabled());
        QVERIFY(pc.allowedNow());
        // An unparsable service time keeps the skew.
        pc.applyServer(QJsonObject{{QStringLiteral("ok"), true},
                                   {QStringLiteral("enabled"), true},
                                   {QStringLiteral("schedule"), nightSchedule()},
                                   {QStringLiteral("now_utc"), QStringLiteral("yesterday")}});
        // The rest of that record is still valid; only its time cannot be read. Falling back to
        // zero would move the decision to the machine's clock.
        QCOMPARE(pc.skewMs(), qint64(11 * 3600'000));
    }

    void ignoresRecordsNotOk() {
        test::TestPlatform tp;
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        // Created before the records arrive, so a signal from either of them would be counted.
        QSignalSpy spy(&pc, &ParentalController::changed);
        QJsonObject r = record(true, {}, {}, tp.clock.now());
        r.insert(QStringLiteral("ok"), false);
        pc.applyServer(r);
        // No record at all is treated like a refused one: the state stays, nothing is signalled
        // and nothing is stored.
        pc.applyServer(std::nullopt);
        QVERIFY(!pc.enabled());
        QCOMPARE(spy.count(), 0);
        QVERIFY(!tp.settings.contains(ParentalController::kStoreKey));
    }

    void blockHostsCleaned() {
        test::TestPlatform tp;
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        pc.applyServer(record(
            true, {}, {QStringLiteral(" Games.Example "), QStringLiteral("  "), QStringLiteral("x.org")},
            tp.clock.now()));
        // Names are trimmed and lower-cased, blank ones are dropped, and the order is kept.
        QCOMPARE(pc.blockHosts(), (QStringList{QStringLiteral("games.example"), QStringLiteral("x.org")}));
    }

    void clearNotifiesOnce() {
        test::TestPlatform tp;
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        pc.applyServer(record(true, nightSchedule(), {QStringLiteral("a.ru")}, tp.clock.now()));
        // Attached after the record was applied, so it counts only what clear() emits.
        QSignalSpy spy(&pc, &ParentalController::changed);
        pc.clear();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(pc.sig(), QStringLiteral("pc:off"));
        // clear() leaves a stored record that says "off" with an empty host list; the key itself
        // stays in the settings.
        const QJsonObject stored =
            QJsonDocument::fromJson(tp.settings.string(ParentalController::kStoreKey)->toUtf8()).object();
        QCOMPARE(stored.value(QStringLiteral("enabled")), QJsonValue(false));
        QCOMPARE(stored.value(QStringLiteral("block_hosts")), QJsonValue(QJsonArray()));
        // There is nothing left to clear, so no second signal.
        pc.clear();
        QCOMPARE(spy.count(), 1);
    }

    void loadRestoresWithoutStoring() {
        test::TestPlatform tp;
        tp.clock.set(msk(3, 12, 0));
        {
            // This controller is gone before the next one is made; only the settings carry its
            // state over, as at a restart.
            ParentalController first(tp.settings, tp.clock, tp.timing);
            first.applyServer(record(true, nightSchedule(), {QStringLiteral("a.ru")}, msk(3, 23, 0)));
        }
        const QString stored = *tp.settings.string(ParentalController::kStoreKey);
        // Restarted three hours later: the record's own service time is three hours old by now, but
        // the service clock is still eleven hours ahead of this machine.
        tp.clock.set(msk(3, 15, 0));
        // From here on writes fail, and the stored text is compared at the end: load() must do
        // without saving.
        tp.settings.failWrites = true;
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        QSignalSpy spy(&pc, &ParentalController::changed);
        pc.load();
        QCOMPARE(spy.count(), 1);
        QVERIFY(pc.enabled());
        // The stored skew is used, not one worked out again from the record's old service time.
        // That would give 23:00 - 15:00 = 8 hours.
        QCOMPARE(pc.skewMs(), qint64(11 * 3600'000));
        // 15:00 plus eleven hours is Thursday 02:00, inside the weekday window that runs until
        // 07:00.
        QCOMPARE(pc.serverNow(), msk(4, 2, 0).toUTC());
        QVERIFY(pc.allowedNow());
        QCOMPARE(*tp.settings.string(ParentalController::kStoreKey), stored);
    }

    void loadIgnoresBrokenRecord_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << QStringLiteral("{enabled: true");
        QTest::newRow("a list") << QStringLiteral("[true]");
        QTest::newRow("empty") << QString();
    }
    void loadIgnoresBrokenRecord() {
        QFETCH(QString, stored);
        test::TestPlatform tp;
        tp.settings.setString(ParentalController::kStoreKey, stored);
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        QSignalSpy spy(&pc, &ParentalController::changed);
        pc.load();
        // An unreadable record leaves the controller as it was built: control is off, which means
        // access is allowed.
        QCOMPARE(spy.count(), 0);
        QVERIFY(!pc.enabled());
        QVERIFY(pc.allowedNow());
    }

    void flipsAtWindowEdge() {
        test::TestPlatform tp;
        tp.clock.set(msk(3, 6, 59));
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        // The service time equals the machine's, so the skew is zero and the edge is reached at
        // 07:00 on both clocks.
        pc.applyServer(record(true, nightSchedule(), {}, tp.clock.now()));
        QVERIFY(pc.allowedNow());
        // Empty while access is open, as with nextAllowed() of the schedule.
        QVERIFY(!pc.nextAllowedLocal());
        const QString openSig = pc.sig();
        // No record is applied after this point, so the signal can only come from the controller
        // noticing the time by itself. wait() runs the event loop it needs for that.
        QSignalSpy spy(&pc, &ParentalController::changed);
        tp.clock.set(msk(3, 7, 0));
        QVERIFY(spy.wait(2000));
        QVERIFY(!pc.allowedNow());
        // The schedule and the hosts are the same as before, so sig() must also include whether
        // the window is open.
        QVERIFY(pc.sig() != openSig);
        QCOMPARE(pc.nextAllowedLocal(), std::optional(msk(3, 22, 0).toLocalTime()));
    }

    void nextAllowedLocalUsesMachineTime() {
        test::TestPlatform tp;
        tp.clock.set(msk(3, 8, 0));
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        // The service is ten minutes ahead: it opens at its 22:00, which is 21:50 here.
        pc.applyServer(record(true, nightSchedule(), {}, msk(3, 8, 10)));
        QCOMPARE(pc.nextAllowedLocal(), std::optional(msk(3, 21, 50).toLocalTime()));
    }

    // The banner's opening time moves with the service's clock: three minutes ahead, three earlier.
    void skewMovesOpeningTime() {
        test::TestPlatform tp;
        tp.clock.set(msk(3, 12, 0));
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        pc.applyServer(record(true, nightSchedule(), {}, msk(3, 12, 0)));
        QCOMPARE(pc.nextAllowedLocal(), std::optional(msk(3, 22, 0).toLocalTime()));
        QSignalSpy spy(&pc, &ParentalController::changed);
        // Three minutes is just enough to count as skew. Access is closed before and after and the
        // schedule is the same, yet the opening time shown changes, so changed() must be emitted.
        pc.applyServer(record(true, nightSchedule(), {}, msk(3, 12, 3)));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(pc.nextAllowedLocal(), std::optional(msk(3, 21, 57).toLocalTime()));
    }

    // Moving this machine's clock opens nothing and leaves the banner as it was; the next tick
    // asks the service again, once.
    void movedClockChangesNothing_data() {
        QTest::addColumn<qint64>("moveMs");
        // Taken at face value, noon would become 23:00, which lies inside the weekday window.
        QTest::newRow("eleven hours on, into the window") << qint64(11 * 3600'000);
        QTest::newRow("a day back") << qint64(-24 * 3600'000);
    }
    void movedClockChangesNothing() {
        QFETCH(qint64, moveMs);
        test::TestPlatform tp;
        tp.clock.set(msk(3, 12, 0));
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        pc.applyServer(record(true, nightSchedule(), {}, msk(3, 12, 0)));
        // Remembered before the jump, to show that the opening time stays put.
        const auto opens = pc.nextAllowedLocal();
        QSignalSpy changed(&pc, &ParentalController::changed);
        QSignalSpy jumped(&pc, &ParentalController::clockJumped);
        // Moves the wall clock alone, as a user setting it would; advanceMs() further down lets
        // time pass.
        tp.clock.jump(tp.clock.now().addMSecs(moveMs));
        QVERIFY(jumped.wait(2000));
        QVERIFY(!pc.allowedNow());
        QCOMPARE(pc.nextAllowedLocal(), opens);
        // The service's time goes on from the last record by the time that has passed, so setting
        // the clock forward does not bring the opening nearer.
        QCOMPARE(pc.serverNow(), msk(3, 12, 0).toUTC());
        // The local time used for display is held steady in the same way, so it still fits the
        // unchanged opening time.
        QCOMPARE(pc.localNow(), msk(3, 12, 0).toLocalTime());
        // Later ticks do not ask again for the same move.
        QTest::qWait(50);
        QCOMPARE(jumped.count(), 1);
        QCOMPARE(changed.count(), 0);
        // Time passing still opens it at the edge.
        tp.clock.advanceMs(10 * 3600'000);
        QTRY_VERIFY(pc.allowedNow());
        // Time that really passes must not be taken for a moved clock, however large the step.
        QCOMPARE(jumped.count(), 1);
    }

    void sigFollowsRules() {
        test::TestPlatform tp;
        tp.clock.set(msk(3, 23, 0));
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        QCOMPARE(pc.sig(), QStringLiteral("pc:off"));
        pc.applyServer(record(true, nightSchedule(), {QStringLiteral("a.ru")}, tp.clock.now()));
        const QString one = pc.sig();
        // The beginning seen when control is on and the window is open, as it is at Wednesday
        // 23:00.
        QVERIFY(one.startsWith(QStringLiteral("pc:true:1:")));
        QSignalSpy spy(&pc, &ParentalController::changed);
        pc.applyServer(record(true, nightSchedule(), {QStringLiteral("a.ru")}, tp.clock.now()));
        // The same record again changes nothing, so whoever listens is not made to act a second
        // time.
        QCOMPARE(spy.count(), 0);
        // Only the host differs, and that is enough for a new sig() and one signal.
        pc.applyServer(record(true, nightSchedule(), {QStringLiteral("b.ru")}, tp.clock.now()));
        QCOMPARE(spy.count(), 1);
        QVERIFY(pc.sig() != one);
    }

    void rules_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QStringList>("apiHosts");
        QTest::addColumn<QString>("rules");
        const QStringList api{QStringLiteral("api.example.net"), QStringLiteral("cdn.example.org")};
        // "full:" matches the exact host name only, while "domain:" in the block rule also covers
        // subdomains. This rule goes first, so the API hosts are sent to the proxy before a
        // blocking rule can apply.
        const QString apiRule = QStringLiteral(
            R"({"type":"field","domain":["full:api.example.net","full:cdn.example.org"],"outboundTag":"proxy"})");
        // With control off neither the hosts nor the API list produces a rule, even at an hour
        // when the schedule is closed.
        QTest::newRow("off") << false << msk(3, 12, 0) << QStringList{QStringLiteral("a.ru")} << api
                             << QStringLiteral("[]");
        QTest::newRow("open, nothing blocked")
            << true << msk(3, 23, 0) << QStringList{} << api << QStringLiteral("[%1]").arg(apiRule);
        // The rule for UDP port 443, which QUIC uses, comes only together with blocked hosts; the
        // row above has none and does not get it.
        QTest::newRow("open, sites blocked")
            << true << msk(3, 23, 0) << QStringList{QStringLiteral("a.ru"), QStringLiteral("b.com")} << api
            << QStringLiteral(
                   R"([%1,{"type":"field","domain":["domain:a.ru","domain:b.com"],"outboundTag":"block"},)"
                   R"({"type":"field","network":"udp","port":"443","outboundTag":"block"}])")
                   .arg(apiRule);
        // The last rule blocks all TCP and UDP, so the exceptions for DNS on port 53 and for the
        // Russian site and address lists have to stand before it.
        const QString closed =
            QStringLiteral(R"({"type":"field","network":"tcp,udp","port":"53","outboundTag":"direct"},)"
                           R"({"type":"field","domain":["geosite:category-ru"],"outboundTag":"direct"},)"
                           R"({"type":"field","ip":["geoip:ru"],"outboundTag":"direct"},)"
                           R"({"type":"field","network":"tcp,udp","outboundTag":"block"}])");
        QTest::newRow("closed") << true << msk(3, 12, 0) << QStringList{QStringLiteral("a.ru")} << api
                                << QStringLiteral("[%1,").arg(apiRule) + closed;
        // Without API hosts the first rule is left out; it is not written with an empty domain
        // list.
        QTest::newRow("closed, no API hosts")
            << true << msk(3, 12, 0) << QStringList{} << QStringList{} << QStringLiteral("[") + closed;
    }
    void rules() {
        QFETCH(bool, enabled);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, hosts);
        QFETCH(QStringList, apiHosts);
        QFETCH(QString, rules);
        test::TestPlatform tp;
        tp.clock.set(now);
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        // The record carries the same time as the clock, so the skew is zero and the row's time
        // alone decides between open and closed.
        pc.applyServer(record(enabled, nightSchedule(), hosts, now));
        QCOMPARE(rulesText(pc, apiHosts), rules);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestParental)
#include "test_parental.moc"
