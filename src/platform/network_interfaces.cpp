/*
 * Collects the machine's IPv4 addresses that a device search may start from, by walking the
 * running interfaces and passing each candidate through searchable().
 */
#include "platform/network_interfaces.h"

#include <QNetworkInterface>

namespace mirvalo {

bool HostNetworkInterfaces::searchable(quint32 address) {
    const auto in = [address](quint32 network, int bits) {
        const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
        return (address & mask) == network;
    };
    return in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xA9FE0000, 16);
}

QStringList HostNetworkInterfaces::ipv4() const {
    QStringList out;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback()) {
                continue;
            }
            if (searchable(ip.toIPv4Address())) {
                out.append(ip.toString());
            }
        }
    }
    return out;
}

} // namespace mirvalo
