/*
 * Holds the demo's accounts and sessions in memory and answers the client's requests from them.
 * The constructor fills both tables and then registers the routes; listen() comes later, so the
 * state is ready before the first request. A request for an account goes from its token to a
 * session, from the session's account id to the account, and then to the handler.
 */
#include "demo/demo_service.h"

#include "demo/demo_replies.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace mirvalo {

using namespace demo;

namespace {

// route() registers a path once under each of these: "/servers" answers as "/vpnapi/servers",
// "/wx-data/servers" and "/q-feed/servers".
const std::array<QString, 3> kPrefixes{QStringLiteral("/vpnapi"), QStringLiteral("/wx-data"),
                                       QStringLiteral("/q-feed")};

} // namespace

// _started has to stay declared before _accounts in the class: members are initialised in that
// order, and the accounts are built from the start time.
DemoService::DemoService()
    : _started(QDateTime::currentDateTimeUtc())
    , _accounts(demoAccounts(_started)) {
    // The demo runs for hours: keep only the latest requests.
    server.setRecordLimit(500);
    orgSite.setRecordLimit(50);
    // These sessions are dated back from the start: an ageSecs of 3600 gives one created an hour
    // earlier. They take the first token numbers.
    for (const DemoAccount& a : std::as_const(_accounts)) {
        for (const DemoOtherSession& s : a.otherSessions) {
            newSession(a.id, s.title, s.platform, _started.addSecs(-s.ageSecs));
        }
    }
    addSignInRoutes();
    addRegistrationRoutes();
    addAccountRoutes();
    addEmailRoutes();
    addDeviceRoutes();
    addSessionRoutes();
    addReferralRoutes();
    addTelegramRoutes();
    addCodeSignInRoutes();
    addTelegramSignInRoutes();
    addParentalRoutes();
    addTunnelRoutes();
    addContentRoutes();
    addSupportRoutes();
    addOrgSite();
}

// The page stands outside the base prefixes, as addContentRoutes registers it on the server
// directly; a new plan needs its page there too.
QString DemoService::paymentPage(const QString& plan) const {
    return origin() + QStringLiteral("/pay/") + plan;
}

void DemoService::route(const QByteArray& method, const QString& path, LocalHttpServer::Handler handler) {
    for (const QString& prefix : kPrefixes) {
        server.route(method, prefix + path, handler);
    }
}

// The account is looked up anew for each request, so once a session has ended or its account is
// gone, the next request gets the 401. The handler receives a reference into _accounts and must
// not use it after adding or removing an account.
void DemoService::accountRoute(const QByteArray& method, const QString& path, AccountHandler handler) {
    route(method, path, [this, handler = std::move(handler)](const LocalRequest& request) {
        DemoAccount* account = accountOf(request);
        if (account == nullptr) {
            return LocalReply::json(R"({"detail":"not_authenticated"})", 401);
        }
        return handler(*account, request);
    });
}

QString DemoService::tokenOf(const LocalRequest& request) const {
    return QString::fromUtf8(request.header("X-Session-Token"));
}

DemoAccount* DemoService::accountOf(const LocalRequest& request) {
    const auto session = _sessions.constFind(tokenOf(request));
    return session == _sessions.cend() ? nullptr : accountById(session->accountId);
}

DemoAccount* DemoService::accountById(int id) {
    for (DemoAccount& a : _accounts) {
        if (a.id == id) {
            return &a;
        }
    }
    return nullptr;
}

DemoAccount* DemoService::account(const QString& email) {
    const QString address = email.trimmed().toLower();
    for (DemoAccount& a : _accounts) {
        if (a.email == address) {
            return &a;
        }
    }
    return nullptr;
}

QJsonObject DemoService::accountJson(const QString& email) const {
    const QString address = email.trimmed().toLower();
    for (const DemoAccount& a : _accounts) {
        if (a.email == address) {
            return accountJson(a);
        }
    }
    return {};
}

// The counter goes up before use and is not lowered here, so the first token is "demo-session-1"
// and an ended session's token is not handed out again.
QString DemoService::newSession(int accountId, const QString& title, const QString& platform,
                                const QDateTime& created) {
    const QString token = QStringLiteral("demo-session-%1").arg(++_tokenCount);
    _sessions.insert(token, Session{accountId, title, platform, created});
    return token;
}

