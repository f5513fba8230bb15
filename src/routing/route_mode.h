#pragma once

#include <QString>

namespace mirvalo {

// The whole device through the VPN, or Russian destinations direct.
enum class RouteMode { smart, allVpn };

// The mode's name in logs and in the bypass context key.
inline QString routeModeName(RouteMode mode) {
    return mode == RouteMode::allVpn ? QStringLiteral("allVpn") : QStringLiteral("smart");
}

} // namespace mirvalo
