#pragma once

#include "demo/demo_accounts.h"
#include "demo/demo_mailbox.h"
#include "demo/local_http_server.h"
#include "platform/service_endpoints.h"

#include <QHash>
#include <QJsonObject>
#include <QSslCertificate>
#include <QString>
#include <functional>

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
    // Telegram linking answers "pending" this many times before "ok".
    static constexpr int kPendingLinkPolls = 2;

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
    // A new session of an account, as a sign-in would give it; empty for an unknown address.
    QString openSession(const QString& email = kEmail);
    // Whether the service still takes this session token.
    bool sessionValid(const QString& token) const { return _sessions.contains(token); }
    // The certificate of the organisation's https site (self-signed for 127.0.0.1); null before listen().
    QSslCertificate orgCertificate() const { return _orgCertificate; }

    DemoMailbox mailbox;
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
    // A pending change of an account's e-mail.
    struct EmailChange {
        QString address;
        QString code;
        int attempts = 0;
    };
    using AccountHandler = std::function<LocalReply(DemoAccount&, const LocalRequest&)>;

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
    void addParentalRoutes();
    void addTunnelRoutes();
    void addContentRoutes();
    void addOrgSite();
    LocalReply registerAccount(const LocalRequest& request);
    // The caller's device joins its account's list on its first configuration request.
    void noteDevice(const QString& uuid, const QString& deviceId);

    QDateTime _started;
    QList<DemoAccount> _accounts;
    QHash<QString, Session> _sessions;     // by token
    QHash<int, EmailChange> _emailChanges; // by account id
    QHash<int, int> _linkPolls;            // by account id
    int _tokenCount = 0;
    int _nextAccountId = 2001;
    QSslCertificate _orgCertificate;
};

} // namespace mirvalo
