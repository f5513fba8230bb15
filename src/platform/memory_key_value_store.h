#pragma once

#include "platform/key_value_store.h"

#include <QHash>
#include <QVariant>

namespace mirvalo {

// An in-memory settings store for tests and throw-away profiles. It can be told to fail reads
// (every value unreadable) or writes (nothing stored).
class MemoryKeyValueStore final : public KeyValueStore {
public:
    std::optional<QString> string(const QString& key) const override;
    std::optional<qint64> integer(const QString& key) const override;
    std::optional<bool> boolean(const QString& key) const override;
    bool setString(const QString& key, const QString& value) override;
    bool setInteger(const QString& key, qint64 value) override;
    bool setBoolean(const QString& key, bool value) override;
    bool remove(const QString& key) override;

    bool failReads = false;
    bool failWrites = false;
    // Values stored so far.
    int writes = 0;

    bool contains(const QString& key) const { return _values.contains(key); }
    QVariant raw(const QString& key) const { return _values.value(key); }
    void clear() { _values.clear(); }

private:
    std::optional<QVariant> read(const QString& key) const;
    bool write(const QString& key, const QVariant& value);
    QHash<QString, QVariant> _values;
};

} // namespace mirvalo
