/*
 * Serves the identifier from memory, else from the settings store, and generates one when the
 * stored value is unusable.
 */
#include "auth/device_id.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <array>

namespace mirvalo {

DeviceId::DeviceId(KeyValueStore& settings)
    : _settings(settings) {}

QString DeviceId::get() {
    if (_cached) {
        return *_cached;
    }
    QString id = _settings.string(kKey).value_or(QString());
    // A missing value reads as empty, so it takes the same path as one of seven characters or
    // fewer.
    if (id.size() < 8) {
        id = generate();
        _settings.setString(kKey, id);
    }
    _cached = id;
    return id;
}

QString DeviceId::generate() {
    std::array<quint32, 2> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace mirvalo
