/*
 * Resolves the theme choice to light or dark and hands the matching palette to the shared colours.
 * Loading, a new choice and a desktop change all end in _apply(), which reads `_mode`, so the mode
 * must be set beforehand.
 */
#include "theme/theme_controller.h"

#include "platform/key_value_store.h"
#include "platform/system_info.h"
#include "theme/m_colors.h"
#include "theme/palette.h"

namespace mirvalo {

// Keeps references, so the three services must outlive this object. Nothing is applied until
// load().
ThemeController::ThemeController(KeyValueStore& settings, SystemInfo& system, MColors& colors,
                                 QObject* parent)
    : QObject(parent)
    , _settings(settings)
    , _system(system)
    , _colors(colors) {}

void ThemeController::load() {
    // An unrecognised stored name becomes `system` without consulting the older key. With neither
    // key present, `_mode` keeps its value.
    if (const auto stored = _settings.string(kModeKey)) {
        _mode = mThemeModeFromName(*stored).value_or(MThemeMode::system);
    } else if (_settings.string(kLightKey) || _settings.boolean(kLightKey) || _settings.integer(kLightKey)) {
        // Anything but a stored true counts as dark, as the older builds wrote it.
        _mode = _settings.boolean(kLightKey).value_or(false) ? MThemeMode::light : MThemeMode::dark;
    }
    // A second load() must not connect again, or each desktop change would be handled twice.
    if (!_observing) {
        _observing = true;
        QObject::connect(&_system, &SystemInfo::darkThemeChanged, this,
                         &ThemeController::didChangePlatformBrightness);
    }
    _apply();
}

void ThemeController::setMode(MThemeMode mode) {
    if (mode == _mode) {
        return;
    }
    _mode = mode;
    _apply();
    _settings.setString(kModeKey, mThemeModeName(mode));
    // An unchanged mode returns above, so the older key survives until the choice really changes.
    _settings.remove(kLightKey);
}

void ThemeController::setModeName(const QString& name) {
    setMode(mThemeModeFromName(name).value_or(MThemeMode::system));
}

void ThemeController::didChangePlatformBrightness() {
    // Changes ignored under a fixed theme are not lost: returning to `system` reads the desktop
    // setting afresh.
    if (_mode == MThemeMode::system) {
        _apply();
    }
}

void ThemeController::_apply() {
    switch (_mode) {
    case MThemeMode::system:
        _isLight = _systemLight();
        break;
    case MThemeMode::light:
        _isLight = true;
        break;
    case MThemeMode::dark:
        _isLight = false;
        break;
    }
    // Colours are set before the signal, so listeners already find the new palette. The signal is
    // sent even for an equal palette, because `modeName` may have changed, as from `system` to
    // `dark` on a dark desktop.
    _colors.setPalette(_isLight ? kLightPalette : kDarkPalette);
    Q_EMIT changed();
}

bool ThemeController::_systemLight() const {
    return !_system.darkTheme();
}

} // namespace mirvalo
