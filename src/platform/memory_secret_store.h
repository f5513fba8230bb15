#pragma once

#include "platform/secret_store.h"

#include <QHash>

namespace mirvalo {

// In-memory protected storage for tests and the demo world; reads and writes fail on demand.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<SecretRead> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    bool failReads = false;
    bool failWrites = false;
    int reads = 0;

    bool contains(const QString& key) const { return _values.contains(key); }
    QString value(const QString& key) const { return _values.value(key); }
    void put(const QString& key, const QString& value) { _values.insert(key, value); }

private:
    QHash<QString, QString> _values;
};

} // namespace mirvalo
