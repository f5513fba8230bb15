#pragma once

#include <QString>
#include <QStringList>

namespace mirvalo {

// While the tunnel carries IPv4 only, these two routes on the loopback interface keep IPv6 traffic
// from leaving beside it.
inline const QStringList kV6BlockPrefixes{QStringLiteral("::/1"), QStringLiteral("8000::/1")};

// netsh's arguments that remove one of them.
inline QStringList v6BlockDeleteArgs(const QString& prefix) {
    return {QStringLiteral("interface"),
            QStringLiteral("ipv6"),
            QStringLiteral("delete"),
            QStringLiteral("route"),
            prefix,
            QStringLiteral("interface=1")};
}

} // namespace mirvalo
