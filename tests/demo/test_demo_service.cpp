// The demo world's service and exit probes, through the client's own service client.
#include "api/mirvalo_api.h"
#include "auth/device_id.h"
#include "auth/session_store.h"
#include "demo/demo_world.h"
#include "i18n/mstrings.h"
#include "i18n/string_table.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Checks the demo service from the client's side: a test starts a DemoWorld, signs a Client in by
// password, code, Telegram page or registration, and compares the parsed answers with the accounts
// the world holds. Steps a person would take in a browser go through browse(), which uses no
// Client and so carries none of its session. State lives in the world, so two Clients of one world
// see each other's effects, while separate tests start from fresh accounts. The last tests cover
// the exit probes and the JSON link that describes a world to another process.
struct Client {
    explicit Client(const ServiceEndpoints& endpoints) { tp.endpoints = endpoints; }
    // Declared first because the members below are initialised from its endpoints, clock, timing
    // and stores, and C++ initialises members in declaration order. In the same way api has to
    // stay last.
    TestPlatform tp;
    ApiDirectory directory{tp.endpoints, tp.clock, tp.timing};
    SessionStore session{tp.secrets, tp.settings};
    DeviceId deviceId{tp.settings};
    MirvaloApi api{directory, session, deviceId};
};

// Sends a bare GET with a network manager of its own and blocks until the answer is in. No token
// is passed, so a page opened this way has to recognise the user by its URL alone.
HttpResult browse(const QUrl& url) {
    QNetworkAccessManager http;
    return QCoro::waitFor(performRequest(&http, HttpRequest{"GET", url, {}, {}, {}}, {}, {}));
}

// A client signed in to a demo account with the shared password.
std::unique_ptr<Client> signedIn(DemoWorld& world, const QString& email) {
    auto c = std::make_unique<Client>(world.endpoints());
    // A refused login only warns, and the client is returned without a session. The caller notices
    // at its next request; serversSpeakTheClientsTables relies on this and skips accounts for
    // which me() is empty.
    if (!QCoro::waitFor(c->api.login(email, DemoService::kPassword)).ok) {
        qWarning("could not sign in as %s", qPrintable(email));
    }
    return c;
}

QString traceIp(const QUrl& url) {
    const HttpResult result = browse(url);
    for (const QString& line : QString::fromUtf8(result.body()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("ip="))) {
            return line.mid(3);
        }
    }
    return {};
}

// Six digits that are none of `codes`.
QString codeOtherThan(const QStringList& codes) {
    QString code = QStringLiteral("000000");
    // Counts up, padded to six digits, until the code is free. With 000000 and 000001 taken, n = 1
    // gives 000001, which is taken too, and n = 2 gives 000002. It tries at most one number more
    // than the list holds.
    for (int n = 1; codes.contains(code); ++n) {
        code = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
    }
    return code;
}

} // namespace

