#include "auth/device_notice.h"

#include "i18n/mstrings.h"

namespace mirvalo {

QString DeviceNotice::platformName(const QString& platform) {
    if (platform == QLatin1String("android")) {
        return QStringLiteral("Android");
    }
    if (platform == QLatin1String("ios")) {
        return mt(QStringLiteral("acct.platformIos"));
    }
    if (platform == QLatin1String("windows")) {
        return QStringLiteral("Windows");
    }
    if (platform == QLatin1String("macos")) {
        return QStringLiteral("Mac");
    }
    if (platform == QLatin1String("tvos")) {
        return QStringLiteral("Apple TV");
    }
    if (platform == QLatin1String("tavrin")) {
        return mt(QStringLiteral("notice.deviceTavrin"));
    }
    return mt(QStringLiteral("notice.deviceOther"));
}

} // namespace mirvalo
