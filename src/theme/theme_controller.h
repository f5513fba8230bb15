#pragma once

#include "theme/theme_mode.h"

#include <QObject>

namespace mirvalo {

class KeyValueStore;
class MColors;
class SystemInfo;

// The user's theme choice, its storage, and the palette in force. While the choice is `system` it
// follows the desktop's light or dark setting live. Every apply copies the palette into MColors and
// notifies.
class ThemeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString modeName READ modeName NOTIFY changed)
    Q_PROPERTY(bool isLight READ isLight NOTIFY changed)
public:
    static inline const QString kModeKey = QStringLiteral("mirvalo_theme_mode");
    // The older form of the choice: read only when the mode key is absent, removed on the next save.
    static inline const QString kLightKey = QStringLiteral("mirvalo_theme_light");

    ThemeController(KeyValueStore& settings, SystemInfo& system, MColors& colors, QObject* parent = nullptr);

    MThemeMode mode() const { return _mode; }
    QString modeName() const { return mThemeModeName(_mode); }
    bool isLight() const { return _isLight; }

    // Reads the stored choice, starts following the desktop (once) and applies.
    void load();
    // Applies a new choice at once, then stores it. An unchanged choice does nothing.
    void setMode(MThemeMode mode);
    // setMode() by the stored name; an unknown name counts as "system".
    Q_INVOKABLE void setModeName(const QString& name);

    void didChangePlatformBrightness();

Q_SIGNALS:
    void changed();

private:
    void _apply();
    bool _systemLight() const;
    KeyValueStore& _settings;
    SystemInfo& _system;
    MColors& _colors;
    MThemeMode _mode = MThemeMode::system;
    bool _isLight = false;
    bool _observing = false;
};

} // namespace mirvalo
