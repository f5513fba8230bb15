#pragma once

#include <QString>
#include <optional>

namespace mirvalo {

// The per-user settings store: texts, integers and booleans under keys beginning "m_" or "mirvalo_".
// Reads give none for an absent or unreadable value; writes report whether they were stored.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual std::optional<QString> string(const QString& key) const = 0;
    virtual std::optional<qint64> integer(const QString& key) const = 0;
    virtual std::optional<bool> boolean(const QString& key) const = 0;

    virtual bool setString(const QString& key, const QString& value) = 0;
    virtual bool setInteger(const QString& key, qint64 value) = 0;
    virtual bool setBoolean(const QString& key, bool value) = 0;
    virtual bool remove(const QString& key) = 0;
};

} // namespace mirvalo
