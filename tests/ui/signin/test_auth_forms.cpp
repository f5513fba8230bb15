// The sign-in screen's forms: the tab it opens on, the field messages, every path that signs in
// with an e-mail, a password or a code, refusals, the busy flag and the invite code.
#include "i18n/mstrings.h"
#include "signin_fixture.h"
#include "support/test_main.h"
#include "ui/signin/auth_view_model.h"
#include "ui/signin/signin_checks.h"

#include <QSignalSpy>
#include <QTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {
// The routes that the tests replace and the data rows name, so that a row can pair an action with
// the request it is expected to send.
const QString kRegister = QStringLiteral("/api/web/auth/register");
const QString kLogin = QStringLiteral("/api/web/auth/email");
const QString kCode = QStringLiteral("/api/web/auth/code");
const QString kCodeSend = QStringLiteral("/api/web/auth/email-code/send");
const QString kCodeVerify = QStringLiteral("/api/web/auth/email-code/verify");

// Fills the fields and presses the form's call-to-action.
void act(AuthViewModel& vm, const QString& action) {
    // Lets a data row choose the call by name. A name that is not listed does nothing, so a
    // misspelt row shows up as a missing message or request. "codeVerify" goes straight to the
    // check without asking for a code first.
    if (action == "register") {
        vm.registerAccount();
    } else if (action == "login") {
        vm.login();
    } else if (action == "botCode") {
        vm.verifyCode();
    } else if (action == "codeSend") {
        // The form for e-mailed codes is opened before the code is requested, as it is on the
        // screen.
        vm.showEmailCodeForm();
        vm.emailCodeSend();
    } else if (action == "codeVerify") {
        vm.emailCodeVerify();
    }
}
} // namespace

class TestAuthForms : public QObject {
    Q_OBJECT

    std::unique_ptr<SignInFixture> f;

    // start() comes last because it picks the opening tab from `loginFirst` and reads a stored
    // invite code. Anything a test wants found at the start has to be in the settings before this
    // call.
    std::unique_ptr<AuthViewModel> make(bool loginFirst = false) {
        auto vm = std::make_unique<AuthViewModel>();
        vm->setServices(f->services.get());
        vm->setLoginFirst(loginFirst);
        vm->start();
        return vm;
    }

private Q_SLOTS:
    void init() { f = std::make_unique<SignInFixture>(); }
    // The view model refers to the fixture's services by a plain pointer. It is local to each test
    // and already destroyed here, so the fixture can go.
    void cleanup() { f.reset(); }

    void opensOnItsTab_data() {
        QTest::addColumn<bool>("loginFirst");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("footer");
        QTest::addColumn<bool>("invite");
        QTest::newRow("have an account") << true << int(AuthViewModel::AuthTab::Email) << true << false;
        QTest::newRow("get started") << false << int(AuthViewModel::AuthTab::Reg) << false << true;
    }
    void opensOnItsTab() {
        QFETCH(bool, loginFirst);
        QFETCH(int, tab);
        QFETCH(bool, footer);
        QFETCH(bool, invite);
        auto vm = make(loginFirst);
        QCOMPARE(vm->tabIndex(), tab);
        QCOMPARE(vm->footerVisible(), footer);
        QCOMPARE(vm->inviteVisible(), invite);
    }

