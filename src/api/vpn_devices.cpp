/*
 * Reads the account's VPN devices, with fromJson returning none once the reader has recorded a
 * fault.
 */
#include "api/vpn_devices.h"

#include "api/json_reader.h"

namespace mirvalo {

VpnDevice VpnDevice::read(JsonReader& json) {
    VpnDevice d;
    if (const std::optional<int> id = json.optInt("id")) {
        d.id = *id;
    } else if (!json.has("id")) {
        // An absent id is recorded as a fault by hand; otherwise the device would pass with id 0,
        // the field's default.
        json.fault(QStringLiteral("id"));
    }
    d.deviceId = json.textForm("device_id");
    d.platform = json.optText("platform");
    d.lastSeen = json.has("last_seen") ? json.optText("last_seen") : json.optText("created_at");
    d.notice = json.optText("notice");
    const QString name = json.text("name").trimmed();
    if (!name.isEmpty()) {
        d.name = name;
    }
    return d;
}

VpnDevices VpnDevices::read(JsonReader& json) {
    VpnDevices d;
    d.slotCount = json.integer("slots");
    d.unlimited = json.boolean("unlimited");
    for (const QJsonObject& item : json.objects("items")) {
        // The entry's reader is derived from the outer one because fromJson asks only the outer
        // one for faults.
        JsonReader entry = json.nested(item);
        d.items.append(VpnDevice::read(entry));
    }
    return d;
}

std::optional<VpnDevices> VpnDevices::fromJson(const QJsonObject& json) {
    JsonReader reader(json);
    VpnDevices d = read(reader);
    if (reader.faulted()) {
        return std::nullopt;
    }
    return d;
}

} // namespace mirvalo
