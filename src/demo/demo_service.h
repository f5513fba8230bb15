#pragma once

#include "demo/local_http_server.h"
#include "platform/service_endpoints.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace mirvalo {

// The service of the demo world, on 127.0.0.1: one demo account and everything the client asks the
// service for (account, servers with locked ones, the configuration and entries, verdicts, devices,
// sessions, referral, Telegram linking, parental rules, a household device, FAQ, a release feed and
// payment pages). It answers under all three base prefixes.
//
// Registration works as well: a new address gets an account that waits for its Telegram
// confirmation. Opening the activation link (the demo's stand-in for the bot's Start button, a page
// of this service) confirms it.
class DemoService {
public:
    // The demo account's sign-in, as README.md gives it.
    static inline const QString kEmail = QStringLiteral("demo@mirvalo.test");
    static inline const QString kPassword = QStringLiteral("demo-pass-2024");
    static inline const QString kUuid = QStringLiteral("5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c001");
    // Telegram linking answers "pending" this many times before "ok".
    static constexpr int kPendingLinkPolls = 2;

    DemoService();

    bool listen(quint16 port = 0);
    quint16 port() const { return server.port(); }
    QString origin() const { return server.origin(); }
    // A payment page of this service for a plan.
    QString paymentPage(const QString& plan) const;

    // The configuration that the engine receives: the entry host as the server address.
    static QByteArray configuration(const QString& entryHost);
    QJsonObject account() const;
    // The page that confirms the registration of `email`; empty when the address is not registered.
    QString activationLink(const QString& email) const;

    // This computer under parental control, closed now by its schedule (opening in two hours):
    // its own rules close access, its device list is refused, signing out takes the PIN.
    void setControlled(bool controlled);
    bool controlled() const { return _controlled; }
    // The parent PIN of this computer when it is controlled.
    static inline const QString kChildPin = QStringLiteral("1234");
    // Wrong PINs that lock signing out for a while, and how long.
    static constexpr int kUnlockTries = 5;
    static constexpr qint64 kUnlockLockSecs = 15 * 60;

    // Tokens handed out by sign-ins in this run.
    QSet<QString> tokens;
    bool telegramLinked = false;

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

    LocalHttpServer server;

private:
    // An account made by registration in this run.
    struct Registration {
        int id = 0;
        QString name;
        QString email;
        QString password;
        QString uuid;
        // Names the registration in its activation link; the session token never goes into a link.
        QString nonce;
        bool confirmed = false;
    };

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
    bool signedIn(const LocalRequest& request) const;
    // Answers 401 for a request without a valid session.
    LocalHttpServer::Handler guarded(LocalHttpServer::Handler handler) const;
    void addRoutes();
    void addRegistrationRoutes();
    void addParentalRoutes();
    LocalReply parentalList() const;
    LocalReply parentalSelf() const;
    LocalReply parentalSet(const LocalRequest& request);
    LocalReply parentalUnlock(const LocalRequest& request);
    void addSupportRoutes();
    void seedSupportChat();
    LocalReply receiveSupport(const LocalRequest& request);
    LocalReply supportChatPage() const;
    QString newToken();
    // The registration a request's session belongs to; null for the demo account's sessions.
    const Registration* registrationOf(const LocalRequest& request) const;
    QJsonObject registeredAccount(const Registration& registration) const;
    LocalReply registerAccount(const LocalRequest& request);

    QList<ParentalDevice> _pcDevices;
    QJsonArray _pcPresets;
    bool _controlled = false;
    // This computer's own schedule while controlled: closed now, open from two hours on.
    QJsonObject _ownSchedule;
    // When wrong PINs were tried, oldest first.
    QList<QDateTime> _unlockFailures;

    int _linkPolls = 0;
    int _tokenCount = 0;
    // By e-mail in lower case.
    QHash<QString, Registration> _registrations;
    // Session token → e-mail of a registered account.
    QHash<QString, QString> _registeredSessions;
};

} // namespace mirvalo
