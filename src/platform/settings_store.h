#pragma once

#include "platform/key_value_store.h"

#include <QSettings>
#include <memory>

namespace mirvalo {

// KeyValueStore on QSettings: the user's registry branch on Windows, an INI file elsewhere.
class SettingsStore final : public KeyValueStore {
public:
    // The application's own profile.
    SettingsStore();
    // A separate profile in the given INI file (the demo world, tests of the real store).
    explicit SettingsStore(const QString& iniPath);

    std::optional<QString> string(const QString& key) const override;
    std::optional<qint64> integer(const QString& key) const override;
    std::optional<bool> boolean(const QString& key) const override;
    bool setString(const QString& key, const QString& value) override;
    bool setInteger(const QString& key, qint64 value) override;
    bool setBoolean(const QString& key, bool value) override;
    bool remove(const QString& key) override;

private:
    bool written();
    std::unique_ptr<QSettings> _settings;
};

} // namespace mirvalo
