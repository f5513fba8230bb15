#pragma once

#include "api/results.h"
#include "platform/key_value_store.h"

#include <QCoroTask>
#include <QPointer>

#include <QString>
#include <optional>

namespace mirvalo {

class MirvaloApi;

// An invite code typed before sign-up, held until the service has definitely accepted or refused it.
class RefInvite {
public:
    explicit RefInvite(KeyValueStore& settings);

    // Upper case, only "A"–"Z" and "0"–"9".
    static QString normalize(const QString& text);
    // Stores the normalised code; an empty result removes it. Failures are swallowed.
    void save(const QString& text);
    std::optional<QString> pending() const;
    // Applies the stored code; a definitive answer clears it. None without a stored code.
    QCoro::Task<std::optional<RefApplyResult>> flush(QPointer<MirvaloApi> api);

    static inline const QString kKey = QStringLiteral("m_pending_ref_code");

private:
    KeyValueStore& _settings;
};

// The message for an invite-code refusal reason; `days` fills the "{days}" placeholder.
QString refReasonText(const QString& reason, const QString& days);

} // namespace mirvalo
