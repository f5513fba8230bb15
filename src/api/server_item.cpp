/*
 * Reads one server entry from JSON, which comes in two shapes, and settles which text becomes its
 * title. fromJson rejects an entry with faulted fields, and listed strips the hidden server from a
 * list.
 */
#include "api/server_item.h"

#include "api/json_reader.h"

#include <QRegularExpression>

namespace mirvalo {

ServerItem ServerItem::read(JsonReader& json) {
    static const QRegularExpression kCyrillic(QStringLiteral("[А-Яа-яЁё]"));
    ServerItem s;
    s.id = json.integer("id");
    s.flag = json.has("emoji") ? json.text("emoji") : json.text("flag", QStringLiteral("🌐"));
    s.region = json.text("region").toLower();
    const QString name = json.text("name");
    const QString country = json.has("country") ? json.text("country") : json.text("subtitle");
    // A short name counts as a code only beside a country: "DE" with "Germany" gives title
    // "Germany" and name "de", while "Fast" without a country stays the title.
    const bool codeForm = name.size() < 10 && !kCyrillic.match(name).hasMatch() && !country.isEmpty();
    if (codeForm) {
        s.title = country;
        s.name = name.toLower();
    } else {
        s.title = name;
        s.subtitle = country;
    }
    return s;
}

std::optional<ServerItem> ServerItem::fromJson(const QJsonObject& json) {
    JsonReader reader(json);
    ServerItem s = read(reader);
    if (reader.faulted()) {
        return std::nullopt;
    }
    return s;
}

QList<ServerItem> ServerItem::listed(QList<ServerItem> items) {
    items.removeIf([](const ServerItem& s) { return s.id == kUnlistedId; });
    return items;
}

} // namespace mirvalo
