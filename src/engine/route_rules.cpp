/*
 * Builds the argument lists and PowerShell text for the engine's routing changes and reads the
 * answers of its queries; nothing here runs a command. Adding and deleting draw on the same
 * constants for network, mask and gateway, so a delete names exactly the route that was added. The
 * parsers depend on the form their query prints: `pickOutbound` on the order and JSON of
 * `kOutboundQuery`, `adapterIndexes` on the comma list of `kTunAdaptersQuery`.
 */
#include "engine/route_rules.h"

#include "platform/whole_number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

namespace mirvalo::routes {

const QString kOutboundQuery = QStringLiteral(
    "[Console]::OutputEncoding=[Text.Encoding]::UTF8; Get-NetRoute -DestinationPrefix 0.0.0.0/0 "
    "-ErrorAction SilentlyContinue | Where-Object NextHop -ne '0.0.0.0' | Sort-Object RouteMetric | "
    "Select-Object -First 5 ifIndex,NextHop,RouteMetric,InterfaceAlias | ConvertTo-Json -Compress");
// The name pattern repeats `kTunPrefix` as literal text, so the two must change together.
const QString kTunAdaptersQuery = QStringLiteral(
    "(Get-NetAdapter -ErrorAction SilentlyContinue | Where-Object Name -Like 'Mirvalo*').ifIndex -join ','");
// The address repeats `kTunGateway` as literal text and must change with it, or routes of the
// tunnel would no longer be found here.
const QString kOrphanRoutesQuery = QStringLiteral(
    "Get-NetRoute -ErrorAction SilentlyContinue | Where-Object NextHop -eq '172.19.0.1' | "
    "Remove-NetRoute -Confirm:$false -ErrorAction SilentlyContinue; (Get-NetRoute -ErrorAction "
    "SilentlyContinue | Where-Object NextHop -eq '172.19.0.1').Count");

QStringList adapterAddressArgs(int index) {
    return {QStringLiteral("interface"),
            QStringLiteral("ipv4"),
            QStringLiteral("set"),
            QStringLiteral("address"),
            QStringLiteral("name=") + QString::number(index),
            QStringLiteral("static"),
            kTunGateway,
            kTunMask};
}

QStringList adapterDnsArgs(int index) {
    return {QStringLiteral("interface"),
            QStringLiteral("ipv4"),
            QStringLiteral("set"),
            QStringLiteral("dns"),
            QStringLiteral("name=") + QString::number(index),
            QStringLiteral("static"),
            kTunDns};
}

QStringList hostRouteAddArgs(const QString& ip, const QString& gateway) {
    return {QStringLiteral("add"), ip, QStringLiteral("mask"), kHostMask, gateway, QStringLiteral("metric"),
            QStringLiteral("1")};
}

// The gateway is named too, so that a route to the same address through another gateway does not
// match.
QStringList hostRouteDeleteArgs(const QString& ip, const QString& gateway) {
    return {QStringLiteral("delete"), ip, QStringLiteral("mask"), kHostMask, gateway};
}

QStringList halfRouteAddArgs(const QString& network, int index) {
    return {QStringLiteral("add"),
            network,
            QStringLiteral("mask"),
            kHalfMask,
            kTunGateway,
            QStringLiteral("metric"),
            QStringLiteral("1"),
            QStringLiteral("if"),
            QString::number(index)};
}

// Takes no interface index: network, mask and the tunnel's gateway identify the route.
QStringList halfRouteDeleteArgs(const QString& network) {
    return {QStringLiteral("delete"), network, QStringLiteral("mask"), kHalfMask, kTunGateway};
}

// `store=active` keeps the route out of the persistent store, so a reboot drops it.
QStringList v6BlockAddArgs(const QString& prefix) {
    return {QStringLiteral("interface"),
            QStringLiteral("ipv6"),
            QStringLiteral("add"),
            QStringLiteral("route"),
            prefix,
            QStringLiteral("interface=1"),
            QStringLiteral("metric=1"),
            QStringLiteral("store=active")};
}

QStringList v6BlockDeleteArgs(const QString& prefix) {
    return {QStringLiteral("interface"),
            QStringLiteral("ipv6"),
            QStringLiteral("delete"),
            QStringLiteral("route"),
            prefix,
            QStringLiteral("interface=1")};
}

QString removeAdapterQuery(int index) {
    return QStringLiteral("Get-NetAdapter -InterfaceIndex %1 -ErrorAction SilentlyContinue | "
                          "Remove-NetAdapter -Confirm:$false -ErrorAction SilentlyContinue")
        .arg(index);
}

QString adapterStatsQuery(int index) {
    return QStringLiteral(
               "Get-NetAdapter -InterfaceIndex %1 -ErrorAction SilentlyContinue | "
               "Get-NetAdapterStatistics | Select-Object ReceivedBytes,SentBytes | ConvertTo-Json -Compress")
        .arg(index);
}

QList<int> adapterIndexes(const QString& out) {
    QList<int> indexes;
    for (const QString& piece : out.trimmed().split(QLatin1Char(','))) {
        const std::optional<qint64> index = wholeNumber(piece.trimmed());
        // The range is checked before the cast, which would otherwise cut a large number down to a
        // wrong index. "12,7,12,0" gives 12 and 7.
        if (index && *index > 0 && *index <= std::numeric_limits<int>::max() &&
            !indexes.contains(int(*index)))
            indexes << int(*index);
    }
    return indexes;
}

namespace {

// A scalar of PowerShell's JSON as the log prints it.
QString scalarText(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        // JSON numbers arrive as doubles; a whole one is printed as an integer, so 25.0 reads "25"
        // and large values get no exponent.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Covers null and a missing key, and also arrays and objects.
    return QStringLiteral("null");
}

} // namespace

OutboundPick pickOutbound(const QByteArray& json, std::optional<int> tunIndex) {
    OutboundPick pick;
    const QByteArray out = json.trimmed();
    // The query prints nothing when it finds no route, so empty output means "no route" and not a
    // parse error.
    if (out.isEmpty())
        return pick;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError) {
        pick.error = error.errorString();
        return pick;
    }
    // ConvertTo-Json prints a single result as a bare object, which is wrapped here so that one
    // loop serves both forms.
    const QJsonArray items = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    for (const QJsonValue& item : items) {
        const QJsonObject route = item.toObject();
        const QJsonValue index = route.value(QStringLiteral("ifIndex"));
        const QJsonValue hop = route.value(QStringLiteral("NextHop"));
        if (!index.isDouble() || !hop.isString())
            continue;
        const QString gateway = hop.toString().trimmed();
        // Compared below with an optional: when `tunIndex` is empty the comparison is false and no
        // route is skipped for its index.
        const int ifIndex = index.toInt();
        // A default route through the tunnel's own gateway is a leftover, never the way out.
        if (gateway.isEmpty() || gateway == kTunGateway || ifIndex == tunIndex)
            continue;
        // `candidates` counts the whole answer, skipped routes included. With `tunIndex` 20 and
        // routes on 20 and then 5, the one on 5 is picked and `candidates` is 2.
        pick.route =
            OutboundRoute{gateway, ifIndex, scalarText(route.value(QStringLiteral("InterfaceAlias"))),
                          scalarText(route.value(QStringLiteral("RouteMetric"))), int(items.size())};
        return pick;
    }
    return pick;
}

QString indexList(const QList<int>& indexes, QChar open, QChar close) {
    QStringList parts;
    for (int i : indexes)
        parts << QString::number(i);
    return open + parts.join(QStringLiteral(", ")) + close;
}

} // namespace mirvalo::routes