QString DemoService::openSession(const QString& email) {
    const DemoAccount* a = account(email);
    return a == nullptr ? QString()
                        : newSession(a->id, QStringLiteral("Mirvalo for Windows"), QStringLiteral("windows"),
                                     QDateTime::currentDateTimeUtc());
}

// The id comes by value, so it stays good while the account it was read from is erased. Sessions
// and login codes carry only that id, so they are cleared here as well.
void DemoService::removeAccount(int id) {
    _accounts.removeIf([id](const DemoAccount& a) { return a.id == id; });
    _sessions.removeIf([id](const QHash<QString, Session>::iterator it) { return it->accountId == id; });
    _emailChanges.remove(id);
    _telegramLinks.remove(id);
    _loginCodes.removeIf([id](const QHash<QString, LoginCode>::iterator it) { return it->accountId == id; });
}

QString DemoService::referralLink(const DemoAccount& account) const {
    if (!account.telegramId || account.referral.code.isEmpty()) {
        return {};
    }
    return origin() + QStringLiteral("/r/") + account.referral.code;
}

// An unconfirmed registration counts as a pending trial even when trialPending is false. A
// negative device limit means no limit: -1 gives "unlimited" true, 0 gives false.
QJsonObject DemoService::accountJson(const DemoAccount& account) const {
    QJsonObject a{
        {"id", account.id},
        {"name", account.name},
        {"uuid", account.uuid},
        {"enabled", account.enabled},
        {"is_trial", account.isTrial},
        {"trial_pending", account.trialPending || !account.confirmed},
        {"expires_at", account.expiresAt.toUTC().toString(Qt::ISODate)},
        {"plan", account.plan},
        {"device_limit", account.deviceLimit},
        {"device_slots", account.deviceSlots},
        {"unlimited", account.deviceLimit < 0},
        {"speed_limit", account.speedLimit},
        {"tavrin_slots", account.tavrinSlots},
        {"tavrin_buy_url", paymentPage(QStringLiteral("tavrin"))},
        {"servers", demoServers(account)},
        {"servers_locked", demoLockedServers(account)},
        {"org_admin", account.orgAdmin},
    };
    // From here on a key is left out, not sent empty, when the account has nothing for it, so a
    // reader has to test for the key.
    if (account.showEmail) {
        a["email"] = account.email;
    }
    if (!account.phone.isEmpty()) {
        a["phone"] = account.phone;
    }
    if (account.telegramId) {
        a["telegram_id"] = *account.telegramId;
        if (!account.tgUsername.isEmpty()) {
            a["tg_username"] = account.tgUsername;
        }
    }
    if (!account.org.isEmpty()) {
        a["org"] = QJsonObject{{"name", account.org}};
    }
    if (account.vlessLink) {
        a["vless_link"] =
            QStringLiteral("vless://%1@localhost:443?security=reality&type=tcp#Mirvalo").arg(account.uuid);
    }
    return a;
}

// The rules are empty, and Xray then uses the first outbound, so "proxy" has to stay first. The
// user id is the fixed kUuid, so the result depends on entryHost alone.
QByteArray DemoService::configuration(const QString& entryHost) {
    const QJsonObject config{
        {"log", QJsonObject{{"loglevel", "warning"}}},
        {"outbounds",
         QJsonArray{QJsonObject{{"tag", "proxy"},
                                {"protocol", "vless"},
                                {"settings",
                                 QJsonObject{{"vnext",
                                              QJsonArray{QJsonObject{
                                                  {"address", entryHost},
                                                  {"port", 443},
                                                  {"users", QJsonArray{QJsonObject{
                                                                {"id", kUuid}, {"encryption", "none"}}}}}}}}},
                                {"streamSettings", QJsonObject{{"network", "tcp"}, {"security", "reality"}}}},
                    QJsonObject{{"tag", "direct"}, {"protocol", "freedom"}},
                    QJsonObject{{"tag", "block"}, {"protocol", "blackhole"}}}},
        {"inbounds", QJsonArray{QJsonObject{
                         {"tag", "socks"}, {"listen", "127.0.0.1"}, {"port", 10808}, {"protocol", "socks"}}}},
        {"routing", QJsonObject{{"rules", QJsonArray{}}}},
    };
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

} // namespace mirvalo
