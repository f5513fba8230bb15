// Parental-control operations of MirvaloApi.
#include "api/endpoint_answers.h"
#include "i18n/mstrings.h"

#include <QJsonDocument>

namespace mirvalo {

namespace {

// Unparseable text, an empty body and a top-level array all give none. HttpResult::body() is empty
// when no response came, so a network failure ends here too.
std::optional<QJsonObject> bodyObject(const HttpResult& result) {
    const QJsonDocument doc = QJsonDocument::fromJson(result.body());
    if (!doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

// The "error" code of a refusal; a body that is not an object has none.
QString errorCode(const HttpResult& result) {
    const std::optional<QJsonObject> body = bodyObject(result);
    return body ? JsonReader(*body).textForm("error") : QString();
}

struct ErrorKey {
    const char* error;
    const char* key;
};

constexpr ErrorKey kSetErrors[] = {
    {"pin_required", "pc.errPin"},
    {"bad_pin", "pc.errPinFormat"},
    {"bad_time", "pc.errTime"},
    {"self", "pc.errSelf"},
    {"controlled_device", "pc.errControlled"},
};

constexpr ErrorKey kUnlockErrors[] = {
    {"too_many", "pc.errTooMany"},
    {"bad_pin", "pc.errPinWrong"},
};

// Scans the table in order and compares exactly; N is deduced, so a new row needs no other change.
// The choice of table matters: "bad_pin" gives "pc.errPinFormat" from kSetErrors but
// "pc.errPinWrong" from kUnlockErrors. An absent code matches no row and gives none.
template <size_t N> std::optional<QString> keyFor(const ErrorKey (&table)[N], const QString& code) {
    for (const ErrorKey& e : table) {
        if (code == QLatin1String(e.error)) {
            return QString::fromLatin1(e.key);
        }
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QJsonObject>> MirvaloApi::parentalList() {
    const QString path = QStringLiteral("/api/web/parental");
    const HttpResult result = co_await get(path);
    // On a refusal too the body is handed on, so that the caller can read its "error".
    co_return bodyObject(result);
}

QCoro::Task<std::optional<QJsonObject>> MirvaloApi::parentalSelf() {
    const HttpResult result = co_await get(QStringLiteral("/api/web/parental/self"));
    // Unlike in parentalList, the body of a refusal is dropped, so a returned object came from a
    // successful answer.
    if (!result.ok()) {
        co_return std::nullopt;
    }
    co_return bodyObject(result);
}

QCoro::Task<AuthResult> MirvaloApi::parentalSet(int deviceId, QJsonObject settings) {
    // Replaces any "id" already in the settings. `settings` is the coroutine's own copy, so the
    // caller's object stays as it was.
    settings.insert(QStringLiteral("id"), deviceId);
    const HttpResult result = co_await postJson(QStringLiteral("/api/web/parental/set"), settings);
    if (result.ok()) {
        co_return AuthResult::success();
    }
    if (const std::optional<QString> key = keyFor(kSetErrors, errorCode(result))) {
        co_return AuthResult::err(mt(*key));
    }
    // A 404 whose body is not an object is reported as unsupported. A 404 with an object and an
    // unlisted "error" goes on to the general retry message, as does a failure without a status.
    if (result.status() == 404 && !bodyObject(result)) {
        co_return AuthResult::err(mt(QStringLiteral("acct.devRenameUnsupported")));
    }
    co_return AuthResult::err(mt(QStringLiteral("acct.failedRetry")));
}

QCoro::Task<AuthResult> MirvaloApi::parentalUnlock(QString pin) {
    const QJsonObject body{{QStringLiteral("pin"), pin}};
    const HttpResult result = co_await postJson(QStringLiteral("/api/web/parental/unlock"), body);
    if (result.ok()) {
        co_return AuthResult::success();
    }
    co_return AuthResult::err(
        mt(keyFor(kUnlockErrors, errorCode(result)).value_or(QStringLiteral("acct.failedRetry"))));
}

} // namespace mirvalo