class TestDemoService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signInAndTheAccount() {
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        // Asked before any login, so the account read further down is known to come from the
        // session and not to be served to anyone.
        QVERIFY(!QCoro::waitFor(c.api.me()).has_value());
        // The failed login comes first to show that it does not stand in the way of the right
        // password.
        QVERIFY(!QCoro::waitFor(c.api.login(DemoService::kEmail, QStringLiteral("wrong"))).ok);
        QVERIFY(QCoro::waitFor(c.api.login(DemoService::kEmail, DemoService::kPassword)).ok);
        const std::optional<Account> account = QCoro::waitFor(c.api.me());
        QVERIFY(account.has_value());
        QCOMPARE(account->uuid, std::optional<QString>(DemoService::kUuid));
        QVERIFY(account->lockedServers.isEmpty()); // Standard has every country
        const QList<ServerItem> servers = QCoro::waitFor(c.api.servers(account));
        QCOMPARE(servers.first().id, 0);
        QVERIFY(std::any_of(servers.cbegin(), servers.cend(),
                            [](const ServerItem& s) { return s.russiaAccess(); }));
        // These four calls check just that the service answers in a form the client can parse.
        // Their contents are covered by other tests.
        QVERIFY(QCoro::waitFor(c.api.parentalSelf()).has_value());
        QVERIFY(QCoro::waitFor(c.api.vpnDevices()).has_value());
        QVERIFY(QCoro::waitFor(c.api.tavrinDevices()).has_value());
        QVERIFY(!QCoro::waitFor(c.api.faq(QStringLiteral("en"))).isEmpty());
    }

    // Linked when the bot's page of this linking is opened, never by waiting.
    void telegramLinkingWaitsForTheBotPage() {
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        QVERIFY(QCoro::waitFor(c.api.login(DemoService::kEmail, DemoService::kPassword)).ok);
        // The answer has two halves: the deep link is what the user opens, the nonce is what the
        // client polls with. Polling alone must not confirm anything.
        const std::optional<TelegramStart> start = QCoro::waitFor(c.api.attachTelegramStart());
        QVERIFY(start.has_value());
        QVERIFY(start->deepLink.startsWith(world.service.origin() + QStringLiteral("/telegram/link?")));
        // Several polls in a row, so a service that confirmed after some number of questions would
        // be caught.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(QCoro::waitFor(c.api.attachTelegramPoll(start->nonce)), QStringLiteral("pending"));
        }
        QVERIFY(!QCoro::waitFor(c.api.me())->telegramId.has_value());
        // Keeps the page's address and changes the query, so the 404 is about the unknown nonce.
        // The poll after it shows that the real linking was left pending.
        QUrl wrong(start->deepLink);
        wrong.setQuery(QStringLiteral("nonce=other"));
        QCOMPARE(browse(wrong).status(), 404);
        QCOMPARE(QCoro::waitFor(c.api.attachTelegramPoll(start->nonce)), QStringLiteral("pending"));

        QCOMPARE(browse(QUrl(start->deepLink)).status(), 200);
        QCOMPARE(QCoro::waitFor(c.api.attachTelegramPoll(start->nonce)), QStringLiteral("ok"));
        QVERIFY(QCoro::waitFor(c.api.me())->telegramId.has_value());
    }

    // One-tap Telegram: pending until the bot's page is opened, then one session of the bot's user.
    void telegramSignInWaitsForTheBotPage() {
        DemoWorld world;
        QVERIFY(world.start());
        // Not signed in: here the poll itself has to produce the session.
        Client c(world.endpoints());
        const std::optional<TelegramStart> start = QCoro::waitFor(c.api.telegramStart());
        QVERIFY(start.has_value());
        QVERIFY(start->deepLink.startsWith(world.service.botPage() + QStringLiteral("?start=")));
        // While the page is unopened the poll gives an empty optional. An unknown nonce gives the
        // same, so a caller cannot tell the two apart.
        QCOMPARE(QCoro::waitFor(c.api.telegramPoll(start->nonce)), std::optional<QString>());
        QCOMPARE(QCoro::waitFor(c.api.telegramPoll(QStringLiteral("other"))), std::optional<QString>());
        QCOMPARE(browse(QUrl(start->deepLink)).status(), 200);
        // The poll that finds the confirmation also leaves the client signed in, since me() works
        // right after it with no login call between.
        QVERIFY(QCoro::waitFor(c.api.telegramPoll(start->nonce)).has_value());
        QCOMPARE(QCoro::waitFor(c.api.me())->tgUsername, std::optional<QString>(QStringLiteral("timur_tg")));
        // The confirmation is spent.
        QCOMPARE(QCoro::waitFor(c.api.telegramPoll(start->nonce)), std::optional<QString>());
        QCOMPARE(browse(QUrl(start->deepLink)).status(), 404);
    }

    // Connection codes from the login-code card of a signed-in device and from the bot: each signs
    // in once, to its own account.
    void connectionCodesSignInOnce() {
        DemoWorld world;
        QVERIFY(world.start());
        // The login-code card belongs to a device with a session, so a second client is signed in
        // to issue the code that c will use.
        const std::unique_ptr<Client> other = signedIn(world, QStringLiteral("trial@mirvalo.test"));
        const std::optional<TavrinCode> card = QCoro::waitFor(other->api.loginCodeGenerate());
        QVERIFY(card.has_value());
        QCOMPARE(card->ttl, int(DemoService::kCodeTtlSecs));
        // The lookarounds accept a run of exactly six digits: 123456 is found on its own, but not
        // inside 1234567 or a longer number on the page.
        const QRegularExpression digits(QStringLiteral("(?<!\\d)(\\d{6})(?!\\d)"));
        const QString page =
            QString::fromUtf8(browse(QUrl(world.service.botPage() + QStringLiteral("?start=code"))).body());
        const QString bot = digits.match(page).captured(1);
        QVERIFY2(!bot.isEmpty(), qPrintable(page));

        Client c(world.endpoints());
        // Avoids both live codes, so the refusal cannot turn into a sign-in by chance.
        const AuthResult wrong = QCoro::waitFor(c.api.loginByCode(codeOtherThan({card->code, bot})));
        QVERIFY(!wrong.ok);
        QCOMPARE(wrong.error, std::optional<QString>(mt(QStringLiteral("err.invalidCode"))));
        QVERIFY(QCoro::waitFor(c.api.loginByCode(card->code)).ok);
        // The code opens the account of the device that issued it, not one chosen by the client
        // that types it.
        QCOMPARE(QCoro::waitFor(c.api.me())->email,
                 std::optional<QString>(QStringLiteral("trial@mirvalo.test")));
        QVERIFY(!QCoro::waitFor(c.api.loginByCode(card->code)).ok);
        // The leading space must be ignored. The client is still signed in as the trial account,
        // so this also shows that a code replaces the current session with the bot's user.
        QVERIFY(QCoro::waitFor(c.api.loginByCode(QStringLiteral(" ") + bot)).ok);
        QCOMPARE(QCoro::waitFor(c.api.me())->tgUsername, std::optional<QString>(QStringLiteral("timur_tg")));
    }

    // E-mailed codes: the letter lands in the mailbox page; the answer is the same for an address of
    // no account; the service's limits answer with their texts.
    void emailedCodeSignsIn() {
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        const QString nobody = QStringLiteral("nobody@mirvalo.test");
        // The sender is told "ok" even though no letter is written, so the answer does not reveal
        // whether the address has an account.
        QVERIFY(QCoro::waitFor(c.api.emailCodeSend(nobody)).ok);
        QVERIFY(world.service.mailbox.lastCode(nobody).isEmpty());

        // The space and the capital letter are normalised away. That is why the next request, for
        // the plain address, counts as a repeat and comes too soon.
        QVERIFY(QCoro::waitFor(c.api.emailCodeSend(QStringLiteral(" Demo@mirvalo.test"))).ok);
        const AuthResult again = QCoro::waitFor(c.api.emailCodeSend(DemoService::kEmail));
        QCOMPARE(again.error, std::optional<QString>(mt(QStringLiteral("err.tooSoon"))));
        const QString mail = QString::fromUtf8(
            browse(QUrl(world.service.origin() + QStringLiteral("/mailbox?to=") + DemoService::kEmail))
                .body());
        const QString code = world.service.mailbox.lastCode(DemoService::kEmail);
        QCOMPARE(code.size(), 6);
        QVERIFY(mail.contains(code));

        const QString wrong = codeOtherThan({code});
        // A code is bound to its address: the right digits for another address are refused.
        // Neither this try nor the wrong code after it uses up the real one, which still signs in
        // below.
        QCOMPARE(QCoro::waitFor(c.api.emailCodeVerify(nobody, code)).error,
                 std::optional<QString>(mt(QStringLiteral("err.invalidCode"))));
        QCOMPARE(QCoro::waitFor(c.api.emailCodeVerify(DemoService::kEmail, wrong)).error,
                 std::optional<QString>(mt(QStringLiteral("err.invalidCode"))));
        QVERIFY(QCoro::waitFor(c.api.emailCodeVerify(DemoService::kEmail, code)).ok);
        QCOMPARE(QCoro::waitFor(c.api.me())->uuid, std::optional<QString>(DemoService::kUuid));
        // Good once.
        QVERIFY(!QCoro::waitFor(c.api.emailCodeVerify(DemoService::kEmail, code)).ok);
    }

    // A new address: an account waiting for its Telegram confirmation until the activation page opens.
    void registrationWaitsForTheConfirmation() {
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        const QString email = QStringLiteral("new.user@mirvalo.test");
        const RegisterResult reg = QCoro::waitFor(c.api.register_(
            QStringLiteral("Ann"), QStringLiteral(" New.User@mirvalo.test "), QStringLiteral("12345678")));
        QVERIFY(reg.ok);
        QVERIFY(!reg.activated);
        QCOMPARE(reg.activateLink, std::optional<QString>(world.service.activationLink(email)));
        QVERIFY(reg.activateLink->startsWith(world.service.origin() + QStringLiteral("/")));

        // Registration signs the client in at once. The account is readable before it is
        // activated, and trialPending is what marks it as waiting.
        std::optional<Account> account = QCoro::waitFor(c.api.me());
        QVERIFY(account.has_value());
        QVERIFY(account->trialPending);
        QVERIFY(!account->telegramId.has_value());
        QCOMPARE(account->email, std::optional<QString>(email));
        // A new identity is required here, since an answer with the demo account's uuid would
        // otherwise pass for success.
        QVERIFY(account->uuid.has_value() && *account->uuid != DemoService::kUuid);
        // Asking again returns the link already given, so one the user has open stays valid. After
        // the confirmation the same call returns nothing.
        QCOMPARE(QCoro::waitFor(c.api.resendActivation()), reg.activateLink);

        // A link that names no registration confirms nothing.
        QUrl wrong(*reg.activateLink);
        wrong.setQuery(QStringLiteral("start=0000"));
        QCOMPARE(browse(wrong).status(), 404);
        QVERIFY(QCoro::waitFor(c.api.me())->trialPending);

        QCOMPARE(browse(QUrl(*reg.activateLink)).status(), 200);
        // Read again from the service, because the Account fetched earlier is a snapshot and does
        // not follow the activation.
        account = QCoro::waitFor(c.api.me());
        QVERIFY(account->telegramId.has_value());
        QVERIFY(!account->trialPending);
        QCOMPARE(QCoro::waitFor(c.api.resendActivation()), std::optional<QString>());

        // The new account signs in again with its own password; the demo account is unchanged.
        Client other(world.endpoints());
        // Uses a separate client, so the sign-in depends on the password the service stored and
        // not on the session c got from registering.
        QVERIFY(QCoro::waitFor(other.api.login(email, QStringLiteral("12345678"))).ok);
        QCOMPARE(QCoro::waitFor(other.api.me())->uuid, account->uuid);
        QVERIFY(QCoro::waitFor(other.api.login(DemoService::kEmail, DemoService::kPassword)).ok);
        QCOMPARE(QCoro::waitFor(other.api.me())->uuid, std::optional<QString>(DemoService::kUuid));
    }

    void registrationRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString taken = mt(QStringLiteral("err.emailExists"));
        QTest::newRow("the demo account") << "Ann" << DemoService::kEmail << "12345678" << taken;
        // Differs from the address registered in the test body by capitals alone, so the check for
        // taken addresses must ignore case.
        QTest::newRow("registered before") << "Bob"
                                           << "FIRST@mirvalo.test"
                                           << "12345678" << taken;
        // Seven characters, one fewer than the "12345678" that registration accepts. The address
        // is free, so the password is the sole reason to refuse.
        QTest::newRow("short password") << "Ann"
                                        << "second@mirvalo.test"
                                        << "1234567" << mt(QStringLiteral("auth.passShort"));
    }
    void registrationRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        // Gives the "registered before" row an address to collide with. It runs for the other rows
        // too, where it plays no part.
        QVERIFY(QCoro::waitFor(c.api.register_(QStringLiteral("First"), QStringLiteral("first@mirvalo.test"),
                                               QStringLiteral("abcdefgh")))
                    .ok);
        const RegisterResult reg = QCoro::waitFor(c.api.register_(name, email, password));
        QVERIFY(!reg.ok);
        QCOMPARE(reg.error, std::optional<QString>(message));
        // Matters for the short-password row, the one that uses this address: a refused
        // registration must not leave an account waiting for activation.
        QVERIFY(world.service.activationLink(QStringLiteral("second@mirvalo.test")).isEmpty());
    }

    // Every account of the table signs in with the one password and reads as README.md says.
    void tableAccounts_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("trial");
        QTest::addColumn<bool>("telegram");
        QTest::addColumn<QString>("org");
        QTest::addColumn<bool>("unlimited");
        // Devices is the length of the VPN device list. Others is the number of sessions besides
        // the one this test has just opened, so a row with 0 means that session is alone.
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("others");
        const QString org = QStringLiteral("Nordwind Logistics");
        QTest::newRow("demo") << "demo@mirvalo.test" << true << false << false << "" << false << 4 << 3;
        QTest::newRow("expired") << "expired@mirvalo.test" << false << false << false << "" << false << 1
                                 << 0;
        QTest::newRow("trial") << "trial@mirvalo.test" << true << true << true << "" << false << 1 << 0;
        QTest::newRow("member") << "member@mirvalo.test" << true << false << true << org << false << 1 << 1;
        QTest::newRow("admin") << "admin@mirvalo.test" << true << false << true << org << false << 1 << 0;
        QTest::newRow("unlimited") << "unlimited@mirvalo.test" << true << false << true << "" << true << 40
                                   << 1;
        QTest::newRow("new") << "new@mirvalo.test" << true << true << false << "" << false << 0 << 0;
        QTest::newRow("child") << "child@mirvalo.test" << true << false << false << "" << false << 1 << 1;
        // Has no e-mail address in its account data, although the test signs in with one. The test
        // body singles this row out when it checks the email field.
        QTest::newRow("telegram only") << "tg@mirvalo.test" << true << false << true << "" << false << 0 << 0;
    }
    void tableAccounts() {
        QFETCH(QString, email);
        QFETCH(bool, enabled);
        QFETCH(bool, trial);
        QFETCH(bool, telegram);
        QFETCH(QString, org);
        QFETCH(bool, unlimited);
        QFETCH(int, devices);
        QFETCH(int, others);
        DemoWorld world;
        QVERIFY(world.start());
        const auto c = signedIn(world, email);
        const std::optional<Account> a = QCoro::waitFor(c->api.me());
        QVERIFY(a.has_value());
        QCOMPARE(a->enabled, enabled);
        QCOMPARE(a->isTrial, trial);
        QCOMPARE(a->telegramId.has_value(), telegram);
        QCOMPARE(a->org, org);
        QCOMPARE(a->unlimited, unlimited);
        QCOMPARE(a->email.has_value(), email != QLatin1String("tg@mirvalo.test"));
        // Both answers are dereferenced without a check of their own; me() above has already shown
        // that the session works.
        QCOMPARE(QCoro::waitFor(c->api.vpnDevices())->items.size(), devices);
        QCOMPARE(QCoro::waitFor(c->api.sessions())->others, others);
        // Nine is the number of rows above, so the service cannot hold fewer accounts than the
        // table describes.
        QVERIFY(world.service.accounts().size() >= 9);
    }

    // The servers as the running service sends them, to every account and to "/servers": regions and
    // country codes the client's tables name (no raw "EU" heading, no English name among Russian
    // ones), and locked servers only where the locked text is true of the account.
    void serversSpeakTheClientsTables() {
        // Collected from the client's own string table, so a server whose name or region has no
        // text there fails the test.
        QSet<QString> keys;
        for (const StringRow& row : stringTable())
            keys.insert(QString::fromUtf8(row.key));
        const QSet<QString> regions{QString(),
                                    QStringLiteral("russia"),
                                    QStringLiteral("auto"),
                                    QStringLiteral("europe"),
                                    QStringLiteral("america"),
                                    QStringLiteral("asia")};
        // QVERIFY2 returns from the lambda and not from the test. A bad server ends the check of
        // its own list, and the lists after it are still examined.
        const auto check = [&](const QList<ServerItem>& servers, const QString& who) {
            for (const ServerItem& s : servers) {
                QVERIFY2(regions.contains(s.region), qPrintable(who + ": region " + s.region));
                // Servers with no region or with "russia" are exempt from needing a "region."
                // text. For the others the key is put together, so "europe" needs "region.europe".
                QVERIFY2(s.region.isEmpty() || s.region == QLatin1String("russia") ||
                             keys.contains(QStringLiteral("region.") + s.region),
                         qPrintable(who + ": region " + s.region));
                QVERIFY2(keys.contains(QStringLiteral("country.") + s.name),
                         qPrintable(who + ": code " + s.name));
            }
        };
        DemoWorld world;
        QVERIFY(world.start());
        Client anonymous(world.endpoints());
        // Without an account the client asks "/servers".
        const QList<ServerItem> listed = QCoro::waitFor(anonymous.api.servers(std::nullopt));
        QVERIFY(listed.size() >= 5);
        check(listed, QStringLiteral("/servers"));
        for (const DemoAccount& account : world.service.accounts()) {
            if (account.email.isEmpty())
                continue;
            const auto c = signedIn(world, account.email);
            const std::optional<Account> a = QCoro::waitFor(c->api.me());
            if (!a)
                continue; // accounts that cannot sign in with a password
            // Open and locked servers arrive in separate lists, so both are checked. The label
            // tells them apart in a failure message.
            check(a->servers, account.email);
            check(a->lockedServers, account.email + QStringLiteral(" (locked)"));
            // "On Standard and Family plans" is said to personal accounts of the Basic plan only.
            if (!a->lockedServers.isEmpty() && a->org.isEmpty())
                QCOMPARE(a->plan, QStringLiteral("basic"));
        }
    }

    // "Sign out on other devices" ends every other session of the account, and only those.
    void revokeOthersEndsTheOtherSessions() {
        DemoWorld world;
        QVERIFY(world.start());
        // Two sessions of one account and one of another. The second must end with the revocation,
        // and the stranger shows that it stops at the account's border.
        const auto mine = signedIn(world, DemoService::kEmail);
        const auto second = signedIn(world, DemoService::kEmail);
        const auto stranger = signedIn(world, QStringLiteral("trial@mirvalo.test"));
        const std::optional<SessionCounts> before = QCoro::waitFor(mine->api.sessions());
        // The demo account starts with three other sessions, as its table row says. The second
        // client adds one, which makes four, and this client's own brings the total to five.
        QCOMPARE(before->others, 4);
        QCOMPARE(before->total, 5);
        // The result is the number of sessions ended. It matches the four counted above, and a
        // repeated call finds none and returns 0.
        QCOMPARE(QCoro::waitFor(mine->api.revokeOtherSessions()), std::optional<int>(4));
        QCOMPARE(QCoro::waitFor(mine->api.sessions())->others, 0);
        QVERIFY(!QCoro::waitFor(second->api.me()).has_value());
        QVERIFY(QCoro::waitFor(stranger->api.me()).has_value());
        QCOMPARE(QCoro::waitFor(mine->api.revokeOtherSessions()), std::optional<int>(0));
    }

    void devicesRenameRevokeAndConnect() {
        DemoWorld world;
        QVERIFY(world.start());
        const auto c = signedIn(world, DemoService::kEmail);
        // Outer spaces are dropped and inner runs shrink to one: "  Work   phone " is stored as
        // "Work phone".
        QVERIFY(QCoro::waitFor(c->api.renameVpnDevice(2, QStringLiteral("  Work   phone "))).ok);
        std::optional<VpnDevices> list = QCoro::waitFor(c->api.vpnDevices());
        QCOMPARE(list->items[1].name, std::optional<QString>(QStringLiteral("Work phone")));
        // Returns how many devices were removed. Revoking one that is already gone gives 0 and not
        // an error, so a repeated request does no harm.
        QCOMPARE(QCoro::waitFor(c->api.revokeVpnDevice(2)), std::optional<int>(1));
        QCOMPARE(QCoro::waitFor(c->api.revokeVpnDevice(2)), std::optional<int>(0));
        // The first configuration request of this installation adds it to the list.
        const QString me = c->deviceId.get();
        // The request goes out without a session: the uid in the query names the account and
        // device_id names the installation. This is what puts a device on the list.
        QCOMPARE(browse(QUrl(world.service.origin() +
                             QStringLiteral("/vpnapi/api/conf/xray?uid=%1&server_id=0&device_id=%2")
                                 .arg(DemoService::kUuid, me)))
                     .status(),
                 200);
        list = QCoro::waitFor(c->api.vpnDevices());
        // Four devices at the start, less the revoked one, plus this installation, makes four
        // again. The count alone would not show the change, so the last entry's id is compared as
        // well.
        QCOMPARE(list->items.size(), 4);
        QCOMPARE(list->items.last().deviceId, me);
        QVERIFY(!list->items.last().name.has_value());

        // An organisation member's service predates names.
        const auto member = signedIn(world, QStringLiteral("member@mirvalo.test"));
        QCOMPARE(QCoro::waitFor(member->api.renameVpnDevice(1, QStringLiteral("Laptop"))).error,
                 std::optional<QString>(mt(QStringLiteral("acct.devRenameUnsupported"))));
    }

    // The code goes to the mailbox; the address of another demo account merges that account in.
    void emailChangeAndMerge() {
        DemoWorld world;
        QVERIFY(world.start());
        const auto c = signedIn(world, QStringLiteral("new@mirvalo.test"));
        // Signed in before the merge so that there is a session to lose. Its me() fails once the
        // account has been merged into the other.
        const auto other = signedIn(world, QStringLiteral("expired@mirvalo.test"));
        const QString target = QStringLiteral("expired@mirvalo.test");
        const EmailVerifySendResult sent = QCoro::waitFor(c->api.emailVerifySend(target));
        QVERIFY(sent.ok);
        // The need to merge is announced when the code is sent, so the user can be told before
        // confirming.
        QVERIFY(sent.needsMerge);
        const QString code = world.service.mailbox.lastCode(target);
        QCOMPARE(code.size(), 6);
        QVERIFY(QString::fromUtf8(world.service.mailbox.page()).contains(code));
        // Picks a code that is sure to be wrong: 000000, or 111111 in the case that the real code
        // is 000000.
        const QString wrong =
            code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        QCOMPARE(QCoro::waitFor(c->api.emailVerifyConfirm(wrong)).error,
                 std::optional<QString>(mt(QStringLiteral("err.invalidCode"))));
        // The wrong code before this did not cancel the request, so the right one still completes
        // the merge.
        const EmailVerifyConfirmResult confirmed = QCoro::waitFor(c->api.emailVerifyConfirm(code));
        QVERIFY(confirmed.ok);
        QVERIFY(confirmed.merged);
        QCOMPARE(QCoro::waitFor(c->api.me())->email, std::optional<QString>(target));
        // The merged account is gone, and its sessions with it.
        QVERIFY(!QCoro::waitFor(other->api.me()).has_value());

        // A fresh address changes without a merge.
        const QString fresh = QStringLiteral("someone.else@mirvalo.test");
        // The same two calls with an address of no account: both flags have to stay false, which
        // shows that they describe the address and are not simply set after any change.
        QVERIFY(!QCoro::waitFor(c->api.emailVerifySend(fresh)).needsMerge);
        const EmailVerifyConfirmResult plain =
            QCoro::waitFor(c->api.emailVerifyConfirm(world.service.mailbox.lastCode(fresh)));
        QVERIFY(plain.ok);
        QVERIFY(!plain.merged);
    }

    void profileChanges() {
        DemoWorld world;
        QVERIFY(world.start());
        const auto c = signedIn(world, QStringLiteral("new@mirvalo.test"));
        // The fields are name, password and phone in that order. An empty optional leaves its
        // field as it was, so this call does not touch the password.
        QVERIFY(QCoro::waitFor(c->api.updateProfile({QStringLiteral("Nina"), std::nullopt,
                                                     QStringLiteral("+7 911 000-00-00")}))
                    .ok);
        // Text without a number is refused as a phone. The account read next still has the earlier
        // number, so a refused update changes nothing.
        QVERIFY(!QCoro::waitFor(c->api.updateProfile({std::nullopt, std::nullopt, QStringLiteral("call me")}))
                     .ok);
        const std::optional<Account> a = QCoro::waitFor(c->api.me());
        QCOMPARE(a->name, QStringLiteral("Nina"));
        QCOMPARE(a->phone, std::optional<QString>(QStringLiteral("+7 911 000-00-00")));
        QVERIFY(QCoro::waitFor(
                    c->api.updateProfile({std::nullopt, QStringLiteral("a-new-password"), std::nullopt}))
                    .ok);
        // A fresh client has no session to fall back on, so the two logins test the stored
        // password: the old one must fail and the new one must work.
        Client again(world.endpoints());
        QVERIFY(
            !QCoro::waitFor(again.api.login(QStringLiteral("new@mirvalo.test"), DemoService::kPassword)).ok);
        QVERIFY(QCoro::waitFor(
                    again.api.login(QStringLiteral("new@mirvalo.test"), QStringLiteral("a-new-password")))
                    .ok);
    }

    void inviteCodes_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("reason");
        // The code is typed in lower case with spaces around it and still counts as DEMO7, the
        // form used in the rows below.
        QTest::newRow("another account's code") << "new@mirvalo.test"
                                                << " demo7 " << true << "ok";
        QTest::newRow("own code") << "new@mirvalo.test"
                                  << "NEW3K" << false << "own_code";
        QTest::newRow("no such code") << "new@mirvalo.test"
                                      << "ZZZZ9" << false << "invalid_code";
        // The same code as in the accepted row. This row and the next differ from it by account,
        // so the reason has to come from the account's own state.
        QTest::newRow("too late") << "trial@mirvalo.test"
                                  << "DEMO7" << false << "too_late";
        QTest::newRow("invited before") << "member@mirvalo.test"
                                        << "DEMO7" << false << "already_invited";
    }
    void inviteCodes() {
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(bool, accepted);
        QFETCH(QString, reason);
        DemoWorld world;
        QVERIFY(world.start());
        const auto c = signedIn(world, email);
        const RefApplyResult result = QCoro::waitFor(c->api.referralApply(code));
        QCOMPARE(result.ok, accepted);
        QCOMPARE(result.reason, reason);
        const std::optional<ReferralStats> stats = QCoro::waitFor(c->api.referralStats());
        // The account reads as invited either because this code was accepted or because it was
        // before, which holds for the member. For "own code" both parts are false, so a refusal
        // must not mark the account.
        QCOMPARE(stats->invitedBy, accepted || email.startsWith(QLatin1String("member")));
    }

    void referralVariants() {
        DemoWorld world;
        QVERIFY(world.start());
        // The temporary client lives to the end of the full expression, and waitFor finishes
        // inside it, so the request never outlasts its client.
        QVERIFY(!QCoro::waitFor(signedIn(world, QStringLiteral("admin@mirvalo.test"))->api.referralStats()));
        const std::optional<ReferralStats> noLink =
            QCoro::waitFor(signedIn(world, QStringLiteral("expired@mirvalo.test"))->api.referralStats());
        // Three cases to keep apart: no referral data at all for the administrator, a code without
        // a link here, and a link for the trial account.
        QVERIFY(noLink->code.has_value());
        QVERIFY(!noLink->referralLink.has_value());
        const std::optional<ReferralStats> trial =
            QCoro::waitFor(signedIn(world, QStringLiteral("trial@mirvalo.test"))->api.referralStats());
        QVERIFY(trial->referralLink.has_value());
        QCOMPARE(trial->applyDays, 14);
    }

    void telegramOnlyCannotUnlink() {
        DemoWorld world;
        QVERIFY(world.start());
        const auto c = signedIn(world, QStringLiteral("tg@mirvalo.test"));
        // Telegram is this account's one way in, so unlinking it is refused and the link stays.
        // The trial account also has an e-mail address and can let go of it.
        QCOMPARE(QCoro::waitFor(c->api.detachTelegram()).error,
                 std::optional<QString>(mt(QStringLiteral("err.noOtherLogin"))));
        QVERIFY(QCoro::waitFor(c->api.me())->telegramId.has_value());
        const auto trial = signedIn(world, QStringLiteral("trial@mirvalo.test"));
        QVERIFY(QCoro::waitFor(trial->api.detachTelegram()).ok);
        QVERIFY(!QCoro::waitFor(trial->api.me())->telegramId.has_value());
    }

    // The administrator's company link is https on 127.0.0.1, and the site answers on it.
    void organisationCabinet() {
        DemoWorld world;
        QVERIFY(world.start());
        // A plain member of the organisation gets no link; the administrator of the table's same
        // organisation does.
        QVERIFY(!QCoro::waitFor(signedIn(world, QStringLiteral("member@mirvalo.test"))->api.orgWebLink()));
        const std::optional<QString> link =
            QCoro::waitFor(signedIn(world, QStringLiteral("admin@mirvalo.test"))->api.orgWebLink());
        QVERIFY(link.has_value());
        QVERIFY(link->startsWith(QLatin1String("https://127.0.0.1:")));
        QNetworkAccessManager http;
        // The service's own certificate is passed with this request so that the https connection
        // can be verified. browse() leaves that argument empty, which is why it is not used here.
        const HttpResult page = QCoro::waitFor(performRequest(
            &http, HttpRequest{"GET", QUrl(*link), {}, {}, {}}, {}, {world.service.orgCertificate()}));
        QVERIFY2(page.ok(), qPrintable(page.error ? page.error->message : QString()));
    }

    void childParentalRules() {
        DemoWorld world;
        QVERIFY(world.start());
        const auto c = signedIn(world, QStringLiteral("child@mirvalo.test"));
        const std::optional<QJsonObject> self = QCoro::waitFor(c->api.parentalSelf());
        QVERIFY(self.has_value());
        QCOMPARE(self->value("enabled").toBool(), true);
        QCOMPARE(self->value("block_hosts").toArray().size(), 3);
        // A wrong PIN first, to show that the rules are really guarded and that one mistake does
        // not block the right PIN after it.
        QVERIFY(!QCoro::waitFor(c->api.parentalUnlock(QStringLiteral("0000"))).ok);
        QVERIFY(QCoro::waitFor(c->api.parentalUnlock(QStringLiteral("1234"))).ok);
    }

    void exitProbeFollowsTheSimulatedRoutes_data() {
        QTest::addColumn<bool>("outside");
        QTest::newRow("the world beside the machine") << false;
        // The service and probes in another process, the machine in the client's.
        QTest::newRow("the world in a process of its own") << true;
    }
    void exitProbeFollowsTheSimulatedRoutes() {
        QFETCH(bool, outside);
        QTemporaryDir dir;
        const QString machineFile = dir.filePath(QStringLiteral("windows-host.json"));
        DemoWorld world;
        DemoWorld client; // its host is the client's machine when the world is outside
        // The machine whose routes are changed below. In the outside case it belongs to a second
        // world that is never started and lends just its host.
        SimulatedWindowsHost& host = outside ? client.host : world.host;
        if (outside) {
            // Both sides are given the same file before the world starts: the client's host keeps
            // its state there, and the probes answer from it. An empty result from keepStateIn
            // means there was no error.
            world.answerProbesFor(machineFile);
            QCOMPARE(host.keepStateIn(machineFile), std::nullopt);
        }
        QVERIFY(world.start());
        // The addresses are read back from JSON, as a client in another process would get them, in
        // both rows.
        const std::optional<DemoWorldLink> link = DemoWorldLink::fromJson(world.link().toJson());
        QVERIFY(link.has_value());
        const ServiceEndpoints e = link->endpoints;
        // The command's result is ignored. It is run so that the host writes its state, without
        // which an outside world would go on answering from the old one.
        const auto command = [&host] { QCoro::waitFor(host.run(QStringLiteral("whoami"), {}, {})); };
        // No core loaded here: the traffic walks past any tunnel, so the home address shows.
        QCOMPARE(traceIp(e.traceV4), host.homeV4);
        command();
        QCOMPARE(traceIp(e.traceV4), host.homeV4);
        QCOMPARE(traceIp(e.traceV6), host.homeV6);
        // Replaces the source the host asks about the core. Nothing changes until syncCore() reads
        // it and adds the adapter, so the index can be looked up only after that call.
        host.coreState = [] {
            McoreAdapterState s;
            s.running = true;
            s.tunUp = true;
            s.tunName = QStringLiteral("Mirvalo");
            s.generation = 1;
            return std::optional(s);
        };
        host.syncCore();
        // value(0) gives 0 for an empty list, so a missing adapter fails the next check instead of
        // reading past the end.
        const int tun = host.tunnelAdapterIndexes().value(0);
        QVERIFY(tun > 0);
        // Two halves cover all of IPv4: the first takes 0 to 127 in the leading byte, the second
        // 128 to 255. Each is more specific than a default route and so wins over it without
        // replacing it.
        host.addRoute(QStringLiteral("0.0.0.0/1"), QStringLiteral("172.19.0.1"), tun);
        host.addRoute(QStringLiteral("128.0.0.0/1"), QStringLiteral("172.19.0.1"), tun);
        // The same split for IPv6, but pointed at the loopback interface with no next hop, so this
        // traffic has no way out.
        host.addRoute(QStringLiteral("::/1"), {}, SimulatedWindowsHost::kLoopbackIndex);
        host.addRoute(QStringLiteral("8000::/1"), {}, SimulatedWindowsHost::kLoopbackIndex);
        QCOMPARE(host.trafficIntoTunnel(), true);
        command(); // the machine as the outside world sees it is written with each command
        QCOMPARE(traceIp(e.traceV4), host.exitV4);
        QCOMPARE(browse(e.traceV6).ok(), false); // IPv6 is blocked beside the tunnel
        // The core stops: its traffic leaves past the tunnel again.
        host.coreState = [] { return std::optional(McoreAdapterState{}); };
        command();
        QCOMPARE(traceIp(e.traceV4), host.homeV4);
    }

    // What a client in another process reads of the world: every address and certificate, the
    // pages it links to and the session opened for it.
    void linkCarriesTheWholeWorld() {
        DemoWorld world;
        QVERIFY(world.start());
        DemoWorldLink written = world.link();
        // link() is taken first and the token added by hand, so the session has to be opened for
        // the link explicitly.
        written.sessionToken = world.service.openSession();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("world.json"));
        QVERIFY(written.writeFile(path));
        const std::optional<DemoWorldLink> read = DemoWorldLink::readFile(path);
        QVERIFY(read.has_value());
        QCOMPARE(read->toJson(), written.toJson());
        // A field that toJson() left out would be missing on both sides of the comparison above
        // and go unnoticed, so some are also compared directly.
        QCOMPARE(read->endpoints.codeSignAnchors, written.endpoints.codeSignAnchors);
        QCOMPARE(read->endpoints.extraCaCertificates, written.endpoints.extraCaCertificates);
        QCOMPARE(read->endpoints.householdPort, written.endpoints.householdPort);
        // The pages are found by position, so the order in the link is part of its format: index 2
        // is the family plan.
        QCOMPARE(read->paymentPages[2], world.service.paymentPage(QStringLiteral("family")));
        // The session opened over there signs the client in.
        Client c(read->endpoints);
        // Puts the token where SessionStore keeps its own, so the client counts as signed in
        // without a login call.
        c.tp.secrets.put(SessionStore::kTokenKey, read->sessionToken);
        const std::optional<Account> account = QCoro::waitFor(c.api.me());
        QVERIFY(account.has_value());
        QCOMPARE(account->uuid, std::optional<QString>(DemoService::kUuid));
    }

    void linkRefusesWhatIsNotWhole_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is dropped
        QTest::newRow("no service") << QStringLiteral("apiBases") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("two bases") << QStringLiteral("apiBases") << QJsonValue(QJsonArray{"a", "b"});
        // Ports end at 65535, so the number has to be checked before it is narrowed to a port
        // type.
        QTest::newRow("a port out of range") << QStringLiteral("mdnsPort") << QJsonValue(70000);
        // The digits would make a valid port, but the field has to be a JSON number.
        QTest::newRow("a port as text")
            << QStringLiteral("householdPort") << QJsonValue(QStringLiteral("80"));
        QTest::newRow("a certificate that is not one")
            << QStringLiteral("codeSignAnchors") << QJsonValue(QJsonArray{QStringLiteral("-----BEGIN junk")});
        // One broken entry among four is enough to refuse the link. The first has a label and a
        // flag but no address.
        QTest::newRow("an entry without its address")
            << QStringLiteral("fallbackEntries")
            << QJsonValue(QJsonArray{QJsonObject{{"label", "a"}, {"autoOnly", false}}, QJsonObject{},
                                     QJsonObject{}, QJsonObject{}});
        QTest::newRow("no session field")
            << QStringLiteral("sessionToken") << QJsonValue(QJsonValue::Undefined);
    }
    void linkRefusesWhatIsNotWhole() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // Not started: a started world's household would answer other tests' sweeps of 127.0.9.0/24.
        DemoWorld world;
        // Starts from a link the world wrote itself and changes one key, so that key is the sole
        // reason for the refusal.
        QJsonObject object = QJsonDocument::fromJson(world.link().toJson()).object();
        // Guards the rows against a renamed key: removing one that is not there would leave the
        // link whole and test nothing.
        QVERIFY(object.contains(key));
        if (value.isUndefined()) {
            object.remove(key);
        } else {
            object.insert(key, value);
        }
        QString why;
        QCOMPARE(DemoWorldLink::fromJson(QJsonDocument(object).toJson(), &why).has_value(), false);
        // The message has to name the key, so that whoever reads it can find the fault in the
        // file.
        QVERIFY2(why.contains(key), qPrintable(why));
        // Cutting the last three characters leaves JSON that does not close, as in a file written
        // only in part. It is refused as a whole, with no partly filled link.
        QCOMPARE(DemoWorldLink::fromJson(world.link().toJson().chopped(3), &why).has_value(), false);
        QVERIFY(!why.isEmpty());
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestDemoService)
#include "test_demo_service.moc"
