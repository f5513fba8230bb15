// Reading the service's records: keys, absent values, getters and fields of the wrong JSON type.
#include "api/account.h"
#include "api/faq_item.h"
#include "api/json_reader.h"
#include "api/referral_stats.h"
#include "api/results.h"
#include "api/server_item.h"
#include "api/tavrin_device.h"
#include "api/vpn_devices.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"

#include <QJsonDocument>
#include <QtTest>
#include <limits>

using namespace mirvalo;

namespace {

// The text must be a JSON object. With assertions on, a malformed literal stops the run; with them
// off it yields an empty object, which the readers take for a record whose fields are absent.
QJsonObject obj(const char* json) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
    Q_ASSERT(doc.isObject());
    return doc.object();
}

// Joins the ids in list order, so one comparison covers both which servers are present and their
// order.
QString ids(const QList<ServerItem>& items) {
    QStringList out;
    for (const ServerItem& s : items) {
        out.append(QString::number(s.id));
    }
    return out.join(',');
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus "_data". Columns are looked
// up by their text at run time, so the names in QFETCH and QTEST must match those in addColumn,
// and the values of a row must follow the order and types of the columns.
class TestApiRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows tell two shapes apart. A short Latin name next to a country is a code: "DE" with
    // "Germany" gives the title "Germany", the name "de" and no subtitle. Otherwise the name
    // itself is the title, the country becomes the subtitle and the name field stays empty.
    void serverItem_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("region");
        QTest::newRow("code form") << R"({"id":1,"name":"DE","country":"Germany","emoji":"🇩🇪","region":"EU"})"
                                   << "Germany"
                                   << ""
                                   << "de"
                                   << "🇩🇪"
                                   << "eu";
        // A name in Cyrillic is not taken for a code even with a country beside it. With neither
        // emoji nor flag sent, the globe stands in.
        QTest::newRow("cyrillic name") << R"({"name":"Германия","country":"Франкфурт"})"
                                       << "Германия"
                                       << "Франкфурт"
                                       << ""
                                       << "🌐"
                                       << "";
        // Without a country there is nothing else to show, so the short name becomes the title and
        // is not kept as a code.
        QTest::newRow("latin name, no country") << R"({"name":"de","flag":"F"})"
                                                << "de"
                                                << ""
                                                << ""
                                                << "F"
                                                << "";
        // The subtitle key fills in for a missing country, so its text ends up in the title and
        // the record's own subtitle stays empty.
        QTest::newRow("subtitle as country") << R"({"name":"nl","subtitle":"Amsterdam"})"
                                             << "Amsterdam"
                                             << ""
                                             << "nl"
                                             << "🌐"
                                             << "";
        QTest::newRow("country wins over subtitle") << R"({"name":"nl","country":"NL","subtitle":"x"})"
                                                    << "NL"
                                                    << ""
                                                    << "nl"
                                                    << "🌐"
                                                    << "";
        // Ten characters are too long for a code, so the country moves to the subtitle, whereas
        // the two-letter names in the other rows give way to it.
        QTest::newRow("ten characters") << R"({"name":"Frankfurt1","country":"Germany"})"
                                        << "Frankfurt1"
                                        << "Germany"
                                        << ""
                                        << "🌐"
                                        << "";
        QTest::newRow("emoji before flag") << R"({"name":"at","country":"Austria","emoji":"E","flag":"F"})"
                                           << "Austria"
                                           << ""
                                           << "at"
                                           << "E"
                                           << "";
        // Absent fields do not make a server unreadable; it comes out with empty texts and the
        // default flag.
        QTest::newRow("empty") << "{}"
                               << ""
                               << ""
                               << ""
                               << "🌐"
                               << "";
    }

    void serverItem() {
        QFETCH(QString, json);
        const std::optional<ServerItem> s = ServerItem::fromJson(obj(json.toUtf8()));
        // QVERIFY leaves the test on failure, so the dereferences below are not reached with an
        // empty optional.
        QVERIFY(s);
        QTEST(s->title, "title");
        QTEST(s->subtitle, "subtitle");
        QTEST(s->name, "name");
        QTEST(s->flag, "flag");
        QTEST(s->region, "region");
    }

    void serverItemIds() {
        // These properties follow from the id alone: no other field is sent, and 0 and 4 give
        // different answers.
        QVERIFY(ServerItem::fromJson(obj(R"({"id":0})"))->isAuto());
        QVERIFY(ServerItem::fromJson(obj(R"({"id":4})"))->russiaAccess());
        QVERIFY(!ServerItem::fromJson(obj(R"({"id":4})"))->isAuto());
    }

    // Apart from the faulty value, the records are as small as they can be. An empty object is
    // readable for all four record types, as other tests here show, so a rejection must come from
    // the value or device item in the row.
    void wrongTypes_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::newRow("server name list") << "server"
                                          << R"({"name":["de"]})";
        QTest::newRow("server id text") << "server"
                                        << R"({"id":"1"})";
        QTest::newRow("server country number") << "server"
                                               << R"({"country":7})";
        QTest::newRow("account name list") << "account"
                                           << R"({"name":["Ann"]})";
        QTest::newRow("account email list") << "account"
                                            << R"({"email":["a@b"]})";
        QTest::newRow("account device_limit text") << "account"
                                                   << R"({"device_limit":"3"})";
        QTest::newRow("account enabled text") << "account"
                                              << R"({"enabled":"yes"})";
        QTest::newRow("account telegram_id text") << "account"
                                                  << R"({"telegram_id":"42"})";
        QTest::newRow("account servers object") << "account"
                                                << R"({"servers":{}})";
        // A fault inside a list entry reaches the account itself: the entry is not just skipped.
        QTest::newRow("account locked server entry") << "account"
                                                     << R"({"servers_locked":[{"id":"5"}]})";
        QTest::newRow("account servers of texts") << "account"
                                                  << R"({"servers":["de"]})";
        // The id of a device item is required, unlike that of a server, which may be absent.
        QTest::newRow("devices item without id") << "devices"
                                                 << R"({"items":[{"device_id":"x"}]})";
        QTest::newRow("devices item id text") << "devices"
                                              << R"({"items":[{"id":"1"}]})";
        QTest::newRow("devices platform number") << "devices"
                                                 << R"({"items":[{"id":1,"platform":3}]})";
        QTest::newRow("devices unlimited text") << "devices"
                                                << R"({"unlimited":"true"})";
        // The number 1 is no substitute for true here, although the online field of TavrinDevice
        // accepts it.
        QTest::newRow("stats can_apply number") << "stats"
                                                << R"({"can_apply":1})";
        QTest::newRow("stats link list") << "stats"
                                         << R"({"referral_link":[]})";
    }

    // A field of the wrong type makes the whole record unreadable instead of a silent default.
    void wrongTypes() {
        QFETCH(QString, record);
        QFETCH(QString, json);
        const QJsonObject o = obj(json.toUtf8());
        // The record column picks the reader. The last branch takes whatever name is left, so a
        // new record type needs its own branch before it, or its rows would be checked against
        // ReferralStats.
        if (record == "server") {
            QVERIFY(!ServerItem::fromJson(o));
        } else if (record == "account") {
            QVERIFY(!Account::fromJson(o));
        } else if (record == "devices") {
            QVERIFY(!VpnDevices::fromJson(o));
        } else {
            QVERIFY(!ReferralStats::fromJson(o));
        }
    }

    void accountAbsent() {
        const Account a = *Account::fromJson({});
        QCOMPARE(a.id, 0);
        QCOMPARE(a.name, QString());
        // Absent texts stay without a value instead of turning into empty strings, which keeps
        // "not sent" apart from "sent empty"; the name, plan and buy link are plain strings and do
        // become empty.
        QVERIFY(!a.uuid && !a.email && !a.phone && !a.tgUsername && !a.expiresAt && !a.vlessLink &&
                !a.telegramId);
        QVERIFY(!a.enabled && !a.isTrial && !a.trialPending && !a.unlimited && !a.orgAdmin && !a.isOrg());
        QCOMPARE(a.deviceLimit + a.speedLimit + a.deviceSlots + a.tavrinSlots, 0);
        QVERIFY(a.servers.isEmpty() && a.lockedServers.isEmpty());
        QCOMPARE(a.plan, QString());
        QCOMPARE(a.tavrinBuyUrl, QString());
        // Without an expiry date there is no number of days, whatever the current time.
        QVERIFY(!a.daysLeft(QDateTime::currentDateTimeUtc()));
    }

    void accountFull() {
        // The raw literal passes "\/" on to the JSON parser, which reads it as a plain slash. The
        // last three keys have no check below; they are there to show that their presence does not
        // make the account unreadable.
        const Account a = *Account::fromJson(obj(R"({
            "id": 7, "name": "Ann", "uuid": "u-1", "email": "ann@example.org", "phone": "+7",
            "tg_username": "ann", "expires_at": "2026-07-01T00:00:00", "vless_link": "vless:\/\/x",
            "enabled": true, "is_trial": true, "trial_pending": true, "device_limit": 3, "speed_limit": 50,
            "device_slots": 2, "tavrin_slots": 2.7, "tavrin_buy_url": "  https:\/\/buy.example  ",
            "telegram_id": 9007199254740, "plan": "  Family ", "org": {"name": "  Acme "}, "org_admin": true,
            "servers": [{"id": 1}, {"id": 5}], "servers_locked": [{"id": 5}, {"id": 6}],
            "is_admin": true, "tavrin_count": 3, "org_role": "owner"})"));
        QCOMPARE(a.id, 7);
        QCOMPARE(*a.uuid, "u-1");
        QCOMPARE(*a.email, "ann@example.org");
        QCOMPARE(*a.phone, "+7");
        QCOMPARE(*a.tgUsername, "ann");
        QCOMPARE(*a.vlessLink, "vless://x");
        QVERIFY(a.enabled && a.isTrial && a.trialPending && a.orgAdmin);
        QCOMPARE(a.deviceLimit, 3);
        QCOMPARE(a.speedLimit, 50);
        QCOMPARE(a.deviceSlots, 2);
        QVERIFY(!a.unlimited);
        // A fraction is cut off, not rounded: 2.7 becomes 2.
        QCOMPARE(a.tavrinSlots, 2);
        QCOMPARE(a.tavrinBuyUrl, "https://buy.example");
        // This id is far above 2147483647, so it would not survive being read as a 32-bit integer.
        QCOMPARE(*a.telegramId, Q_INT64_C(9007199254740));
        // The plan is trimmed and lowercased, so "  Family " is stored as "family".
        QCOMPARE(a.plan, "family");
        QCOMPARE(a.org, "Acme");
        QVERIFY(a.isOrg());
        // The organisation's name takes precedence over the plan, which would otherwise give the
        // label for "family".
        QCOMPARE(*a.planLabel(), "Acme");
        // The account keeps what it was sent; only the locked list drops the unlisted server.
        QCOMPARE(ids(a.servers), "1,5");
        // Server 5 was sent in both lists and counts as open, which leaves 6 as the single locked
        // one.
        QCOMPARE(ids(a.lockedServers), "6");
    }

    // A negative device limit means unlimited, while zero is an ordinary limit. An explicit flag
    // overrides the limit in both directions: false beats -1, and true beats 3.
    void accountUnlimited_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("unlimited");
        QTest::newRow("negative limit") << R"({"device_limit":-1})" << true;
        QTest::newRow("zero limit") << R"({"device_limit":0})" << false;
        QTest::newRow("flag wins") << R"({"device_limit":-1,"unlimited":false})" << false;
        QTest::newRow("flag true") << R"({"device_limit":3,"unlimited":true})" << true;
    }

    void accountUnlimited() {
        QFETCH(QString, json);
        QTEST(Account::fromJson(obj(json.toUtf8()))->unlimited, "unlimited");
    }

    // The organisation comes from the name inside an object, trimmed, with a number turned into
    // text. Other shapes give an empty name without making the account unreadable, so a plain text
    // here is tolerated where wrongTypes expects a rejection for other fields.
    void accountOrg_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("org");
        QTest::newRow("object") << R"({"org":{"name":" Acme "}})"
                                << "Acme";
        QTest::newRow("object with number name") << R"({"org":{"name":42}})"
                                                 << "42";
        QTest::newRow("text") << R"({"org":"Acme"})"
                              << "";
        QTest::newRow("object without name") << R"({"org":{}})"
                                             << "";
        QTest::newRow("null") << R"({"org":null})"
                              << "";
    }

    void accountOrg() {
        QFETCH(QString, json);
        QTEST(Account::fromJson(obj(json.toUtf8()))->org, "org");
    }

    // Case and outer spaces do not matter, as "STANDARD" and " full " show. A plan that is not
    // known gives no label instead of its raw text.
    void planLabel_data() {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("label"); // "-" for none
        QTest::newRow("basic") << "basic" << mt("plan.basic");
        QTest::newRow("standard") << "STANDARD" << mt("plan.standard");
        QTest::newRow("family") << "family" << mt("plan.family");
        QTest::newRow("full") << " full " << mt("plan.full");
        QTest::newRow("unknown") << "gold"
                                 << "-";
        QTest::newRow("empty") << ""
                               << "-";
    }

    void planLabel() {
        QFETCH(QString, plan);
        const Account a = *Account::fromJson(QJsonObject{{"plan", plan}});
        QTEST(a.planLabel().value_or("-"), "label");
    }

    // Against a current time of 12:00 UTC on 1 June, the difference is counted in whole days of 24
    // hours and cut towards zero: 36 hours ahead is 1, 12 hours on either side is 0, and 36 hours
    // past is -1. Since -1 is a real result, the marker for none has to be a number far from it.
    void daysLeft_data() {
        QTest::addColumn<QString>("expiresAt");
        QTest::addColumn<int>("days"); // -999 for none
        QTest::newRow("36 hours ahead") << "2026-06-03T00:00:00Z" << 1;
        QTest::newRow("12 hours ahead") << "2026-06-02T00:00:00Z" << 0;
        QTest::newRow("12 hours past") << "2026-06-01T00:00:00" << 0;
        QTest::newRow("36 hours past") << "2026-05-31T00:00:00+00:00" << -1;
        // 15:00 at +03:00 is 12:00 UTC, exactly 48 hours ahead, and an exact multiple counts in
        // full: 2.
        QTest::newRow("offset zone") << "2026-06-03T15:00:00+03:00" << 2;
        // The value is a text, as the field requires, so the account stays readable and just has
        // no day count.
        QTest::newRow("unreadable") << "soon" << -999;
        QTest::newRow("blank") << "  " << -999;
    }

    void daysLeft() {
        QFETCH(QString, expiresAt);
        QFETCH(int, days);
        // The current time is passed in, so the expected days do not depend on when the test runs.
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        const Account a = *Account::fromJson(QJsonObject{{"expires_at", expiresAt}});
        QCOMPARE(a.daysLeft(now).value_or(-999), days);
    }

    void vpnDevices() {
        // The two items differ on purpose in what they leave out: the first has both dates and a
        // name with outer spaces, the second has a creation date alone and a blank name.
        const VpnDevices d = *VpnDevices::fromJson(obj(R"({"slots": 3.9, "unlimited": true, "items": [
            {"id": 1, "device_id": 123, "platform": "ios", "last_seen": "2026-01-01", "created_at": "x",
             "notice": "evicted", "name": "  Phone  "},
            {"id": 2.0, "created_at": "2025-12-01", "name": "   "}]})"));
        QCOMPARE(d.slotCount, 3);
        QVERIFY(d.unlimited);
        QCOMPARE(d.items.size(), 2);
        const VpnDevice& a = d.items[0];
        QCOMPARE(a.id, 1);
        // A numeric device_id is turned into text, whereas a numeric platform makes the record
        // unreadable.
        QCOMPARE(a.deviceId, "123");
        QCOMPARE(*a.platform, "ios");
        // With both dates present last_seen wins, so the "x" in created_at does no harm.
        QCOMPARE(*a.lastSeen, "2026-01-01");
        QCOMPARE(*a.notice, "evicted");
        QCOMPARE(*a.name, "Phone");
        const VpnDevice& b = d.items[1];
        QCOMPARE(b.id, 2);
        QCOMPARE(b.deviceId, "");
        // A name of nothing but spaces is treated as absent after trimming.
        QVERIFY(!b.platform && !b.notice && !b.name);
        // Without last_seen, the creation date takes its place.
        QCOMPARE(*b.lastSeen, "2025-12-01");

        const VpnDevices empty = *VpnDevices::fromJson({});
        QCOMPARE(empty.slotCount, 0);
        QVERIFY(!empty.unlimited && empty.items.isEmpty());
    }

    void referralStats() {
        const ReferralStats absent = *ReferralStats::fromJson({});
        // The apply period falls back to 14 when it is absent, not to zero like the device slots
        // above.
        QCOMPARE(absent.applyDays, 14);
        QVERIFY(!absent.code && !absent.referralLink && !absent.canApply && !absent.invitedBy);
        const ReferralStats r = *ReferralStats::fromJson(obj(R"({"total":5,"active":2,"bonus_days":21,
            "referral_link":"https:\/\/r.example/x","code":"  ","can_apply":true,"invited_by":true,"apply_days":30})"));
        QCOMPARE(r.total, 5);
        QCOMPARE(r.active, 2);
        QCOMPARE(r.bonusDays, 21);
        QCOMPARE(*r.referralLink, "https://r.example/x");
        // A blank code counts as no code at all, while a numeric one, checked below, is read as
        // text.
        QVERIFY(!r.code);
        QVERIFY(r.canApply && r.invitedBy);
        QCOMPARE(r.applyDays, 30);
        QCOMPARE(*ReferralStats::fromJson(obj(R"({"code":1234})"))->code, "1234");
    }

    void refApplyDefinitive_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("definitive");
        QTest::newRow("network") << "network" << false;
        QTest::newRow("unknown") << "unknown" << false;
        QTest::newRow("own_code") << "own_code" << true;
        QTest::newRow("applied") << "applied" << true;
    }

    void refApplyDefinitive() {
        QFETCH(QString, reason);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments. The first field is false in every row, so the answer rests on the reason
        // alone.
        QTEST((RefApplyResult{false, reason}.definitive()), "definitive");
    }

    void faqItem() {
        // Values that are not texts are written out as text, the list in compact JSON, so this
        // reader returns an item directly and has no unreadable case.
        const FaqItem item = FaqItem::fromJson(obj(R"({"q": 12, "a": ["x"]})"));
        QCOMPARE(item.q, "12");
        QCOMPARE(item.a, R"(["x"])");
        QCOMPARE(FaqItem::fromJson({}), (FaqItem{}));
        const FaqItem text{"How?", "So."};
        // Writing an item and reading it back must give an equal item.
        QCOMPARE(FaqItem::fromJson(text.toJson()), text);
    }

    // This reader returns a device even from odd input. The key device_id is preferred to id, a
    // number becomes text, and a label that is missing or blank is replaced by the default name.
    // True, 1 and the texts "1" and "true" mean online; "yes" does not.
    void tavrinDevice_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("online");
        QTest::newRow("device_id first") << R"({"device_id":"a","id":"b","label":" Home ","online":true})"
                                         << "a"
                                         << "Home" << true;
        QTest::newRow("numeric id") << R"({"id":17,"online":"1"})"
                                    << "17"
                                    << "Таврин" << true;
        QTest::newRow("online text true") << R"({"online":"true"})"
                                          << ""
                                          << "Таврин" << true;
        QTest::newRow("online number 1") << R"({"online":1})"
                                         << ""
                                         << "Таврин" << true;
        QTest::newRow("online yes") << R"({"online":"yes"})"
                                    << ""
                                    << "Таврин" << false;
        QTest::newRow("blank label") << R"({"label":"  "})"
                                     << ""
                                     << "Таврин" << false;
    }

    void tavrinDevice() {
        QFETCH(QString, json);
        const TavrinDevice d = TavrinDevice::fromJson(obj(json.toUtf8()));
        QTEST(d.id, "id");
        QTEST(d.name, "name");
        QTEST(d.online, "online");
    }

    void tavrinLastSeen_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("agoMs"); // -1 for none
        // Must be the same moment as in tavrinLastSeen, because the epoch rows are computed from
        // it.
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        // A time without a zone is read as UTC: 11:59 lies 60 seconds before 12:00 UTC, hence
        // 60000 ms.
        QTest::newRow("timestamp") << R"({"last_seen":"2026-06-01T11:59:00"})" << qint64(60000);
        QTest::newRow("epoch seconds")
            << QString(R"({"last_seen":%1})").arg(now.toSecsSinceEpoch() - 30) << qint64(30000);
        // The marker is replaced and ".5" stays behind it, so the text is half a second later than
        // 30 seconds ago: 29.5 seconds, or 29500 ms. The fraction is kept here.
        QTest::newRow("epoch seconds as text")
            << QString(R"({"last_seen":"%1.5"})").arg(now.toSecsSinceEpoch() - 30) << qint64(29500);
        QTest::newRow("neither") << R"({"last_seen":"yesterday"})" << qint64(-1);
        QTest::newRow("absent") << "{}" << qint64(-1);
        // A number too large for a date gives none instead of an overflowed time.
        QTest::newRow("huge") << R"({"last_seen":1e300})" << qint64(-1);
    }

    void tavrinLastSeen() {
        QFETCH(QString, json);
        QFETCH(qint64, agoMs);
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        const std::optional<Ms> ago = TavrinDevice::fromJson(obj(json.toUtf8())).lastSeenAgo(now);
        QCOMPARE(ago ? qint64(ago->count()) : qint64(-1), agoMs);
    }

    // When both are sent, ttl is used before expires_in. A fraction is cut, 90.8 to 90, and with
    // neither key the lifetime is 600 seconds while the code is empty.
    void tavrinCode_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("ttl");
        QTest::newRow("ttl") << R"({"code":"AB","ttl":45,"expires_in":90})"
                             << "AB" << 45;
        QTest::newRow("expires_in") << R"({"code":77,"expires_in":90.8})"
                                    << "77" << 90;
        QTest::newRow("default") << "{}"
                                 << "" << 600;
    }

    void tavrinCode() {
        QFETCH(QString, json);
        JsonReader reader(obj(json.toUtf8()));
        const TavrinCode c = TavrinCode::read(reader);
        // Has to come after the read, since faults are recorded while fields are read. The numeric
        // code 77 is converted and does not count as one.
        QVERIFY(!reader.faulted());
        QTEST(c.code, "code");
        QTEST(c.ttl, "ttl");
    }

    // Null behaves like a missing key: the fallback 5 and no fault. A value of the wrong type
    // gives the fallback too, but marks the reader as faulted, which is how a caller can tell the
    // two apart.
    void readerNumbers_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("faulted");
        // Cutting goes towards zero, so -2.9 gives -2 and not -3.
        QTest::newRow("truncates") << R"({"n":-2.9})" << -2 << false;
        // The value is limited to the range of int; converting such a double directly would be
        // undefined behaviour in C++.
        QTest::newRow("clamps high") << R"({"n":1e300})" << std::numeric_limits<int>::max() << false;
        QTest::newRow("clamps low") << R"({"n":-1e300})" << std::numeric_limits<int>::min() << false;
        QTest::newRow("null is absent") << R"({"n":null})" << 5 << false;
        QTest::newRow("text") << R"({"n":"3"})" << 5 << true;
        QTest::newRow("bool") << R"({"n":true})" << 5 << true;
    }

    void readerNumbers() {
        QFETCH(QString, json);
        JsonReader reader(obj(json.toUtf8()));
        // The number is read before the fault flag is checked, because reading is what sets the
        // flag.
        QTEST(reader.integer("n", 5), "value");
        QTEST(reader.faulted(), "faulted");
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestApiRecords)
#include "test_api_records.moc"
