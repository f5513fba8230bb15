/*
 * Flattens the routing choices and the parental signature into one string, so that two states can
 * be compared as plain text; order counts, so the same entries in another order give a different
 * result.
 */
#include "app/main_shell_rules.h"

#include "routing/routing_controller.h"

#include <QStringList>

namespace mirvalo {

QString exclusionSignature(const RoutingController& r, const QString& parentalSig) {
    const QString comma = QStringLiteral(",");
    return QStringList{routeModeName(r.mode()),
                       r.appsDirect().join(comma),
                       r.appsVpn().join(comma),
                       r.sitesDirect().join(comma),
                       r.sitesVpn().join(comma),
                       r.servicesDirect().join(comma),
                       parentalSig}
        .join(QLatin1Char('|'));
}

} // namespace mirvalo
