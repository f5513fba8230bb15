#pragma once

#include "platform/key_value_store.h"
#include "platform/secret_store.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace mirvalo {

// The session token in protected storage, with an in-memory fallback for a run in which the
// protected storage refuses writes. The token is never written to the settings store; one found
// there (left by an earlier installation) is moved into protected storage.
class SessionStore {
public:
    SessionStore(SecretStore& secrets, KeyValueStore& settings);

    QCoro::Task<std::optional<QString>> token();
    QCoro::Task<void> save(QString token, QString email);
    QCoro::Task<void> clear();

    // The last token() met a failing protected storage.
    bool storageFailed() const { return _storageFailed; }
    // The e-mail address given at the last sign-in, or none.
    std::optional<QString> email() const;

    static inline const QString kTokenKey = QStringLiteral("m_session_token");
    static inline const QString kEmailKey = QStringLiteral("m_email");

private:
    SecretStore& _secrets;
    KeyValueStore& _settings;
    bool _storageFailed = false;
    std::optional<QString> _memToken;
};

} // namespace mirvalo
