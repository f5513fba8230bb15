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

// How far the exit addresses of the session in force are known: not at all, being verified, or
// verified (the addresses seen through the tunnel).
enum class ExitState { none, verifying, verified };
Q_ENUM_NS(ExitState)

} // namespace vpn

using vpn::ExitState;
using vpn::TunnelHealth;
using vpn::VpnStatus;

// The value's name ("connected", "noTraffic"), as the diagnostic lines and stored values spell it.
QString vpnStatusName(VpnStatus status);
QString tunnelHealthName(TunnelHealth health);

} // namespace mirvalo
