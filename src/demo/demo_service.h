#pragma once

#include "demo/demo_accounts.h"
#include "demo/demo_mailbox.h"
#include "demo/demo_releases.h"
#include "demo/local_http_server.h"
#include "platform/service_endpoints.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <optional>

namespace mirvalo {

// The service of the demo world, on 127.0.0.1: a table of demo accounts (demo_accounts.cpp, listed
// in README.md) and everything the client asks the service for (account and profile, e-mail
// change, servers with locked ones, the configuration and entries, verdicts, devices, sessions,
// referral, Telegram linking, parental rules, a household device, FAQ, a release feed and payment
// pages). It answers under all three base prefixes. Letters it sends land in a mailbox page of its
// own; the organisation's cabinet is a second server that speaks https.
//
// Registration works as well: a new address gets an account that waits for its Telegram
// confirmation. Opening the activation link (the demo's stand-in for the bot's Start button, a page
// of this service) confirms it.
//
// Routes are grouped by area, one file each (demo_service_<area>.cpp).
class DemoService {
public:
    // The demo account's sign-in, as README.md gives it; every account of the table shares the password.
    static inline const QString kEmail = QStringLiteral("demo@mirvalo.test");
    static inline const QString kPassword = kDemoPassword;
    static inline const QString kUuid = QStringLiteral("5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c001");
    // How long a one-time sign-in code (the login-code card, the bot's /code, an e-mailed code) and
    // a one-tap Telegram sign-in stay good.
    static constexpr qint64 kCodeTtlSecs = 600;

    DemoService();

    // Opens the service and the organisation's https site.
    bool listen(quint16 port = 0);
    quint16 port() const { return server.port(); }
    QString origin() const { return server.origin(); }
    // A payment page of this service for a plan.
    QString paymentPage(const QString& plan) const;

    // The configuration that the engine receives: the entry host as the server address.
    static QByteArray configuration(const QString& entryHost);
    // The account as "/api/web/me" gives it; empty for an address of no account.
    QJsonObject accountJson(const QString& email) const;
    // The account of a sign-in address (any case); null when there is none.
    DemoAccount* account(const QString& email);
    const QList<DemoAccount>& accounts() const { return _accounts; }
    // The page that confirms the registration of `email`; empty for an address that never registered.
    QString activationLink(const QString& email) const;
    // The demo's stand-in for the sign-in bot in Telegram: "?start=code" gives a connection code, the
    // deep link of a one-tap sign-in confirms it. The bot's Telegram user is the Telegram-only
    // account of the table.
    QString botPage() const { return origin() + QStringLiteral("/telegram/bot"); }
    // The login-code card's answer ("/device/generate-code" for "login"): a connection code of the
    // session's account, good once for kCodeTtlSecs.
    LocalReply loginCodeReply(const LocalRequest& request);
    // A new session of an account, as a sign-in would give it; empty for an unknown address.
    QString openSession(const QString& email = kEmail);
    // Whether the service still takes this session token.
    bool sessionValid(const QString& token) const { return _sessions.contains(token); }
    // The certificate of the organisation's https site (self-signed for 127.0.0.1); null before listen().
    QSslCertificate orgCertificate() const { return _orgCertificate; }

    // This computer under parental control, closed now by its schedule (opening in two hours):
    // its own rules close access, its device list is refused, signing out takes the PIN.
    void setControlled(bool controlled);
    bool controlled() const { return _controlled; }
    // The parent PIN of this computer when it is controlled.
    static inline const QString kChildPin = QStringLiteral("1234");
    // Wrong PINs that lock signing out for a while, and how long.
    static constexpr int kUnlockTries = 5;
    static constexpr qint64 kUnlockLockSecs = 15 * 60;

    // One message of the support conversation: the user's, with the id it came under and how often
    // it came, or a reply of support.
    struct SupportMessage {
        QString id;
        QString text;
        QString appVersion;
        QDateTime at;
        int received = 1;
        bool fromSupport = false;
    };
    // Oldest first; a few are there from the start.
    QList<SupportMessage> supportChat;
    // "/api/web/support" answers 503 while set (the switch on the support page of the service).
    bool supportFailing = false;
    // The page of the conversation, also the support bot's stand-in.
    QString supportChatPageLink() const { return origin() + QStringLiteral("/support/chat"); }
    // The user's message that came under this id; null when none did.
    const SupportMessage* supportMessage(const QString& id) const;
    QList<SupportMessage> supportMessagesWith(const QString& text) const;

