#pragma once

#include "api/server_item.h"

#include <QVariantList>
#include <QVariantMap>

namespace mirvalo {

// A server as QML sees it: id, title, subtitle, name, region, flag, isAuto, russiaAccess.
QVariantMap serverToMap(const ServerItem& server);
ServerItem serverFromMap(const QVariantMap& map);
QVariantList serversToList(const QList<ServerItem>& servers);
QList<ServerItem> serversFromList(const QVariantList& list);

// The display name of a server: its country by code, else its own title.
QString serverTitle(const ServerItem& server);

} // namespace mirvalo
