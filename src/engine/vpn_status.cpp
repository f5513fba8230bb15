/*
 * Turns the two status enums into their declared enumerator names through Qt's meta-object data,
 * so renaming an enumerator changes this text.
 */
#include "engine/vpn_status.h"

#include <QMetaEnum>

namespace mirvalo {

QString vpnStatusName(VpnStatus status) {
    return QString::fromLatin1(QMetaEnum::fromType<VpnStatus>().valueToKey(static_cast<int>(status)));
}

QString tunnelHealthName(TunnelHealth health) {
    return QString::fromLatin1(QMetaEnum::fromType<TunnelHealth>().valueToKey(static_cast<int>(health)));
}

} // namespace mirvalo
