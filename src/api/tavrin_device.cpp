/*
 * Reads a household device leniently and works out how long ago it was seen. fromJson keeps
 * last_seen as text and lastSeenAgo parses it later, so an odd timestamp does not spoil the
 * device.
 */
#include "api/tavrin_device.h"

#include "api/api_values.h"
#include "api/json_reader.h"

#include <cmath>

namespace mirvalo {

TavrinDevice TavrinDevice::fromJson(const QJsonObject& json) {
    const JsonReader reader(json);
    TavrinDevice d;
    d.id = reader.has("device_id") ? reader.textForm("device_id") : reader.textForm("id");
    d.name = reader.textForm("label").trimmed();
    if (d.name.isEmpty()) {
        d.name = QStringLiteral("Таврин");
    }
    const QJsonValue online = reader.value("online");
    if (online.isBool()) {
        d.online = online.toBool();
    } else {
        // Compared as text: exactly "1" or "true" means online, anything else offline.
        const QString text = jsonText(online);
        d.online = text == QLatin1String("1") || text == QLatin1String("true");
    }
    if (reader.has("last_seen")) {
        d.lastSeen = reader.textForm("last_seen");
    }
    if (reader.has("exit_ip")) {
        d.exitIp = reader.textForm("exit_ip");
    }
    return d;
}

std::optional<Ms> TavrinDevice::lastSeenAgo(const QDateTime& now) const {
    if (!lastSeen) {
        return std::nullopt;
    }
    if (const std::optional<QDateTime> at = parseServerTime(*lastSeen)) {
        return Ms(at->msecsTo(now));
    }
    bool isNumber = false;
    const double seconds = lastSeen->trimmed().toDouble(&isNumber);
    // The limit keeps the cast below in range: 1e15 seconds times 1000 is 1e18, under the qint64
    // maximum of about 9.2e18.
    if (!isNumber || !std::isfinite(seconds) || std::abs(seconds) > 1e15) {
        return std::nullopt;
    }
    return Ms(now.toMSecsSinceEpoch() - qint64(seconds * 1000.0));
}

} // namespace mirvalo
