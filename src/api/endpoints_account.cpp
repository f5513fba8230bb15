// Account, profile and e-mail operations of MirvaloApi.
#include "api/mirvalo_api.h"

#include <QJsonDocument>

namespace mirvalo {

QCoro::Task<std::optional<Account>> MirvaloApi::me() {
    const HttpResult result = co_await get(QStringLiteral("/api/web/me"));
    if (!result.ok()) {
        co_return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(result.body());
    if (!doc.isObject()) {
        co_return std::nullopt;
    }
    co_return Account::fromJson(doc.object());
}

} // namespace mirvalo
