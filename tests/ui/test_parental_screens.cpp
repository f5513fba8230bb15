// The parental device list, the rule editor and the banner, through their view models against a
// fake service on 127.0.0.1, without a window.
#include "api/api_fixture.h"
#include "i18n/mstrings.h"
#include "parental/parental_controller.h"
#include "support/test_main.h"
#include "ui/screens/parental_banner_model.h"
#include "ui/screens/parental_edit_model.h"
#include "ui/screens/parental_list_model.h"
#include "ui/screens/parental_rules.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace mirvalo;

namespace {

// The times go in as plain text and are not checked here, so a test can also build a window that
// the parser must turn down, such as one starting at "9:00".
QJsonObject window(const char* from, const char* to) {
    return QJsonObject{{"from", from}, {"to", to}};
}

// Goes through PcItem::fromJson, so the tests read a record the way a service answer is read.
// Rules and name are raw JSON values, which lets a row pass null or a value of the wrong type,
// such as the string "on" in place of a record.
PcItem item(const QJsonValue& rules, const QJsonValue& name = QJsonValue("Pixel")) {
    return PcItem::fromJson(
        QJsonObject{{"id", 7}, {"name", name}, {"platform", "android"}, {"rules", rules}});
}

// Mixes good entries with broken ones. Of the four items, the one marked as this device and the
// "junk" string must drop out, which leaves ids 2 and 3; of the three presets, two remain. Tests
// that count rows rely on these numbers, so a change here must be carried over to listLoads and
// listFails.
QJsonObject listAnswer() {
    // Two presets and three hosts give the "blocked: 5" that listLoads expects, and the weekday
    // window gives its "scheduled".
    const QJsonObject rules{
        {"enabled", true},
        {"schedule", QJsonObject{{"tz_offset", 180}, {"weekdays", window("16:00", "20:00")}}},
        {"presets", QJsonArray{"youtube", "tiktok"}},
        {"hosts", QJsonArray{"a.ru", "b.ru", "c.ru"}},
        {"has_pin", true}};
    return QJsonObject{
        {"ok", true},
        {"presets", QJsonArray{QJsonObject{{"id", "youtube"}, {"title", "YouTube"}}, "junk",
                               QJsonObject{{"id", "tiktok"}, {"title", "TikTok"}}}},
        {"items",
         QJsonArray{QJsonObject{{"id", 1}, {"name", "Me"}, {"platform", "windows"}, {"is_me", true}},
                    QJsonObject{{"id", 2.9}, {"name", "Laptop"}, {"platform", "windows"}, {"rules", rules}},
                    "junk",
                    QJsonObject{{"id", 3},
                                {"name", QJsonValue::Null},
                                {"platform", "ios"},
                                {"is_me", "true"},
                                {"rules", "none"}}}}};
}

// An edit model wired to the fake service and the test clock, with one device and two presets
// already set. The model is a member of the derived struct, so it is destroyed before the api and
// clock it points to, which live in the base.
struct Editor : test::ApiFixture {
    ParentalEditModel model;
    explicit Editor(const QJsonObject& rules = {},
                    const QString& devicePlatform = QStringLiteral("android")) {
        model.attach(api.get(), &platform.clock);
        // With the default argument the rules are an empty map, so a plain Editor shows the
        // defaults the model falls back to.
        model.setDevice(QVariantMap{
            {"id", 7}, {"title", "Pixel"}, {"platform", devicePlatform}, {"rules", rules.toVariantMap()}});
        model.setPresetList(QVariantList{QVariantMap{{"id", "youtube"}, {"title", "YouTube"}},
                                         QVariantMap{{"id", "tiktok"}, {"title", "TikTok"}}});
    }
    ParentalEditModel::Values values() const { return model.values(); }
};

// A moment in local time on Wednesday 3 June 2026.
QDateTime local(int day, int hour, int minute) {
    // Year and month are fixed and the day varies: local(4, 7, 0) is Thursday 4 June at 07:00. The
    // value carries the time zone of the machine that runs the test, so a schedule meant to match
    // it needs that zone's offset.
    return QDateTime(QDate(2026, 6, day), QTime(hour, minute));
}

} // namespace

