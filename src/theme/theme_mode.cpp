/*
 * Maps each theme mode to its name and back. The reverse lookup compares against the forward
 * mapping, so the spellings live in one place and matching is case-sensitive.
 */
#include "theme/theme_mode.h"

namespace mirvalo {

QString mThemeModeName(MThemeMode mode) {
    switch (mode) {
    case MThemeMode::light:
        return QStringLiteral("light");
    case MThemeMode::dark:
        return QStringLiteral("dark");
    case MThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<MThemeMode> mThemeModeFromName(const QString& name) {
    for (const MThemeMode mode : {MThemeMode::system, MThemeMode::light, MThemeMode::dark}) {
        if (name == mThemeModeName(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace mirvalo
