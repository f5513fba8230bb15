// The e-mail confirmation page, the login-code card and the onboarding page.
#include "i18n/mstrings.h"
#include "signin_fixture.h"
#include "support/test_main.h"
#include "ui/signin/email_required_view_model.h"
#include "ui/signin/login_code_view_model.h"
#include "ui/signin/onboarding_view_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {
// The same constant registers a canned reply and later looks up the recorded request, so the route
// a test sets and the one it checks cannot drift apart.
const QString kSend = QStringLiteral("/api/web/email-verify/send");
const QString kConfirm = QStringLiteral("/api/web/email-verify/confirm");
const QString kMe = QStringLiteral("/api/web/me");
const QString kGenerate = QStringLiteral("/device/generate-code");
} // namespace

// Drives the three sign-in view models without any QML. A test first registers the replies of the
// fake service, then builds a view model on the fixture's services, calls it and waits on its
// state or signals. Replies arrive through the event loop, so results are polled with the QTRY
// macros, while a plain check straight after a call tests what the call did before it returned.
// The clock text and onboarding tests use no services at all.
class TestSignInPages : public QObject {
    Q_OBJECT

    std::unique_ptr<SignInFixture> f;

    // The view model gets a raw pointer to services the fixture owns, so it must not outlive `f`.
    // Tests keep that rule by holding it in a local variable, which is gone before cleanup()
    // resets the fixture.
    template <class T> std::unique_ptr<T> make() {
        auto vm = std::make_unique<T>();
        vm->setServices(f->services.get());
        return vm;
    }

private Q_SLOTS:
    // Qt Test runs this before every data row as well as every test, so replies, recorded requests
    // and the clock never carry over. The token is stored before any view model exists, so each
    // test starts with one in place.
    void init() {
        f = std::make_unique<SignInFixture>();
        f->platform.secrets.put(SessionStore::kTokenKey, "tok-signed-in");
    }
    void cleanup() { f.reset(); }

    // An address typed in capitals is sent in lower case and shown as typed.
    void sendAndConfirm_data() {
        QTest::addColumn<bool>("needsMerge");
        QTest::newRow("new address") << false;
        QTest::newRow("address of another account") << true;
    }
    // One flag feeds both replies: `needs_merge` must come out as merge() after sending, and the
    // confirmation must end in done() whether or not accounts were merged.
    void sendAndConfirm() {
        QFETCH(bool, needsMerge);
        f->service.json("POST", kSend, QJsonObject{{"needs_merge", needsMerge}});
        f->service.json("POST", kConfirm, QJsonObject{{"merged", needsMerge}});
        auto vm = make<EmailRequiredViewModel>();
        QSignalSpy done(vm.get(), &EmailRequiredViewModel::done);
        vm->setEmail("  Vera@Example.ORG ");
        // A leftover code, put there so that the empty code() checked after sending proves that
        // send() cleared it.
        vm->setCode("999");
        vm->send();
        // Checked before the event loop runs again, so send() has to raise busy itself before it
        // returns.
        QVERIFY(vm->busy());
        QTRY_VERIFY(vm->sent());
        QVERIFY(!vm->busy());
        QCOMPARE(f->service.lastJson(kSend), (QJsonObject{{"email", "vera@example.org"}}));
        QCOMPARE(vm->sentTo(), mt("email.reqSentTo", {{"email", "Vera@Example.ORG"}}));
        QCOMPARE(vm->merge(), needsMerge);
        QCOMPARE(vm->code(), QString());

        vm->setCode(" 123456 ");
        vm->confirm();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(f->service.lastJson(kConfirm), (QJsonObject{{"code", "123456"}}));
        // The spinner stays until the page is replaced.
        QVERIFY(vm->busy());
    }

