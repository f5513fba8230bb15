#include "household/tavrin_probe_rules.h"

#include <QHostAddress>

namespace mirvalo {

namespace {

QString prefixOf(const QString& address) {
    QHostAddress ip;
    if (!ip.setAddress(address.trimmed()) || ip.protocol() != QAbstractSocket::IPv4Protocol) {
        return {};
    }
    const quint32 v = ip.toIPv4Address();
    return QStringLiteral("%1.%2.%3").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF);
}

} // namespace

QStringList gatewayGuesses(const QStringList& ipv4) {
    QStringList guesses;
    for (const QString& address : ipv4) {
        const QString prefix = prefixOf(address);
        const QString guess = prefix + QStringLiteral(".1");
        if (!prefix.isEmpty() && !guesses.contains(guess)) {
            guesses.append(guess);
        }
    }
    return guesses;
}

QStringList sweepPrefixes(const QStringList& ipv4, const QString& fallbackPrefix) {
    QStringList prefixes;
    for (const QString& address : ipv4) {
        const QString prefix = prefixOf(address);
        if (!prefix.isEmpty() && !prefixes.contains(prefix)) {
            prefixes.append(prefix);
        }
    }
    if (prefixes.isEmpty()) {
        prefixes.append(fallbackPrefix);
    }
    return prefixes;
}

} // namespace mirvalo
