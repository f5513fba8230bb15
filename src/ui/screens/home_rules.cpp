/*
 * Picks the flag and the country wording for a server from its name, title and Russian access.
 */
#include "ui/screens/home_rules.h"

#include "i18n/mstrings.h"
#include "theme/flag_code.h"

namespace mirvalo {

QString serverFlagCode(const ServerItem& server) {
    return mFlagCode(server.title, server.name, server.russiaAccess());
}

QString statusCountry(const ServerItem& server) {
    // Asked first, so it wins over automatic choice.
    if (server.russiaAccess()) {
        return mt(QStringLiteral("home.countryRu"));
    }
    // The name must be exactly "auto"; a title such as "Автовыбор" matches once lower-cased.
    if (server.name == QLatin1String("auto") || server.title.toLower().contains(QStringLiteral("авто"))) {
        return mt(QStringLiteral("home.countryNearest"));
    }
    return mCountryVia(server.name, server.title);
}

} // namespace mirvalo
