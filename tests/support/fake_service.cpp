/*
 * Puts each scripted answer on one local server once per base prefix, and reads the recorded
 * requests back with the prefix cut off. The helpers for JSON, scripts, error pages and faults all
 * end in route(), which does the repeating. As the bases share one server, requests for a path
 * count together whichever base they came through.
 */
#include "support/fake_service.h"

namespace mirvalo::test {

namespace {
// The order is what base(index) refers to. An index outside the list yields an empty prefix, so
// base() then returns the bare origin.
const QStringList kPrefixes{QStringLiteral("/vpnapi"), QStringLiteral("/wx-data"), QStringLiteral("/q-feed")};
}

FakeService::FakeService() {
    server.listen();
}

void FakeService::route(const QByteArray& method, const QString& path, LocalReply reply) {
    for (const QString& prefix : kPrefixes) {
        server.route(method, prefix + path, reply);
    }
}

void FakeService::route(const QByteArray& method, const QString& path, LocalHttpServer::Handler handler) {
    for (const QString& prefix : kPrefixes) {
        server.route(method, prefix + path, handler);
    }
}

void FakeService::json(const QByteArray& method, const QString& path, const QJsonDocument& body, int status) {
    route(method, path, LocalReply::json(body.toJson(QJsonDocument::Compact), status));
}

void FakeService::json(const QByteArray& method, const QString& path, const QJsonObject& body, int status) {
    json(method, path, QJsonDocument(body), status);
}

void FakeService::script(const QByteArray& method, const QString& path, QList<LocalReply> replies) {
    // An empty script would make the index below min(0, -1) = -1, so it gets one empty object to
    // repeat.
    if (replies.isEmpty()) {
        replies.append(LocalReply::json("{}"));
    }
    // Shared by the routes of all three prefixes, so that a failover retry takes the next answer.
    auto turn = std::make_shared<qsizetype>(0);
    // The counter keeps growing and std::min pins it to the last entry: two replies are served as
    // 0, 1, 1 and so on.
    route(method, path, [replies, turn](const LocalRequest&) {
        const LocalReply reply = replies.at(std::min(*turn, replies.size() - 1));
        ++*turn;
        return reply;
    });
}

void FakeService::html(const QByteArray& method, const QString& path, int status) {
    route(method, path,
          LocalReply::html(QByteArrayLiteral("<html><head><title>Error</title></head><body><h1>") +
                               QByteArray::number(status) + QByteArrayLiteral("</h1></body></html>"),
                           status));
}

void FakeService::hang(const QByteArray& method, const QString& path) {
    route(method, path, LocalReply::faulty(LocalReply::Fault::Hang));
}

void FakeService::drop(const QByteArray& method, const QString& path) {
    route(method, path, LocalReply::faulty(LocalReply::Fault::Drop));
}

// The headers are added after those the reply already has; one with the same name is not replaced.
LocalReply FakeService::withHeaders(LocalReply reply, QList<QPair<QByteArray, QByteArray>> headers) {
    reply.headers.append(headers);
    return reply;
}

LocalReply FakeService::delayed(LocalReply reply, int ms) {
    reply.delayMs = ms;
    return reply;
}

ServiceEndpoints FakeService::endpoints() const {
    return ServiceEndpoints::loopback({server.port(), server.port(), server.port()}, server.port());
}

QString FakeService::base(int index) const {
    return server.origin() + kPrefixes.value(index);
}

// The slash is part of the test, so a prefix matches only as a whole segment: "/vpnapi/a" becomes
// "/a", while "/vpnapix/a" comes back unchanged, as does a path under no prefix.
QString FakeService::belowBase(const QString& path) {
    for (const QString& prefix : kPrefixes) {
        if (path.startsWith(prefix + QLatin1Char('/'))) {
            return path.mid(prefix.size());
        }
    }
    return path;
}

QList<LocalRequest> FakeService::requests(const QString& path) const {
    QList<LocalRequest> out;
    for (const LocalRequest& r : server.requests()) {
        if (belowBase(r.path) == path) {
            out.append(r);
        }
    }
    return out;
}

std::optional<LocalRequest> FakeService::last(const QString& path) const {
    const QList<LocalRequest> matching = requests(path);
    if (matching.isEmpty()) {
        return std::nullopt;
    }
    return matching.constLast();
}

// No request, a broken body and a JSON array all give the same empty object; a test that must tell
// them apart uses last().
QJsonObject FakeService::lastJson(const QString& path) const {
    const std::optional<LocalRequest> request = last(path);
    return request ? QJsonDocument::fromJson(request->body).object() : QJsonObject();
}

} // namespace mirvalo::test
