#pragma once

#include "platform/secret_store.h"

#include <chrono>

namespace mirvalo {

// SecretStore on QtKeychain. Every job is awaited with a deadline so that a platform store that
// never answers cannot hang the caller.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service,
                                 std::chrono::milliseconds deadline = std::chrono::seconds(10));

    QCoro::Task<SecretRead> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString _service;
    std::chrono::milliseconds _deadline;
};

} // namespace mirvalo
