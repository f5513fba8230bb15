// Servers, the configuration, entry points and verdicts of the demo service.
#include "demo/demo_replies.h"
#include "demo/demo_service.h"

namespace mirvalo {

namespace demo {

namespace {
QJsonObject serverEntry(int id, const char* code, const char* country, const char* flag, const char* region) {
    return {{"id", id}, {"name", code}, {"country", country}, {"emoji", flag}, {"region", region}};
}
} // namespace

QJsonArray demoServers() {
    return {serverEntry(0, "auto", "Auto", "⚡", ""),     serverEntry(4, "ru3", "Access to Russia", "🌍", "ru"),
            serverEntry(1, "de", "Germany", "🇩🇪", "eu"), serverEntry(2, "nl", "Netherlands", "🇳🇱", "eu"),
            serverEntry(3, "at", "Austria", "🇦🇹", "eu"), serverEntry(6, "fi", "Finland", "🇫🇮", "eu")};
}

QJsonArray demoLockedServers() {
    return {serverEntry(8, "us", "United States", "🇺🇸", "us"), serverEntry(9, "jp", "Japan", "🇯🇵", "asia")};
}

} // namespace demo

using namespace demo;

void DemoService::addTunnelRoutes() {
    route("GET", QStringLiteral("/servers"), [](const LocalRequest&) { return ok(demoServers()); });
    // The engine asks for its configuration by the account's UUID, without the session header; the
    // asking device joins the account's devices.
    route("GET", QStringLiteral("/api/conf/xray"), [this](const LocalRequest& request) {
        noteDevice(request.query.queryItemValue(QStringLiteral("uid")),
                   request.query.queryItemValue(QStringLiteral("device_id")));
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
