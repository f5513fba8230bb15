/*
 * Holds the steps that the endpoint operations share: turning a body into a JSON object, logging
 * an answer that cannot be read, and sending bodiless POST and JSON PATCH calls. An operation
 * checks the HTTP result first and then passes it to _object, directly or through _record.
 */
#include "api/endpoint_answers.h"

#include "i18n/mstrings.h"

#include <QJsonDocument>
#include <QLoggingCategory>

namespace mirvalo {

namespace {
Q_LOGGING_CATEGORY(lcAnswers, "mirvalo.api")
}

std::optional<QJsonObject> MirvaloApi::_object(const HttpResult& result, const QString& path) {
    const QByteArray body = result.body();
    // An empty body counts as an object without fields, so that a bare success answer is not
    // reported as unreadable.
    if (body.trimmed().isEmpty()) {
        return QJsonObject();
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        // No keys are given, since the body as a whole is not an object.
        _logUnreadable(path, {});
        return std::nullopt;
    }
    return doc.object();
}

void MirvaloApi::_logUnreadable(const QString& path, const QStringList& keys) {
    // Key names only: the values may hold a token.
    if (keys.isEmpty()) {
        qCWarning(lcAnswers).noquote() << "unreadable answer from" << path;
    } else {
        qCWarning(lcAnswers).noquote()
            << "unreadable answer from" << path << "- wrong type at:" << keys.join(QLatin1String(", "));
    }
}

QString MirvaloApi::_unreadableMsg() {
    return mt(QStringLiteral("acct.failedRetry"));
}

QCoro::Task<HttpResult> MirvaloApi::post(QString path) {
    Call call;
    call.method = "POST";
    call.path = std::move(path);
    co_return co_await send(std::move(call));
}

QCoro::Task<HttpResult> MirvaloApi::patchJson(QString path, QJsonObject body) {
    Call call = jsonCall("PATCH", std::move(path), body);
    co_return co_await send(std::move(call));
}

} // namespace mirvalo
