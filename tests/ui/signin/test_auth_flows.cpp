// The sign-in screen's waiting flows: one-tap Telegram sign-in with its poll and time-out, and the
// activation overlay with its poll, the check, the temporary tunnel and the cancel.
#include "i18n/mstrings.h"
#include "signin_fixture.h"
#include "support/test_main.h"
#include "ui/signin/auth_view_model.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {
// These paths serve both as route keys and as keys for reading the traffic back with count() and
// lastJson(), so a test that overrides a route has to use the same constant as init().
const QString kTgStart = QStringLiteral("/api/web/auth/telegram/start");
const QString kTgPoll = QStringLiteral("/api/web/auth/telegram/poll");
const QString kRegister = QStringLiteral("/api/web/auth/register");
const QString kMe = QStringLiteral("/api/web/me");
const QString kResend = QStringLiteral("/api/web/resend-activation");
const QString kDeepLink = QStringLiteral("https://t.me/Mirvalo_bot?start=tg-n1");
const QString kActivateLink = QStringLiteral("https://t.me/Mirvalo_bot?start=act-1");

// The answer that keeps a Telegram wait going. As the default poll route it never ends the wait,
// so a test ends it by script, cancel, tab change, time-out or destruction.
LocalReply pending() {
    return LocalReply::json(R"({"status":"pending"})");
}
} // namespace

// Each test, and each data row, runs between its own init() and cleanup(). The order inside a test
// matters: first change timings, routes and stored secrets on the fixture, then call make(), then
// drive the view model and wait on the event loop for the fake service's replies.
class TestAuthFlows : public QObject {
    Q_OBJECT

    std::unique_ptr<SignInFixture> f;
    // What "/api/web/me" answers: confirmed in Telegram or not.
    std::shared_ptr<bool> confirmed;
    // Whether the account carries its "uuid". Like the flag above, it is shared with the route
    // handler, so a test can change the answer after the route is installed.
    std::shared_ptr<bool> withUuid;

    // Builds and starts a view model on the current fixture. It gets a raw pointer to the
    // fixture's services, so it must be destroyed before the fixture; as a local of the test it is
    // gone before cleanup() runs. With resume set, the tests store a token first.
    std::unique_ptr<AuthViewModel> make(bool loginFirst = false, bool resume = false) {
        auto vm = std::make_unique<AuthViewModel>();
        vm->setServices(f->services.get());
        vm->setLoginFirst(loginFirst);
        vm->setResumeActivation(resume);
        vm->start();
        return vm;
    }

    // Brings the view model to the waiting state. A failed check in a helper returns from the
    // helper only, so the calling test goes on and may report further failures that follow from
    // the first.
    void startTelegram(AuthViewModel& vm) {
        vm.switchTab(int(AuthViewModel::AuthTab::Telegram));
        vm.continueWithTelegram();
        // Busy must be set within the call itself, before any reply can arrive. The waiting state
        // depends on the start reply, so it needs the event loop and is awaited.
        QVERIFY(vm.busy());
        QTRY_VERIFY(vm.tgWaiting());
        QVERIFY(!vm.busy());
    }

    // Relies on the register route of init(), whose reply has "activated" false; that is what
    // leads to the overlay instead of a finished sign-in.
    void registerNeedingActivation(AuthViewModel& vm) {
        vm.setName("Vera");
        vm.setEmail("vera@example.org");
        vm.setPassword("secret-pass");
        vm.registerAccount();
        QTRY_VERIFY(vm.activating());
    }

private Q_SLOTS:
    void init() {
        f = std::make_unique<SignInFixture>();
        f->platform.timing.telegramSignInPoll = 20ms;
        // Longer than the five seconds a QTRY check waits by default, so the time-out cannot end a
        // wait in tests that are about something else.
        f->platform.timing.telegramSignInGiveUp = 10s;
        f->platform.timing.activationPoll = 20ms;
        f->service.json("POST", kTgStart, QJsonObject{{"deep_link", kDeepLink}, {"nonce", "n1"}});
        f->service.route("POST", kTgPoll, pending());
        // The reply hands out a token although the account is not activated yet. The token is
        // therefore stored during the overlay, and cancelling has to remove it.
        f->service.json(
            "POST", kRegister,
            QJsonObject{{"token", "tok-new"}, {"activated", false}, {"activate_link", kActivateLink}});
        f->service.json("POST", kResend, QJsonObject{{"activate_link", kActivateLink}});
        confirmed = std::make_shared<bool>(false);
        withUuid = std::make_shared<bool>(true);
        // The handler holds its own copies of the shared pointers and reads them on each request,
        // so a flag set in the middle of a test shows up in the next account read.
        f->service.route("GET", kMe, [c = confirmed, u = withUuid](const LocalRequest&) {
            return LocalReply::json(
                QJsonDocument(SignInFixture::account(*c, *u)).toJson(QJsonDocument::Compact));
        });
    }
    // Members go in reverse order of declaration: the services first, then the clipboard, tunnel
    // and API they refer to, and the fake service last.
    void cleanup() { f.reset(); }

