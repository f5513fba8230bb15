#include "api/account.h"

#include "api/api_values.h"

namespace mirvalo {

Account Account::fromJson(const QJsonObject& json) {
    Account a;
    a.id = json.value(QLatin1String("id")).toInt();
    a.name = json.value(QLatin1String("name")).toString();
    if (const QJsonValue v = json.value(QLatin1String("uuid")); v.isString()) {
        a.uuid = v.toString();
    }
    if (const QJsonValue v = json.value(QLatin1String("email")); v.isString()) {
        a.email = v.toString();
    }
    a.trialPending = json.value(QLatin1String("trial_pending")).toBool(false);
    return a;
}

} // namespace mirvalo