    DemoMailbox mailbox;
    // The release feed's contents and the installers' download site (https).
    DemoReleases releases;
    LocalHttpServer server;
    // The organisation's web cabinet, on https.
    LocalHttpServer orgSite;

private:
    // One signed-in session.
    struct Session {
        int accountId = 0;
        QString title;
        QString platform;
        QDateTime created;
    };
    // A one-time code that signs in to an account (the login-code card, the bot's /code).
    struct LoginCode {
        int accountId = 0;
        QDateTime expires;
    };
    // A code e-mailed for signing in at an address.
    struct EmailCode {
        QString code;
        QDateTime expires;
        int attempts = 0;
    };
    // A one-tap Telegram sign-in: no account until the bot's page confirms it.
    struct TelegramSignIn {
        std::optional<int> accountId;
        QDateTime expires;
    };
    // Telegram linking of an account: done once the bot's page for this nonce was opened.
    struct TelegramLink {
        QString nonce;
        bool confirmed = false;
    };
    // A pending change of an account's e-mail.
    struct EmailChange {
        QString address;
        QString code;
        int attempts = 0;
    };
    using AccountHandler = std::function<LocalReply(DemoAccount&, const LocalRequest&)>;

    // A device of the account as parental control sees it.
    struct ParentalDevice {
        int id = 0;
        QJsonValue name;
        QString platform;
        bool isMe = false;
        // None when the device never had rules.
        std::optional<QJsonObject> rules;
        QString pin;
    };

    void route(const QByteArray& method, const QString& path, LocalHttpServer::Handler handler);
    // Answers 401 for a request without a valid session; else the handler with the session's account.
    void accountRoute(const QByteArray& method, const QString& path, AccountHandler handler);
    QString tokenOf(const LocalRequest& request) const;
    DemoAccount* accountOf(const LocalRequest& request);
    DemoAccount* accountById(int id);
    QString newSession(int accountId, const QString& title, const QString& platform,
                       const QDateTime& created);
    // The account and every session of it go (merged into another one).
    void removeAccount(int id);
    QJsonObject accountJson(const DemoAccount& account) const;
    QString referralLink(const DemoAccount& account) const;

    void addSignInRoutes();
    void addRegistrationRoutes();
    void addAccountRoutes();
    void addEmailRoutes();
    void addDeviceRoutes();
    void addSessionRoutes();
    void addReferralRoutes();
    void addTelegramRoutes();
    void addCodeSignInRoutes();
    void addTelegramSignInRoutes();
    LocalReply loginByCode(const LocalRequest& request);
    LocalReply emailCodeSend(const LocalRequest& request);
    LocalReply emailCodeVerify(const LocalRequest& request);
    LocalReply botPageReply(const LocalRequest& request);
    // A new connection code of an account, good once for kCodeTtlSecs.
    QString issueLoginCode(int accountId);
    // The account the bot's Telegram user has: the Telegram-only one, made anew when it is gone.
    DemoAccount& telegramUser();
    void addParentalRoutes();
    void addTunnelRoutes();
    void addContentRoutes();
    void addOrgSite();
    LocalReply registerAccount(const LocalRequest& request);
    void addSupportRoutes();
    void seedSupportChat();
    LocalReply receiveSupport(const LocalRequest& request);
    LocalReply supportChatPage() const;
    // Parental control, for the account that asks: this computer is controlled when the demo says so
    // (--controlled) or the account is a child's.
    bool controlledFor(const DemoAccount& account) const {
        return _controlled || account.parental.controlled;
    }
    LocalReply parentalList(const DemoAccount& account) const;
    LocalReply parentalSelf(const DemoAccount& account) const;
    LocalReply parentalSet(const DemoAccount& account, const LocalRequest& request);
    LocalReply parentalUnlock(const DemoAccount& account, const LocalRequest& request);
    // The caller's device joins its account's list on its first configuration request.
    void noteDevice(const QString& uuid, const QString& deviceId);

    QDateTime _started;
    QList<DemoAccount> _accounts;
    QHash<QString, Session> _sessions;       // by token
    QHash<int, EmailChange> _emailChanges;   // by account id
    QHash<int, TelegramLink> _telegramLinks; // by account id
    QHash<QString, LoginCode> _loginCodes;   // by code
    QHash<QString, EmailCode> _emailCodes;   // by address
    // When sign-in codes were mailed to an address, for the service's limits.
    QHash<QString, QList<QDateTime>> _emailCodeSends;
    QHash<QString, TelegramSignIn> _telegramSignIns; // by nonce
    QList<ParentalDevice> _pcDevices;
    QJsonArray _pcPresets;
    bool _controlled = false;
    // This computer's own schedule while controlled: closed now, open from two hours on.
    QJsonObject _ownSchedule;
    // When wrong PINs were tried, oldest first.
    QList<QDateTime> _unlockFailures;

    int _tokenCount = 0;
    int _nextAccountId = 2001;
    QSslCertificate _orgCertificate;
};

} // namespace mirvalo
