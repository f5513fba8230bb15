/*
 * Picks the message for a failed request from the most specific evidence to the least. A "detail"
 * in the JSON body wins whatever the status, then a 401, then a time-out, and the rest reads as no
 * connection.
 */
#include "api/mirvalo_api_rules.h"

#include "api/api_values.h"
#include "i18n/mstrings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace mirvalo {

namespace {

// Service "detail" codes and their message keys; compared exactly.
struct DetailKey {
    const char* detail;
    const char* key;
};
constexpr DetailKey kDetails[] = {
    {"email_exists", "err.emailExists"},
    {"invalid_credentials", "err.invalidCreds"},
    {"password_too_short", "auth.passShort"},
    {"no_account", "err.noAccount"},
    {"invalid_code", "err.invalidCode"},
    {"code_expired", "err.codeExpired"},
    {"email_send_failed", "err.mailFailed"},
    {"code_not_yours", "err.codeNotYours"},
    {"too_many_attempts", "err.tooMany"},
    {"merge_needs_login", "err.mergeNeedsLogin"},
    {"no_other_login", "err.noOtherLogin"},
    {"too_many_codes", "err.tooManyCodes"},
    {"too_soon", "err.tooSoon"},
    {"bot not configured", "err.botOffline"},
};

// Matching is exact, case included; a code outside the table still reaches the user, as the "code"
// argument of err.unknown.
QString detailMessage(const QString& detail) {
    for (const DetailKey& d : kDetails) {
        if (detail == QLatin1String(d.detail)) {
            return mt(QLatin1String(d.key));
        }
    }
    return mt(QStringLiteral("err.unknown"), {{QStringLiteral("code"), detail}});
}

} // namespace

QString failureMessage(const HttpResult& failure) {
    // An empty or malformed body parses to a document that is not an object, so the status decides
    // next. A 401 with detail "too_soon" gives err.tooSoon, a bare 401 gives err.invalidCreds, and
    // a bare 500 ends at shell.noConnection.
    if (failure.response) {
        const QJsonDocument doc = QJsonDocument::fromJson(failure.response->body);
        if (doc.isObject()) {
            const QJsonValue detail = doc.object().value(QLatin1String("detail"));
            if (!detail.isNull() && !detail.isUndefined()) {
                return detailMessage(jsonText(detail));
            }
        }
        if (failure.response->status == 401) {
            return mt(QStringLiteral("err.invalidCreds"));
        }
    }
    if (failure.error && failure.error->isTimeout()) {
        return mt(QStringLiteral("shell.slowConnection"));
    }
    return mt(QStringLiteral("shell.noConnection"));
}

} // namespace mirvalo
