// The account tab's settings and extra cards without a window: Telegram, the connection details,
// invitations, parental control and the Windows switches, over a fake shell, the fake service and
// fake seams (clipboard, autostart calls, settings).
#include "account_world.h"
#include "auth/ref_invite.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "ui/screens/account_extras_model.h"
#include "ui/screens/edit_text_model.h"

#include <QCoroTimer>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;
using namespace std::chrono_literals;

namespace {

// Drives AccountExtrasModel through its public calls and checks the values it shows, the texts
// that reach the clipboard and the notice list, and the requests counted by the fake service. A
// test builds its own ExtrasWorld, changes the account, routes or seams it cares about, and then
// calls start() or loaded(), because the model sends its first request as soon as it is started.
// start() returns at once and suits values taken from the shell's account; loaded() also waits for
// the invite figures, so later request counts begin at a known 1. Delayed answers hold an action
// open long enough to check its busy state and a second tap.
QString en(const char* key, const MtParams& params = {}) {
    return mt(QLatin1String(key), params);
}

// Upper limit in milliseconds for one wait. The polling macros go on as soon as their condition
// holds, so a passing test doesn't spend this time.
const int kWait = 10000;
// Must stay equal to the uuid that accountJson() gives by default: connectionRows() expects this
// text on the clipboard when a row doesn't set its own uuid, and its first eight characters are
// the "5d0c6a1e…" of the expected rows.
const QString kUuid = QStringLiteral("5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c0ff");

// Adds the invite figures and a default account to the shared world before any model exists, so
// the model finds both when it starts. A test may register the same path again before start() to
// change the answer, as referral() does for its failing row.
struct ExtrasWorld : AccountWorld {
    ExtrasWorld() {
        service.json("GET", QStringLiteral("/api/web/referral-stats"),
                     QJsonObject{{"total", 4},
                                 {"active", 2},
                                 {"bonus_days", 21},
                                 {"code", "VERA7"},
                                 {"referral_link", "https://t.me/Mirvalo_bot?start=ref_VERA7"},
                                 {"can_apply", true}});
        shell.setAccount(accountJson());
    }
    // Builds a fresh model and connects it, with the shell last, when the language and the
    // services are already set. It doesn't wait, so the request for the invite figures may still
    // be under way when it returns.
    AccountExtrasModel& start() {
        extras = std::make_unique<AccountExtrasModel>();
        extras->setLang(QStringLiteral("en"));
        extras->setServices(&services);
        extras->setShellFace(&shell);
        return *extras;
    }
    // Started, with the invite figures in.
    AccountExtrasModel& loaded() {
        start();
        // A timeout only warns and the model is still returned, so the failure then shows in the
        // calling test's own checks. The wait runs the event loop, which the service's answer
        // needs to arrive.
        if (!QTest::qWaitFor([this] { return extras->referralShown(); }, kWait)) {
            qWarning("the invite figures did not come");
        }
        return *extras;
    }

    // Declared in the derived struct, so it is destroyed before the members of AccountWorld. The
    // model holds pointers to the services and the shell there and must go first.
    std::unique_ptr<AccountExtrasModel> extras;
};

QString rowValue(const AccountExtrasModel& m, const QString& key, bool* copyable = nullptr) {
    for (const QVariant& v : m.connectionRows()) {
        const QVariantMap row = v.toMap();
        if (row.value("key").toString() == key) {
            if (copyable) {
                *copyable = row.value("copyable").toBool();
            }
            return row.value("value").toString();
        }
    }
    return QStringLiteral("<none>");
}

} // namespace

