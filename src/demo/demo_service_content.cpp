// Diagnostics, the release feed, payment pages and the mailbox.
#include "demo/demo_replies.h"
#include "demo/demo_service.h"

namespace mirvalo {

using namespace demo;

void DemoService::addContentRoutes() {
    // The household routes (the account's Tavrins, pairing codes, cabinet links) are DemoHousehold's.

    route("POST", QStringLiteral("/api/web/diag"), [](const LocalRequest&) {
        return ok(QJsonObject{{"ok", true}});
    });
    route("GET", QStringLiteral("/dl/latest"),
          [this](const LocalRequest&) { return LocalReply::json(releases.feed(origin())); });
    // The release pages the client opens when an installation fails.
    server.setFallback([this](const LocalRequest& request) {
        if (request.path.startsWith(QStringLiteral("/releases/"))) {
            return page(QStringLiteral("Release %1 of Mirvalo: download the installer from this page.")
                            .arg(request.path.mid(10)));
        }
        return LocalReply::json(R"({"detail":"not found"})", 404);
    });

    for (const char* plan : {"basic", "standard", "family", "tavrin"}) {
        server.route("GET", QStringLiteral("/pay/") + QLatin1String(plan), [plan](const LocalRequest&) {
            return page(QStringLiteral("Payment page of the plan \"%1\". Nothing is charged in the demo.")
                            .arg(QLatin1String(plan)));
        });
    }
    // The letters the service sent, for a person trying the demo: /mailbox, or /mailbox?to=<address>.
    server.route("GET", QStringLiteral("/mailbox"), [this](const LocalRequest& request) {
        return LocalReply::html(
            mailbox.page(request.query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded)), 200);
    });
}

} // namespace mirvalo
