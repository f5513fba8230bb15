// The one-time device-slot notice: its text, and the check that shows it once and acknowledges it.
#include "api/api_fixture.h"
#include "auth/device_notice.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"

#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// The id that ApiFixture's DeviceId reports. The JSON answers below spell it out again, so both
// have to change together.
const QString kMine = QStringLiteral("0123456789abcdef");

// Builds the device list a caller would already hold, with ids counted up from 1. A null notice
// leaves the field unset, while an empty one is stored as an empty string, which keeps the two
// cases apart.
VpnDevices devices(int slotCount, bool unlimited, const QList<QPair<QString, QString>>& idAndNotice) {
    VpnDevices d;
    d.slotCount = slotCount;
    d.unlimited = unlimited;
    int id = 1;
    for (const auto& [deviceId, notice] : idAndNotice) {
        VpnDevice v;
        v.id = id++;
        v.deviceId = deviceId;
        if (!notice.isNull()) {
            v.notice = notice;
        }
        d.items.append(v);
    }
    return d;
}

// What the calling view was asked to show.
struct Bar {
    QStringList texts;
    QList<Ms> durations;
    // The returned function writes into this Bar through a captured pointer, so the Bar must
    // outlive the check it is given to.
    DeviceNotice::ShowBar callback() {
        return [this](const QString& text, Ms duration) {
            texts.append(text);
            durations.append(duration);
        };
    }
};

} // namespace

