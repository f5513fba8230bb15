#pragma once

#include <QString>

namespace mirvalo {

// The one-time message shown when the service reports that this device took or lost a device slot.
class DeviceNotice {
public:
    // The display name of a platform code ("android", "ios", …).
    static QString platformName(const QString& platform);
};

} // namespace mirvalo