    // Each row fills just one of the two fields, and the filled one decides which call is tested.
    void fieldMessages_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::newRow("address without a point") << "vera@example"
                                                 << ""
                                                 << "auth.checkEmail";
        QTest::newRow("address with a blank") << "ve ra@example.org"
                                              << ""
                                              << "auth.checkEmail";
        QTest::newRow("five digits") << ""
                                     << "12345"
                                     << "auth.needCode";
        QTest::newRow("a letter among six") << ""
                                            << "12a456"
                                            << "auth.needCode";
    }
    void fieldMessages() {
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QString, key);
        auto vm = make<EmailRequiredViewModel>();
        vm->setEmail(email);
        vm->setCode(code);
        // An empty address marks a code row: "12345" goes to confirm(), while "vera@example" goes
        // to send().
        if (email.isEmpty()) {
            vm->confirm();
        } else {
            vm->send();
        }
        QCOMPARE(vm->error(), mt(key));
        QVERIFY(!vm->busy());
        // Gives a request sent by mistake time to reach the service; without the pause the empty
        // list would prove little.
        QTest::qWait(20);
        QVERIFY(f->service.allRequests().isEmpty());
    }

    void refusalsShowTheirText_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("key");
        QTest::newRow("merge needs a password") << kSend << "merge_needs_login"
                                                << "err.mergeNeedsLogin";
        QTest::newRow("too soon") << kSend << "too_soon"
                                  << "err.tooSoon";
        QTest::newRow("wrong code") << kConfirm << "invalid_code"
                                    << "err.invalidCode";
        QTest::newRow("expired code") << kConfirm << "code_expired"
                                      << "err.codeExpired";
    }
    // The path picks both the route that refuses and the call that is made, so one body covers
    // both steps.
    void refusalsShowTheirText() {
        QFETCH(QString, path);
        QFETCH(QString, detail);
        QFETCH(QString, key);
        f->service.json("POST", path, QJsonObject{{"detail", detail}}, 400);
        auto vm = make<EmailRequiredViewModel>();
        QSignalSpy done(vm.get(), &EmailRequiredViewModel::done);
        // Both fields are well formed, so the local checks pass and the message can come only from
        // the service's refusal.
        vm->setEmail("vera@example.org");
        vm->setCode("123456");
        if (path == kSend) {
            vm->send();
        } else {
            vm->confirm();
        }
        QTRY_VERIFY(!vm->busy());
        QCOMPARE(vm->error(), mt(key));
        QCOMPARE(done.size(), 0);
    }

    void changeAddressGoesBack() {
        // An empty object is enough for sent() to turn true; `needs_merge` may be absent.
        f->service.json("POST", kSend, QJsonObject{});
        f->service.json("POST", kConfirm, QJsonObject{{"detail", "invalid_code"}}, 400);
        auto vm = make<EmailRequiredViewModel>();
        vm->setEmail("vera@example.org");
        vm->send();
        QTRY_VERIFY(vm->sent());
        vm->setCode("123456");
        vm->confirm();
        // The refused code has to leave an error first, otherwise the later check that
        // changeAddress() clears it would pass on its own.
        QTRY_VERIFY(!vm->error().isEmpty());
        vm->changeAddress();
        QVERIFY(!vm->sent());
        QCOMPARE(vm->error(), QString());
        QCOMPARE(vm->email(), QStringLiteral("vera@example.org"));
    }

    // The column is a QJsonValue because a row must be able to hold JSON null as well as a string.
    // Null and an address of blanks both count as having none.
    void checkFindsAnAddressAddedElsewhere_data() {
        QTest::addColumn<QJsonValue>("email");
        QTest::addColumn<bool>("done");
        QTest::newRow("added") << QJsonValue("vera@example.org") << true;
        QTest::newRow("still none") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("only blanks") << QJsonValue("   ") << false;
    }
    void checkFindsAnAddressAddedElsewhere() {
        QFETCH(QJsonValue, email);
        QFETCH(bool, done);
        f->service.json("GET", kMe, QJsonObject{{"id", 7}, {"email", email}});
        auto vm = make<EmailRequiredViewModel>();
        QSignalSpy doneSpy(vm.get(), &EmailRequiredViewModel::done);
        vm->check();
        QVERIFY(vm->busy());
        if (done) {
            QTRY_COMPARE(doneSpy.size(), 1);
        } else {
            // Finding no address is a normal outcome: the page becomes usable again with no error,
            // and it does not move on to the code step.
            QTRY_VERIFY(!vm->busy());
            QCOMPARE(doneSpy.size(), 0);
            QCOMPARE(vm->error(), QString());
            QVERIFY(!vm->sent());
        }
    }

    // A check that gets no reply ends as quietly as one that finds nothing: busy drops, and
    // neither an error nor done() follows.
    void checkWithoutConnectionLeavesThePage() {
        f->service.drop("GET", kMe);
        auto vm = make<EmailRequiredViewModel>();
        QSignalSpy done(vm.get(), &EmailRequiredViewModel::done);
        vm->check();
        QTRY_VERIFY(!vm->busy());
        QCOMPARE(done.size(), 0);
        QCOMPARE(vm->error(), QString());
    }

    void signOutWaitsForTheRunningCall() {
        // The 100 ms delay keeps check() in flight while the next three calls are made.
        f->service.route("GET", kMe, FakeService::delayed(LocalReply::json(R"({"id":7})"), 100));
        auto vm = make<EmailRequiredViewModel>();
        QSignalSpy logout(vm.get(), &EmailRequiredViewModel::logoutRequested);
        vm->check();
        vm->logout();
        vm->send();
        vm->changeAddress();
        QCOMPARE(logout.size(), 0);
        QTRY_VERIFY(!vm->busy());
        QCOMPARE(f->service.allRequests().size(), 1);
        // The earlier logout() was dropped, not queued: the total is 1 after this second call,
        // where a replayed one would make it 2.
        vm->logout();
        QCOMPARE(logout.size(), 1);
    }

    void leavingMidCallTouchesNothing() {
        f->service.route("POST", kSend, FakeService::delayed(LocalReply::json("{}"), 80));
        auto vm = make<EmailRequiredViewModel>();
        vm->setEmail("vera@example.org");
        vm->send();
        // Destroys the view model while its request is still pending.
        vm.reset();
        QTRY_COMPARE(f->service.count(kSend), 1);
        // Outlasts the 80 ms delay, so the reply lands after the view model is gone. Nothing is
        // asserted here; touching the dead object would show up as a crash.
        QTest::qWait(150);
    }

    // A code with a lifetime of 600 s shows 9:57 first and goes 597 s after it arrived.
    void loginCodeCountsDown() {
        f->service.json("POST", kGenerate, QJsonObject{{"code", "482913"}, {"ttl", 600}});
        auto vm = make<LoginCodeViewModel>();
        vm->get();
        QVERIFY(vm->busy());
        QTRY_VERIFY(vm->showing());
        QCOMPARE(f->service.lastJson(kGenerate), (QJsonObject{{"platform", "login"}}));
        QCOMPARE(vm->loginCode(), QStringLiteral("482913"));
        QCOMPARE(vm->left(), 597);
        QCOMPARE(vm->leftText(), mt("acct.loginCodeLeft", {{"t", "9:57"}}));
        QVERIFY(vm->ticking());

        // Asking again while a code is showing must not fetch another, so the request count stays
        // at 1.
        vm->get();
        QTest::qWait(20);
        QCOMPARE(f->service.count(kGenerate), 1);

        // Only the fixture's clock moves, so ten minutes pass at once: 597 - 592 = 5 s left, then
        // 4 s more leaves 1, and the last second brings it to 0. QTRY waits for the view model to
        // notice each jump.
        f->platform.clock.advanceMs(592'000);
        QTRY_COMPARE(vm->left(), 5);
        QCOMPARE(vm->leftText(), mt("acct.loginCodeLeft", {{"t", "0:05"}}));
        f->platform.clock.advanceMs(4'000);
        QTRY_COMPARE(vm->left(), 1);
        QVERIFY(vm->showing());
        f->platform.clock.advanceMs(1'000);
        QTRY_VERIFY(!vm->showing());
        QCOMPARE(vm->left(), 0);
        QVERIFY(!vm->ticking());
        // Running out is not a failure, so the code disappears without a message.
        QCOMPARE(vm->error(), QString());
    }

    // A refusal and a successful reply with an empty code end the same way: the general message is
    // shown, not the service's detail, and no countdown starts.
    void loginCodeFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 403 << QByteArray(R"({"detail":"trial_pending"})");
        QTest::newRow("empty code") << 200 << QByteArray(R"({"code":"","ttl":600})");
    }
    void loginCodeFailure() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        f->service.route("POST", kGenerate, LocalReply::json(body, status));
        auto vm = make<LoginCodeViewModel>();
        vm->get();
        QTRY_VERIFY(!vm->busy());
        QCOMPARE(vm->error(), mt("acct.loginCodeFail"));
        QVERIFY(!vm->showing());
        QVERIFY(!vm->ticking());
    }

    // Seconds are padded to two digits and minutes are not; a negative value is shown as zero.
    void clockText_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("597") << 597 << "9:57";
        QTest::newRow("5") << 5 << "0:05";
        QTest::newRow("60") << 60 << "1:00";
        QTest::newRow("0") << 0 << "0:00";
        QTest::newRow("negative") << -3 << "0:00";
    }
    void clockText() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(LoginCodeViewModel::clockText(seconds), text);
    }

    void onboardingEntrance_data() {
        QTest::addColumn<int>("piece");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("value");
        QTest::newRow("logo at the start") << int(OnboardingViewModel::logo) << 0.0 << 0.0;
        QTest::newRow("logo at its end") << int(OnboardingViewModel::logo) << 0.55 << 1.0;
        QTest::newRow("title before its interval") << int(OnboardingViewModel::title) << 0.1 << 0.0;
        // Halfway through its interval the cubic ease-out is at 1 - 0.5^3.
        QTest::newRow("body halfway") << int(OnboardingViewModel::body) << 0.575 << 0.875;
        // The same eased value as the row above at a later progress, since each piece runs over
        // its own interval.
        QTest::newRow("buttons halfway") << int(OnboardingViewModel::buttons) << 0.75 << 0.875;
        QTest::newRow("buttons at the end") << int(OnboardingViewModel::buttons) << 1.0 << 1.0;
        // Progress beyond 1 is clamped, so a piece never overshoots its final value.
        QTest::newRow("past the end") << int(OnboardingViewModel::title) << 1.4 << 1.0;
    }
    void onboardingEntrance() {
        QFETCH(int, piece);
        QFETCH(double, progress);
        QFETCH(double, value);
        OnboardingViewModel vm;
        // The eased values are floating point, so they are compared within a small tolerance.
        QVERIFY(qAbs(vm.entrance(piece, progress) - value) < 1e-9);
    }

    // The signals are counted right after the calls with no wait, so both must be emitted
    // synchronously, once each.
    void onboardingActions() {
        OnboardingViewModel vm;
        QSignalSpy start(&vm, &OnboardingViewModel::startRequested);
        QSignalSpy have(&vm, &OnboardingViewModel::haveAccountRequested);
        vm.start();
        vm.haveAccount();
        QCOMPARE(start.size(), 1);
        QCOMPARE(have.size(), 1);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestSignInPages)
#include "test_signin_pages.moc"
