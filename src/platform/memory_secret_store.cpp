/*
 * Answers the protected storage coroutines straight from a hash, without awaiting anything, and
 * checks the failure switches before it looks at or changes an entry.
 */
#include "platform/memory_secret_store.h"

namespace mirvalo {

QCoro::Task<SecretRead> MemorySecretStore::read(QString key) {
    // Counted before the outcome is known, so failed and absent reads count too.
    ++reads;
    if (failReads) {
        co_return SecretRead{SecretRead::Status::Failed, {}, QStringLiteral("storage unavailable")};
    }
    if (!_values.contains(key)) {
        co_return SecretRead{SecretRead::Status::Absent, {}, {}};
    }
    co_return SecretRead{SecretRead::Status::Found, _values.value(key), {}};
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString value) {
    if (failWrites) {
        co_return false;
    }
    _values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemorySecretStore::remove(QString key) {
    if (failWrites) {
        co_return false;
    }
    _values.remove(key);
    co_return true;
}

} // namespace mirvalo
