/*
 * Reads typed fields from a JSON object and collects the keys whose value has the wrong type. An
 * optional read returns none for an absent field and for a mistyped one, and its plain counterpart
 * puts a default in that place; only the fault list tells the two apart. Readers made by nested()
 * append to the same list, so faulted() on the outer reader is conclusive only after the nested
 * reads are done.
 */
#include "api/json_reader.h"

#include "api/api_values.h"

#include <cmath>
#include <limits>

namespace mirvalo {

JsonReader::JsonReader(QJsonObject object)
    : JsonReader(std::move(object), std::make_shared<QStringList>()) {}

JsonReader::JsonReader(QJsonObject object, std::shared_ptr<QStringList> faults)
    : _object(std::move(object))
    , _faults(std::move(faults)) {}

JsonReader JsonReader::nested(QJsonObject object) const {
    return JsonReader(std::move(object), _faults);
}

QJsonValue JsonReader::value(const char* key) const {
    return _object.value(QLatin1String(key));
}

bool JsonReader::has(const char* key) const {
    const QJsonValue v = value(key);
    return !v.isNull() && !v.isUndefined();
}

void JsonReader::fault(const QString& key) {
    _faults->append(key);
}

// An empty string is a valid text. The number 5 gives none and a fault; null gives none without a
// fault.
std::optional<QString> JsonReader::optText(const char* key) {
    const QJsonValue v = value(key);
    if (v.isString()) {
        return v.toString();
    }
    if (has(key)) {
        fault(QLatin1String(key));
    }
    return std::nullopt;
}

QString JsonReader::text(const char* key, const QString& absent) {
    return optText(key).value_or(absent);
}

QString JsonReader::textForm(const char* key, const QString& absent) const {
    return has(key) ? jsonText(value(key)) : absent;
}

std::optional<int> JsonReader::toInt(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double d = std::trunc(value.toDouble());
    if (d >= double(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (d <= double(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return int(d);
}

std::optional<int> JsonReader::optInt(const char* key) {
    const std::optional<int> n = toInt(value(key));
    if (!n && has(key)) {
        fault(QLatin1String(key));
    }
    return n;
}

int JsonReader::integer(const char* key, int absent) {
    return optInt(key).value_or(absent);
}

std::optional<bool> JsonReader::optBool(const char* key) {
    const QJsonValue v = value(key);
    if (v.isBool()) {
        return v.toBool();
    }
    if (has(key)) {
        fault(QLatin1String(key));
    }
    return std::nullopt;
}

bool JsonReader::boolean(const char* key, bool absent) {
    return optBool(key).value_or(absent);
}

bool JsonReader::isTrue(const char* key) const {
    const QJsonValue v = value(key);
    return v.isBool() && v.toBool();
}

QJsonArray JsonReader::list(const char* key) {
    const QJsonValue v = value(key);
    if (v.isArray()) {
        return v.toArray();
    }
    if (has(key)) {
        fault(QLatin1String(key));
    }
    return {};
}

// Entries of another type are skipped and noted one by one: two objects with a number between them
// give both objects and one fault. A caller that ignores faulted() sees only a shorter list.
QList<QJsonObject> JsonReader::objects(const char* key) {
    QList<QJsonObject> out;
    const QJsonArray items = list(key);
    for (const QJsonValue& item : items) {
        if (item.isObject()) {
            out.append(item.toObject());
        } else {
            fault(QLatin1String(key));
        }
    }
    return out;
}

} // namespace mirvalo
