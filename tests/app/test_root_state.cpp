// Which screen the root shows, from the stored session and the account's gates.
#include "api/mirvalo_api.h"
#include "app/root_rules.h"
#include "app/root_state.h"
#include "auth/device_id.h"
#include "auth/session_store.h"
#include "i18n/mstrings.h"
#include "support/fake_service.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;
using Screen = RootState::Screen;

namespace {

// A root state wired to a fake service and a test platform. Tests prepare the token and the
// account reply, call root.initState() and watch the screen; the hooks do nothing but record that
// they were called.
struct World {
    World() { tp.endpoints = service.endpoints(); }

    // Writes the token straight into the secret store, as if left by an earlier run. It has to be
    // there before the root reads the session, in initState() or authDone().
    void signedIn() { tp.secrets.put(SessionStore::kTokenKey, QStringLiteral("tok")); }
    // Sets the reply for the account request. Calling it again in mid-test changes what the next
    // load sees.
    void account(const QJsonObject& json) {
        service.json("GET", QStringLiteral("/api/web/me"), QJsonDocument(json));
    }

    // Members are built in this order and destroyed in reverse. The service and the platform come
    // first because the objects below are built from them, and root comes last so that it is gone
    // before the lists its hooks write to.
    FakeService service;
    TestPlatform tp;
    ApiDirectory directory{tp.endpoints, tp.clock, tp.timing};
    SessionStore session{tp.secrets, tp.settings};
    DeviceId deviceId{tp.settings};
    MirvaloApi api{directory, session, deviceId};
    // Hook names in the order of their calls, so tests can check both which hooks ran and in what
    // sequence.
    QStringList hooks;
    QList<UpdateTrigger> triggers;
    RootState root{api, session, tp.timing,
                   RootState::Hooks{
                       .loadControllers = [this] { hooks << QStringLiteral("load"); },
                       .startDiagnostics = [this] { hooks << QStringLiteral("diag"); },
                       .maybeCheckUpdate =
                           [this](UpdateTrigger trigger) {
                               // Logged twice: the name keeps its place among the other hooks, and
                               // the trigger tells which kind of check it was.
                               hooks << QStringLiteral("update");
                               triggers << trigger;
                           },
                       .initWinShell = [this] { hooks << QStringLiteral("winshell"); },
                       .clearParental = [this] { hooks << QStringLiteral("clearParental"); },
                       .clearNative = [this] { hooks << QStringLiteral("clearNative"); },
                   }};
};

} // namespace

