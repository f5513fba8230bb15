/*
 * Converts a FAQ entry to and from JSON under the same two keys, so fromJson reads back what
 * toJson wrote.
 */
#include "api/faq_item.h"

#include "api/json_reader.h"

namespace mirvalo {

FaqItem FaqItem::fromJson(const QJsonObject& json) {
    const JsonReader reader(json);
    return {reader.textForm("q"), reader.textForm("a")};
}

QJsonObject FaqItem::toJson() const {
    return {{QStringLiteral("q"), q}, {QStringLiteral("a"), a}};
}

} // namespace mirvalo
