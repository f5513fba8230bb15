// Parental control in the demo service, through the client's own service client: the devices and
// presets it lists, the rules it keeps, its refusals, and this computer when it is controlled.
#include "api/mirvalo_api.h"
#include "auth/device_id.h"
#include "auth/session_store.h"
#include "demo/demo_world.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QtTest>

using namespace mirvalo;

namespace {

// The client signed in to the demo account of a world of its own.
struct Signed {
    // Member order matters: session and deviceId take tp's stores in their initialisers, so tp has
    // to be declared before them. The directory and api are pointers because they are made in
    // start(), once the world has endpoints to give.
    DemoWorld world;
    test::TestPlatform tp;
    std::unique_ptr<ApiDirectory> directory;
    SessionStore session{tp.secrets, tp.settings};
    DeviceId deviceId{tp.settings};
    std::unique_ptr<MirvaloApi> api;

    // Has to succeed before set() or device() is called, since api is null until then. Returns
    // false when either the world does not start or the login is refused. Changes to the service
    // that must precede the login, such as setControlled, go before this call.
    bool start() {
        if (!world.start()) {
            return false;
        }
        tp.endpoints = world.endpoints();
        directory = std::make_unique<ApiDirectory>(tp.endpoints, tp.clock, tp.timing);
        api = std::make_unique<MirvaloApi>(*directory, session, deviceId);
        return QCoro::waitFor(api->login(DemoService::kEmail, DemoService::kPassword)).ok;
    }
    // Folds the answer into one string, so that a test can compare it with either "ok" or the
    // expected message. A refusal without a text gives an empty string, which matches neither.
    QString set(int id, const QJsonObject& rules) {
        const AuthResult r = QCoro::waitFor(api->parentalSet(id, rules));
        return r.ok ? QStringLiteral("ok") : r.error.value_or(QString());
    }
    // Fetches the list afresh, so it shows what the service holds now and not what was sent. A
    // failed request and an unknown id both give an empty object.
    QJsonObject device(int id) {
        const auto list = QCoro::waitFor(api->parentalList());
        for (const QJsonValue& item : list.value_or(QJsonObject()).value("items").toArray()) {
            if (item.toObject().value("id").toInt() == id) {
                return item.toObject();
            }
        }
        return {};
    }
};

QJsonObject window(const char* from, const char* to) {
    return QJsonObject{{"from", from}, {"to", to}};
}

} // namespace

