#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirvalo::routes {

// The tunnel adapter's own address: the next hop of every route into the tunnel.
inline const QString kTunGateway = QStringLiteral("172.19.0.1");
inline const QString kTunMask = QStringLiteral("255.255.255.0");
inline const QString kTunDns = QStringLiteral("1.1.1.1");
// The name every adapter of the core begins with.
inline const QString kTunPrefix = QStringLiteral("Mirvalo");
// Two half-space routes are more specific than any default route and carry all IPv4 into the tunnel.
inline const QString kHalfMask = QStringLiteral("128.0.0.0");
inline const QStringList kHalfSpaces{QStringLiteral("0.0.0.0"), kHalfMask};
inline const QString kHostMask = QStringLiteral("255.255.255.255");
// While the tunnel carries IPv4 only, these two routes on the loopback interface keep IPv6 traffic
// from leaving beside it.
inline const QStringList kV6BlockPrefixes{QStringLiteral("::/1"), QStringLiteral("8000::/1")};

// netsh's and route's arguments for what the engine installs and removes.
QStringList adapterAddressArgs(int index);
QStringList adapterDnsArgs(int index);
QStringList hostRouteAddArgs(const QString& ip, const QString& gateway);
QStringList hostRouteDeleteArgs(const QString& ip, const QString& gateway);
QStringList halfRouteAddArgs(const QString& network, int index);
QStringList halfRouteDeleteArgs(const QString& network);
QStringList v6BlockAddArgs(const QString& prefix);
QStringList v6BlockDeleteArgs(const QString& prefix);

// PowerShell queries of the routing and the adapters.
extern const QString kOutboundQuery;
extern const QString kTunAdaptersQuery;
extern const QString kOrphanRoutesQuery;
QString removeAdapterQuery(int index);
QString adapterStatsQuery(int index);

// Interface indexes in the adapter query's comma list: whole positive numbers, each once.
QList<int> adapterIndexes(const QString& out);

// The best physical default route among the outbound query's answer (a JSON list, or one object).
struct OutboundRoute {
    QString gateway;
    int index = 0;
    QString alias;      // as the log prints it
    QString metric;     // the same
    int candidates = 0; // routes in the answer
};
struct OutboundPick {
    std::optional<OutboundRoute> route;
    QString error; // the answer could not be read
};
// Skips routes without an index or next hop, through the tunnel's gateway, or on `tunIndex`.
OutboundPick pickOutbound(const QByteArray& json, std::optional<int> tunIndex);

// "{1, 2}" or "[1, 2]" as the log prints adapter sets and lists.
QString indexList(const QList<int>& indexes, QChar open, QChar close);

} // namespace mirvalo::routes
