#pragma once

#include <QObject>
#include <QString>

namespace mirvalo {

namespace vpn {
Q_NAMESPACE

// The tunnel's status, in its fixed order; stored by name.
enum class VpnStatus { disconnected, connecting, connected, disconnecting, error };
Q_ENUM_NS(VpnStatus)

// Traffic health while connected. The engine sets `ok` and `noTraffic` and resets to `unknown`;
// `verifying` is never assigned but the screens still know it.
enum class TunnelHealth { unknown, verifying, ok, noTraffic };
Q_ENUM_NS(TunnelHealth)

} // namespace vpn

using vpn::TunnelHealth;
using vpn::VpnStatus;

// The value's name ("connected", "noTraffic"), as the diagnostic lines and stored values spell it.
QString vpnStatusName(VpnStatus status);
QString tunnelHealthName(TunnelHealth health);

} // namespace mirvalo
