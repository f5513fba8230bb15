// Referral and Telegram-linking operations of MirvaloApi.
#include "api/endpoint_answers.h"
#include "api/mirvalo_api_rules.h"

namespace mirvalo {

QCoro::Task<std::optional<ReferralStats>> MirvaloApi::referralStats() {
    const QString path = QStringLiteral("/api/web/referral-stats");
    const HttpResult result = co_await get(path);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    co_return _record(result, path, &ReferralStats::read);
}

// Turns every outcome into a RefApplyResult, so failures carry a reason too: a refused connection
// has status 0 and gives "network", a 503 gives "unknown".
QCoro::Task<RefApplyResult> MirvaloApi::referralApply(QString code) {
    const QString path = QStringLiteral("/api/web/referral/apply");
    const QJsonObject body{{QStringLiteral("code"), code}};
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        // Only an answer with a status tells that the service was reached.
        co_return RefApplyResult{false,
                                 result.status() > 0 ? QStringLiteral("unknown") : QStringLiteral("network")};
    }
    const std::optional<RefApplyResult> applied = _record<RefApplyResult>(result, path, [](JsonReader& json) {
        // isTrue accepts only JSON true, so an "ok" of 1 counts as not applied, without being a
        // fault. A missing or null "reason" becomes "unknown", also when "ok" is true.
        return RefApplyResult{json.isTrue("ok"), json.textForm("reason", QStringLiteral("unknown"))};
    });
    co_return applied.value_or(RefApplyResult{false, QStringLiteral("unknown")});
}

QCoro::Task<std::optional<TelegramStart>> MirvaloApi::attachTelegramStart() {
    co_return co_await _telegramStart(QStringLiteral("/api/web/auth/attach-telegram/start"));
}

// A failed request, an unreadable answer and a missing "status" all come back as "pending", so
// from this value alone a caller cannot tell a failure from a link still waiting. The path
// contains "/api/web/auth/", which keeps a 401 here from reaching onUnauthorized in send().
QCoro::Task<QString> MirvaloApi::attachTelegramPoll(QString nonce) {
    const QString pending = QStringLiteral("pending");
    const QString path = QStringLiteral("/api/web/auth/attach-telegram/poll");
    const QJsonObject body{{QStringLiteral("nonce"), nonce}};
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        co_return pending;
    }
    co_return _record<QString>(result, path, [](JsonReader& json) {
        return json.textForm("status", QStringLiteral("pending"));
    }).value_or(pending);
}

QCoro::Task<AuthResult> MirvaloApi::detachTelegram() {
    const HttpResult result = co_await post(QStringLiteral("/api/web/detach-telegram"));
    co_return result.ok() ? AuthResult::success() : AuthResult::err(failureMessage(result));
}

} // namespace mirvalo