class TestDemoParental : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Refusals are compared as translated texts, so the language is fixed before the rows run.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    void listsDevicesAndPresets() {
        Signed s;
        QVERIFY(s.start());
        const auto list = QCoro::waitFor(s.api->parentalList());
        QVERIFY(list && list->value("ok") == QJsonValue(true));
        QCOMPARE(list->value("presets").toArray().size(), 5);
        // Counting over the whole list proves exactly one of each kind, where a search for the
        // first match would let duplicates through.
        int me = 0;
        int withRules = 0;
        int unnamed = 0;
        for (const QJsonValue& value : list->value("items").toArray()) {
            const QJsonObject item = value.toObject();
            me += item.value("is_me").toBool() ? 1 : 0;
            unnamed += item.value("name").isNull() ? 1 : 0;
            const QJsonObject rules = item.value("rules").toObject();
            if (rules.value("enabled").toBool()) {
                ++withRules;
                // Reached for the one device with control enabled. The withRules count below keeps
                // these checks from being skipped unnoticed.
                QCOMPARE(rules.value("presets").toArray().size(), 2);
                QCOMPARE(rules.value("hosts").toArray().size(), 3);
                QVERIFY(rules.value("schedule").toObject().contains("weekdays"));
            }
        }
        QCOMPARE(me, 1);
        QCOMPARE(withRules, 1);
        QCOMPARE(unnamed, 1);
    }

    // Device 2 accepts rules, 1 is this computer and 99 does not exist. The rows carry message
    // keys, which the test turns into text when it compares.
    void setRefusals_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QJsonObject>("rules");
        QTest::addColumn<QString>("key");
        const QJsonObject on{{"enabled", true}};
        QTest::newRow("on without a PIN") << 2 << on << "pc.errPin";
        // Four characters, as many as the accepted "1234", so it is the letters that are refused
        // and not the length.
        QTest::newRow("a PIN of letters")
            << 2 << QJsonObject{{"enabled", true}, {"pin", "12ab"}} << "pc.errPinFormat";
        // Leaves out "enabled", so the missing PIN does not come into it and the answer is about
        // the times. A window from 22:00 to 07:00 is accepted elsewhere, so an end before the
        // start is allowed while equal ends are not.
        QTest::newRow("equal ends") << 2
                                    << QJsonObject{{"schedule",
                                                    QJsonObject{{"weekdays", window("09:00", "09:00")}}}}
                                    << "pc.errTime";
        QTest::newRow("an hour 24") << 2
                                    << QJsonObject{{"schedule",
                                                    QJsonObject{{"weekend", window("24:00", "09:00")}}}}
                                    << "pc.errTime";
        QTest::newRow("this computer") << 1 << QJsonObject{} << "pc.errSelf";
        QTest::newRow("no such device") << 99 << QJsonObject{} << "acct.failedRetry";
    }
    void setRefusals() {
        QFETCH(int, id);
        QFETCH(QJsonObject, rules);
        QFETCH(QString, key);
        Signed s;
        QVERIFY(s.start());
        QCOMPARE(s.set(id, rules), mt(key));
    }

    // What Save sends is what the list shows afterwards; the PIN stays out of it.
    void keepsWhatItGets() {
        Signed s;
        QVERIFY(s.start());
        // The null weekend must come back as null and not be dropped, because the schedule is
        // compared as a whole object.
        const QJsonObject schedule{
            {"tz_offset", 180}, {"weekdays", window("22:00", "07:00")}, {"weekend", QJsonValue::Null}};
        QCOMPARE(s.set(2, QJsonObject{{"enabled", true},
                                      {"schedule", schedule},
                                      {"presets", QJsonArray{"roblox"}},
                                      {"hosts", QJsonArray{"https://Пример.РФ/x", "a.ru"}},
                                      {"pin", "1234"}}),
                 QStringLiteral("ok"));
        const QJsonObject rules = s.device(2).value("rules").toObject();
        QCOMPARE(rules.value("schedule").toObject(), schedule);
        // The hosts come back as typed, with scheme, capitals and path: the service does not
        // normalise them.
        QCOMPARE(rules.value("hosts").toArray(), (QJsonArray{"https://Пример.РФ/x", "a.ru"}));
        QCOMPARE(rules.value("has_pin"), QJsonValue(true));
        QVERIFY(!rules.contains("pin"));
        // With a PIN set, control can go on without sending it again.
        QCOMPARE(s.set(2, QJsonObject{{"enabled", true}}), QStringLiteral("ok"));
    }

    void controlledComputer() {
        Signed s;
        // Set before start(), so the login itself already happens on a controlled computer.
        s.world.service.setControlled(true);
        QVERIFY(s.start());
        const auto list = QCoro::waitFor(s.api->parentalList());
        // The refusal arrives as an object with an "error" field, so the optional is filled here
        // even though no devices are listed.
        QVERIFY(list);
        QCOMPARE(list->value("error").toString(), QStringLiteral("controlled_device"));
        // Device 2 takes an empty rule set to the service like any other, so the refusal comes
        // from this computer being controlled.
        QCOMPARE(s.set(2, QJsonObject{}), mt(QStringLiteral("pc.errControlled")));

        const auto self = QCoro::waitFor(s.api->parentalSelf());
        QVERIFY(self && self->value("enabled") == QJsonValue(true));
        const auto schedule = self->value("schedule").toObject();
        QVERIFY(schedule.value("weekdays").isObject() && schedule.value("weekend").isObject());

        // Five wrong PINs in a row, then no more tries for a while, not even the right one.
        for (int i = 0; i < DemoService::kUnlockTries; ++i) {
            QCOMPARE(*QCoro::waitFor(s.api->parentalUnlock(QStringLiteral("0000"))).error,
                     mt(QStringLiteral("pc.errPinWrong")));
        }
        QCOMPARE(*QCoro::waitFor(s.api->parentalUnlock(DemoService::kChildPin)).error,
                 mt(QStringLiteral("pc.errTooMany")));
    }

    void rightPinUnlocks() {
        Signed s;
        s.world.service.setControlled(true);
        QVERIFY(s.start());
        // One wrong try must not block the right PIN that follows.
        QVERIFY(!QCoro::waitFor(s.api->parentalUnlock(QStringLiteral("4321"))).ok);
        QVERIFY(QCoro::waitFor(s.api->parentalUnlock(DemoService::kChildPin)).ok);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestDemoParental)
#include "test_demo_parental.moc"
