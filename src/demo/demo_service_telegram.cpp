// Linking and unlinking Telegram for the demo accounts.
#include "demo/demo_replies.h"
#include "demo/demo_service.h"

namespace mirvalo {

using namespace demo;

void DemoService::addTelegramRoutes() {
    accountRoute("POST", QStringLiteral("/api/web/auth/attach-telegram/start"),
                 [this](DemoAccount& a, const LocalRequest&) {
                     _linkPolls[a.id] = 0;
                     return ok(
                         QJsonObject{{"deep_link", origin() + QStringLiteral("/telegram/link?nonce=demo")},
                                     {"nonce", "demo"}});
                 });
    accountRoute("POST", QStringLiteral("/api/web/auth/attach-telegram/poll"),
                 [this](DemoAccount& a, const LocalRequest&) {
                     if (++_linkPolls[a.id] <= kPendingLinkPolls) {
                         return ok(QJsonObject{{"status", "pending"}});
                     }
                     if (!a.telegramId) {
                         a.telegramId = 700300000 + a.id;
                         a.tgUsername =
                             a.name.isEmpty()
                                 ? QString()
                                 : QStringLiteral("%1_tg").arg(a.name.toLower().split(' ').first());
                     }
                     return ok(QJsonObject{{"status", "ok"}});
                 });
    // Without an e-mail and a password of its own the account would have no way in left.
    accountRoute("POST", QStringLiteral("/api/web/detach-telegram"), [](DemoAccount& a, const LocalRequest&) {
        if (a.telegramOnly()) {
            return refusal("no_other_login", 400);
        }
        a.telegramId.reset();
        a.tgUsername.clear();
        return ok(QJsonObject{{"ok", true}});
    });
    server.route("GET", QStringLiteral("/telegram/link"), [](const LocalRequest&) {
        return page(QStringLiteral("Telegram linked: go back to the app."));
    });
}

} // namespace mirvalo
