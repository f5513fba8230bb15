// Servers, the configuration, entry points and verdicts of the demo service.
#include "demo/demo_accounts.h"
#include "demo/demo_replies.h"
#include "demo/demo_service.h"

namespace mirvalo {

namespace demo {

namespace {
QJsonObject serverEntry(int id, const char* code, const char* country, const char* flag, const char* region) {
    return {{"id", id}, {"name", code}, {"country", country}, {"emoji", flag}, {"region", region}};
}

QJsonArray allServers() {
    return {serverEntry(0, "auto", "Auto", "⚡", ""),
            serverEntry(4, "ru3", "Access to Russia", "🌍", "russia"),
            serverEntry(1, "de", "Germany", "🇩🇪", "europe"),
            serverEntry(2, "nl", "Netherlands", "🇳🇱", "europe"),
            serverEntry(3, "at", "Austria", "🇦🇹", "europe"),
            serverEntry(6, "ch", "Switzerland", "🇨🇭", "europe"),
            serverEntry(8, "us", "United States", "🇺🇸", "america"),
            serverEntry(9, "sg", "Singapore", "🇸🇬", "asia")};
}

// Whether the account's plan or company leaves the server out.
bool lockedFor(const DemoAccount& account, const QJsonObject& server) {
    const QString code = server.value(QStringLiteral("name")).toString();
    if (!account.org.isEmpty()) {
        return code == QLatin1String("us") || code == QLatin1String("sg");
    }
    if (account.plan == QLatin1String("basic")) {
        return code != QLatin1String("auto") && code != QLatin1String("ru3");
    }
    return false;
}

QJsonArray serversWhere(const DemoAccount& account, bool locked) {
    QJsonArray out;
    for (const QJsonValue& server : allServers()) {
        if (lockedFor(account, server.toObject()) == locked)
            out.append(server);
    }
    return out;
}
} // namespace

QJsonArray demoServers() {
    return allServers();
}

QJsonArray demoServers(const DemoAccount& account) {
    return serversWhere(account, false);
}

QJsonArray demoLockedServers(const DemoAccount& account) {
    return serversWhere(account, true);
}

} // namespace demo

using namespace demo;

void DemoService::addTunnelRoutes() {
    route("GET", QStringLiteral("/servers"), [](const LocalRequest&) { return ok(demoServers()); });
    // The engine asks for its configuration by the account's UUID, without the session header; the
    // asking device joins the account's devices.
    route("GET", QStringLiteral("/api/conf/xray"), [this](const LocalRequest& request) {
        const QString uid = request.query.queryItemValue(QStringLiteral("uid"));
        // A disabled account gets no configuration, as from the real service: the client says it
        // could not connect, and its plan badge and account card lead to the renewal.
        for (const DemoAccount& a : std::as_const(_accounts)) {
            if (a.uuid == uid && !a.enabled)
                return LocalReply::json(R"({"detail":"subscription_expired"})", 403);
        }
        noteDevice(uid, request.query.queryItemValue(QStringLiteral("device_id")));
        return LocalReply::text(configuration(QStringLiteral("localhost")));
    });
    route("GET", QStringLiteral("/api/entries"), [](const LocalRequest&) {
        return ok(
            QJsonObject{{"entries", QJsonArray{QJsonObject{{"ip", "127.0.0.1"}, {"label", "Loop-1"}},
                                               QJsonObject{{"ip", "127.0.0.2"}, {"label", "Loop-2"}}}}});
    });
    route("POST", QStringLiteral("/probe/client-verdict"), [](const LocalRequest&) {
        return ok(QJsonObject{{"ok", true}});
    });
}

} // namespace mirvalo
