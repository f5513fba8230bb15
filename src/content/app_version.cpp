/*
 * Builds the two version texts from what the platform reports, treating blank values as absent.
 */
#include "content/app_version.h"

#include "platform/system_info.h"

namespace mirvalo {

namespace {

QString versionOrDefault(const SystemInfo& system) {
    const QString version = system.appVersion().trimmed();
    return version.isEmpty() ? QStringLiteral("1.0.0") : version;
}

bool hasBuild(const SystemInfo& system) {
    return !system.buildNumber().trimmed().isEmpty();
}

} // namespace

QString appVersionShort(const SystemInfo& system) {
    const QString version = versionOrDefault(system);
    // The platform's number only decides whether a build is shown, its value is not used: version
    // "2.1.0" with build "7" gives "2.1.0+119".
    return hasBuild(system) ? version + QLatin1Char('+') + kReleaseBuild : version;
}

QString appLabel(const SystemInfo& system) {
    return versionOrDefault(system) + QLatin1Char('|') +
           (hasBuild(system) ? kReleaseBuild : QStringLiteral("—"));
}

} // namespace mirvalo
