#pragma once

// Small answers shared by the demo service's route files.

#include "demo/demo_accounts.h"
#include "demo/local_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace mirvalo::demo {

inline LocalReply ok(const QJsonObject& body) {
    return LocalReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

inline LocalReply ok(const QJsonArray& body) {
    return LocalReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A refusal as the service words it: {"detail": …} with a status.
inline LocalReply refusal(const char* detail, int status) {
    return LocalReply::json(QJsonDocument(QJsonObject{{"detail", detail}}).toJson(QJsonDocument::Compact),
                            status);
}

inline QJsonObject requestJson(const LocalRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

inline QString normalEmail(const QJsonObject& body) {
    return body.value("email").toString().trimmed().toLower();
}

// One "@" with something on both sides and no blank.
inline bool plausibleEmail(const QString& email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at == email.lastIndexOf(QLatin1Char('@')) && at < email.size() - 1 &&
           !email.contains(QLatin1Char(' '));
}

// A small page of the demo in the service's look (no look at all); `text` is escaped.
inline LocalReply page(const QString& text, int status = 200) {
    return LocalReply::html(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><h1>Mirvalo "
                                           "demo</h1><p>%1</p></body></html>")
                                .arg(text.toHtmlEscaped())
                                .toUtf8(),
                            status);
}

// Six random digits, as the service's codes are.
inline QString sixDigits() {
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

// The service's server lists: every server (what "/servers" answers), and an account's open and
// locked ones by its plan: Basic has Auto and Russia, a company's access leaves two countries out,
// every other plan has them all. Regions and codes are those the client's tables name.
QJsonArray demoServers();
QJsonArray demoServers(const DemoAccount& account);
QJsonArray demoLockedServers(const DemoAccount& account);

} // namespace mirvalo::demo
