// Account, profile and e-mail operations of MirvaloApi.
#include "api/endpoint_answers.h"
#include "api/mirvalo_api_rules.h"
#include "i18n/mstrings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace mirvalo {

// A failed request and an unreadable answer both give none; only the second is logged here.
QCoro::Task<std::optional<Account>> MirvaloApi::me() {
    const QString path = QStringLiteral("/api/web/me");
    const HttpResult result = co_await get(path);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    co_return _record(result, path, &Account::read);
}

QCoro::Task<AuthResult> MirvaloApi::updateProfile(ProfileUpdate fields) {
    QJsonObject body;
    if (fields.name) {
        body.insert(QStringLiteral("name"), *fields.name);
    }
    if (fields.password && !fields.password->isEmpty()) {
        body.insert(QStringLiteral("password"), *fields.password);
    }
    if (fields.phone) {
        body.insert(QStringLiteral("phone"), *fields.phone);
    }
    if (body.isEmpty()) {
        co_return AuthResult::success();
    }
    const HttpResult result = co_await patchJson(QStringLiteral("/api/web/me"), body);
    co_return result.ok() ? AuthResult::success() : AuthResult::err(failureMessage(result));
}

QCoro::Task<EmailVerifySendResult> MirvaloApi::emailVerifySend(QString email) {
    const QString path = QStringLiteral("/api/web/email-verify/send");
    const QJsonObject body{{QStringLiteral("email"), email}};
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        co_return EmailVerifySendResult{false, false, failureMessage(result)};
    }
    const std::optional<QJsonObject> object = _object(result, path);
    if (!object) {
        co_return EmailVerifySendResult{false, false, _unreadableMsg()};
    }
    co_return EmailVerifySendResult{true, JsonReader(*object).isTrue("needs_merge"), std::nullopt};
}

QCoro::Task<EmailVerifyConfirmResult> MirvaloApi::emailVerifyConfirm(QString code) {
    const QString path = QStringLiteral("/api/web/email-verify/confirm");
    const QJsonObject body{{QStringLiteral("code"), code}};
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        co_return EmailVerifyConfirmResult{false, false, failureMessage(result)};
    }
    const std::optional<QJsonObject> object = _object(result, path);
    if (!object) {
        co_return EmailVerifyConfirmResult{false, false, _unreadableMsg()};
    }
    co_return EmailVerifyConfirmResult{true, JsonReader(*object).isTrue("merged"), std::nullopt};
}

QCoro::Task<std::optional<QString>> MirvaloApi::orgWebLink() {
    const QString path = QStringLiteral("/api/web/org/weblink");
    const HttpResult result = co_await postJson(path, QJsonObject());
    if (!result.ok()) {
        co_return std::nullopt;
    }
    const std::optional<QJsonObject> object = _object(result, path);
    if (!object) {
        co_return std::nullopt;
    }
    const QJsonValue url = object->value(QLatin1String("url"));
    if (!url.isString() || !url.toString().startsWith(QLatin1String("https://"))) {
        co_return std::nullopt;
    }
    co_return url.toString();
}

// Uses the given account, else fetches it, and falls back to the general "/servers" list when the
// account is unavailable or carries no servers. Failures end in an empty list, so the caller
// cannot tell them from a service with nothing to offer.
QCoro::Task<QList<ServerItem>> MirvaloApi::servers(std::optional<Account> account) {
    // The object may be destroyed while me() is awaited. The pointer then turns null, and the
    // coroutine must end before it calls get() on it.
    QPointer<MirvaloApi> self(this);
    if (!account) {
        account = co_await me();
        if (!self) {
            co_return {};
        }
    }
    // Emptiness is tested before the filter: an account whose entries are all filtered out returns
    // an empty list and does not fall back to "/servers".
    if (account && !account->servers.isEmpty()) {
        co_return ServerItem::listed(account->servers);
    }
    const QString path = QStringLiteral("/servers");
    const HttpResult result = co_await get(path);
    if (!result.ok()) {
        co_return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(result.body());
    // This answer is a bare array, so _object and _record, which demand an object, cannot be used.
    if (!doc.isArray()) {
        _logUnreadable(path, {});
        co_return {};
    }
    // The list is read as the "servers" of an object so that its entries meet the same checks.
    JsonReader reader(QJsonObject{{QStringLiteral("servers"), doc.array()}});
    QList<ServerItem> items;
    for (const QJsonObject& entry : reader.objects("servers")) {
        JsonReader item = reader.nested(entry);
        items.append(ServerItem::read(item));
    }
    // One recorded fault drops the whole list rather than showing part of it.
    if (reader.faulted()) {
        _logUnreadable(path, reader.faults());
        co_return {};
    }
    co_return ServerItem::listed(items);
}

} // namespace mirvalo
