// Support, diagnostics and FAQ operations of MirvaloApi.
#include "api/endpoint_answers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace mirvalo {

QCoro::Task<bool> MirvaloApi::submitSupportTicket(QString text, std::optional<QString> appVersion,
                                                  QString idempotencyKey) {
    // A missing version is sent as an explicit JSON null, so the "app_version" key is present
    // either way.
    const QJsonObject body{
        {QStringLiteral("text"), text},
        {QStringLiteral("app_version"), appVersion ? QJsonValue(*appVersion) : QJsonValue()}};
    Call call = jsonCall("POST", QStringLiteral("/api/web/support"), body);
    // send() adds the call's headers on every try, so the up to three sends of one ticket carry
    // the same key. An empty key adds no header.
    if (!idempotencyKey.isEmpty()) {
        call.headers.append({QByteArrayLiteral("Idempotency-Key"), idempotencyKey.toUtf8()});
    }
    const HttpResult result = co_await send(std::move(call));
    co_return result.ok();
}

QCoro::Task<bool> MirvaloApi::submitDiag(QStringList lines, QString appVersion) {
    const QJsonObject body{{QStringLiteral("lines"), QJsonArray::fromStringList(lines)},
                           {QStringLiteral("app_version"), appVersion},
                           {QStringLiteral("platform"), QStringLiteral("windows")}};
    const HttpResult result = co_await postJson(QStringLiteral("/api/web/diag"), body);
    co_return result.ok();
}

QCoro::Task<QList<FaqItem>> MirvaloApi::faq(QString lang) {
    const QString path = QStringLiteral("/api/content/faq");
    const QUrlQuery query{{QStringLiteral("lang"), lang}};
    const HttpResult result = co_await get(path, query);
    if (!result.ok()) {
        co_return {};
    }
    // The answer is a bare array, so it is parsed here and not through a JsonReader, which takes
    // an object.
    const QJsonDocument doc = QJsonDocument::fromJson(result.body());
    if (!doc.isArray()) {
        _logUnreadable(path, {});
        co_return {};
    }
    QList<FaqItem> items;
    for (const QJsonValue& entry : doc.array()) {
        // One entry that is not an object discards the whole list: an object followed by the
        // number 3 gives an empty result, the same as a failed request. An object without "q" or
        // "a" is kept, with empty text.
        if (!entry.isObject()) {
            _logUnreadable(path, {});
            co_return {};
        }
        items.append(FaqItem::fromJson(entry.toObject()));
    }
    co_return items;
}

} // namespace mirvalo
