// Parental control as the demo service hands it out.
#include "demo/demo_replies.h"
#include "demo/demo_service.h"

namespace mirvalo {

using namespace demo;

namespace {
const char* const kParentPin = "1234";
}

void DemoService::addParentalRoutes() {
    const QJsonObject schedule{{"tz_offset", 180},
                               {"weekdays", QJsonObject{{"from", "08:00"}, {"to", "21:00"}}},
                               {"weekend", QJsonObject{{"from", "09:00"}, {"to", "22:30"}}}};
    accountRoute("GET", QStringLiteral("/api/web/parental"), [schedule](DemoAccount&, const LocalRequest&) {
        const QJsonObject rules{{"enabled", true},
                                {"schedule", schedule},
                                {"presets", QJsonArray{"games"}},
                                {"hosts", QJsonArray{"casino.example"}},
                                {"has_pin", true}};
        return ok(QJsonObject{{"ok", true},
                              {"presets", QJsonArray{QJsonObject{{"id", "games"}, {"title", "Games"}}}},
                              {"items", QJsonArray{QJsonObject{{"id", 2},
                                                               {"name", "Pixel"},
                                                               {"platform", "android"},
                                                               {"is_me", false},
                                                               {"rules", rules}}}}});
    });
    // A child's account is controlled on every device; other accounts on none.
    accountRoute("GET", QStringLiteral("/api/web/parental/self"), [](DemoAccount& a, const LocalRequest&) {
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        if (!a.parental.controlled) {
            return ok(QJsonObject{
                {"ok", true}, {"enabled", false}, {"block_hosts", QJsonArray{}}, {"now_utc", now}});
        }
        return ok(QJsonObject{{"ok", true},
                              {"enabled", true},
                              {"schedule", a.parental.schedule},
                              {"block_hosts", QJsonArray::fromStringList(a.parental.blockHosts)},
                              {"now_utc", now}});
    });
    accountRoute("POST", QStringLiteral("/api/web/parental/set"), [](DemoAccount&, const LocalRequest&) {
        return ok(QJsonObject{{"ok", true}});
    });
    accountRoute("POST", QStringLiteral("/api/web/parental/unlock"),
                 [](DemoAccount&, const LocalRequest& request) {
                     return requestJson(request).value("pin").toString() == QLatin1String(kParentPin)
                                ? ok(QJsonObject{{"ok", true}})
                                : LocalReply::json(R"({"ok":false,"error":"wrong_pin"})", 403);
                 });
}

} // namespace mirvalo
