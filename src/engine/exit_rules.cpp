/*
 * Pure rules over text and results: finding the address in a trace answer, wording a failed HTTP
 * result for the log and building the JSON of a verdict. Nothing here keeps state or does I/O, so
 * each result depends on the arguments alone. seenThroughTrace adds an HTTP check on top of
 * traceIp.
 */
#include "engine/exit_rules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace mirvalo::exits {

namespace {

QString kindName(HttpError::Kind kind) {
    // With no default label the compiler can warn about a new kind that has no case; until it gets
    // one it reads "unknown".
    switch (kind) {
    case HttpError::Kind::ConnectTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpError::Kind::SendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpError::Kind::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpError::Kind::BadCertificate:
        return QStringLiteral("badCertificate");
    case HttpError::Kind::ConnectionError:
        return QStringLiteral("connectionError");
    case HttpError::Kind::BadResponse:
        return QStringLiteral("badResponse");
    case HttpError::Kind::Cancelled:
        return QStringLiteral("cancel");
    case HttpError::Kind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

std::optional<QString> traceIp(const QString& text) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("ip="))) {
            // Trimming removes the carriage return that splitting at the newline leaves: "ip=x\r"
            // gives "x". An empty first match ends the search, and later lines are not tried.
            const QString ip = line.mid(3).trimmed();
            return ip.isEmpty() ? std::nullopt : std::optional<QString>(ip);
        }
    }
    return std::nullopt;
}

std::optional<QString> seenThroughTrace(const QString& answer) {
    if (!answer.startsWith(QLatin1String("HTTP/")))
        return std::nullopt;
    return traceIp(answer).value_or(QStringLiteral("http-ok"));
}

QString failureDetail(const HttpResult& result) {
    if (!result.error)
        return QStringLiteral("HTTP %1").arg(result.status());
    QString detail = result.error->message;
    if (detail.isEmpty())
        detail = kindName(result.error->kind);
    // With both a response and an error the status goes in front: 502 and "closed" give "HTTP 502
    // closed". The detail is filled in last, so a "%1" inside it is not taken for a placeholder.
    if (result.response)
        detail = QStringLiteral("HTTP %1 %2").arg(result.response->status).arg(detail);
    return detail;
}

QByteArray verdictBody(const Verdict& verdict) {
    // Both optional keys are always present, as null without a value. An exit address set while ok
    // is false is sent as null too.
    const QJsonObject body{
        {QStringLiteral("uid"), verdict.uid},
        {QStringLiteral("node"), verdict.node},
        {QStringLiteral("ok"), verdict.ok},
        {QStringLiteral("server_id"),
         verdict.serverId ? QJsonValue(*verdict.serverId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("exit"),
         verdict.ok && verdict.exitIp ? QJsonValue(*verdict.exitIp) : QJsonValue(QJsonValue::Null)},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace mirvalo::exits