    // Each row breaks one rule and gives the key of the message expected, except for the row that
    // breaks several to fix their order. Fields the action does not use are left empty.
    void fieldMessagesBeforeAnyRequest_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        const QString ok = "vera@example.org";
        // Three blanks count as no name, so the name is judged after trimming.
        QTest::newRow("sign-up, blank name") << "register"
                                             << "   " << ok << "secret-pass"
                                             << ""
                                             << "auth.needName";
        QTest::newRow("sign-up, no point after the at-sign") << "register"
                                                             << "Vera"
                                                             << "vera@example"
                                                             << "secret-pass"
                                                             << ""
                                                             << "auth.checkEmail";
        QTest::newRow("sign-up, blank inside the address") << "register"
                                                           << "Vera"
                                                           << "ve ra@example.org"
                                                           << "secret-pass"
                                                           << ""
                                                           << "auth.checkEmail";
        QTest::newRow("sign-up, two at-signs") << "register"
                                               << "Vera"
                                               << "vera@x@example.org"
                                               << "secret-pass"
                                               << ""
                                               << "auth.checkEmail";
        // All three fields are wrong: the name is empty, the address has no at-sign and the
        // password has five characters. Only the message for the name may appear, so it is checked
        // before the others.
        QTest::newRow("sign-up, name checked first") << "register"
                                                     << ""
                                                     << "bad"
                                                     << "short"
                                                     << ""
                                                     << "auth.needName";
        // One short of the limit: the sign-up in eachPathSignsIn passes with eight characters.
        QTest::newRow("sign-up, 7-character password") << "register"
                                                       << "Vera" << ok << "1234567"
                                                       << ""
                                                       << "auth.passShort";
        QTest::newRow("sign-in, bad address") << "login"
                                              << ""
                                              << "vera.example.org"
                                              << "pw"
                                              << ""
                                              << "auth.checkEmail";
        // Sign-in asks for a password that is not empty and has a message of its own for that,
        // apart from the one for a short password at sign-up.
        QTest::newRow("sign-in, empty password") << "login"
                                                 << "" << ok << ""
                                                 << ""
                                                 << "auth.needPass";
        // There is a domain with a point, but nothing before the at-sign.
        QTest::newRow("e-mailed code, bad address") << "codeSend"
                                                    << ""
                                                    << "@example.org"
                                                    << ""
                                                    << ""
                                                    << "auth.checkEmail";
        QTest::newRow("e-mailed code, five digits") << "codeVerify"
                                                    << "" << ok << ""
                                                    << "12345"
                                                    << "auth.needCode";
        // The length is right at six characters, so this row fails on the letter alone.
        QTest::newRow("bot code, a letter") << "botCode"
                                            << ""
                                            << ""
                                            << ""
                                            << "12a456"
                                            << "auth.needCode";
        // Also six characters long. Trimming removes blanks at the ends only, so the one in the
        // middle stays and spoils the code.
        QTest::newRow("bot code, blank inside") << "botCode"
                                                << ""
                                                << ""
                                                << ""
                                                << "12 456"
                                                << "auth.needCode";
        QTest::newRow("bot code, seven digits") << "botCode"
                                                << ""
                                                << ""
                                                << ""
                                                << "1234567"
                                                << "auth.needCode";
    }
    void fieldMessagesBeforeAnyRequest() {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, key);
        auto vm = make();
        vm->setName(name);
        vm->setEmail(email);
        vm->setPassword(password);
        vm->setCode(code);
        act(*vm, action);
        // Compared at once, without waiting: the message is set during the call itself, since no
        // reply is involved.
        QCOMPARE(vm->error(), mt(key));
        QVERIFY(!vm->busy());
        // Runs the event loop for a moment, so that a request sent by mistake has time to reach
        // the service and be counted.
        QTest::qWait(20);
        QVERIFY(f->service.allRequests().isEmpty());
    }

    // The checks look at the whole text: blanks and line ends around it go, anything inside stays.
    void wholeTextChecks_data() {
        // These rows test emailOk() and codeOk() directly, without a view model, and aim at the
        // ends of the text, where a pattern that stops at a line end could accept too much.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        const QString mail = "vera@example.org";
        QTest::newRow("address") << "email" << mail << true;
        QTest::newRow("address, line feed") << "email" << mail + "\n" << true;
        QTest::newRow("address, CR LF") << "email" << mail + "\r\n" << true;
        QTest::newRow("address, leading blank") << "email"
                                                << " " + mail << true;
        // The line feed here lies between two addresses, so trimming leaves it in place. Each line
        // alone would be a valid address, but the text as a whole must be refused.
        QTest::newRow("address, a second line") << "email" << mail + "\nx@y.org" << false;
        QTest::newRow("code") << "code"
                              << "123456" << true;
        QTest::newRow("code, line feed") << "code"
                                         << "123456\n"
                                         << true;
        QTest::newRow("code, CR LF") << "code"
                                     << "123456\r\n"
                                     << true;
        QTest::newRow("code, leading blank") << "code"
                                             << " 123456" << true;
        // A NUL is not white space, so trimming keeps it and the text is seven characters long. It
        // is appended as a QChar because a plain C string would end at it.
        QTest::newRow("code, NUL") << "code" << QString("123456") + QChar(0) << false;
        // Three digits, a NUL and two digits make six characters, so a check of the length alone
        // would let this through.
        QTest::newRow("code, NUL inside") << "code" << QString("123") + QChar(0) + "45" << false;
        QTest::newRow("code, line feed inside") << "code"
                                                << "123\n456" << false;
    }
    void wholeTextChecks() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // Any kind other than "email" is taken as a code.
        QCOMPARE(kind == "email" ? emailOk(text) : codeOk(text), ok);
    }

    void eachPathSignsIn_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("sent");
        // The bodies are compared as whole objects, so a field too many fails the row just as a
        // missing one does. The values are the trimmed ones, apart from the password.
        QTest::newRow("sign-up activated at once")
            << "register" << kRegister
            << QJsonObject{{"name", "Vera"}, {"email", "vera@example.org"}, {"password", "        "}};
        QTest::newRow("e-mail and password")
            << "login" << kLogin << QJsonObject{{"email", "vera@example.org"}, {"password", "        "}};
        QTest::newRow("connection code") << "botCode" << kCode << QJsonObject{{"code", "123456"}};
        QTest::newRow("e-mailed code")
            << "codeVerify" << kCodeVerify << QJsonObject{{"email", "vera@example.org"}, {"code", "123456"}};
    }
    void eachPathSignsIn() {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(QJsonObject, sent);
        // One reply serves all four paths: a token together with "activated": true leads straight
        // to `done`, with no overlay.
        f->service.json("POST", path, QJsonObject{{"token", "tok-signed-in"}, {"activated", true}});
        auto vm = make();
        QSignalSpy done(vm.get(), &AuthViewModel::done);
        // Blanks around the name, the address and the code go; a password is taken as typed.
        vm->setName("  Vera ");
        vm->setEmail(" vera@example.org  ");
        // Eight blanks just meet the minimum length. If the password were trimmed it would be
        // empty, and both the sign-up and the sign-in would stop at a field message.
        vm->setPassword("        ");
        vm->setCode(" 123456 ");
        act(*vm, action);
        // The flag is set within the call, before any reply, so a second press is already held
        // back.
        QVERIFY(vm->busy());
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(f->service.lastJson(path), sent);
        // Waited for separately, so the test does not depend on the token being stored by the
        // moment `done` is emitted.
        QTRY_COMPARE(f->storedToken(), QStringLiteral("tok-signed-in"));
        QVERIFY(!vm->activating());
        // The temporary tunnel belongs to a pending activation; an ordinary sign-in must not bring
        // one up.
        QVERIFY(f->vpn.calls.isEmpty());
    }

    void emailedCodeForm() {
        // An empty object is enough: success is told by the status, and nothing is read from the
        // body that the form would miss.
        f->service.json("POST", kCodeSend, QJsonObject{});
        auto vm = make(true);
        vm->setEmail(" vera@example.org ");
        // A leftover code. Once a new one has been sent the field must be empty, so that the old
        // digits are not submitted with it.
        vm->setCode("111");
        vm->showEmailCodeForm();
        QVERIFY(vm->emailCodeMode());
        QVERIFY(!vm->emailCodeSent());
        vm->emailCodeSend();
        QTRY_VERIFY(vm->emailCodeSent());
        QVERIFY(!vm->busy());
        QCOMPARE(vm->code(), QString());
        QCOMPARE(f->service.lastJson(kCodeSend), (QJsonObject{{"email", "vera@example.org"}}));

        vm->setCode("654321");
        // Going back to the address discards the code typed for the previous one and asks for a
        // new send, but stays in the form for e-mailed codes.
        vm->anotherAddress();
        QVERIFY(!vm->emailCodeSent());
        QCOMPARE(vm->code(), QString());
        vm->showPasswordForm();
        QVERIFY(!vm->emailCodeMode());
    }

    // After a code went out, asking again within a minute is refused; the code still signs in for
    // its lifetime, so its field stays reachable: by the refusal itself and from step one.
    void aSentCodeStaysReachableWhileItLives() {
        f->service.json("POST", kCodeSend, QJsonObject{});
        auto vm = make(true);
        vm->showEmailCodeForm();
        vm->setEmail("vera@example.org");
        QVERIFY(!vm->emailCodeAtHand());
        vm->emailCodeSend();
        QTRY_VERIFY(vm->emailCodeSent());
        vm->anotherAddress();
        QVERIFY(!vm->emailCodeSent());
        vm->setEmail(" Vera@Example.org ");
        QVERIFY(vm->emailCodeAtHand());
        vm->setEmail("other@example.org");
        QVERIFY(!vm->emailCodeAtHand());
        vm->setEmail("vera@example.org");

        f->service.route("POST", kCodeSend, LocalReply::json(R"({"detail":"too_soon"})", 429));
        vm->emailCodeSend();
        QTRY_VERIFY(vm->emailCodeSent());
        QVERIFY(!vm->busy());
        QCOMPARE(vm->error(), mt(QStringLiteral("err.tooSoon")));

        vm->anotherAddress();
        vm->enterEmailCode();
        QVERIFY(vm->emailCodeSent());
        QCOMPARE(vm->error(), QString());
        QCOMPARE(f->service.count(kCodeSend), 2);

        // Once the code has expired the refusal is all there is: no field for a dead code.
        vm->anotherAddress();
        f->platform.clock.advanceMs(f->platform.timing.emailCodeLifetime.count());
        QVERIFY(!vm->emailCodeAtHand());
        vm->enterEmailCode();
        QVERIFY(!vm->emailCodeSent());
        vm->emailCodeSend();
        QTRY_COMPARE(vm->error(), mt(QStringLiteral("err.tooSoon")));
        QVERIFY(!vm->emailCodeSent());
    }

    void refusalShowsTheMappedMessage_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("key");
        QTest::newRow("wrong password") << "login" << kLogin << 401 << "invalid_credentials"
                                        << "err.invalidCreds";
        QTest::newRow("address taken") << "register" << kRegister << 409 << "email_exists"
                                       << "err.emailExists";
        QTest::newRow("wrong code") << "botCode" << kCode << 400 << "invalid_code"
                                    << "err.invalidCode";
        QTest::newRow("code again too soon") << "codeSend" << kCodeSend << 429 << "too_soon"
                                             << "err.tooSoon";
        // Status 0 is this table's mark for a connection that is dropped without any HTTP reply.
        QTest::newRow("no connection") << "login" << kLogin << 0 << ""
                                       << "shell.noConnection";
    }
    void refusalShowsTheMappedMessage() {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, detail);
        QFETCH(QString, key);
        if (status == 0) {
            f->service.drop("POST", path);
        } else {
            f->service.json("POST", path, QJsonObject{{"detail", detail}}, status);
        }
        auto vm = make();
        QSignalSpy done(vm.get(), &AuthViewModel::done);
        // Every field is filled with valid input, so whichever action the row names gets past the
        // field checks and the message has to come from the service.
        vm->setName("Vera");
        vm->setEmail("vera@example.org");
        vm->setPassword("secret-pass");
        vm->setCode("123456");
        act(*vm, action);
        // The flag must come down after a refusal as well, or the form would stay locked.
        QTRY_VERIFY(!vm->busy());
        QCOMPARE(vm->error(), mt(key));
        QCOMPARE(done.size(), 0);
        QVERIFY(!f->platform.secrets.contains(SessionStore::kTokenKey));
    }

    void registrationWithoutTokenOnlyFreesTheForm() {
        // Without a token there is no session to activate, so "activated": false alone must not
        // open the overlay. The form is simply released, with no message.
        f->service.json("POST", kRegister, QJsonObject{{"activated", false}});
        auto vm = make();
        QSignalSpy done(vm.get(), &AuthViewModel::done);
        vm->setName("Vera");
        vm->setEmail("vera@example.org");
        vm->setPassword("secret-pass");
        vm->registerAccount();
        QTRY_VERIFY(!vm->busy());
        QCOMPARE(vm->error(), QString());
        QVERIFY(!vm->activating());
        QCOMPARE(done.size(), 0);
    }

    void busyFlagHoldsBackEveryCall() {
        // The 150 ms delay keeps the first sign-in running while the other calls are made.
        f->service.route("POST", kLogin, FakeService::delayed(LocalReply::json(R"({"token":"t"})"), 150));
        auto vm = make(true);
        QSignalSpy done(vm.get(), &AuthViewModel::done);
        vm->setName("Vera");
        vm->setEmail("vera@example.org");
        vm->setPassword("secret-pass");
        // All the fields are valid, so the calls below are stopped by the busy flag and not by a
        // field message.
        vm->setCode("123456");
        vm->login();
        QVERIFY(vm->busy());
        vm->login();
        vm->registerAccount();
        vm->verifyCode();
        vm->continueWithTelegram();
        // Switching between the password and the e-mailed code is held back too, although it sends
        // nothing.
        vm->showEmailCodeForm();
        QVERIFY(!vm->emailCodeMode());
        QTRY_COMPARE(done.size(), 1);
        // Counted over all paths, not just the sign-in, so a request from any of the blocked
        // actions would be noticed.
        QCOMPARE(f->service.allRequests().size(), 1);
    }

    void switchingTabsResetsTheFormButKeepsTheFields() {
        auto vm = make();
        vm->setEmail("vera@example");
        vm->setName("Vera");
        vm->registerAccount();
        QVERIFY(!vm->error().isEmpty());
        vm->switchTab(int(AuthViewModel::AuthTab::Email));
        vm->showEmailCodeForm();
        vm->switchTab(int(AuthViewModel::AuthTab::BotCode));
        QCOMPARE(vm->error(), QString());
        QVERIFY(!vm->emailCodeMode());
        QCOMPARE(vm->email(), QStringLiteral("vera@example"));
        QCOMPARE(vm->name(), QStringLiteral("Vera"));
        QVERIFY(vm->footerVisible());
        vm->switchTab(9);
        QCOMPARE(vm->tab(), AuthViewModel::AuthTab::BotCode);
    }

    // A refusal that arrives after the user went to another tab does not land on that tab.
    void refusalAfterATabChangeIsDropped() {
        f->service.route(
            "POST", kLogin,
            FakeService::delayed(LocalReply::json(R"({"detail":"invalid_credentials"})", 401), 100));
        auto vm = make(true);
        vm->setEmail("vera@example.org");
        vm->setPassword("secret-pass");
        vm->login();
        vm->switchTab(int(AuthViewModel::AuthTab::BotCode));
        QVERIFY(!vm->busy());
        QTRY_COMPARE(f->service.count(kLogin), 1);
        QTest::qWait(250);
        QCOMPARE(vm->error(), QString());
        QVERIFY(!vm->busy());
    }

    void inviteCodeIsStoredAtEveryChange() {
        auto vm = make();
        // With no code stored, the block starts folded.
        QVERIFY(!vm->showInvite());
        vm->expandInvite();
        QVERIFY(vm->showInvite());
        vm->setInvite("k7");
        QCOMPARE(vm->invite(), QStringLiteral("K7"));
        QCOMPARE(f->platform.settings.string(RefInvite::kKey), std::optional<QString>("K7"));
        // The field keeps the hyphen as typed, while the stored code leaves it out: "k7m-2" shows
        // as "K7M-2" and is saved as "K7M2".
        vm->setInvite("k7m-2");
        QCOMPARE(vm->invite(), QStringLiteral("K7M-2"));
        QCOMPARE(f->platform.settings.string(RefInvite::kKey), std::optional<QString>("K7M2"));
        // Clearing the field removes the setting altogether instead of storing an empty text, so
        // no invite is pending afterwards.
        vm->setInvite("");
        QCOMPARE(f->platform.settings.string(RefInvite::kKey), std::nullopt);
    }

    void pendingInviteOpensTheBlock() {
        f->platform.settings.setString(RefInvite::kKey, "K7M2PQ4");
        // Started on the sign-in tab, where the invite block itself is not visible. The stored
        // code must be loaded and the block unfolded all the same, ready for a tab that shows it.
        auto vm = make(true);
        QVERIFY(vm->showInvite());
        QCOMPARE(vm->invite(), QStringLiteral("K7M2PQ4"));
        QVERIFY(!f->service.allRequests().size());
    }

    void openBotForCodeAsksForACode() {
        auto vm = make();
        vm->openBotForCode();
        QCOMPARE(f->opened, QStringList{"https://t.me/Mirvalo_bot?start=code"});
        QVERIFY(!vm->linkFailed());
        // The opener reads this flag at each call, so the same view model now meets a failure and
        // has to report it.
        f->openerWorks = false;
        vm->openBotForCode();
        QVERIFY(vm->linkFailed());
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestAuthForms)
#include "test_auth_forms.moc"
