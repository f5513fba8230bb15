#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace mirvalo {

class JsonReader;

// One VPN device of the account.
struct VpnDevice {
    int id = 0;
    QString deviceId;
    std::optional<QString> platform;
    std::optional<QString> lastSeen;
    std::optional<QString> notice;
    std::optional<QString> name; // none when blank

    static VpnDevice read(JsonReader& json);
};

// The account's VPN devices, from "/api/web/devices".
struct VpnDevices {
    int slotCount = 0; // "slots" (a Qt keyword in C++)
    bool unlimited = false;
    QList<VpnDevice> items;

    static VpnDevices read(JsonReader& json);
    // None when a field has the wrong JSON type or a device has no id.
    static std::optional<VpnDevices> fromJson(const QJsonObject& json);
};

} // namespace mirvalo
