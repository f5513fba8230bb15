#pragma once

#include "platform/timing.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace mirvalo {

// One household device (Tavrin) registered to the account.
struct TavrinDevice {
    QString id;
    QString name;
    bool online = false;
    std::optional<QString> lastSeen;
    std::optional<QString> exitIp;

    // Lenient: every field reads from whatever value is there.
    static TavrinDevice fromJson(const QJsonObject& json);

    // Time since the device was last seen: `lastSeen` as a service timestamp, else as seconds
    // since the epoch; none when it is neither.
    std::optional<Ms> lastSeenAgo(const QDateTime& now) const;
};

} // namespace mirvalo
