/*
 * Encodes the contents of geoip.dat and geosite.dat directly as protocol buffer bytes. Messages
 * are built from the inside out, because a nested message is preceded by its length: items first,
 * then the category entry around them, then the list. Both public functions share one template and
 * differ in the item encoder they pass.
 */
#include "geo_data.h"

#include <QHostAddress>

namespace mirvalo::test {

namespace {

// The three pieces of the wire format the two messages need.
QByteArray varint(quint64 value) {
    // Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes AC
    // 02. Testing at the end lets 0 still produce one byte.
    QByteArray out;
    do {
        const auto low = static_cast<char>(value & 0x7f);
        value >>= 7;
        out.append(value ? static_cast<char>(low | 0x80) : low);
    } while (value);
    return out;
}

QByteArray numberField(int field, quint64 value) {
    return varint(quint64(field) << 3) + varint(value);
}

QByteArray bytesField(int field, const QByteArray& bytes) {
    return varint((quint64(field) << 3) | 2) + varint(quint64(bytes.size())) + bytes;
}

// CIDR { bytes ip = 1; uint32 prefix = 2; }
QByteArray cidr(const QString& network) {
    const auto [address, prefix] = QHostAddress::parseSubnet(network);
    // A failed parse yields a null address, which fails this test as IPv6 does; the empty result
    // makes entries() skip the item.
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    const quint32 ip = address.toIPv4Address();
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((ip >> shift) & 0xff));
    return bytesField(1, bytes) + numberField(2, quint64(prefix));
}

// Domain { Type type = 1; string value = 2; }
QByteArray domain(const GeoDomain& d) {
    return numberField(1, quint64(d.type)) + bytesField(2, d.value.toUtf8());
}

// GeoIPList / GeoSiteList { repeated entry = 1 }, each entry { string country_code = 1; repeated item = 2 }.
template <typename T, typename Encode> QByteArray entries(const GeoCategories<T>& categories, Encode encode) {
    QByteArray out;
    for (const auto& [code, items] : categories) {
        QByteArray entry = bytesField(1, code.toUpper().toUtf8());
        for (const T& item : items) {
            if (const QByteArray encoded = encode(item); !encoded.isEmpty())
                entry += bytesField(2, encoded);
        }
        out += bytesField(1, entry);
    }
    return out;
}

} // namespace

QByteArray geoIpList(const GeoCategories<QString>& categories) {
    return entries(categories, cidr);
}

QByteArray geoSiteList(const GeoCategories<GeoDomain>& categories) {
    return entries(categories, domain);
}

} // namespace mirvalo::test
