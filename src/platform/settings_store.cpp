/*
 * Reads and writes typed settings through QSettings, whose backends do not all keep a value's
 * type. The getters therefore accept text as well as native values and return none for what does
 * not fit. Every change ends in written(), which flushes it and reports whether the store is
 * without error.
 */
#include "platform/settings_store.h"

#include "platform/whole_number.h"

namespace mirvalo {

SettingsStore::SettingsStore()
    : _settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Mirvalo"), QStringLiteral("Mirvalo"))) {}

SettingsStore::SettingsStore(const QString& iniPath)
    : _settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

std::optional<QString> SettingsStore::string(const QString& key) const {
    const QVariant v = _settings->value(key);
    if (!v.isValid() || !v.canConvert<QString>()) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<qint64> SettingsStore::integer(const QString& key) const {
    const QVariant v = _settings->value(key);
    // An INI file gives text back; it must be a number through and through.
    if (v.typeId() == QMetaType::QString) {
        return wholeNumber(v.toString());
    }
    bool ok = false;
    // `ok` stays false when the stored type has no conversion to a number, which keeps a made-up 0
    // from being returned.
    const qint64 n = v.toLongLong(&ok);
    return v.isValid() && ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<bool> SettingsStore::boolean(const QString& key) const {
    const QVariant v = _settings->value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    // INI files give the text "true"/"false" back; the registry gives a real boolean.
    const QString text = v.toString().trimmed().toLower();
    // A stored number 1 or 0 becomes this text too and counts as a boolean. Other values, such as
    // 2 or "yes", give none instead of false.
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        return false;
    }
    return std::nullopt;
}

bool SettingsStore::setString(const QString& key, const QString& value) {
    _settings->setValue(key, value);
    return written();
}

bool SettingsStore::setInteger(const QString& key, qint64 value) {
    _settings->setValue(key, value);
    return written();
}

bool SettingsStore::setBoolean(const QString& key, bool value) {
    _settings->setValue(key, value);
    return written();
}

bool SettingsStore::remove(const QString& key) {
    // QSettings also removes the keys below this one: "a" takes "a/b" with it, and an empty key
    // clears everything.
    _settings->remove(key);
    return written();
}

bool SettingsStore::written() {
    // setValue and remove may only change memory at first; without the sync, the status would not
    // yet show a failed write.
    _settings->sync();
    return _settings->status() == QSettings::NoError;
}

} // namespace mirvalo
