/*
 * Keeps settings as QVariants in a hash, with typed getters and setters built on the private read
 * and write. A getter returns a value only when it was stored with that very type, with no
 * conversion in between. The failure switches are checked before the hash is used, while contains
 * and raw look into it directly and still see the values.
 */
#include "platform/memory_key_value_store.h"

namespace mirvalo {

std::optional<QVariant> MemoryKeyValueStore::read(const QString& key) const {
    if (failReads || !_values.contains(key)) {
        return std::nullopt;
    }
    return _values.value(key);
}

bool MemoryKeyValueStore::write(const QString& key, const QVariant& value) {
    if (failWrites) {
        return false;
    }
    // Counts accepted writes, overwrites included; refused writes and removals leave it alone.
    ++writes;
    _values.insert(key, value);
    return true;
}

std::optional<QString> MemoryKeyValueStore::string(const QString& key) const {
    const auto v = read(key);
    // The number 5 stored by setInteger gives none here, not the text "5".
    if (!v || v->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v->toString();
}

std::optional<qint64> MemoryKeyValueStore::integer(const QString& key) const {
    const auto v = read(key);
    if (!v || v->typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    return v->toLongLong();
}

std::optional<bool> MemoryKeyValueStore::boolean(const QString& key) const {
    const auto v = read(key);
    if (!v || v->typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return v->toBool();
}

bool MemoryKeyValueStore::setString(const QString& key, const QString& value) {
    return write(key, value);
}
bool MemoryKeyValueStore::setInteger(const QString& key, qint64 value) {
    return write(key, value);
}
bool MemoryKeyValueStore::setBoolean(const QString& key, bool value) {
    return write(key, value);
}

bool MemoryKeyValueStore::remove(const QString& key) {
    if (failWrites) {
        return false;
    }
    // Removing an absent key changes nothing and still reports success.
    _values.remove(key);
    return true;
}

} // namespace mirvalo
