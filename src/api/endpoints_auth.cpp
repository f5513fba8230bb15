// Sign-in and registration operations of MirvaloApi.
#include "api/endpoint_answers.h"
#include "api/mirvalo_api_rules.h"
#include "auth/session_store.h"
#include "i18n/mstrings.h"

#include <QPointer>

namespace mirvalo {

namespace {

// The session token of a sign-in answer: a non-empty text, else none (an empty token would end
// the session at the next start).
std::optional<QString> readToken(JsonReader& json) {
    // A missing token and an empty one both come back as none; a token of the wrong type is left
    // to the caller's faulted() check.
    std::optional<QString> token = json.optText("token");
    if (token && token->isEmpty()) {
        return std::nullopt;
    }
    return token;
}

} // namespace

QCoro::Task<AuthResult> MirvaloApi::_signIn(QString path, QJsonObject body, QString email,
                                            QString noTokenKey) {
    QPointer<MirvaloApi> self(this);
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        co_return AuthResult::err(failureMessage(result));
    }
    const std::optional<QJsonObject> object = _object(result, path);
    if (!object) {
        co_return AuthResult::err(_unreadableMsg());
    }
    JsonReader reader(*object);
    const std::optional<QString> token = readToken(reader);
    if (reader.faulted()) {
        _logUnreadable(path, reader.faults());
        co_return AuthResult::err(_unreadableMsg());
    }
    if (!token) {
        co_return AuthResult::err(mt(noTokenKey));
    }
    if (!self) {
        co_return AuthResult::err(_unreadableMsg());
    }
    co_await _session.save(*token, email);
    co_return AuthResult::success();
}

QCoro::Task<AuthResult> MirvaloApi::login(QString email, QString password) {
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    co_return co_await _signIn(QStringLiteral("/api/web/auth/email"), body, email,
                               QStringLiteral("err.noToken"));
}

QCoro::Task<AuthResult> MirvaloApi::emailCodeVerify(QString email, QString code) {
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("code"), code}};
    co_return co_await _signIn(QStringLiteral("/api/web/auth/email-code/verify"), body, email,
                               QStringLiteral("err.invalidCode"));
}

// No e-mail is known in this way of signing in, so an empty one is saved with the token.
QCoro::Task<AuthResult> MirvaloApi::loginByCode(QString code) {
    const QJsonObject body{{QStringLiteral("code"), code}};
    co_return co_await _signIn(QStringLiteral("/api/web/auth/code"), body, QString(),
                               QStringLiteral("err.invalidCode"));
}

QCoro::Task<RegisterResult> MirvaloApi::register_(QString name, QString email, QString password) {
    QPointer<MirvaloApi> self(this);
    const QString path = QStringLiteral("/api/web/auth/register");
    const QJsonObject body{{QStringLiteral("name"), name},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("password"), password}};
    const HttpResult result = co_await postJson(path, body);
    RegisterResult out;
    if (!result.ok()) {
        out.error = failureMessage(result);
        co_return out;
    }
    const std::optional<QJsonObject> object = _object(result, path);
    if (!object) {
        out.error = _unreadableMsg();
        co_return out;
    }
    JsonReader reader(*object);
    const std::optional<QString> token = readToken(reader);
    const bool activated = reader.isTrue("activated");
    const std::optional<QString> link = reader.optText("activate_link");
    if (reader.faulted()) {
        _logUnreadable(path, reader.faults());
        out.error = _unreadableMsg();
        co_return out;
    }
    if (token && self) {
        co_await _session.save(*token, email);
    }
    out.ok = token.has_value();
    out.activated = activated;
    out.activateLink = link;
    co_return out;
}

QCoro::Task<AuthResult> MirvaloApi::emailCodeSend(QString email) {
    const QJsonObject body{{QStringLiteral("email"), email}};
    const HttpResult result = co_await postJson(QStringLiteral("/api/web/auth/email-code/send"), body);
    co_return result.ok() ? AuthResult::success() : AuthResult::err(failureMessage(result));
}

QCoro::Task<std::optional<TelegramStart>> MirvaloApi::_telegramStart(QString path) {
    const HttpResult result = co_await post(path);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    // Two layers of optional: the outer is none when the answer is unreadable, the inner when a
    // field is missing. value_or folds both into a single none.
    const std::optional<TelegramStart> start =
        _record<std::optional<TelegramStart>>(result, path,
                                              [](JsonReader& json) -> std::optional<TelegramStart> {
                                                  std::optional<QString> link = json.optText("deep_link");
                                                  std::optional<QString> nonce = json.optText("nonce");
                                                  // Both are needed: the link is what the user opens,
                                                  // and the nonce is what telegramPoll sends back to
                                                  // ask about this attempt.
                                                  if (!link || !nonce) {
                                                      return std::nullopt;
                                                  }
                                                  return TelegramStart{*link, *nonce};
                                              })
            .value_or(std::nullopt);
    co_return start;
}

QCoro::Task<std::optional<TelegramStart>> MirvaloApi::telegramStart() {
    co_return co_await _telegramStart(QStringLiteral("/api/web/auth/telegram/start"));
}

// Asks once; repeating is up to the caller. None covers "not confirmed yet" as well as a failed
// request or an unreadable answer.
QCoro::Task<std::optional<QString>> MirvaloApi::telegramPoll(QString nonce) {
    QPointer<MirvaloApi> self(this);
    const QString path = QStringLiteral("/api/web/auth/telegram/poll");
    const QJsonObject body{{QStringLiteral("nonce"), nonce}};
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    const std::optional<QString> token =
        _record<std::optional<QString>>(result, path, [](JsonReader& json) -> std::optional<QString> {
            // Until the status is "ok" the token is not looked at, so a waiting answer without one
            // is no fault.
            if (json.value("status").toString() != QLatin1String("ok")) {
                return std::nullopt;
            }
            return readToken(json);
        }).value_or(std::nullopt);
    // Without the object there is no session to save into, so the token is not handed out either.
    if (!token || !self) {
        co_return std::nullopt;
    }
    // Saved before it is returned, with an empty e-mail because this answer is not read for one.
    co_await _session.save(*token, QString());
    co_return token;
}

QCoro::Task<std::optional<QString>> MirvaloApi::resendActivation() {
    const QString path = QStringLiteral("/api/web/resend-activation");
    const HttpResult result = co_await post(path);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    // An unreadable answer and one without a link both end as none.
    co_return _record<std::optional<QString>>(result, path, [](JsonReader& json) {
        return json.optText("activate_link");
    }).value_or(std::nullopt);
}

// Shares its path with tavrinGenerateCode; the "platform" value in the body is what sets the two
// requests apart.
QCoro::Task<std::optional<TavrinCode>> MirvaloApi::loginCodeGenerate() {
    const QString path = QStringLiteral("/device/generate-code");
    const QJsonObject body{{QStringLiteral("platform"), QStringLiteral("login")}};
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    co_return _record(result, path, &TavrinCode::read);
}

} // namespace mirvalo