// Each root test builds its own World, so no session or hook record carries over. Screens that
// depend on a storage read or a reply are waited for; those that change within a call are compared
// directly.
class TestRootState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyProfileShowsOnboardingAfterTheRead() {
        World w;
        w.tp.secrets.failReads = false;
        // Before the stored session has been read the root can't know which screen is right, so it
        // shows the spinner.
        QCOMPARE(w.root.screen(), Screen::Spinner);
        w.root.initState();
        QTRY_COMPARE(w.root.screen(), Screen::Onboarding);
        // Loading the controllers has to be the first hook. The other two need only have run, in
        // whatever order.
        QVERIFY(w.hooks.startsWith({QStringLiteral("load")}));
        QVERIFY(w.hooks.contains(QStringLiteral("diag")));
        QVERIFY(w.hooks.contains(QStringLiteral("winshell")));
    }

    // A failing read is not taken for a missing session: the spinner stays while the root retries.
    // Once the retries are used up it goes to onboarding.
    void failingStorageKeepsTheSpinnerThenGivesUp() {
        World w;
        w.tp.secrets.failReads = true;
        w.root.initState();
        // More than five reads means that several retries have failed already, so the spinner
        // below is seen in the middle of the retries.
        QTRY_VERIFY(w.tp.secrets.reads > 5);
        QCOMPARE(w.root.screen(), Screen::Spinner);
        // Given 20 seconds because all 200 retries have to run out first.
        QTRY_COMPARE_WITH_TIMEOUT(w.root.screen(), Screen::Onboarding, 20000);
        QCOMPARE(w.tp.secrets.reads, 201); // the first read and 200 retries
    }

    void storageRecoveringDuringRetriesFindsTheSession() {
        World w;
        w.signedIn();
        w.account({{"id", 1}, {"email", "a@b.c"}});
        w.tp.secrets.failReads = true;
        w.root.initState();
        QTRY_VERIFY(w.tp.secrets.reads > 3);
        // The token was in the store all along. As soon as reads work again, the next retry finds
        // it and the start goes on as usual.
        w.tp.secrets.failReads = false;
        QTRY_COMPARE(w.root.screen(), Screen::MainShell);
    }

    void unreachableServiceStillShowsTheShell() {
        World w;
        w.signedIn();
        // Without an account there are no gates to apply, so the stored session alone is enough
        // for the main shell.
        w.service.route("GET", QStringLiteral("/api/web/me"), LocalReply::faulty(LocalReply::Fault::Drop));
        w.root.initState();
        QTRY_COMPARE(w.root.screen(), Screen::MainShell);
        // At least three requests show that the root keeps asking, and the check after them that
        // repeated failures don't take the shell away.
        QTRY_VERIFY(w.service.requests(QStringLiteral("/api/web/me")).size() >= 3);
        QCOMPARE(w.root.screen(), Screen::MainShell);
    }

    // The screen is held as an int here and cast the same way in the test. The last column tells
    // whether the e-mail gate itself is set, apart from the screen shown.
    void gates_data() {
        QTest::addColumn<QJsonObject>("account");
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("emailGate");
        QTest::newRow("plain account")
            << QJsonObject{{"id", 1}, {"email", "a@b.c"}} << int(Screen::MainShell) << false;
        QTest::newRow("trial pending") << QJsonObject{{"trial_pending", true}, {"email", "a@b.c"}}
                                       << int(Screen::ActivationResume) << false;
        QTest::newRow("e-mail only blanks")
            << QJsonObject{{"email", "   "}} << int(Screen::EmailRequired) << true;
        QTest::newRow("no e-mail") << QJsonObject{{"id", 2}} << int(Screen::EmailRequired) << true;
        // This account lacks an address too, yet the e-mail gate stays off while the trial is
        // pending.
        QTest::newRow("trial wins over e-mail")
            << QJsonObject{{"trial_pending", true}} << int(Screen::ActivationResume) << false;
    }
    void gates() {
        QFETCH(QJsonObject, account);
        QFETCH(int, screen);
        QFETCH(bool, emailGate);
        World w;
        w.signedIn();
        w.account(account);
        w.root.initState();
        QTRY_COMPARE(int(w.root.screen()), screen);
        QCOMPARE(w.root.emailGate(), emailGate);
    }

    void cancellingActivationSignsOut() {
        World w;
        w.signedIn();
        w.account({{"trial_pending", true}});
        w.root.initState();
        QTRY_COMPARE(w.root.screen(), Screen::ActivationResume);
        w.root.activationCancelled();
        // Compared without waiting: the screen has to change inside activationCancelled().
        QCOMPARE(w.root.screen(), Screen::Onboarding);
    }

    void activationDoneRechecksTheGates() {
        World w;
        w.signedIn();
        w.account({{"trial_pending", true}, {"email", "a@b.c"}});
        w.root.initState();
        QTRY_COMPARE(w.root.screen(), Screen::ActivationResume);
        // The new reply must be in place before activationDone(), which loads the account again.
        // With the old one the trial gate would still hold.
        w.account({{"trial_pending", false}, {"email", "a@b.c"}});
        w.root.activationDone();
        QTRY_COMPARE(w.root.screen(), Screen::MainShell);
    }

    void rejectedSessionForcesSignOut() {
        World w;
        w.signedIn();
        // A 401 means that the service turned the session down, unlike a dropped connection, which
        // leaves the user in the shell.
        w.service.route("GET", QStringLiteral("/api/web/me"), LocalReply::json("{}", 401));
        w.root.initState();
        QTRY_COMPARE(w.root.screen(), Screen::Onboarding);
        // Waited for separately, as the token may be removed a little after the screen has
        // changed.
        QTRY_VERIFY(!w.tp.secrets.contains(SessionStore::kTokenKey));
        // A forced sign-out leaves the parental state and the core's state alone.
        QVERIFY(!w.hooks.contains(QStringLiteral("clearParental")));
        QVERIFY(!w.hooks.contains(QStringLiteral("clearNative")));
    }

    void signInFromOnboarding() {
        World w;
        w.root.initState();
        QTRY_COMPARE(w.root.screen(), Screen::Onboarding);
        QSignalSpy requested(&w.root, &RootState::authRequested);
        QSignalSpy closed(&w.root, &RootState::authClosed);
        w.root.openAuth(true);
        // value(0) on an empty spy gives an empty list, and then an invalid QVariant that reads as
        // false. A missing signal therefore fails the comparison instead of reading out of range.
        QCOMPARE(requested.value(0).value(0).toBool(), true);
        // The token and the account must be ready before authDone(), because the root goes on from
        // there to the account's screen.
        w.signedIn();
        w.account({{"id", 1}, {"email", "a@b.c"}});
        w.root.authDone();
        // authClosed comes within the call, while the main shell appears later, after the account
        // reply.
        QCOMPARE(closed.size(), 1);
        QTRY_COMPARE(w.root.screen(), Screen::MainShell);
    }

    void signOutPaths_data() {
        QTest::addColumn<bool>("fromShell");
        QTest::addColumn<QStringList>("cleared");
        // Leaving the main shell clears the parental state first and then the native one. Leaving
        // the e-mail screen clears the native one alone.
        QTest::newRow("main shell") << true << QStringList{"clearParental", "clearNative"};
        QTest::newRow("e-mail required") << false << QStringList{"clearNative"};
    }
    void signOutPaths() {
        QFETCH(bool, fromShell);
        QFETCH(QStringList, cleared);
        World w;
        w.signedIn();
        // An empty account has no address and so stops at the e-mail screen, where the second way
        // out starts.
        w.account(fromShell ? QJsonObject{{"email", "a@b.c"}} : QJsonObject{});
        w.root.initState();
        QTRY_COMPARE(w.root.screen(), fromShell ? Screen::MainShell : Screen::EmailRequired);
        // Drops the hooks recorded at start, so that the exact comparison below sees those of the
        // sign-out.
        w.hooks.clear();
        fromShell ? w.root.shellLogout() : w.root.emailLogout();
        QTRY_COMPARE(w.root.screen(), Screen::Onboarding);
        QCOMPARE(w.hooks, cleared);
        QVERIFY(!w.tp.secrets.contains(SessionStore::kTokenKey));
    }

    void updateChecksRunOnTheirTimers() {
        World w;
        // Set before initState(), which starts the timers. Both early checks, at 10 and 20 ms, lie
        // before the 30 ms period, so they come ahead of the first periodic one.
        w.tp.timing.updateFirstCheck = 10ms;
        w.tp.timing.updateSecondCheck = 20ms;
        w.tp.timing.updatePeriod = 30ms;
        w.root.initState();
        // Once at start, at the two early checks, then periodically: each says which it is.
        QTRY_VERIFY(w.triggers.size() >= 4);
        QCOMPARE(w.triggers.mid(0, 3), QList<UpdateTrigger>({UpdateTrigger::start, UpdateTrigger::earlyTimer,
                                                             UpdateTrigger::earlyTimer}));
        QCOMPARE(w.triggers.at(3), UpdateTrigger::periodic);
    }

    // The gates an account asks for: the trial wins, and an address of blanks is none.
    void gatesOfAnAccount_data() {
        QTest::addColumn<bool>("trialPending");
        QTest::addColumn<QString>("email"); // "-": absent
        QTest::addColumn<bool>("trialGate");
        QTest::addColumn<bool>("emailGate");
        QTest::newRow("address") << false << "a@b.c" << false << false;
        // A tab counts as blank just as spaces do.
        QTest::newRow("blanks") << false << "  \t " << false << true;
        QTest::newRow("absent") << false << "-" << false << true;
        QTest::newRow("trial, no address") << true << "-" << true << false;
        QTest::newRow("trial, address") << true << "a@b.c" << true << false;
    }
    void gatesOfAnAccount() {
        QFETCH(bool, trialPending);
        QFETCH(QString, email);
        QFETCH(bool, trialGate);
        QFETCH(bool, emailGate);
        Account account;
        account.trialPending = trialPending;
        // For "-" the address is left unset, which is a different state from one set to blanks.
        // Both must lead to the e-mail gate.
        if (email != QLatin1String("-")) {
            account.email = email;
        }
        const AccountGates gates = gatesOf(account);
        QCOMPARE(gates.trial, trialGate);
        QCOMPARE(gates.email, emailGate);
    }

    // The gap is 1800 seconds, that is 1,800,000 ms. At 1,799,999 ms the check is not due, at
    // exactly 1,800,000 ms it is. A first return has no earlier time to measure from and is due at
    // once.
    void updateOnShowDue_data() {
        QTest::addColumn<qint64>("sinceLastMs"); // -1: never shown
        QTest::addColumn<bool>("due");
        QTest::newRow("first return") << qint64(-1) << true;
        QTest::newRow("just after") << qint64(1) << false;
        QTest::newRow("a moment short") << qint64(1800 * 1000 - 1) << false;
        QTest::newRow("the gap exactly") << qint64(1800 * 1000) << true;
        // The last time lies a minute in the future here, so the elapsed time is negative and the
        // check has to wait.
        QTest::newRow("clock set back") << qint64(-60 * 1000) << false;
    }
    void updateOnShowDue() {
        QFETCH(qint64, sinceLastMs);
        QFETCH(bool, due);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        std::optional<QDateTime> last;
        // -1 is taken as the mark for "no last time", so a row for a clock set back needs another
        // negative value.
        if (sinceLastMs != -1) {
            // Subtracting turns the elapsed time into a moment: -60,000 ms gives a last time 60
            // seconds after now.
            last = now.addMSecs(-sinceLastMs);
        }
        QCOMPARE(mirvalo::updateOnShowDue(last, now, std::chrono::seconds(1800)), due);
    }

    void fallbackServersInOrder() {
        // Has to come before the first use of the list, whose titles keep the language they were
        // built in. The test ends with Russian active, so a test added after it must set its own
        // language.
        setActiveLanguageCode(QStringLiteral("en"));
        const QList<ServerItem>& servers = fallbackServers();
        QStringList titles;
        QList<int> ids;
        for (const ServerItem& s : servers) {
            titles << s.title;
            ids << s.id;
            QVERIFY(s.region.isEmpty());
        }
        // The order is that of display, not of the ids: automatic choice, access to Russia with id
        // 4, then the countries 1 to 3.
        QCOMPARE(ids, (QList<int>{0, 4, 1, 2, 3}));
        QCOMPARE(titles, (QStringList{"Auto", "Access to Russia", "Germany", "Netherlands", "Austria"}));
        QVERIFY(servers[0].isAuto());
        QVERIFY(servers[1].russiaAccess());
        QCOMPARE(servers[2].subtitle, QStringLiteral("Netcup · Frankfurt"));
        QCOMPARE(servers[0].subtitle, QStringLiteral("Fastest · smart routing"));
        // Built once: a later language change leaves the list as it was.
        setActiveLanguageCode(QStringLiteral("ru"));
        QCOMPARE(fallbackServers()[2].title, QStringLiteral("Germany"));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestRootState)
#include "test_root_state.moc"
