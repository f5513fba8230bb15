#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace mirvalo {

// What a household device (Tavrin) on the local network says about itself.
struct TavrinInfo {
    QString host; // the address that answered, as it was asked
    bool vpnUp = false;
    bool activated = false;
    QString exitIp;
    QString server;
    QString version;
    QString uptime;
    QString mem;
    // The device declined to give details ("ok" false).
    bool limited = false;

    // Each field from the first of its keys that is present; texts trimmed, empty when absent.
    static TavrinInfo parse(const QJsonObject& json, const QString& host);
    // A device that declined to give details; `activated` none counts as activated.
    static TavrinInfo limitedInfo(const QString& host, std::optional<bool> activated);

    bool operator==(const TavrinInfo&) const = default;

private:
    // A bool is itself; any other value is true when its text, lower-cased and trimmed, is "true",
    // "1", "up", "on" or "yes".
    static bool _truthy(const QJsonValue& value);
};

} // namespace mirvalo
