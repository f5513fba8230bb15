#pragma once

#include <QCoroTask>
#include <QString>

namespace mirvalo {

// The outcome of reading one protected entry.
struct SecretRead {
    enum class Status { Found, Absent, Failed };
    Status status = Status::Absent;
    QString value; // set when Found
    QString error; // set when Failed

    bool failed() const { return status == Status::Failed; }
};

// Protected per-user storage (Windows Credential Manager in the product).
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<SecretRead> read(QString key) = 0;
    // Whether the value was stored.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // Whether the entry is gone (an absent entry counts as removed).
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

} // namespace mirvalo
