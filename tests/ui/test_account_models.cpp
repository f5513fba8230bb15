// The account screen's models without a window: what the frame, the subscription and profile cards,
// the sessions and the devices show, and what their actions send, over a fake shell and the fake
// service.
#include "account_world.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "ui/screens/account_rules.h"
#include "ui/screens/edit_text_model.h"
#include "ui/screens/email_change_model.h"

#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Checks AccountScreenModel, the edit and e-mail dialogs it hands out, and the plain text rules
// behind its cards. A test sets the account and routes in an AccountWorld before the model begins:
// start() is enough for values that come from the shell, started() is used where the session and
// device lists must be in. Actions follow one path: the model opens a confirmation or a dialog,
// the answer sends a request, and the result shows as a notice, an error under the field, a list
// load or a shell reload. The fakes count these, so a repeated tap or an unwanted request shows as
// a wrong number. Counts of list loads include the one made at the start.
QString en(const char* key, const MtParams& params = {}) {
    return mt(QLatin1String(key), params);
}

// Finds a device row by the id the service gave it, not by its position. An unknown id gives an
// empty map, in which texts read as empty and flags as false.
QVariantMap row(const AccountScreenModel& m, int id) {
    for (const QVariant& v : m.deviceRows()) {
        if (v.toMap().value("id").toInt() == id) {
            return v.toMap();
        }
    }
    return {};
}

// Upper limit in milliseconds for one wait; polling ends as soon as the condition holds.
const int kWait = 10000;

// A device name that would be markup if anything rendered it as rich text.
const QString kMarkupName = QStringLiteral("<img src=x>");

} // namespace

class TestAccountModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected texts in the _data functions come from en(), so English has to be active before
    // the first of them runs.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    // The frame: spinner, error state, cards, stale banner, and the line under the title.
    void frame_data() {
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("stale");
        QTest::addColumn<QString>("errorText");
        const QString failed = en("shell.accountLoadFailed");
        const QString offline = en("shell.noConnection");
        // Phase 0 is the spinner, 1 the error state and 2 the cards. errorText() is filled in
        // every phase, with the general text while the shell has no error of its own.
        QTest::newRow("first load") << false << true << "" << QJsonObject{} << 0 << en("acct.loading") << ""
                                    << failed;
        QTest::newRow("no account") << false << false << "" << QJsonObject{} << 1 << "—"
                                    << "" << failed;
        // The shell's own error replaces the general one, so the user reads that the connection is
        // missing and not just that loading failed.
        QTest::newRow("no account, offline") << false << false << offline << QJsonObject{} << 1 << "—"
                                             << "" << offline;
        QTest::newRow("named") << true << false << "" << QJsonObject{} << 2 << "Vera"
                               << "" << failed;
        // The line falls back step by step: the name, then the e-mail, then "—". An empty name
        // counts as no name.
        QTest::newRow("no name: the e-mail")
            << true << false << "" << QJsonObject{{"name", ""}} << 2 << "vera@example.org"
            << "" << failed;
        QTest::newRow("neither") << true << false << ""
                                 << QJsonObject{{"name", ""}, {"email", QJsonValue::Null}} << 2 << "—"
                                 << "" << failed;
        // With an account at hand, a failed refresh keeps the cards and moves the error into the
        // stale banner instead of the error state.
        QTest::newRow("a refresh failed: stale")
            << true << false << offline << QJsonObject{} << 2 << "Vera" << offline << offline;
    }
    void frame() {
        QFETCH(bool, account);
        QFETCH(bool, loading);
        QFETCH(QString, error);
        QFETCH(QJsonObject, fields);
        QFETCH(int, phase);
        QFETCH(QString, bar);
        QFETCH(QString, stale);
        QFETCH(QString, errorText);
        AccountWorld w;
        if (account) {
            w.shell.setAccount(AccountWorld::accountJson(fields));
        }
        w.shell.setLoading(loading);
        // An empty text in the table stands for "no error". The shell gets nullopt for it, which
        // is not the same as an error with an empty text.
        w.shell.setError(error.isEmpty() ? std::nullopt : std::optional(error));
        AccountScreenModel& m = w.start();
        QCOMPARE(int(m.phase()), phase);
        QCOMPARE(m.barLine(), bar);
        QCOMPARE(m.staleText(), stale);
        QCOMPARE(m.errorText(), errorText);
    }

    void twoColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("two");
        QTest::newRow("1000 × 1000") << 1000 << 1000 << true;
        // At the same height, 900 is too narrow for two columns and 1000 is wide enough.
        QTest::newRow("900 × 1000") << 900 << 1000 << false;
        QTest::newRow("420 × 760") << 420 << 760 << false;
        // A low window keeps two columns as long as it is wide enough.
        QTest::newRow("1100 × 640") << 1100 << 640 << true;
    }
    void twoColumns() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, two);
        // A static rule of width and height alone, so it needs no world or model.
        QCOMPARE(AccountScreenModel::twoColumns(width, height), two);
    }

    void entranceDelays() {
        AccountWorld w;
        AccountScreenModel& m = w.start();
        // The delays go up in steps of 45: the subscription comes at one step, the sessions at 5 ×
        // 45 = 225 and the logout at 13 × 45 = 585.
        QCOMPARE(m.delays().value("subscription").toInt(), 45);
        QCOMPARE(m.delays().value("referral").toInt(), 225);
        // While the invite card is hidden, the sessions card uses the same delay, so no gap is
        // left in the sequence.
        QCOMPARE(m.delays().value("sessions").toInt(), 225);
        QCOMPARE(m.delays().value("logout").toInt(), 585);
        // Showing the invite card moves what follows it by one step: sessions from 225 to 270,
        // logout from 585 to 630.
        m.setReferralShown(true);
        QCOMPARE(m.delays().value("sessions").toInt(), 270);
        QCOMPARE(m.delays().value("logout").toInt(), 630);
    }

    // The subscription card for every kind of account; "now" is 2026-03-10 12:00 UTC.
    void subscription_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("leftRole");
        QTest::addColumn<bool>("trial");
        QTest::addColumn<QString>("action");
        const QString until = en("acct.untilDate", {{"date", "01.04.2026"}});
        const QString standard = en("acct.planLine", {{"p", en("plan.standard")}});
        // The default account runs until 1 April, 22 days after the fixed "now" of 10 March. The
        // rows below change single fields of it.
        QTest::newRow("active, 22 days")
            << QJsonObject{} << en("acct.active") << standard << until
            << en("acct.leftDays", {{"d", mDays(22)}}) << "mint" << false << "renew";
        // From 12:00 on 10 March to 08:00 on 11 March is 20 hours. Less than a whole day reads as
        // "today", although the date in the pill is tomorrow's.
        QTest::newRow("20 hours: today")
            << QJsonObject{{"expires_at", "2026-03-11T08:00:00Z"}} << en("acct.active") << standard
            << en("acct.untilDate", {{"date", "11.03.2026"}}) << en("acct.expiresToday") << "amber" << false
            << "renew";
        // The spare hour is dropped, so 8 days 1 hour shows 8 days, still in mint. The next row
        // shows 7 days in amber, which fixes the colour change between the two.
        QTest::newRow("8 days 1 hour")
            << QJsonObject{{"expires_at", "2026-03-18T13:00:00Z"}} << en("acct.active") << standard
            << en("acct.untilDate", {{"date", "18.03.2026"}}) << en("acct.leftDays", {{"d", mDays(8)}})
            << "mint" << false << "renew";
        QTest::newRow("7 days 1 hour")
            << QJsonObject{{"expires_at", "2026-03-17T13:00:00Z"}} << en("acct.active") << standard
            << en("acct.untilDate", {{"date", "17.03.2026"}}) << en("acct.leftDays", {{"d", mDays(7)}})
            << "amber" << false << "renew";
        // An expired account has no remaining time, so both the text and its colour role are
        // empty, but the renew button stays.
        QTest::newRow("expired") << QJsonObject{{"enabled", false}, {"expires_at", "2026-03-01T12:00:00Z"}}
                                 << en("acct.inactive") << standard << en("acct.pillNone") << ""
                                 << "" << false << "renew";
        QTest::newRow("trial: no plan line")
            << QJsonObject{{"is_trial", true}, {"expires_at", "2026-03-11T08:00:00Z"}} << en("acct.active")
            << "" << en("acct.untilDate", {{"date", "11.03.2026"}}) << en("acct.expiresToday") << "amber"
            << true << "renew";
        // A pending trial counts as inactive even though its end date is still ahead, and no days
        // left are shown for it.
        QTest::newRow("trial waiting for its confirmation")
            << QJsonObject{{"is_trial", true}, {"trial_pending", true}} << en("acct.inactive") << ""
            << en("acct.pillNone") << ""
            << "" << true << "renew";
        // Belonging to an organisation replaces the plan line with its name and takes the renew
        // button away; the next row shows that org_admin brings a "company" button instead.
        QTest::newRow("member: no button")
            << QJsonObject{{"org", QJsonObject{{"name", "Acme"}}}} << en("acct.active")
            << en("acct.orgLine", {{"p", "Acme"}}) << until << en("acct.leftDays", {{"d", mDays(22)}})
            << "mint" << false << "";
        QTest::newRow("administrator: Company")
            << QJsonObject{{"org", QJsonObject{{"name", "Acme"}}}, {"org_admin", true}} << en("acct.active")
            << en("acct.orgLine", {{"p", "Acme"}}) << until << en("acct.leftDays", {{"d", mDays(22)}})
            << "mint" << false << "company";
        // A plan the model doesn't know hides only the plan line; status, date and remaining days
        // still come from the other fields.
        QTest::newRow("unknown plan: no plan line")
            << QJsonObject{{"plan", "gold"}} << en("acct.active") << "" << until
            << en("acct.leftDays", {{"d", mDays(22)}}) << "mint" << false << "renew";
        // Ten characters that are not in the dashed form are shown as they came, but no remaining
        // time is worked out from them. The account still counts as active.
        QTest::newRow("slashed date") << QJsonObject{{"expires_at", "2026/08/01"}} << en("acct.active")
                                      << standard << en("acct.untilDate", {{"date", "2026/08/01"}}) << ""
                                      << "" << false << "renew";
        // Eight characters are too short for a date, so the pill shows "—" instead of a part of
        // the text.
        QTest::newRow("short date") << QJsonObject{{"expires_at", "2026-8-1"}} << en("acct.active")
                                    << standard << en("acct.untilDate", {{"date", "—"}}) << ""
                                    << "" << false << "renew";
    }
    void subscription() {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, headline);
        QFETCH(QString, plan);
        QFETCH(QString, pill);
        QFETCH(QString, left);
        QFETCH(QString, leftRole);
        QFETCH(bool, trial);
        QFETCH(QString, action);
        AccountWorld w;
        w.shell.setAccount(AccountWorld::accountJson(fields));
        // start() is enough: the card is made from the shell's account and the clock, and needs
        // neither of the lists.
        const QVariantMap s = w.start().subscription();
        QCOMPARE(s.value("headline").toString(), headline);
        QCOMPARE(s.value("planLine").toString(), plan);
        QCOMPARE(s.value("pill").toString(), pill);
        QCOMPARE(s.value("left").toString(), left);
        QCOMPARE(s.value("leftRole").toString(), leftRole);
        QCOMPARE(s.value("trial").toBool(), trial);
        QCOMPARE(s.value("action").toString(), action);
    }

    void fmtDate_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        // A full timestamp and a bare date give the same result: the day, month and year are
        // turned round and the time is left out.
        QTest::newRow("timestamp") << "2026-08-01T12:00:00Z"
                                   << "01.08.2026";
        QTest::newRow("date") << "2026-08-01"
                              << "01.08.2026";
        QTest::newRow("slashes") << "2026/08/01"
                                 << "2026/08/01";
        QTest::newRow("short") << "2026-8-1"
                               << "—";
        // A default QString is null, which the test passes on as nullopt; an empty literal would
        // not be null and would reach the function as a value.
        QTest::newRow("none") << QString() << "—";
    }
    void fmtDate() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(shownDate(value.isNull() ? std::nullopt : std::optional(value)), shown);
    }

    void keyShown_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("uuid") << "5d0c6a1e-1111-2222"
                              << "5d0c6a1e…";
        // Eight characters are enough. The ellipsis is added even though nothing was cut off,
        // while one character less gives "—".
        QTest::newRow("exactly eight") << "5d0c6a1e"
                                       << "5d0c6a1e…";
        QTest::newRow("shorter") << "5d0c6a1"
                                 << "—";
        QTest::newRow("none") << QString() << "—";
    }
    void keyShown() {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        // The namespace is needed: this slot has the same name, and inside the class an
        // unqualified call would find the slot instead of the function.
        QCOMPARE(mirvalo::keyShown(key.isNull() ? std::nullopt : std::optional(key)), shown);
    }

    void parentalWindowText() {
        // The window is given in minutes after midnight: 450 = 7 × 60 + 30 is 07:30 and 1260 = 21
        // × 60 is 21:00.
        QCOMPARE(mirvalo::parentalWindowText(ParentalWindow{450, 1260}), QStringLiteral("07:30–21:00"));
        // A missing window means that there is no time limit, not that the day is blocked.
        QCOMPARE(mirvalo::parentalWindowText(std::nullopt), en("pc.noLimit"));
    }

    void profileRows() {
        AccountWorld w;
        // The empty name and the given phone differ from the default account; the e-mail is the
        // default one.
        w.shell.setAccount(AccountWorld::accountJson({{"name", ""}, {"phone", "+7 900 1"}}));
        const QVariantList rows = w.start().profileRows();
        QStringList values;
        for (const QVariant& r : rows) {
            values << r.toMap().value("value").toString();
        }
        // Fixes the order name, e-mail, phone, password as well as the values. The password row is
        // a fixed mask of eight dots, since the account carries no password to show.
        QCOMPARE(values, QStringList({"—", "vera@example.org", "+7 900 1", "••••••••"}));
        AccountWorld bare;
        bare.shell.setAccount(AccountWorld::accountJson({{"email", QJsonValue::Null}}));
        const QVariantList bareRows = bare.start().profileRows();
        // Rows are read by position here: 1 is the e-mail and 2 the phone. Their "not set" texts
        // are two different strings and must not be swapped.
        QCOMPARE(bareRows[1].toMap().value("value").toString(), en("acct.notSetF"));
        QCOMPARE(bareRows[2].toMap().value("value").toString(), en("acct.notSetM"));
    }

    void seenText_data() {
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<QString>("text");
        // "Now" reaches beyond the first minute: 90 seconds still count as now and not as 1
        // minute.
        QTest::newRow("90 s") << 90 << en("acct.seenNow");
        QTest::newRow("59 min") << 59 * 60 << en("acct.seenMin", {{"n", "59"}});
        // Units are cut, not rounded: 23 h 59 min is still 23 hours, and one minute later it
        // becomes 1 day.
        QTest::newRow("23 h 59 min") << (23 * 60 + 59) * 60 << en("acct.seenHour", {{"n", "23"}});
        QTest::newRow("24 h") << 24 * 3600 << en("acct.seenDay", {{"n", "1"}});
        QTest::newRow("never") << -1 << en("acct.seenUnknown");
    }
    void seenText() {
        QFETCH(int, secondsAgo);
        QFETCH(QString, text);
        AccountWorld w;
        const QDateTime now = w.tp.clock.now();
        // The timestamp is built backwards from the same fake clock that is passed as now, in UTC
        // and ISO form, so the age is exact. A negative number in the table means that no time is
        // given.
        const std::optional<QString> seen =
            secondsAgo < 0
                ? std::nullopt
                : std::optional(w.tp.clock.now().toUTC().addSecs(-secondsAgo).toString(Qt::ISODate));
        QCOMPARE(mirvalo::seenText(seen, now), text);
        // Text that can't be read as a time is treated like a missing one. This doesn't depend on
        // the row, so it is checked again with each of them.
        QCOMPARE(mirvalo::seenText(QStringLiteral("yesterday"), now), en("acct.seenUnknown"));
    }

    void platformNames() {
        QCOMPARE(platformName(QStringLiteral("android")), QStringLiteral("Android"));
        QCOMPARE(platformName(QStringLiteral("ios")), en("acct.platformIos"));
        QCOMPARE(platformName(QStringLiteral("macos")), QStringLiteral("Mac"));
        QCOMPARE(platformName(QStringLiteral("linux")), QStringLiteral("Linux"));
        // An unknown platform and a missing one both end in the general name, so a new value from
        // the service doesn't show its raw text.
        QCOMPARE(platformName(QStringLiteral("tv")), en("acct.platformOther"));
        QCOMPARE(platformName(std::nullopt), en("acct.platformOther"));
    }

    // The devices card's headline and note for the lists the service may give.
    void devicesCard_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("note");
        // Zero slots uses the same note as a single slot, and the headline still shows "0 of 0"
        // instead of an empty card.
        QTest::newRow("none, no slots")
            << 0 << 0 << false << en("acct.devUsed", {{"n", "0"}, {"slots", "0"}}) << en("acct.devNoteOne");
        QTest::newRow("one slot") << 1 << 1 << false << en("acct.devUsed", {{"n", "1"}, {"slots", "1"}})
                                  << en("acct.devNoteOne");
        // More devices than slots is a valid answer. The headline shows both numbers as they are,
        // and the note counts the 3 slots, not the 5 devices.
        QTest::newRow("5 of 3") << 5 << 3 << false << en("acct.devUsed", {{"n", "5"}, {"slots", "3"}})
                                << en("acct.devNoteMany", {{"n", "3"}});
        // The unlimited flag decides before the slot count, so the 0 slots sent with it are not
        // shown.
        QTest::newRow("40, unlimited")
            << 40 << 0 << true << en("acct.devUnlimited", {{"n", "40"}}) << en("acct.devNoteUnlimited");
    }
    void devicesCard() {
        QFETCH(int, count);
        QFETCH(int, slotCount);
        QFETCH(bool, unlimited);
        QFETCH(QString, headline);
        QFETCH(QString, note);
        AccountWorld w;
        w.serveDefaults();
        QJsonArray items;
        // Ids start at 1, and a count of 0 leaves the array empty, which the service also may
        // send.
        for (int i = 1; i <= count; ++i) {
            items.append(
                QJsonObject{{"id", i}, {"device_id", QString("d%1").arg(i)}, {"platform", "android"}});
        }
        // Replaces the device list of serveDefaults() and has to come before started(), which
        // loads it.
        w.service.json("GET", "/api/web/devices",
                       QJsonObject{{"slots", slotCount}, {"unlimited", unlimited}, {"items", items}});
        AccountScreenModel& m = w.started();
        QCOMPARE(m.devicesHeadline(), headline);
        QCOMPARE(m.devicesNote(), note);
        // Rows are not cut at the slot count: in the "5 of 3" case all five are there.
        QCOMPARE(m.deviceRows().size(), count);
    }

    // Rows: this device, named devices, and parental control taking the pencil and Unlink away.
    void deviceRows() {
        AccountWorld w;
        w.serveDefaults();
        w.tp.clock.set(QDateTime::currentDateTimeUtc());
        AccountScreenModel& m = w.started();
        // Device 1 of the default list is this device. It has no name, so its title is the "this
        // device" text.
        const QVariantMap me = row(m, 1);
        QCOMPARE(me.value("title").toString(), en("acct.thisDevice"));
        QCOMPARE(me.value("subtitle").toString(), en("acct.seenUnknown"));
        QVERIFY(me.value("isMe").toBool());
        const QVariantMap phone = row(m, 2);
        QCOMPARE(phone.value("title").toString(), QStringLiteral("Pixel"));
        // For another device the platform comes before the last-seen text; the own, unnamed row
        // above has the last-seen text alone.
        QCOMPARE(phone.value("subtitle").toString(), QStringLiteral("Android · ") + en("acct.seenUnknown"));
        QVERIFY(phone.value("pencil").toBool() && phone.value("revocable").toBool());

        // Parental control comes on after the lists were loaded. The rows have to change without a
        // new load from the service.
        w.controlled();
        QVERIFY(m.parentalOn());
        const QVariantMap locked = row(m, 2);
        QVERIFY(!locked.value("pencil").toBool());
        QVERIFY(!locked.value("renamable").toBool());
        QVERIFY(!locked.value("revocable").toBool());
        QVERIFY(!m.canRevokeOthers());
        // The rows already hide these actions, but the model has to refuse the calls too: neither
        // a dialog nor a question may open.
        m.renameDevice(2);
        m.revokeDevice(2);
        QVERIFY(m.edit() == nullptr);
        QVERIFY(m.confirm().isEmpty());
    }

    // A named device that is this one: "This device · Windows · …".
    void namedThisDevice() {
        AccountWorld w;
        w.serveDefaults();
        // The device_id equal to the world's own id is what makes the row "this device"; its list
        // id 9 plays no part in that.
        w.service.json("GET", "/api/web/devices",
                       QJsonObject{{"slots", 3},
                                   {"items", QJsonArray{QJsonObject{{"id", 9},
                                                                    {"device_id", w.deviceId.get()},
                                                                    {"platform", "windows"},
                                                                    {"name", kMarkupName}}}}});
        AccountScreenModel& m = w.started();
        // The name comes back exactly as the service sent it. The model doesn't escape or strip
        // it, so whatever displays it has to treat it as plain text.
        QCOMPARE(row(m, 9).value("title").toString(), kMarkupName);
        // The name takes the title, so "this device" moves to the front of the subtitle and the
        // platform is added.
        QCOMPARE(row(m, 9).value("subtitle").toString(),
                 en("acct.thisDevice") + " · Windows · " + en("acct.seenUnknown"));
    }

    // Lists that cannot be loaded keep "Loading…".
    void failedListsKeepLoading() {
        AccountWorld w;
        // The account is set by hand because serveDefaults() isn't called, and start() is used
        // because started() is for lists that do arrive.
        w.shell.setAccount(AccountWorld::accountJson());
        w.service.json("GET", "/api/web/sessions", QJsonObject{{"detail", "x"}}, 500);
        // An HTML page stands beside the JSON error above, so both kinds of failed answer are
        // covered.
        w.service.html("GET", "/api/web/devices", 502);
        AccountScreenModel& m = w.start();
        QTRY_VERIFY_WITH_TIMEOUT(
            w.service.count("/api/web/devices") > 0 && w.service.count("/api/web/sessions") > 0, kWait);
        // A failed load changes nothing that could be polled, so the answers get 50 ms after both
        // requests were seen.
        QTest::qWait(50);
        QVERIFY(!m.devicesLoaded());
        QVERIFY(!m.sessionsLoaded());
        QCOMPARE(m.sessionsLine(), en("acct.loading"));
        QCOMPARE(m.devicesHeadline(), en("acct.loading"));
    }

    // The sessions line counts the entries not marked current.
    void sessionsLine_data() {
        QTest::addColumn<int>("others");
        QTest::addColumn<QString>("line");
        QTest::newRow("only here") << 0 << en("acct.loggedOnlyHere");
        // One other session has a text of its own; from two on, the "many" text with the number is
        // used.
        QTest::newRow("one") << 1 << en("acct.loggedOther1", {{"n", "1"}});
        QTest::newRow("three") << 3 << en("acct.loggedOtherMany", {{"n", "3"}});
    }
    void sessionsLine() {
        QFETCH(int, others);
        QFETCH(QString, line);
        AccountWorld w;
        w.serveDefaults(others);
        AccountScreenModel& m = w.started();
        QCOMPARE(m.sessionsLine(), line);
        // The action is offered only if there is another session to end.
        QCOMPARE(m.canRevokeOthers(), others > 0);
    }

    // Sign out elsewhere: asked first; the answer's count decides the message; the list reloads.
    void revokeOthers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("revoked");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("sessionLoads");
        // The last column counts the load at the start as well: 2 means one reload after the
        // action, 1 means none.
        QTest::newRow("two") << 200 << 2 << en("acct.revokedN", {{"n", "2"}}) << 2;
        // Zero ended sessions is a success with a message of its own, and the list is still loaded
        // again.
        QTest::newRow("none") << 200 << 0 << en("acct.noOthers") << 2;
        QTest::newRow("failed") << 500 << 0 << en("acct.failedRetry") << 1;
    }
    void revokeOthers() {
        QFETCH(int, status);
        QFETCH(int, revoked);
        QFETCH(QString, notice);
        QFETCH(int, sessionLoads);
        AccountWorld w;
        w.serveDefaults();
        // Held for 150 ms so that the running state can be seen and the second tap falls inside
        // it. The route must be in place before the action is confirmed.
        w.service.route(
            "POST", "/api/web/sessions/revoke-others",
            FakeService::delayed(
                LocalReply::json(QJsonDocument(QJsonObject{{"revoked", revoked}}).toJson(), status), 150));
        AccountScreenModel& m = w.started();
        // This only opens the question; the request goes out with answerConfirm(true).
        m.revokeOthers();
        QCOMPARE(m.confirm().value("title").toString(), en("acct.logoutOthersTitle"));
        QCOMPARE(m.confirm().value("action").toString(), en("acct.exitAction"));
        m.answerConfirm(true);
        QVERIFY(m.revokingOthers());
        // A second tap while it runs starts nothing.
        m.revokeOthers();
        QVERIFY(m.confirm().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m.revokingOthers(), kWait);
        // The notice and the reload are polled separately, because they may come after the running
        // flag has been cleared. The list comparison also fails if there is more than one notice.
        QTRY_COMPARE_WITH_TIMEOUT(w.shell.notices, QStringList{notice}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(w.service.count("/api/web/sessions"), sessionLoads, kWait);
        QCOMPARE(w.service.count("/api/web/sessions/revoke-others"), 1);
        // The fake keeps serving its default list with two other sessions, so the number is 2
        // after the reload as well as after the failure, which must not clear what was shown.
        QCOMPARE(m.sessions()->others, 2);
    }

    void cancelledConfirmationSendsNothing() {
        AccountWorld w;
        w.serveDefaults();
        AccountScreenModel& m = w.started();
        // Device 2 is another device and device 1 is this one. The two questions differ, as
        // unlinking the own device has other consequences.
        m.revokeDevice(2);
        QCOMPARE(m.confirm().value("text").toString(), en("acct.revokeDeviceOther"));
        // Closes the question, which lets the next one be asked.
        m.answerConfirm(false);
        m.revokeDevice(1);
        QCOMPARE(m.confirm().value("text").toString(), en("acct.revokeDeviceMe"));
        m.answerConfirm(false);
        // Gives a request sent by mistake time to reach the service before the count is checked to
        // be 0.
        QTest::qWait(50);
        QCOMPARE(w.service.count("/api/web/devices/revoke"), 0);
        QVERIFY(w.shell.notices.isEmpty());
    }

    void revokeDevice_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("revoked");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("listLoads");
        QTest::newRow("unlinked") << 200 << 1 << en("acct.deviceRevoked") << 2;
        // The device was already unlinked elsewhere, so the answer is 0. The list is out of date
        // then and is loaded again, unlike after a failure.
        QTest::newRow("already") << 200 << 0 << en("acct.deviceAlready") << 2;
        QTest::newRow("failed") << 503 << 0 << en("acct.failedRetry") << 1;
    }
    void revokeDevice() {
        QFETCH(int, status);
        QFETCH(int, revoked);
        QFETCH(QString, notice);
        QFETCH(int, listLoads);
        AccountWorld w;
        w.serveDefaults();
        // The 150 ms delay keeps the request open for the checks of the locked rows.
        w.service.route(
            "POST", "/api/web/devices/revoke",
            FakeService::delayed(
                LocalReply::json(QJsonDocument(QJsonObject{{"revoked", revoked}}).toJson(), status), 150));
        AccountScreenModel& m = w.started();
        m.revokeDevice(2);
        m.answerConfirm(true);
        QVERIFY(m.revokingDevice());
        // Only the row being unlinked changes its text, but the other rows are locked too: row 1
        // can be neither unlinked nor renamed until the answer comes.
        QCOMPARE(row(m, 2).value("revokeText").toString(), en("acct.revoking"));
        QVERIFY(!row(m, 1).value("revokeEnabled").toBool());
        QVERIFY(!row(m, 1).value("renamable").toBool());
        m.revokeDevice(1);
        // The call for device 1 must not open a second question while device 2 is being unlinked.
        QVERIFY(m.confirm().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m.revokingDevice(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(w.shell.notices, QStringList{notice}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(w.service.count("/api/web/devices"), listLoads, kWait);
        // Identifies the device by its list id, and shows that the ignored call for device 1
        // didn't change what was sent.
        QCOMPARE(w.service.lastJson("/api/web/devices/revoke").value("id").toInt(), 2);
        // The fake still lists both devices after the reload, so two rows are right here; the
        // model relies on the service and doesn't drop the row by itself.
        QCOMPARE(m.devices()->items.size(), 2);
    }

    // Renaming: the 32-character rule before any request, the service's refusals under the field.
    void renameDevice_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("sent");
        // Blanks at the ends are removed and those inside are reduced to one, so the service gets
        // "Work phone".
        QTest::newRow("renamed") << "  Work   phone " << 200 << false << "" << 1 << "Work phone";
        // Clearing the name is allowed: the blanks become an empty label, and that is sent instead
        // of being refused.
        QTest::newRow("emptied") << "   " << 200 << false << "" << 1 << "";
        // One character over the limit of 32, so the error comes from the model and no request is
        // made.
        QTest::newRow("33 letters") << QString(33, QLatin1Char('a')) << 200 << false
                                    << en("tavrin.nameTooLong") << 0 << "";
        // The status 404 alone doesn't decide. With an HTML page it means that the service doesn't
        // know the call; with a JSON answer, as in the next row, it is an ordinary failure.
        QTest::newRow("old service") << "Phone" << 404 << true << en("acct.devRenameUnsupported") << 1
                                     << "Phone";
        QTest::newRow("refused") << "Phone" << 404 << false << en("acct.failedRetry") << 1 << "Phone";
    }
    void renameDevice() {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(bool, html);
        QFETCH(QString, error);
        QFETCH(int, requests);
        QFETCH(QString, sent);
        AccountWorld w;
        w.serveDefaults();
        if (html) {
            w.service.html("POST", "/api/web/devices/rename", status);
        } else {
            w.service.json("POST", "/api/web/devices/rename", QJsonObject{{"ok", status == 200}}, status);
        }
        AccountScreenModel& m = w.started();
        m.renameDevice(2);
        // Kept to check later that a refusal leaves the same dialog open, not a new one.
        EditTextModel* edit = m.edit();
        QVERIFY(edit);
        QCOMPARE(edit->title(), en("acct.devRename"));
        QCOMPARE(edit->text(), QStringLiteral("Pixel"));
        edit->setText(typed);
        edit->save();
        if (error.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(m.edit() == nullptr, kWait);
            // A successful rename loads the device list again, 1 + 1 = 2, but not the account: the
            // shell's reload count stays 0.
            QTRY_COMPARE_WITH_TIMEOUT(w.service.count("/api/web/devices"), 2, kWait);
            QCOMPARE(w.shell.reloads, 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(edit->error(), error, kWait);
            QVERIFY(!edit->saving());
            QCOMPARE(m.edit(), edit);
        }
        QCOMPARE(w.service.count("/api/web/devices/rename"), requests);
        // When the name is refused before sending there is no body to look at.
        if (requests > 0) {
            QCOMPARE(w.service.lastJson("/api/web/devices/rename").value("label").toString(), sent);
        }
    }

    // The profile editors: checks before any request, what is sent, and the reload after closing.
    void editProfile_data() {
        QTest::addColumn<QString>("rowKey");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("sent");
        QTest::newRow("name") << "name"
                              << " Nina "
                              << ""
                              << "name"
                              << "Nina";
        QTest::newRow("empty name") << "name"
                                    << "  " << en("acct.fieldEmpty") << ""
                                    << "";
        // The phone may be emptied, unlike the name above. The field is sent with an empty text;
        // leaving it out would not tell the service to clear it.
        QTest::newRow("phone cleared") << "phone"
                                       << ""
                                       << ""
                                       << "phone"
                                       << "";
        QTest::newRow("7-character password") << "password"
                                              << "1234567" << en("auth.passHint") << ""
                                              << "";
        // The password is trimmed before it is measured and sent: 12 typed characters become the 8
        // that reach the service.
        QTest::newRow("password trimmed") << "password"
                                          << "  12345678  "
                                          << ""
                                          << "password"
                                          << "12345678";
        // Nine characters are typed but seven remain after trimming, so the blanks can't be used
        // to reach the minimum of eight.
        QTest::newRow("blanks around 7") << "password"
                                         << " 1234567 " << en("auth.passHint") << ""
                                         << "";
    }
    void editProfile() {
        QFETCH(QString, rowKey);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, field);
        QFETCH(QString, sent);
        AccountWorld w;
        w.serveDefaults();
        w.service.json("PATCH", "/api/web/me", QJsonObject{{"ok", true}});
        AccountScreenModel& m = w.started();
        m.editProfile(rowKey);
        EditTextModel* edit = m.edit();
        QVERIFY(edit);
        edit->setText(typed);
        edit->save();
        if (!error.isEmpty()) {
            // Compared at once, without polling: the check is made inside save() and no request
            // may follow it.
            QCOMPARE(edit->error(), error);
            QCOMPARE(w.service.count("/api/web/me"), 0);
            // Editing clears the error; Cancel closes and reloads the account.
            edit->setText(typed + "x");
            QCOMPARE(edit->error(), QString());
            edit->cancel();
            QVERIFY(m.edit() == nullptr);
            QCOMPARE(w.shell.reloads, 1);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(m.edit() == nullptr, kWait);
        // Exactly one reload, here after saving and in the branch above after Cancel: closing the
        // dialog reloads the account either way.
        QCOMPARE(w.shell.reloads, 1);
        const QJsonObject body = w.service.lastJson("/api/web/me");
        // The body must hold the edited field and nothing else, so that saving one row can't
        // overwrite the others.
        QCOMPARE(body.keys(), QStringList{field});
        QCOMPARE(body.value(field).toString(), sent);
    }

    // A refusal stays under the field; while saving, Cancel (and Escape) does nothing.
    void editRefusedAndBusy() {
        AccountWorld w;
        w.serveDefaults();
        // The refusal is held for 200 ms, so that Cancel and a second save can be tried while the
        // first is running.
        w.service.route(
            "PATCH", "/api/web/me",
            FakeService::delayed(LocalReply::json(R"({"detail":"password_too_short"})", 422), 200));
        AccountScreenModel& m = w.started();
        m.editProfile("password");
        EditTextModel* edit = m.edit();
        QCOMPARE(edit->obscure(), true);
        edit->setText("abcdefgh");
        edit->save();
        QVERIFY(edit->saving());
        edit->cancel();
        // Ignored like the Cancel before it; the single request counted below shows that it sent
        // nothing.
        edit->save();
        QVERIFY(edit->isOpen());
        // The service's code "password_too_short" has to be turned into a text for the user, not
        // shown as it came.
        QTRY_COMPARE_WITH_TIMEOUT(edit->error(), en("auth.passShort"), kWait);
        QVERIFY(!edit->saving());
        QCOMPARE(m.edit(), edit);
        QCOMPARE(w.service.count("/api/web/me"), 1);
        edit->cancel();
        // The model has let go of the dialog, but the pointer is read once more below, so the
        // object must not be deleted inside cancel().
        QVERIFY(m.edit() == nullptr);
        // The typed password does not outlive the dialog.
        QCOMPARE(edit->text(), QString());
        // Rows do not react while Telegram is being unlinked.
        m.setDetaching(true);
        m.editProfile("name");
        QVERIFY(m.edit() == nullptr);
    }

    // The e-mail change: checks, the merge note, the code, and the message afterwards.
    void emailChange_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("firstError");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("result");
        // An address without a dot after the @ is refused before anything is sent.
        QTest::newRow("incomplete") << "a@b" << en("acct.emailIncomplete") << false << "";
        // Trimmed and put in lower case, this is the account's present address, so the comparison
        // has to be made on the cleaned text.
        QTest::newRow("the same, in capitals") << " VERA@Example.org " << en("acct.emailSame") << false << "";
        QTest::newRow("changed") << "New@Example.org"
                                 << "" << false << en("acct.emailChanged");
        // The address belongs to another account here: the merge flag is shown with the code, and
        // the final message tells of the merge.
        QTest::newRow("merged") << "other@example.org"
                                << "" << true << en("acct.merged");
    }
    void emailChange() {
        QFETCH(QString, address);
        QFETCH(QString, firstError);
        QFETCH(bool, merge);
        QFETCH(QString, result);
        AccountWorld w;
        w.serveDefaults();
        w.service.json("POST", "/api/web/email-verify/send",
                       QJsonObject{{"ok", true}, {"needs_merge", merge}});
        // The answers are given in order: the first code sent is refused, the second accepted. A
        // request too many would use one up and upset the steps below.
        w.service.script(
            "POST", "/api/web/email-verify/confirm",
            {LocalReply::json(R"({"detail":"invalid_code"})", 400),
             LocalReply::json(QJsonDocument(QJsonObject{{"ok", true}, {"merged", merge}}).toJson())});
        AccountScreenModel& m = w.started();
        m.editProfile("email");
        EmailChangeModel* change = m.emailEdit();
        QVERIFY(change);
        QCOMPARE(change->address(), QStringLiteral("vera@example.org"));
        change->setAddress(address);
        change->primary();
        if (!firstError.isEmpty()) {
            // These addresses are refused by the model itself, so the error is there at once and
            // no code is sent.
            QCOMPARE(change->error(), firstError);
            QCOMPARE(w.service.count("/api/web/email-verify/send"), 0);
            change->cancel();
            QVERIFY(m.emailEdit() == nullptr);
            QCOMPARE(w.shell.reloads, 1);
            // Cancelling reloads the account but reports nothing, since nothing was changed.
            QVERIFY(w.shell.notices.isEmpty());
            return;
        }
        QVERIFY(change->busy());
        QTRY_COMPARE_WITH_TIMEOUT(change->step(), 2, kWait);
        QCOMPARE(change->target(), address.trimmed().toLower());
        QCOMPARE(change->merge(), merge);
        QCOMPARE(w.service.lastJson("/api/web/email-verify/send").value("email").toString(),
                 address.toLower());
        // Five digits are refused without a request, so the first scripted answer is still there
        // for the six digits below.
        change->setCode("12345");
        change->primary();
        QCOMPARE(change->error(), en("acct.code6"));
        change->setCode("123456");
        change->primary();
        QTRY_COMPARE_WITH_TIMEOUT(change->error(), en("err.invalidCode"), kWait);
        // A wrong code keeps the user at the code step, so the next try needs no new message.
        QCOMPARE(change->step(), 2);
        // The same code is sent again and now gets the second scripted answer. The confirm step
        // can thus be repeated after a refusal.
        change->primary();
        QTRY_VERIFY_WITH_TIMEOUT(m.emailEdit() == nullptr, kWait);
        QCOMPARE(w.shell.notices, QStringList{result});
        QCOMPARE(w.shell.reloads, 1);
    }

    void emailBackClearsTheCode() {
        AccountWorld w;
        w.serveDefaults();
        w.service.json("POST", "/api/web/email-verify/send", QJsonObject{{"ok", true}});
        AccountScreenModel& m = w.started();
        m.editProfile("email");
        EmailChangeModel* change = m.emailEdit();
        change->setAddress("x@example.org");
        change->primary();
        QTRY_COMPARE_WITH_TIMEOUT(change->step(), 2, kWait);
        change->setCode("12");
        // Sends a code that is too short, so that back() has both a code and an error to clear.
        change->primary();
        change->back();
        // Going back drops the code and the error but keeps the typed address, which can then be
        // corrected.
        QCOMPARE(change->step(), 1);
        QCOMPARE(change->code(), QString());
        QCOMPARE(change->error(), QString());
        QCOMPARE(change->address(), QStringLiteral("x@example.org"));
    }

    // Sign-out: at once, or with the parent's PIN on a controlled device.
    void logoutWithoutParentalIsImmediate() {
        AccountWorld w;
        w.serveDefaults();
        AccountScreenModel& m = w.started();
        // With no parental control the call goes straight to the shell, with neither a PIN nor a
        // question in between.
        m.logout();
        QCOMPARE(w.shell.logouts, 1);
        QVERIFY(m.edit() == nullptr);
    }

    void logoutAsksForThePin() {
        AccountWorld w;
        w.serveDefaults();
        // Switched on before the model starts, so sign-out is locked from the beginning.
        w.controlled();
        // The first PIN is refused with 403 and the second accepted, whatever digits are sent; the
        // digits themselves are checked further down.
        w.service.script("POST", "/api/web/parental/unlock",
                         {LocalReply::json(R"({"ok":false,"error":"wrong_pin"})", 403),
                          LocalReply::json(R"({"ok":true})")});
        AccountScreenModel& m = w.started();
        m.logout();
        EditTextModel* pin = m.edit();
        QVERIFY(pin);
        QCOMPARE(pin->title(), en("pc.pinTitle"));
        QVERIFY(pin->obscure());
        QCOMPARE(pin->keyboard(), int(EditTextModel::Number));
        pin->setText("0000");
        pin->save();
        QTRY_VERIFY_WITH_TIMEOUT(!pin->error().isEmpty(), kWait);
        // The refused PIN must not sign out. The dialog stays, and the next PIN is typed into the
        // same one.
        QCOMPARE(w.shell.logouts, 0);
        pin->setText("1234");
        pin->save();
        QTRY_COMPARE_WITH_TIMEOUT(w.shell.logouts, 1, kWait);
        QCOMPARE(w.service.lastJson("/api/web/parental/unlock").value("pin").toString(),
                 QStringLiteral("1234"));

        // Cancel stops the sign-out.
        m.logout();
        // The accepted PIN isn't remembered: the second sign-out opens the dialog again, and
        // cancelling it leaves the count at 1.
        m.edit()->cancel();
        QCOMPARE(w.shell.logouts, 1);
    }

    void openCompany_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << QJsonObject{{"url", "https://127.0.0.1:1/cabinet"}} << 200 << true;
        // Only an https address may be opened. Plain http gets the same failure message as a
        // missing link or a failed request, although the service answered 200.
        QTest::newRow("plain http") << QJsonObject{{"url", "http://127.0.0.1:1/cabinet"}} << 200 << false;
        QTest::newRow("no link") << QJsonObject{} << 200 << false;
        QTest::newRow("failed") << QJsonObject{{"detail", "x"}} << 500 << false;
    }
    void openCompany() {
        QFETCH(QJsonObject, answer);
        QFETCH(int, status);
        QFETCH(bool, opens);
        AccountWorld w;
        w.serveDefaults();
        // Replaces the account set by serveDefaults() with one that administers an organisation,
        // the kind whose card offers "company".
        w.shell.setAccount(
            AccountWorld::accountJson({{"org", QJsonObject{{"name", "Acme"}}}, {"org_admin", true}}));
        // The 100 ms delay lets openingCompany() be seen true and puts the second call inside the
        // running request, so that only one link is asked for.
        w.service.route("POST", "/api/web/org/weblink",
                        FakeService::delayed(LocalReply::json(QJsonDocument(answer).toJson(), status), 100));
        AccountScreenModel& m = w.started();
        m.openCompany();
        QVERIFY(m.openingCompany());
        m.openCompany();
        QTRY_VERIFY_WITH_TIMEOUT(!m.openingCompany(), kWait);
        QCOMPARE(w.service.count("/api/web/org/weblink"), 1);
        // The opener is a fake that records addresses, so nothing is really opened. Either one
        // address is recorded or one notice is shown, not both.
        QCOMPARE(w.opener.opened.size(), opens ? 1 : 0);
        QCOMPARE(w.shell.notices, opens ? QStringList() : QStringList{en("org.openFail")});
    }

    void renewGoesToTheShell() {
        AccountWorld w;
        w.serveDefaults();
        // Renewing is left to the shell; the model only passes the call on, once.
        w.started().renew();
        QCOMPARE(w.shell.renews, 1);
    }

    // Pull-to-refresh: the ring holds until the shell's reload has ended; taps meanwhile start nothing.
    void refreshWaitsForTheReload() {
        AccountWorld w;
        w.serveDefaults();
        // Makes the fake reload last long enough for refreshing() to be seen and for the second
        // call to come in between.
        w.shell.reloadTakes = 100ms;
        AccountScreenModel& m = w.started();
        m.refresh();
        QVERIFY(m.refreshing());
        m.refresh();
        // Two calls, one reload: the second one came while the ring was still shown.
        QCOMPARE(w.shell.reloads, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m.refreshing(), kWait);
        // In the error state the retry shows the spinner while it runs.
        w.shell.clearAccount();
        m.refresh();
        // Without an account there are no cards to keep, so the retry goes back to the spinner.
        // The fake reload brings no account, and the phase then returns to Failed.
        QCOMPARE(m.phase(), AccountScreenModel::Phase::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(m.phase(), AccountScreenModel::Phase::Failed, kWait);
    }

    // The screen goes (tab left, sign-out) while its lists are held: the late answers touch nothing.
    void lateAnswersTouchNothing() {
        AccountWorld w;
        w.shell.setAccount(AccountWorld::accountJson());
        // Both answers are held for 200 ms, which leaves time to destroy the model while its
        // requests are open.
        w.service.route("GET", "/api/web/devices",
                        FakeService::delayed(LocalReply::json(R"({"slots":3,"items":[]})"), 200));
        w.service.route("GET", "/api/web/sessions",
                        FakeService::delayed(LocalReply::json(R"({"items":[{"current":true}]})"), 200));
        w.start();
        // The model may only go once a request has reached the service; otherwise there might be
        // no late answer to test.
        QTRY_VERIFY_WITH_TIMEOUT(w.service.count("/api/web/devices") == 1, kWait);
        w.model.reset();
        // Twice the delay of the answers, so both come in after the model is gone. Code that still
        // used the model would then run inside this wait.
        QTest::qWait(400);
        QVERIFY(w.shell.notices.isEmpty());
    }

    // Language changes re-read every text.
    void textsFollowTheLanguage() {
        AccountWorld w;
        w.serveDefaults();
        AccountScreenModel& m = w.started();
        // Created after the lists are in, so the signals from loading don't count as a reaction to
        // the language.
        QSignalSpy changed(&m, &AccountScreenModel::sessionsChanged);
        // Two steps are needed: this changes the language that mt() uses, and setLang() tells the
        // model to read its texts again.
        w.lang.setLangName(QStringLiteral("ru"));
        m.setLang(QStringLiteral("ru"));
        QVERIFY(changed.count() > 0);
        // Both sides are read with mt() in the active language, so they would agree in English
        // too; the check of the Russian beginning below rules that out.
        QCOMPARE(m.sessionsLine(), mt(QStringLiteral("acct.loggedOtherMany"), {{"n", "2"}}));
        QVERIFY(m.sessionsLine().startsWith(QStringLiteral("Вход")));
        // The language is shared by the tests of this program, and the others expect English.
        w.lang.setLangName(QStringLiteral("en"));
    }
};

// The moc output is included after the class because the class with Q_OBJECT is defined in this
// .cpp and not in a header.
MIRVALO_TEST_GUILESS_MAIN(TestAccountModels)
#include "test_account_models.moc"
