#pragma once

#include <QString>

namespace mirvalo {

class SystemInfo;

// The build of this release, shown whenever the platform reports a build number at all.
inline const QString kReleaseBuild = QStringLiteral("119");

// The version that support messages carry: the application's version ("1.0.0" when the platform
// gives none), followed by "+119" when the platform also reports a build number.
QString appVersionShort(const SystemInfo& system);

// The about card's "version|build": "1.0.0|119", or "1.0.0|—" without a build number.
QString appLabel(const SystemInfo& system);

} // namespace mirvalo
