/*
 * Carries servers between ServerItem and the maps that QML reads, one at a time or as whole lists
 * in unchanged order, and picks the title a server is shown under. The two directions use the same
 * key names, so a key renamed on one side must be renamed on the other.
 */
#include "ui/screens/server_map.h"

#include "i18n/mstrings.h"

namespace mirvalo {

QVariantMap serverToMap(const ServerItem& server) {
    return {
        {QStringLiteral("id"), server.id},
        {QStringLiteral("title"), server.title},
        {QStringLiteral("subtitle"), server.subtitle},
        {QStringLiteral("name"), server.name},
        {QStringLiteral("region"), server.region},
        {QStringLiteral("flag"), server.flag},
        {QStringLiteral("isAuto"), server.isAuto()},
        {QStringLiteral("russiaAccess"), server.russiaAccess()},
    };
}

// isAuto and russiaAccess are not read back, since ServerItem answers them through its own
// methods. A missing key gives 0 for the id and an empty text elsewhere, so an empty map still
// yields a server.
ServerItem serverFromMap(const QVariantMap& map) {
    ServerItem server;
    server.id = map.value(QStringLiteral("id")).toInt();
    server.title = map.value(QStringLiteral("title")).toString();
    server.subtitle = map.value(QStringLiteral("subtitle")).toString();
    server.name = map.value(QStringLiteral("name")).toString();
    server.region = map.value(QStringLiteral("region")).toString();
    server.flag = map.value(QStringLiteral("flag")).toString();
    return server;
}

QVariantList serversToList(const QList<ServerItem>& servers) {
    QVariantList list;
    list.reserve(servers.size());
    for (const ServerItem& server : servers) {
        list << serverToMap(server);
    }
    return list;
}

QList<ServerItem> serversFromList(const QVariantList& list) {
    QList<ServerItem> servers;
    servers.reserve(list.size());
    for (const QVariant& item : list) {
        servers << serverFromMap(item.toMap());
    }
    return servers;
}

QString serverTitle(const ServerItem& server) {
    return mCountry(server.name, server.title);
}

} // namespace mirvalo
