#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace mirvalo::test {

// The core's rule lists in the files it reads them from, geoip.dat and geosite.dat: protocol buffers
// of the messages GeoIPList and GeoSiteList (v2ray's app/router/config.proto), written here from test
// addresses and names, since no data files come with the core.

struct GeoDomain {
    enum class Type { plain = 0, regex = 1, domain = 2, full = 3 }; // "domain": the name and its subdomains
    Type type = Type::domain;
    QString value;
};

template <typename T> using GeoCategories = QList<QPair<QString, QList<T>>>; // in file order

// Categories of IPv4 networks ("127.0.2.0/24"); a network that does not parse is left out.
QByteArray geoIpList(const GeoCategories<QString>& categories);
QByteArray geoSiteList(const GeoCategories<GeoDomain>& categories);

} // namespace mirvalo::test
