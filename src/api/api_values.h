#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace mirvalo {

// A service timestamp as a local date-time; no zone means UTC. Empty or unparsable gives none.
std::optional<QDateTime> parseServerTime(const QString& text);

// The value's text form, trimmed; none for none, null or an empty result.
std::optional<QString> _nonEmpty(const QJsonValue& value);

// The text form of any JSON value: a text as itself, a number in its shortest form, a list or an
// object as compact JSON.
QString jsonText(const QJsonValue& value);

} // namespace mirvalo
