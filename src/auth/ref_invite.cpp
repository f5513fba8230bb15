/*
 * Keeps one invite code in the settings store and offers it to the service until the answer is
 * final. Saving and clearing share one path, since normalising an empty text gives an empty code,
 * which removes the key.
 */
#include "auth/ref_invite.h"

#include "api/mirvalo_api.h"
#include "i18n/mstrings.h"

#include <array>

namespace mirvalo {

RefInvite::RefInvite(KeyValueStore& settings)
    : _settings(settings) {}

QString RefInvite::normalize(const QString& text) {
    QString out;
    for (const QChar c : text.toUpper()) {
        // Letters of other alphabets, spaces and dashes are dropped, not rejected: "ab-12 c"
        // becomes "AB12C".
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            out.append(c);
        }
    }
    return out;
}

void RefInvite::save(const QString& text) {
    const QString code = normalize(text);
    if (code.isEmpty()) {
        _settings.remove(kKey);
    } else {
        _settings.setString(kKey, code);
    }
}

std::optional<QString> RefInvite::pending() const {
    const std::optional<QString> code = _settings.string(kKey);
    if (!code || code->isEmpty()) {
        return std::nullopt;
    }
    return code;
}

QCoro::Task<std::optional<RefApplyResult>> RefInvite::flush(QPointer<MirvaloApi> api) {
    const std::optional<QString> code = pending();
    if (!code || !api) {
        co_return std::nullopt;
    }
    const RefApplyResult result = co_await api->referralApply(*code);
    // Any other result leaves the code stored, so a later flush can try it again.
    if (result.definitive()) {
        save(QString());
    }
    co_return result;
}

QString refReasonText(const QString& reason, const QString& days) {
    static constexpr std::array kKnown{"invalid_code", "own_code",     "already_invited",   "too_late",
                                       "already_paid", "not_eligible", "too_many_attempts", "network"};
    QString key = QStringLiteral("ref.unknown");
    // Only listed reasons become translation keys: "own_code" gives "ref.own_code", while an
    // unlisted one keeps "ref.unknown".
    for (const char* known : kKnown) {
        if (reason == QLatin1String(known)) {
            key = QStringLiteral("ref.") + reason;
            break;
        }
    }
    return mt(key, {{QStringLiteral("days"), days}});
}

} // namespace mirvalo