// The rule helpers are called directly with hand-made values, while the list and edit models talk
// to a fake service and answer later, through the event loop. Those tests therefore check the
// state right after a call first, then wait for loading or saving to end before they look at the
// result. The banner tests need no service: they feed the controller its record and move a
// settable clock.
class TestParentalScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected texts are written out in English, so the language is pinned before the first test.
    // A test that switches it has to switch it back.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    void status_data() {
        QTest::addColumn<QJsonValue>("rules");
        QTest::addColumn<QString>("status");
        QTest::newRow("no rules") << QJsonValue() << "Off";
        QTest::newRow("rules not a record") << QJsonValue("on") << "Off";
        // The string "true" is not the boolean true, so control counts as off.
        QTest::newRow("enabled not true") << QJsonValue(QJsonObject{{"enabled", "true"}}) << "Off";
        QTest::newRow("on, nothing else") << QJsonValue(QJsonObject{{"enabled", true}}) << "On";
        // The number is presets plus sites, here 2 + 3 = 5. One window, weekday or weekend, is
        // enough for "scheduled".
        QTest::newRow("on, a window, two presets, three sites")
            << QJsonValue(QJsonObject{{"enabled", true},
                                      {"schedule", QJsonObject{{"weekdays", window("16:00", "20:00")}}},
                                      {"presets", QJsonArray{"a", "b"}},
                                      {"hosts", QJsonArray{"x.ru", "y.ru", "z.ru"}}})
            << "On · scheduled · blocked: 5";
        // The hour "9:00" lacks its leading zero, so the window is ignored and "scheduled" stays
        // out, while control itself remains on.
        QTest::newRow("an invalid window is no window")
            << QJsonValue(QJsonObject{{"enabled", true},
                                      {"schedule", QJsonObject{{"weekend", window("9:00", "10:00")}}}})
            << "On";
    }
    void status() {
        QFETCH(QJsonValue, rules);
        QFETCH(QString, status);
        QCOMPARE(pcStatus(item(rules)), status);
        QCOMPARE(pcLine(item(rules)), QStringLiteral("Android · ") + status);
        // Without a name the platform already serves as the title, so the line leaves it out and
        // holds the status alone.
        QCOMPARE(pcLine(item(rules, QJsonValue::Null)), status);
    }

    void platformName_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("name");
        QTest::newRow("android") << "android"
                                 << "Android";
        QTest::newRow("ios") << "ios"
                             << "iPhone or iPad";
        QTest::newRow("windows") << "windows"
                                 << "Windows";
        QTest::newRow("macos") << "macos"
                               << "Mac";
        QTest::newRow("tvos") << "tvos"
                              << "Apple TV";
        QTest::newRow("other") << "linux"
                               << "Device";
        // A null string stands for a record without a platform; platformName turns it into nullopt
        // before the call. It must give the same word as an unknown platform.
        QTest::newRow("none") << QString() << "Device";
    }
    void platformName() {
        QFETCH(QString, platform);
        QFETCH(QString, name);
        QCOMPARE(pcPlatformName(platform.isNull() ? std::nullopt : std::optional(platform)), name);
    }

    void listLoads() {
        test::ApiFixture f;
        f.service.json("GET", QStringLiteral("/api/web/parental"), listAnswer());
        ParentalListModel model;
        model.attach(f.api.get());
        // The model counts as loading from attach on, before load has been called, so an empty
        // list is not taken for a finished answer.
        QVERIFY(model.loading());
        QSignalSpy items(&model, &ParentalListModel::itemsChanged);
        model.load();
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.error(), QString());
        QCOMPARE(model.devices().size(), 2);
        const QVariantMap laptop = model.items().at(0).toMap();
        // The service sent 2.9 as the id; the fraction is cut off, not rounded up to 3.
        QCOMPARE(laptop.value("id").toInt(), 2);
        QCOMPARE(laptop.value("title").toString(), QStringLiteral("Laptop"));
        QCOMPARE(laptop.value("line").toString(), QStringLiteral("Windows · On · scheduled · blocked: 5"));
        QVERIFY(laptop.value("enabled").toBool());
        // "is_me" counts only when it is true; rules only when they are a record.
        const QVariantMap phone = model.items().at(1).toMap();
        // This device came with a null name, so its title is made from the platform "ios", and its
        // line is the bare status.
        QCOMPARE(phone.value("title").toString(), QStringLiteral("iPhone or iPad"));
        QCOMPARE(phone.value("line").toString(), QStringLiteral("Off"));
        QVERIFY(!phone.value("hasRules").toBool());
        QCOMPARE(model.presets().size(), 2);
        // The language in force follows.
        setActiveLanguageCode(QStringLiteral("ru"));
        model.setLang(QStringLiteral("ru"));
        // No new request is made: the items already loaded are put into the new language.
        QCOMPARE(model.items().at(1).toMap().value("line").toString(), QStringLiteral("Выключен"));
        // The tests that follow compare English text.
        setActiveLanguageCode(QStringLiteral("en"));
    }

    // The number picks the service's answer in the switch of listFails; the key names the message
    // the user should see. A dropped connection and an HTML error page share one message, while a
    // readable refusal with an unknown code gets another.
    void listFails_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("key");
        QTest::newRow("controlled device") << 0 << "pc.errControlled";
        QTest::newRow("no answer") << 1 << "acct.failedRetry";
        QTest::newRow("refused otherwise") << 2 << "acct.devRenameUnsupported";
        QTest::newRow("an HTML page") << 3 << "acct.failedRetry";
    }
    void listFails() {
        QFETCH(int, how);
        QFETCH(QString, key);
        test::ApiFixture f;
        const QString path = QStringLiteral("/api/web/parental");
        switch (how) {
        case 0:
            f.service.json("GET", path, QJsonObject{{"ok", false}, {"error", "controlled_device"}}, 403);
            break;
        case 1:
            f.service.drop("GET", path);
            break;
        case 2:
            f.service.json("GET", path, QJsonObject{{"ok", false}, {"error", "later"}});
            break;
        default:
            f.service.html("GET", path, 502);
            break;
        }
        ParentalListModel model;
        model.attach(f.api.get());
        model.load();
        // A failure may take longer to settle than the default wait of five seconds, so this wait
        // has its own limit.
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), 15000);
        QCOMPARE(model.error(), mt(key));
        QVERIFY(model.items().isEmpty());
        // Retry clears the error while it runs.
        f.service.json("GET", path, listAnswer());
        model.load();
        // Checked before the event loop runs again, so the old error must be cleared inside load
        // itself and not when the new answer arrives.
        QVERIFY(model.loading());
        QCOMPARE(model.error(), QString());
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.items().size(), 2);
    }

    void editorDefaults() {
        Editor none;
        const auto v = none.values();
        QVERIFY(!v.enabled && !v.wdOn && !v.weOn && !v.hasPin);
        // Minutes since midnight: 960 is 16:00, 1200 is 20:00, 600 is 10:00 and 1260 is 21:00. The
        // windows are off, yet they hold these times ready for when they are switched on.
        QCOMPARE(QList<int>({v.wdFrom, v.wdTo, v.weFrom, v.weTo}), QList<int>({960, 1200, 600, 1260}));
        QVERIFY(!none.model.appleSoon());

        Editor some(QJsonObject{{"enabled", true},
                                {"schedule", QJsonObject{{"weekdays", window("22:00", "07:00")}}},
                                {"presets", QJsonArray{"tiktok", 5}},
                                {"hosts", QJsonArray{"a.ru", "b.ru"}},
                                {"has_pin", true}},
                    QStringLiteral("ios"));
        const auto w = some.values();
        QVERIFY(w.enabled && w.wdOn && !w.weOn && w.hasPin);
        // "22:00" becomes 22 * 60 = 1320 and "07:00" becomes 420. The record has no weekend
        // window, so that pair keeps its defaults.
        QCOMPARE(QList<int>({w.wdFrom, w.wdTo, w.weFrom, w.weTo}), QList<int>({1320, 420, 600, 1260}));
        // The number 5 in the preset array is kept as the text "5" and not dropped.
        QCOMPARE(w.presets, (QStringList{"tiktok", "5"}));
        QCOMPARE(w.sites, QStringLiteral("a.ru\nb.ru"));
        QVERIFY(some.model.appleSoon());
        QCOMPARE(some.model.presets().at(1).toMap().value("selected").toBool(), true);
    }

    void checks_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hasPin");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("wdTo");
        QTest::addColumn<QString>("key");
        QTest::newRow("enable without a PIN") << true << false << "" << 1200 << "pc.errPin";
        // Both rules are broken here, a PIN is required and this one is too short; the format
        // message wins because something was typed.
        QTest::newRow("three digits: format first") << true << false << "123" << 1200 << "pc.errPinFormat";
        QTest::newRow("letters") << false << false << "12ab" << 1200 << "pc.errPinFormat";
        // Arabic-Indic digits are digits to Unicode, so a check built on QChar::isDigit would let
        // them through. The PIN takes 0 to 9 alone.
        QTest::newRow("other script's digits")
            << false << false << QString::fromUtf16(u"١٢٣٤") << 1200 << "pc.errPinFormat";
        // A PIN is already set, so none is required, but one that is typed must still fit the
        // limit of eight.
        QTest::newRow("nine digits") << false << true << "123456789" << 1200 << "pc.errPinFormat";
        QTest::newRow("off without a PIN") << false << false << "" << 1200 << "";
        QTest::newRow("PIN set before") << true << true << "" << 1200 << "";
        QTest::newRow("new PIN, blanks around") << true << false << " 1234 " << 1200 << "";
        // 960 is also the default start, so the window would begin and end at 16:00. It is refused
        // even with control off.
        QTest::newRow("equal ends, even when off") << false << false << "" << 960 << "pc.errTime";
        // An end before the start is allowed: 16:00 to 07:00 runs over midnight.
        QTest::newRow("overnight") << true << true << "" << 420 << "";
    }
    void checks() {
        QFETCH(bool, enabled);
        QFETCH(bool, hasPin);
        QFETCH(QString, pin);
        QFETCH(int, wdTo);
        QFETCH(QString, key);
        ParentalEditModel::Values v;
        v.enabled = enabled;
        v.hasPin = hasPin;
        v.pin = pin;
        v.wdOn = true;
        v.wdTo = wdTo;
        QCOMPARE(parentalCheck(v), key);
        // The weekend is checked after the weekdays.
        v.wdTo = 1200;
        // The weekday end is back at 20:00, so equal weekend ends are the one new mistake. Rows
        // that already expect an error skip this part, as their first error would still be
        // reported.
        v.weOn = true;
        v.weTo = v.weFrom;
        if (key.isEmpty()) {
            QCOMPARE(parentalCheck(v), QStringLiteral("pc.errTime"));
        }
    }

    void rulesRecord() {
        ParentalEditModel::Values v;
        v.enabled = true;
        v.wdOn = true;
        v.wdFrom = 22 * 60;
        v.wdTo = 7 * 60;
        v.presets = {"tiktok", "youtube"};
        v.sites = QStringLiteral("a.ru,b.ru;\n\n  https://Пример.РФ/x  a.ru");
        const QJsonObject rules = parentalRules(v, 180);
        // QJsonObject returns its keys sorted, hence the alphabetical list. No PIN was typed, so
        // there is no "pin" key at all.
        QCOMPARE(rules.keys(), (QStringList{"enabled", "hosts", "presets", "schedule"}));
        QCOMPARE(rules.value("enabled"), QJsonValue(true));
        // Split as typed, in order, repeats kept: the controlled device makes host names of them.
        QCOMPARE(rules.value("hosts").toArray(), (QJsonArray{"a.ru", "b.ru", "https://Пример.РФ/x", "a.ru"}));
        QCOMPARE(rules.value("presets").toArray(), (QJsonArray{"tiktok", "youtube"}));
        // A window that is off is sent as an explicit null, not left out. The offset is passed on
        // as given, in minutes.
        QCOMPARE(rules.value("schedule").toObject(), (QJsonObject{{"tz_offset", 180},
                                                                  {"weekdays", window("22:00", "07:00")},
                                                                  {"weekend", QJsonValue::Null}}));
        v.pin = QStringLiteral(" 4321 ");
        // The blanks around the PIN are trimmed before it is sent, in line with the check, which
        // accepts " 1234 ".
        QCOMPARE(parentalRules(v, -300).value("pin").toString(), QStringLiteral("4321"));
    }

    void presetsInOrderAdded() {
        Editor e(QJsonObject{{"presets", QJsonArray{"tiktok"}}});
        e.model.togglePreset(QStringLiteral("youtube"));
        e.model.togglePreset(QStringLiteral("tiktok"));
        e.model.togglePreset(QStringLiteral("tiktok"));
        // From tiktok the list goes to tiktok, youtube, then youtube alone, then youtube, tiktok:
        // a preset switched off and on again moves to the end.
        QCOMPARE(e.model.presetIds(), (QStringList{"youtube", "tiktok"}));
    }

    // A paste longer than eight characters is refused whole, never cut.
    void pinPaste() {
        Editor e;
        QVERIFY(e.model.setPin(QStringLiteral("1234")));
        QSignalSpy spy(&e.model, &ParentalEditModel::pinChanged);
        QVERIFY(!e.model.setPin(QStringLiteral("123456789")));
        QCOMPARE(e.model.pin(), QStringLiteral("1234"));
        // The spy was made after the first setPin, so this one signal comes from the refused
        // paste. The value did not change, but the signal lets a bound text field go back to the
        // kept PIN.
        QCOMPARE(spy.count(), 1);
        // Eight characters is the longest PIN accepted.
        QVERIFY(e.model.setPin(QStringLiteral("12345678")));
    }

    // Save sends once, the PIN reaches no log line and is gone afterwards.
    void saveSendsOnce() {
        Editor e;
        const QString path = QStringLiteral("/api/web/parental/set");
        // The delayed answer keeps the first request open while save is called a second time; with
        // an instant answer the test would prove less.
        e.service.route("POST", path, test::FakeService::delayed(LocalReply::json(R"({"ok":true})"), 300));
        // A message handler is a plain function pointer, so its lambda can capture nothing; the
        // list has to be static, and is cleared because it outlives the call.
        static QStringList logged;
        logged.clear();
        // Installed before the PIN is set, so lines logged by setValues are caught as well as
        // those from the request.
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
        // The values are given by position and must follow the field order of Values; the last one
        // is the PIN that is searched for in the log below.
        e.model.setValues(
            {true, true, false, 22 * 60, 7 * 60, 600, 1260, {"youtube"}, "a.ru", false, "86420"});
        QSignalSpy saved(&e.model, &ParentalEditModel::saved);
        e.model.save();
        QVERIFY(e.model.saving());
        e.model.save();
        QVERIFY(saved.wait(5000));
        qInstallMessageHandler(previous);
        QCOMPARE(e.service.count(path), 1);
        QCOMPARE(e.service.lastJson(path).value("pin").toString(), QStringLiteral("86420"));
        QCOMPARE(e.service.lastJson(path).value("id").toInt(), 7);
        QVERIFY(!e.model.saving());
        // The PIN was in the request, as checked above, and is wiped from the model once the save
        // has succeeded.
        QCOMPARE(e.model.pin(), QString());
        for (const QString& line : logged) {
            QVERIFY2(!line.contains(QStringLiteral("86420")), qPrintable(line));
        }
    }

    // Known error codes have messages of their own; an unknown code falls back to the general
    // "failed, retry" text.
    void saveRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::newRow("self") << QByteArray(R"({"error":"self"})") << 403 << "pc.errSelf";
        QTest::newRow("bad time") << QByteArray(R"({"error":"bad_time"})") << 422 << "pc.errTime";
        QTest::newRow("something else") << QByteArray(R"({"error":"x"})") << 500 << "acct.failedRetry";
    }
    void saveRefused() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, key);
        Editor e;
        e.service.route("POST", QStringLiteral("/api/web/parental/set"), LocalReply::json(body, status));
        QSignalSpy saved(&e.model, &ParentalEditModel::saved);
        e.model.save();
        // A refusal has to end the saving state too, or the editor would stay locked with its
        // error.
        QTRY_VERIFY(!e.model.saving());
        QCOMPARE(e.model.error(), mt(key));
        QCOMPARE(saved.count(), 0);
    }

    void bannerLines_data() {
        QTest::addColumn<QDateTime>("opensAt");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << QDateTime() << "Opens during allowed hours";
        QTest::newRow("today") << local(3, 22, 5) << "Opens today at 22:05";
        QTest::newRow("tomorrow morning") << local(4, 7, 0) << "Opens tomorrow at 07:00";
        QTest::newRow("a later date") << local(5, 7, 0) << "Opens 05.06 at 07:00";
        // The line shows day and month without the year, so 5 March 2027 reads 05.03.
        QTest::newRow("March of a later year")
            << QDateTime(QDate(2027, 3, 5), QTime(7, 0)) << "Opens 05.03 at 07:00";
    }
    void bannerLines() {
        QFETCH(QDateTime, opensAt);
        QFETCH(QString, line);
        const auto at = opensAt.isValid() ? std::optional(opensAt) : std::nullopt;
        // The current moment is fixed at 21:00 on 3 June, so the 3rd is today, the 4th is tomorrow
        // and the 5th is given as a date.
        QCOMPARE(bannerLine(at, local(3, 21, 0)), line);
    }

    // Shown while control is on and access closed; "tomorrow" turns into "today" at local midnight.
    void bannerFollowsController() {
        test::TestPlatform tp;
        tp.clock.set(local(3, 23, 0));
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        ParentalBannerModel banner;
        banner.attach(&pc);
        QVERIFY(!banner.shown());
        // Minutes east of UTC for the machine running the test. Sent as tz_offset, it makes the
        // schedule's 07:00 mean 07:00 local time, so the expected lines hold in whatever zone the
        // test runs.
        const int offset = tp.clock.now().offsetFromUtc() / 60;
        pc.applyServer(QJsonObject{
            {"ok", true},
            {"enabled", true},
            {"schedule", QJsonObject{{"tz_offset", offset}, {"weekdays", window("07:00", "21:00")}}},
            {"now_utc", tp.clock.now().toUTC().toString(Qt::ISODate)}});
        // At 23:00 the window of 07:00 to 21:00 has closed, and the next opening is Thursday at
        // 07:00.
        QVERIFY(banner.shown());
        QCOMPARE(banner.line(), QStringLiteral("Opens tomorrow at 07:00"));
        QSignalSpy changed(&banner, &ParentalBannerModel::bannerChanged);
        tp.clock.set(local(4, 0, 0).addMSecs(10));
        // The midnight timer of the real day is far away; a refresh re-arms it for the set clock.
        banner.attach(nullptr);
        banner.attach(&pc);
        QCOMPARE(banner.line(), QStringLiteral("Opens today at 07:00"));
        pc.applyServer(QJsonObject{{"ok", true}, {"enabled", false}});
        QVERIFY(!banner.shown());
        QCOMPARE(banner.line(), QString());
        // The exact number is left open, since detaching and attaching again may signal as well.
        QVERIFY(changed.count() > 0);
    }

    void bannerTurnsAtMidnight() {
        test::TestPlatform tp;
        // Set 200 ms before midnight, and before the banner is attached, so the timer it arms is
        // short enough to wait for.
        tp.clock.set(local(3, 23, 59).addSecs(59).addMSecs(800));
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        const int offset = tp.clock.now().offsetFromUtc() / 60;
        pc.applyServer(QJsonObject{
            {"ok", true},
            {"enabled", true},
            {"schedule", QJsonObject{{"tz_offset", offset}, {"weekdays", window("07:00", "21:00")}}},
            {"now_utc", tp.clock.now().toUTC().toString(Qt::ISODate)}});
        ParentalBannerModel banner;
        banner.attach(&pc);
        QCOMPARE(banner.line(), QStringLiteral("Opens tomorrow at 07:00"));
        QSignalSpy changed(&banner, &ParentalBannerModel::bannerChanged);
        // Midnight comes while the banner shows.
        tp.clock.advanceMs(400);
        QVERIFY(changed.wait(3000));
        QCOMPARE(banner.line(), QStringLiteral("Opens today at 07:00"));
    }
};

// The test class has Q_OBJECT inside a .cpp file, so the generated .moc has to be included after
// it, as below.
MIRVALO_TEST_MAIN(TestParentalScreens)
#include "test_parental_screens.moc"