    // The script answers two polls with pending and the third with a token, so the flow must
    // survive repeated pending replies before it finishes.
    void telegramSignsInOnceTheBotConfirms() {
        f->service.script("POST", kTgPoll,
                          {pending(), pending(), LocalReply::json(R"({"status":"ok","token":"tok-tg"})")});
        auto vm = make();
        QSignalSpy done(vm.get(), &AuthViewModel::done);
        startTelegram(*vm);
        QCOMPARE(f->opened, QStringList{kDeepLink});
        QVERIFY(!vm->inviteVisible());
        QVERIFY(vm->polling());
        QTRY_COMPARE(done.size(), 1);
        // The poll sends the nonce field of the start reply, "n1", not the "tg-n1" found in the
        // deep link.
        QCOMPARE(f->service.lastJson(kTgPoll), (QJsonObject{{"nonce", "n1"}}));
        QTRY_COMPARE(f->storedToken(), QStringLiteral("tok-tg"));
        QVERIFY(!vm->polling());
        // Three poll intervals of 20 ms: a poll that outlived the sign-in would have time to
        // report done again.
        QTest::qWait(60);
        QCOMPARE(done.size(), 1);
    }

    void oneTapUnavailable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("service error") << 500 << QByteArray(R"({"detail":"boom"})");
        // A successful status is not enough. Without a nonce there is nothing to poll with, so the
        // link must not be opened even though the reply contains one.
        QTest::newRow("no nonce") << 200 << QJsonDocument(QJsonObject{{"deep_link", kDeepLink}}).toJson();
    }
    void oneTapUnavailable() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        f->service.route("POST", kTgStart, LocalReply::json(body, status));
        auto vm = make();
        vm->switchTab(int(AuthViewModel::AuthTab::Telegram));
        vm->continueWithTelegram();
        QTRY_VERIFY(!vm->busy());
        QCOMPARE(vm->error(), mt("auth.oneTapUnavailable"));
        QVERIFY(!vm->tgWaiting());
        QVERIFY(f->opened.isEmpty());
        QVERIFY(!vm->polling());
    }

    // The Telegram application is missing: the waiting view stays with its fallback note, and the
    // poll still runs, since the bot may be opened on another device.
    void linkThatCannotOpenKeepsWaiting() {
        // The fixture's opener records a link before it reports failure, so the failed attempt and
        // the later successful one both count in the list of opened links.
        f->openerWorks = false;
        auto vm = make();
        startTelegram(*vm);
        QVERIFY(vm->linkFailed());
        QVERIFY(vm->tgWaiting());
        QVERIFY(vm->polling());
        QTRY_VERIFY(f->service.count(kTgPoll) >= 2);
        f->openerWorks = true;
        vm->openTelegramAgain();
        QCOMPARE(f->opened, (QStringList{kDeepLink, kDeepLink}));
        QVERIFY(!vm->linkFailed());
    }

    // Every bot link of the screen that the system could not open stays offered, to be copied and
    // opened by hand; opened at last, or another tab, the offer goes.
    void aBotLinkThatCannotOpenCanBeCopied_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("link");
        QTest::newRow("one-tap Telegram") << "telegram" << kDeepLink;
        // None of the stubbed replies contains this link, so it is written out here instead of
        // coming from a constant that a route also uses.
        QTest::newRow("bot code") << "code"
                                  << "https://t.me/Mirvalo_bot?start=code";
        QTest::newRow("activation") << "activation" << kActivateLink;
    }
    void aBotLinkThatCannotOpenCanBeCopied() {
        QFETCH(QString, way);
        QFETCH(QString, link);
        f->openerWorks = false;
        auto vm = make();
        const std::function<void()> open = [&vm, way] {
            if (way == QLatin1String("telegram")) {
                vm->openTelegramAgain();
            } else if (way == QLatin1String("code")) {
                vm->openBotForCode();
            } else {
                vm->openActivationBot();
            }
        };
        // Starting the Telegram wait already tries to open the link, so this way needs no call to
        // open() for its first failure; the other two do.
        if (way == QLatin1String("telegram")) {
            startTelegram(*vm);
        } else if (way == QLatin1String("code")) {
            vm->switchTab(int(AuthViewModel::AuthTab::BotCode));
            open();
        } else {
            registerNeedingActivation(*vm);
            open();
        }
        QCOMPARE(vm->unopened()->link(), link);
        QVERIFY(!vm->unopened()->copied());
        vm->unopened()->copy();
        QCOMPARE(f->clipboard.text(), link);
        QVERIFY(vm->unopened()->copied());
        f->openerWorks = true;
        open();
        QCOMPARE(vm->unopened()->link(), QString());
        // The two ways that live on a tab get a further step. The link has to fail again first,
        // because the successful opening has just cleared the offer and the tab change would
        // otherwise prove nothing.
        if (way != QLatin1String("activation")) {
            f->openerWorks = false;
            open();
            QVERIFY(!vm->unopened()->link().isEmpty());
            vm->switchTab(int(AuthViewModel::AuthTab::Email));
            QCOMPARE(vm->unopened()->link(), QString());
        }
    }

    void nothingInTwoMinutesEndsTheWait() {
        // The wait is cut to 400 ms, which at a 20 ms interval leaves room for about 20 polls. It
        // is set before make(), as the fixture requires.
        f->platform.timing.telegramSignInGiveUp = 400ms;
        auto vm = make();
        startTelegram(*vm);
        QTRY_VERIFY(!vm->tgWaiting());
        QCOMPARE(vm->error(), mt("auth.tgTimeout"));
        QVERIFY(!vm->polling());
        QVERIFY(vm->tgNonce() == std::nullopt);
        QVERIFY(vm->inviteVisible());
        // Lets a request already under way reach the service before the count is taken. The next
        // 100 ms cover five intervals, in which the count must not move.
        QTest::qWait(60);
        const int polls = f->service.count(kTgPoll);
        QTest::qWait(100);
        QCOMPARE(f->service.count(kTgPoll), polls);
        // The button comes back.
        vm->continueWithTelegram();
        QTRY_VERIFY(vm->tgWaiting());
        QCOMPARE(vm->error(), QString());
    }

    void cancelOrTabChangeStopsThePoll_data() {
        QTest::addColumn<bool>("viaTab");
        QTest::newRow("cancel") << false;
        QTest::newRow("another tab") << true;
    }
    void cancelOrTabChangeStopsThePoll() {
        QFETCH(bool, viaTab);
        auto vm = make();
        startTelegram(*vm);
        QTRY_VERIFY(f->service.count(kTgPoll) >= 1);
        if (viaTab) {
            vm->switchTab(int(AuthViewModel::AuthTab::BotCode));
        } else {
            vm->cancelTelegram();
            QVERIFY(vm->inviteVisible());
        }
        QVERIFY(!vm->tgWaiting());
        QVERIFY(!vm->polling());
        QTest::qWait(60);
        const int polls = f->service.count(kTgPoll);
        QTest::qWait(100);
        QCOMPARE(f->service.count(kTgPoll), polls);
        // Leaving the wait on purpose must not show the time-out message.
        QCOMPARE(vm->error(), QString());
    }

    void leavingMidPollStopsIt() {
        // With replies taking 80 ms, a poll is likely to be unanswered when the view model is
        // destroyed.
        f->service.route("POST", kTgPoll, FakeService::delayed(pending(), 80));
        auto vm = make();
        startTelegram(*vm);
        QTRY_VERIFY(f->service.count(kTgPoll) >= 2);
        vm.reset();
        // Longer than the 80 ms delay, so an outstanding reply comes in after its receiver is
        // gone.
        QTest::qWait(150);
        const int polls = f->service.count(kTgPoll);
        QTest::qWait(150);
        QCOMPARE(f->service.count(kTgPoll), polls);
    }

    void leavingWhileTheStartRuns() {
        f->service.route(
            "POST", kTgStart,
            FakeService::delayed(
                LocalReply::json(
                    QJsonDocument(QJsonObject{{"deep_link", kDeepLink}, {"nonce", "n"}}).toJson()),
                80));
        auto vm = make();
        vm->switchTab(int(AuthViewModel::AuthTab::Telegram));
        vm->continueWithTelegram();
        // Destroyed before the event loop has run, so the start reply finds no view model: no link
        // is opened and no poll begins.
        vm.reset();
        QTest::qWait(200);
        QVERIFY(f->opened.isEmpty());
        QCOMPARE(f->service.count(kTgPoll), 0);
    }

    void registrationNeedingActivationShowsTheOverlay() {
        auto vm = make();
        QSignalSpy done(vm.get(), &AuthViewModel::done);
        registerNeedingActivation(*vm);
        QCOMPARE(vm->activateLink(), std::optional<QString>(kActivateLink));
        QTRY_COMPARE(f->vpn.calls, QStringList{"connect 0"});
        // The register reply has no "uuid", so the tunnel can only get this value from an account
        // read.
        QCOMPARE(f->vpn.connectUids, QStringList{"5b0c3c1e-uuid"});
        QTRY_COMPARE(vm->tunnelNoteText(), std::optional<QString>(mt("auth.tempTunnelOk")));
        // Only the note of a tunnel still coming up is shown.
        QCOMPARE(vm->visibleTunnelNote(), QString());
        // Repeated reads of an unconfirmed account must keep the overlay open without reporting
        // done.
        QTRY_VERIFY(f->service.count(kMe) >= 3);
        QCOMPARE(done.size(), 0);
        vm->openActivationBot();
        QCOMPARE(f->opened, QStringList{kActivateLink});

        *confirmed = true;
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(!vm->polling());
        // The tunnel stays up after the activation.
        QCOMPARE(f->vpn.calls, QStringList{"connect 0"});
        QCOMPARE(f->vpn.status(), VpnStatus::connected);
    }

    void temporaryTunnel_data() {
        QTest::addColumn<bool>("uuid");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("noteKey");
        QTest::newRow("up") << true << true << QStringList{"connect 0"} << "auth.tempTunnelOk";
        // The attempt is still recorded when it fails, so the expected calls equal those of the
        // first row; only the note differs. An empty key stands for no note at all.
        QTest::newRow("cannot start") << true << false << QStringList{"connect 0"} << "";
        QTest::newRow("no access key") << false << true << QStringList{} << "";
    }
    void temporaryTunnel() {
        QFETCH(bool, uuid);
        QFETCH(bool, connects);
        QFETCH(QStringList, calls);
        QFETCH(QString, noteKey);
        *withUuid = uuid;
        f->vpn.connectEndsIn = connects ? VpnStatus::connected : VpnStatus::error;
        // The 60 ms delay keeps the account read open long enough to see the note of a tunnel
        // coming up.
        f->service.route("GET", kMe, [u = withUuid](const LocalRequest&) {
            return FakeService::delayed(
                LocalReply::json(
                    QJsonDocument(SignInFixture::account(false, *u)).toJson(QJsonDocument::Compact)),
                60);
        });
        auto vm = make();
        registerNeedingActivation(*vm);
        // While the account is read, the note says the tunnel is coming up.
        QCOMPARE(vm->visibleTunnelNote(), mt("auth.tempTunnel"));
        const std::optional<QString> note =
            noteKey.isEmpty() ? std::nullopt : std::optional<QString>(mt(noteKey));
        // Waiting for the final note also settles the tunnel's outcome. Without it, the empty call
        // list of the row without an access key would match before the account was even read.
        QTRY_COMPARE(vm->tunnelNoteText(), note);
        QCOMPARE(f->vpn.calls, calls);
        QCOMPARE(f->vpn.connectUids, calls.isEmpty() ? QStringList() : QStringList{"5b0c3c1e-uuid"});
        // A tunnel that fails or is never tried does not end the activation.
        QVERIFY(vm->activating());
        QVERIFY(vm->polling());
    }

    void checkNow_data() {
        QTest::addColumn<bool>("isConfirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("not yet") << false;
    }
    void checkNow() {
        QFETCH(bool, isConfirmed);
        // With the next poll an hour away, the result can only come from the explicit check.
        f->platform.timing.activationPoll = 1h;
        auto vm = make();
        QSignalSpy done(vm.get(), &AuthViewModel::done);
        registerNeedingActivation(*vm);
        // The start of the overlay reads the same account path. Waiting for the connect call makes
        // sure that read was answered before the flag changes.
        QTRY_VERIFY(!f->vpn.calls.isEmpty());
        *confirmed = isConfirmed;
        vm->checkActivation();
        QVERIFY(vm->busy());
        // Either outcome ends the wait, so the test does not require busy to be cleared once done
        // has been reported.
        QTRY_VERIFY(!vm->busy() || done.size() == 1);
        QCOMPARE(done.size(), isConfirmed ? 1 : 0);
        QCOMPARE(vm->error(), isConfirmed ? QString() : mt("auth.activateNotYet"));
        QCOMPARE(vm->polling(), !isConfirmed);
    }

    void cancelActivationSignsOut_data() {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("disconnectFails");
        QTest::newRow("after sign-up") << false << false;
        QTest::newRow("resumed") << true << false;
        QTest::newRow("disconnect fails") << true << true;
    }
    void cancelActivationSignsOut() {
        QFETCH(bool, resume);
        QFETCH(bool, disconnectFails);
        f->vpn.disconnectFails = disconnectFails;
        if (resume) {
            // Must be stored before make(), since the view model is expected to be activating as
            // soon as it has started.
            f->platform.secrets.put(SessionStore::kTokenKey, "tok-pending");
        }
        auto vm = make(false, resume);
        QSignalSpy done(vm.get(), &AuthViewModel::done);
        QSignalSpy cancelled(vm.get(), &AuthViewModel::activationCancelled);
        if (resume) {
            QVERIFY(vm->activating());
        } else {
            registerNeedingActivation(*vm);
        }
        // Cancelling is tested with a connect already recorded, so the disconnect has something to
        // undo.
        QTRY_VERIFY(!f->vpn.calls.isEmpty());
        QVERIFY(f->platform.secrets.contains(SessionStore::kTokenKey));
        vm->cancelActivation();
        QTRY_VERIFY(!vm->activating());
        // The token goes even in the row where the disconnect fails; a tunnel error must not keep
        // the user signed in.
        QVERIFY(!f->platform.secrets.contains(SessionStore::kTokenKey));
        QCOMPARE(f->vpn.calls.last(), QStringLiteral("disconnect"));
        // Only a resumed activation reports the cancel by signal. After a sign-up the screen
        // returns to the registration tab with the email kept.
        QCOMPARE(cancelled.size(), resume ? 1 : 0);
        QVERIFY(!vm->polling());
        QVERIFY(!vm->busy());
        QVERIFY(vm->activateLink() == std::nullopt);
        // The poll's replies that were on their way change nothing.
        *confirmed = true;
        // Five poll intervals with the account now confirmed: a poll still alive would report
        // done.
        QTest::qWait(100);
        QCOMPARE(done.size(), 0);
        if (!resume) {
            QCOMPARE(vm->tab(), AuthViewModel::AuthTab::Reg);
            QCOMPARE(vm->email(), QStringLiteral("vera@example.org"));
        }
    }

    void resumedActivationAsksForANewLink_data() {
        QTest::addColumn<bool>("resendWorks");
        QTest::addColumn<QString>("opens");
        QTest::newRow("link from the service") << true << kActivateLink;
        // The fallback is the bot's plain address, without a start parameter, so the button still
        // leads somewhere when no link could be fetched.
        QTest::newRow("resend fails: the bot") << false << "https://t.me/Mirvalo_bot";
    }
    void resumedActivationAsksForANewLink() {
        QFETCH(bool, resendWorks);
        QFETCH(QString, opens);
        if (!resendWorks) {
            f->service.json("POST", kResend, QJsonObject{{"detail", "boom"}}, 500);
        }
        f->platform.secrets.put(SessionStore::kTokenKey, "tok-pending");
        auto vm = make(false, true);
        QSignalSpy done(vm.get(), &AuthViewModel::done);
        QVERIFY(vm->activating());
        // No registration runs here, so its reply cannot supply an activation link; the view model
        // has to request one itself.
        QTRY_COMPARE(f->service.count(kResend), 1);
        QTRY_COMPARE(f->vpn.calls, QStringList{"connect 0"});
        QCOMPARE(f->vpn.connectUids, QStringList{"5b0c3c1e-uuid"});
        vm->openActivationBot();
        QCOMPARE(f->opened, QStringList{opens});
        *confirmed = true;
        // Confirmation completes the sign-in in both rows, whether or not the resend worked.
        QTRY_COMPARE(done.size(), 1);
    }

    void leavingDuringActivationStopsThePoll() {
        auto vm = make();
        registerNeedingActivation(*vm);
        QTRY_VERIFY(f->service.count(kMe) >= 2);
        vm.reset();
        // Gives an account read already sent time to be counted, so the second pause measures new
        // reads only.
        QTest::qWait(100);
        const int reads = f->service.count(kMe);
        QTest::qWait(100);
        QCOMPARE(f->service.count(kMe), reads);
    }
};

// The test class is declared in this source file, so its moc output has to be included after it;
// without that, the meta-object code Q_OBJECT needs would be missing at link time.
MIRVALO_TEST_GUILESS_MAIN(TestAuthFlows)
#include "test_auth_flows.moc"
