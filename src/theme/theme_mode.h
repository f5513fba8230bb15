#pragma once

#include <QString>
#include <optional>

namespace mirvalo {

// The user's theme choice. The value's name is what the settings store holds.
enum class MThemeMode { system, light, dark };

// "system", "light" or "dark".
QString mThemeModeName(MThemeMode mode);
// The choice a stored name stands for; anything unrecognised is none.
std::optional<MThemeMode> mThemeModeFromName(const QString& name);

} // namespace mirvalo
