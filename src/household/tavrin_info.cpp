#include "household/tavrin_info.h"

#include "api/api_values.h"

#include <QLocale>
#include <initializer_list>

namespace mirvalo {

namespace {

// The first of `keys` that holds a value; null counts as absent.
QJsonValue firstOf(const QJsonObject& json, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull()) {
            return value;
        }
    }
    return {};
}

// A text, a number (in its shortest form: 2.4, not 2.3999…) or a bool as trimmed text; lists and
// objects are not texts a device would mean.
QString textOf(const QJsonValue& value) {
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    if (value.isString() || value.isBool()) {
        return jsonText(value).trimmed();
    }
    return {};
}

} // namespace

bool TavrinInfo::_truthy(const QJsonValue& value) {
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isUndefined() || value.isNull()) {
        return false;
    }
    const QString text = jsonText(value).trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("up") ||
           text == QLatin1String("on") || text == QLatin1String("yes");
}

TavrinInfo TavrinInfo::parse(const QJsonObject& json, const QString& host) {
    TavrinInfo info;
    info.host = host;
    info.vpnUp = _truthy(firstOf(json, {"vpn", "tunnel", "connected"}));
    info.activated = _truthy(firstOf(json, {"activated", "active"}));
    info.exitIp = textOf(firstOf(json, {"exit_ip", "exitIp", "ip"}));
    info.server = textOf(firstOf(json, {"server", "exit"}));
    info.version = textOf(firstOf(json, {"version", "ver"}));
    info.uptime = textOf(firstOf(json, {"uptime"}));
    info.mem = textOf(firstOf(json, {"mem", "memory"}));
    return info;
}

TavrinInfo TavrinInfo::limitedInfo(const QString& host, std::optional<bool> activated) {
    TavrinInfo info;
    info.host = host;
    info.activated = activated.value_or(true);
    info.limited = true;
    return info;
}

} // namespace mirvalo