class TestAccountExtras : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before the first _data function. Those functions build their expected texts with en(),
    // so the language has to be set by then.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    void telegram_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("line");
        QTest::newRow("not linked") << QJsonObject{{"telegram_id", QJsonValue::Null}} << false
                                    << en("acct.tgWhy");
        QTest::newRow("with a user name") << QJsonObject{{"tg_username", "vera_i"}} << true << "@vera_i";
        // No override keeps the Telegram id of the default account, so it counts as linked;
        // without a user name the general "linked" text takes the place of "@name".
        QTest::newRow("without one") << QJsonObject{} << true << en("acct.tgLinked");
    }
    void telegram() {
        QFETCH(QJsonObject, fields);
        QFETCH(bool, linked);
        QFETCH(QString, line);
        ExtrasWorld w;
        w.shell.setAccount(AccountWorld::accountJson(fields));
        AccountExtrasModel& m = w.start();
        QCOMPARE(m.telegram().value("linked").toBool(), linked);
        QCOMPARE(m.telegram().value("line").toString(), line);
    }

    // The connection card's rows for the accounts the service may give.
    void connectionRows_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("keyCopies");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("speed");
        const QString none = QStringLiteral("<none>");
        // The key is cut to its first eight characters and the link to its scheme, so neither
        // shows in full on the card although both can be copied whole.
        QTest::newRow("usual") << QJsonObject{{"vless_link", "vless://secret@127.0.0.1:443"},
                                              {"speed_limit", 100}}
                               << "5d0c6a1e…" << true << "vless://…"
                               << "3"
                               << "100 " + en("home.mbps");
        // A speed of 0 means no limit, not a stopped line. An account without a link has no link
        // row at all, while an account without a usable key keeps its row and shows "—".
        QTest::newRow("no link, speed 0")
            << QJsonObject{{"speed_limit", 0}} << "5d0c6a1e…" << true << none << "3" << en("acct.unlimited");
        QTest::newRow("key of 7") << QJsonObject{{"uuid", "abcdefg"}} << "—" << false << none << "3"
                                  << en("acct.unlimited");
        QTest::newRow("no key") << QJsonObject{{"uuid", QJsonValue::Null}} << "—" << false << none << "3"
                                << en("acct.unlimited");
        // Zero slots doesn't mean that no device is allowed: the row falls back to device_limit
        // and shows 3. In the next case a device_limit of -1 reads as unlimited.
        QTest::newRow("0 slots, limit 3") << QJsonObject{{"device_slots", 0}, {"device_limit", 3}}
                                          << "5d0c6a1e…" << true << none << "3" << en("acct.unlimited");
        QTest::newRow("unlimited") << QJsonObject{{"device_limit", -1}} << "5d0c6a1e…" << true << none
                                   << en("acct.unlimited") << en("acct.unlimited");
    }
    void connectionRows() {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, key);
        QFETCH(bool, keyCopies);
        QFETCH(QString, link);
        QFETCH(QString, limit);
        QFETCH(QString, speed);
        ExtrasWorld w;
        w.shell.setAccount(AccountWorld::accountJson(fields));
        AccountExtrasModel& m = w.start();
        bool copyable = false;
        QCOMPARE(rowValue(m, "subKey", &copyable), key);
        QCOMPARE(copyable, keyCopies);
        QCOMPARE(rowValue(m, "vlessLink"), link);
        QCOMPARE(rowValue(m, "deviceLimit"), limit);
        QCOMPARE(rowValue(m, "speed"), speed);
        QCOMPARE(rowValue(m, "accountId"), QStringLiteral("77"));

        // The key and the link reach the clipboard whole; a row without a value does nothing.
        m.copy(QStringLiteral("subKey"));
        m.copy(QStringLiteral("vlessLink"));
        // An absent uuid means that accountJson() filled in its default, so kUuid is expected; an
        // explicit null is not undefined and turns into an empty string.
        const QString whole = fields.value("uuid").isUndefined() ? kUuid : fields.value("uuid").toString();
        // The key is copied first and the link second, so the clipboard ends with the link if
        // there is one, else with the whole key. For "key of 7" both calls do nothing and it stays
        // empty.
        const QString expected = link != QStringLiteral("<none>") ? fields.value("vless_link").toString()
                                 : keyCopies                      ? whole
                                                                  : QString();
        QCOMPARE(w.clipboard.text(), expected);
        if (keyCopies) {
            // Searched in the list rather than compared with the last notice, because copying the
            // link afterwards may add one of its own.
            QVERIFY(w.shell.notices.contains(en("acct.copied", {{"what", en("acct.keyWord")}})));
        }
    }

    // Invitations: the card shows only once the figures came; the frame's later cards start later.
    void referral_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("shown");
        QTest::newRow("figures") << 200 << true;
        QTest::newRow("failing") << 500 << false;
    }
    void referral() {
        QFETCH(int, status);
        QFETCH(bool, shown);
        ExtrasWorld w;
        if (status != 200) {
            w.service.json("GET", QStringLiteral("/api/web/referral-stats"), QJsonObject{{"detail", "x"}},
                           status);
        }
        AccountExtrasModel& m = w.start();
        // Waits only until the request has reached the service. The answer is handled later, so
        // the shown case polls again for the card itself.
        QTRY_VERIFY_WITH_TIMEOUT(w.service.count("/api/web/referral-stats") == 1, kWait);
        if (shown) {
            QTRY_VERIFY_WITH_TIMEOUT(m.referralShown(), kWait);
            QCOMPARE(m.referral().value("code").toString(), QStringLiteral("VERA7"));
            // The map only says whether there is a link; the address itself is reached through
            // copy("refLink").
            QVERIFY(m.referral().value("link").toBool());
            m.copy(QStringLiteral("refLink"));
            QCOMPARE(w.clipboard.text(), QStringLiteral("https://t.me/Mirvalo_bot?start=ref_VERA7"));
        } else {
            // A failed load sets nothing that could be polled, so the answer gets 100 ms to arrive
            // before the card is checked to be still hidden.
            QTest::qWait(100);
            QVERIFY(!m.referralShown());
            QVERIFY(m.referral().isEmpty());
        }
    }

    // A new Telegram id from the shell loads the figures again; the same one does not.
    void telegramChangeReloadsReferral() {
        ExtrasWorld w;
        w.loaded();
        // The load made at the start counts as 1. The name change below keeps the Telegram id and
        // adds none; id 6 adds one, which makes the 2 awaited at the end.
        QCOMPARE(w.service.count("/api/web/referral-stats"), 1);
        w.shell.setAccount(AccountWorld::accountJson({{"name", "Vera I."}}));
        w.shell.setAccount(AccountWorld::accountJson({{"telegram_id", 6}}));
        QTRY_COMPARE_WITH_TIMEOUT(w.service.count("/api/web/referral-stats"), 2, kWait);
    }

    // An invite code: refusals under the field with the dialog open; an accepted one closes it.
    void inviteCode_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("own code") << QJsonObject{{"ok", false}, {"reason", "own_code"}} << 200
                                  << refReasonText("own_code", "14");
        QTest::newRow("too late") << QJsonObject{{"ok", false}, {"reason", "too_late"}} << 200
                                  << refReasonText("too_late", "14");
        // An HTTP failure carries no reason, so the text for "unknown" is expected. The refusals
        // above come with status 200 and are told apart by "ok" and "reason".
        QTest::newRow("service fails")
            << QJsonObject{{"detail", "x"}} << 500 << refReasonText("unknown", "14");
        QTest::newRow("accepted") << QJsonObject{{"ok", true}} << 200 << QString();
    }
    void inviteCode() {
        QFETCH(QJsonObject, answer);
        QFETCH(int, status);
        QFETCH(QString, error);
        ExtrasWorld w;
        w.service.json("POST", QStringLiteral("/api/web/referral/apply"), answer, status);
        AccountExtrasModel& m = w.loaded();
        m.applyInviteCode();
        QVERIFY(m.edit());
        // The blanks around the code must be gone from the request: the service is expected to
        // receive "DEMO7".
        m.edit()->setText(QStringLiteral(" DEMO7 "));
        m.edit()->save();
        if (!error.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m.edit()->error(), error, kWait);
            QVERIFY(m.edit()->isOpen());
            QVERIFY(!w.shell.notices.contains(en("acct.refApplied")));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(m.edit() == nullptr, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(w.shell.notices.contains(en("acct.refApplied")), kWait);
        QCOMPARE(w.service.lastJson("/api/web/referral/apply").value("code").toString(),
                 QStringLiteral("DEMO7"));
        // Not polled: by the time the notice is there, the second load of the figures must have
        // reached the service. One load came from loaded(), one from the accepted code.
        QCOMPARE(w.service.count("/api/web/referral-stats"), 2);
        QCOMPARE(w.shell.reloads, 1);
    }

    // Unlinking Telegram: confirmed only; a refusal shows the service's text and reloads nothing.
    void detach_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("reloads");
        QTest::newRow("unlinked") << QJsonObject{{"ok", true}} << 200 << en("acct.tgDetached") << 1;
        // An empty notice here means that the wording isn't fixed by the test; it only must not be
        // the text for a successful unlinking.
        QTest::newRow("refused") << QJsonObject{{"detail", "no_other_login"}} << 400 << QString() << 0;
    }
    void detach() {
        QFETCH(QJsonObject, answer);
        QFETCH(int, status);
        QFETCH(QString, notice);
        QFETCH(int, reloads);
        ExtrasWorld w;
        // The 100 ms delay keeps the request open, so detaching() can be seen true and the second
        // tap falls inside it.
        w.service.route("POST", QStringLiteral("/api/web/detach-telegram"),
                        FakeService::delayed(LocalReply::json(QJsonDocument(answer).toJson(), status), 100));
        AccountExtrasModel& m = w.loaded();
        m.confirmDetach();
        QCOMPARE(m.confirm().value("title").toString(), en("acct.detachTgTitle"));
        // Declining must leave nothing running. The single request counted at the end shows that
        // only the accepted question sent one.
        m.answerConfirm(false);
        QVERIFY(!m.detaching());
        m.confirmDetach();
        m.answerConfirm(true);
        QVERIFY(m.detaching());
        // A second tap while it runs asks nothing.
        m.confirmDetach();
        QVERIFY(m.confirm().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m.detaching(), kWait);
        QCOMPARE(w.service.count("/api/web/detach-telegram"), 1);
        QCOMPARE(w.shell.notices.size(), 1);
        if (!notice.isEmpty()) {
            QCOMPARE(w.shell.notices.first(), notice);
        } else {
            QVERIFY(w.shell.notices.first() != en("acct.tgDetached"));
        }
        QCOMPARE(w.shell.reloads, reloads);
    }

    // Start with Windows: unknown without the calls; a failing change says so and shows what the
    // scheduler reports; taps while busy are ignored.
    void autostart_data() {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("failNotice");
        // The shown value has three states: -1 unknown, 0 off, 1 on. Without the calls it stays -1
        // even after a change is asked for.
        QTest::newRow("not wired") << false << false << -1 << false;
        QTest::newRow("turned on") << true << false << 1 << false;
        QTest::newRow("enable fails") << true << true << 0 << true;
    }
    void autostart() {
        QFETCH(bool, wired);
        QFETCH(bool, fail);
        QFETCH(int, shown);
        QFETCH(bool, failNotice);
        ExtrasWorld w;
        FakeAutostart scheduler;
        scheduler.fail = fail;
        scheduler.takes = 100ms;
        if (wired) {
            // The calls have to be in the services before loaded() creates the model, whose first
            // shown state is checked right after it.
            w.services.d.autostart = scheduler.calls();
        }
        AccountExtrasModel& m = w.loaded();
        QCOMPARE(m.autostart(), wired ? 0 : -1);
        m.setAutostart(true);
        if (wired) {
            QVERIFY(m.autostartBusy());
            // Both taps arrive while the first change is running, so they must not reach the
            // scheduler; the count of changes stays 1, also when that one change fails.
            m.setAutostart(false);
            m.setAutostart(true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m.autostartBusy(), kWait);
        QCOMPARE(m.autostart(), shown);
        QCOMPARE(scheduler.changes, wired ? 1 : 0);
        QCOMPARE(w.shell.notices.contains(en("autostart.fail")), failNotice);
    }

    // Connect on launch, minimise to tray and the connection notifications (on until turned off) are
    // stored; a failing store keeps the shown value.
    void switchesStored_data() {
        QTest::addColumn<bool>("failWrites");
        QTest::newRow("stored") << false;
        QTest::newRow("store fails") << true;
    }
    void switchesStored() {
        QFETCH(bool, failWrites);
        ExtrasWorld w;
        AccountExtrasModel& m = w.loaded();
        // Set once the model is up, so it is the switches' own writes that fail. It is cleared
        // again before the stored values are read.
        w.tp.settings.failWrites = failWrites;
        QVERIFY(m.connectionNotices());
        m.setAutoconnect(true);
        m.setCloseToTray(true);
        m.setCloseToTray(false);
        m.setConnectionNotices(false);
        QVERIFY(m.autoconnect());
        QVERIFY(!m.closeToTray());
        QVERIFY(!m.connectionNotices());
        // The window's close mode follows each change, 1 for on and 2 for off, whether or not the
        // store accepts it.
        QCOMPARE(w.closeModes, (QList<int>{1, 2}));
        w.tp.settings.failWrites = false;
        // With working writes the key holds true. With failing ones nothing was stored and
        // value_or(false) gives false, so the result is the opposite of failWrites.
        QCOMPARE(w.tp.settings.boolean(AccountExtrasModel::kAutoconnectKey).value_or(false), !failWrites);
        // Notices count as on while nothing is stored. A failed write therefore leaves them
        // enabled here, although the model already shows them as off.
        QCOMPARE(ConnectionNotices::enabled(w.tp.settings), failWrites);
    }

    // The child's card: the windows, "no time limit" and the blocked addresses.
    void childCard() {
        ExtrasWorld w;
        AccountExtrasModel& m = w.loaded();
        QVERIFY(!m.parentalOn());
        QVERIFY(m.childLines().isEmpty());
        // Parental control is switched on after the model has started, and the checks follow
        // without a wait, so the model has to take the change over at once.
        w.controlled();
        QVERIFY(m.parentalOn());
        QCOMPARE(m.childLines(),
                 (QStringList{en("pc.weekdays") + ": 07:30–21:00", en("pc.weekend") + ": " + en("pc.noLimit"),
                              en("pc.childBlocked", {{"n", "3"}})}));
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included here, after the
// class definition.
MIRVALO_TEST_GUILESS_MAIN(TestAccountExtras)
#include "test_account_extras.moc"