// The wording is tested first on its own, through the static text() and platformName(). The
// check() tests then run the whole path over a fake service: fetch the devices, find this device's
// notice, show it and acknowledge it. The recorded texts and the number of ack requests tell how
// far a check went.
class TestDeviceNotice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void text_data() {
        QTest::addColumn<QString>("notice"); // null for none
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<QString>("expected"); // null for none
        const QString other = mt("notice.deviceOther");
        QTest::newRow("none") << QString() << 3 << false << QString();
        // The literal becomes an empty but non-null string, so this row passes a present, empty
        // code, unlike the row above. Neither yields a text.
        QTest::newRow("empty") << "" << 3 << false << QString();
        QTest::newRow("evicted") << "evicted" << 3 << false << mt("acct.evicted", {{"n", "3"}});
        // A missing colon, an empty platform and an unknown platform all end in the general device
        // name, so the user still gets a full sentence.
        QTest::newRow("replaced without colon")
            << "replaced" << 3 << false << mt("notice.replaced", {{"n", "3"}, {"d", other}});
        QTest::newRow("replaced, empty platform")
            << "replaced:" << 2 << false << mt("notice.replaced", {{"n", "2"}, {"d", other}});
        // The unlimited flag wins over the slot count: 3 slots are given, but the text names no
        // number.
        QTest::newRow("replaced android, unlimited")
            << "replaced:android" << 3 << true << mt("notice.replacedNoLimit", {{"d", "Android"}});
        // A count of 0 also selects the wording without a limit, though unlimited is false.
        // Otherwise the text would speak of 0 devices.
        QTest::newRow("replaced ios, no slots")
            << "replaced:ios" << 0 << false << mt("notice.replacedNoLimit", {{"d", mt("acct.platformIos")}});
        QTest::newRow("replaced tavrin")
            << "replaced:tavrin" << 5 << false
            << mt("notice.replaced", {{"n", "5"}, {"d", mt("notice.deviceTavrin")}});
        QTest::newRow("replaced unknown platform")
            << "replaced:beos" << 1 << false << mt("notice.replaced", {{"n", "1"}, {"d", other}});
        // What follows the first colon is taken whole: "mac:os" is no known platform, so the
        // general name is used.
        QTest::newRow("replaced, first colon only")
            << "replaced:mac:os" << 1 << false << mt("notice.replaced", {{"n", "1"}, {"d", other}});
        QTest::newRow("other code") << "welcome" << 3 << false << QString();
    }

    void text() {
        QFETCH(QString, notice);
        QFETCH(int, slotCount);
        QFETCH(bool, unlimited);
        QFETCH(QString, expected);
        // A test column cannot conveniently hold "no value", so a null string stands for it and is
        // turned back into nullopt here.
        const std::optional<QString> code = notice.isNull() ? std::nullopt : std::optional<QString>(notice);
        const std::optional<QString> text = DeviceNotice::text(code, devices(slotCount, unlimited, {}));
        QCOMPARE(text.value_or(QString()), expected);
        // Needed besides the comparison above, because QString treats null and empty as equal: a
        // returned empty text would pass there and is caught here.
        QCOMPARE(text.has_value(), !expected.isNull());
    }

    void platformName_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("android") << "android"
                                 << "Android";
        QTest::newRow("ios") << "ios" << mt("acct.platformIos");
        QTest::newRow("windows") << "windows"
                                 << "Windows";
        QTest::newRow("macos") << "macos"
                               << "Mac";
        QTest::newRow("tvos") << "tvos"
                              << "Apple TV";
        QTest::newRow("tavrin") << "tavrin" << mt("notice.deviceTavrin");
        // Codes are matched with their case: "Android" is not "android" and gets the general name.
        QTest::newRow("other") << "Android" << mt("notice.deviceOther");
    }

    void platformName() {
        QFETCH(QString, code);
        QTEST(DeviceNotice::platformName(code), "name");
    }

    void check_data() {
        QTest::addColumn<QByteArray>("answer"); // "/api/web/devices"; empty for a failing one
        QTest::addColumn<bool>("withBar");
        QTest::addColumn<QString>("shown"); // null when nothing is shown
        QTest::addColumn<int>("acks");
        // The other device's notice comes first in the list, so taking the first notice without
        // comparing ids would show the iOS text. The right one is the second, with 2 from "slots"
        // in its text.
        const QByteArray evicted =
            R"({"slots":2,"items":[{"id":1,"device_id":"aaaa0000aaaa0000","notice":"replaced:ios"},
                                   {"id":2,"device_id":"0123456789abcdef","notice":"evicted"}]})";
        QTest::newRow("evicted") << evicted << true << mt("acct.evicted", {{"n", "2"}}) << 1;
        // Without a place to show the message the notice is still acknowledged, once.
        QTest::newRow("no message area") << evicted << false << QString() << 1;
        QTest::newRow("notice for another device")
            << QByteArray(R"({"items":[{"id":1,"device_id":"aaaa0000aaaa0000","notice":"evicted"}]})") << true
            << QString() << 0;
        QTest::newRow("no notice") << QByteArray(R"({"items":[{"id":1,"device_id":"0123456789abcdef"}]})")
                                   << true << QString() << 0;
        // Two entries carry this device's id: the first one decides and there is one
        // acknowledgement, not two. The answer has no "slots", which leads to the wording without
        // a limit.
        QTest::newRow("first of mine") << QByteArray(R"({"items":[
                {"id":1,"device_id":"0123456789abcdef","notice":"replaced:windows"},
                {"id":2,"device_id":"0123456789abcdef","notice":"evicted"}]})")
                                       << true << mt("notice.replacedNoLimit", {{"d", "Windows"}}) << 1;
        QTest::newRow("devices unavailable") << QByteArray() << true << QString() << 0;
        QTest::newRow("devices unreadable")
            << QByteArray(R"({"items":[{"device_id":"0123456789abcdef"}]})") << true << QString() << 0;
    }

    void check() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, withBar);
        QFETCH(QString, shown);
        QFETCH(int, acks);
        ApiFixture f;
        // An empty answer in the row stands for a failing server and becomes a 500. The ack route
        // is set up for all rows, so a count of 0 means that no request was sent.
        f.service.route("GET", "/api/web/devices",
                        answer.isEmpty() ? LocalReply::json("{}", 500) : LocalReply::json(answer));
        f.service.json("POST", "/api/web/devices/ack", QJsonObject{});
        DeviceNotice notice(*f.deviceId, f.platform.timing);
        // A plain QObject is enough for the view: the check needs it for its lifetime, as
        // checkAfterViewClosed shows.
        QObject view;
        Bar bar;
        f.run(notice.check(&view, f.api.get(), withBar ? bar.callback() : DeviceNotice::ShowBar()));

        QCOMPARE(bar.texts, shown.isNull() ? QStringList() : QStringList{shown});
        if (!shown.isNull()) {
            QCOMPARE(bar.durations.constFirst(), f.platform.timing.deviceNoticeShowFor);
        }
        QCOMPARE(f.service.count("/api/web/devices/ack"), acks);
        if (acks > 0) {
            // The acknowledgement names the device by its device_id and carries nothing else, not
            // even the list's numeric id.
            QCOMPARE(f.service.lastJson("/api/web/devices/ack"), (QJsonObject{{"device_id", kMine}}));
        }
        // The busy flag must be cleared on each way out, also after a failed fetch, or a later
        // check would return at once and the notice would not appear.
        QVERIFY(!notice.busy());
    }

    // Devices the caller already has are used as they are.
    void checkWithGivenDevices() {
        // No route for the device list is set up, and the count of 0 below proves that it is not
        // requested. The 4 in the text comes from the given devices.
        ApiFixture f;
        f.service.json("POST", "/api/web/devices/ack", QJsonObject{});
        DeviceNotice notice(*f.deviceId, f.platform.timing);
        QObject view;
        Bar bar;
        f.run(notice.check(&view, f.api.get(), bar.callback(),
                           devices(4, false, {{kMine, "replaced:android"}})));
        QCOMPARE(bar.texts, QStringList{mt("notice.replaced", {{"n", "4"}, {"d", "Android"}})});
        QCOMPARE(f.service.count("/api/web/devices"), 0);
        QCOMPARE(f.service.count("/api/web/devices/ack"), 1);
    }

    // The view went away while the devices were fetched: nothing is shown and nothing acknowledged,
    // so that the notice is still there for the next view.
    void checkAfterViewClosed() {
        ApiFixture f;
        f.service.route(
            "GET", "/api/web/devices",
            FakeService::delayed(LocalReply::json(R"({"items":[{"id":1,"device_id":"0123456789abcdef",
                                                                             "notice":"evicted"}]})"),
                                 100));
        DeviceNotice notice(*f.deviceId, f.platform.timing);
        auto* view = new QObject;
        Bar bar;
        // The view is deleted after 10 ms, well before the answer arrives at 100 ms, so the check
        // resumes with its view gone. The timer's function owns the deletion; the test must not
        // touch view afterwards.
        QTimer::singleShot(10, view, [view] { delete view; });
        f.run(notice.check(view, f.api.get(), bar.callback()));
        QVERIFY(bar.texts.isEmpty());
        QCOMPARE(f.service.count("/api/web/devices/ack"), 0);
        QVERIFY(!notice.busy());
    }

    // A second check while one runs returns at once: the message appears once.
    void checkRunsOnce() {
        ApiFixture f;
        f.service.route(
            "GET", "/api/web/devices",
            FakeService::delayed(LocalReply::json(R"({"items":[{"id":1,"device_id":"0123456789abcdef",
                                                                             "notice":"evicted"}]})"),
                                 100));
        f.service.json("POST", "/api/web/devices/ack", QJsonObject{});
        DeviceNotice notice(*f.deviceId, f.platform.timing);
        QObject shell;
        QObject account;
        Bar bar;
        // A QCoro task starts running when it is called and returns at its first wait. The first
        // check is thus already waiting for the delayed answer, and busy() is true without the
        // event loop having run.
        QCoro::Task<void> first = notice.check(&shell, f.api.get(), bar.callback());
        QVERIFY(notice.busy());
        // A different view does not help: the guard belongs to the DeviceNotice object, so the
        // main shell and the account page sharing one cannot both show the message.
        QCoro::Task<void> second = notice.check(&account, f.api.get(), bar.callback());
        // Ready before the event loop runs again, so the second call did not queue behind the
        // first.
        QVERIFY(second.isReady());
        // The task is moved because it cannot be copied. Running it to its end gives a doubled
        // message or request the chance to show in the counts below.
        f.run(std::move(first));
        QCOMPARE(bar.texts.size(), 1);
        QCOMPARE(f.service.count("/api/web/devices"), 1);
        QCOMPARE(f.service.count("/api/web/devices/ack"), 1);
        QVERIFY(!notice.busy());
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestDeviceNotice)
#include "test_device_notice.moc"
