#pragma once

#include "platform/key_value_store.h"

#include <QString>
#include <optional>

namespace mirvalo {

// A random, stable identifier of this installation: 16 lower-case hexadecimal characters.
class DeviceId {
public:
    explicit DeviceId(KeyValueStore& settings);

    QString get();

    // Eight bytes from a cryptographically secure source, as hexadecimal.
    static QString generate();

    static inline const QString kKey = QStringLiteral("m_device_id");

private:
    KeyValueStore& _settings;
    std::optional<QString> _cached;
};

} // namespace mirvalo
