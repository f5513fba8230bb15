#pragma once

#include "demo/local_http_server.h"
#include "platform/service_endpoints.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <optional>

namespace mirvalo::test {

// The service on 127.0.0.1 for tests: one local server that answers under all three base prefixes,
// so a route is given by its path below the base ("/api/web/me"). Every request is recorded with
// its path below the base.
class FakeService {
public:
    FakeService();

    // Routes for every base prefix.
    void route(const QByteArray& method, const QString& path, LocalReply reply);
    void route(const QByteArray& method, const QString& path, LocalHttpServer::Handler handler);
    void json(const QByteArray& method, const QString& path, const QJsonDocument& body, int status = 200);
    void json(const QByteArray& method, const QString& path, const QJsonObject& body, int status = 200);

    // Answers in turn, one per request; the last one repeats.
    void script(const QByteArray& method, const QString& path, QList<LocalReply> replies);
    // An error page in HTML, as a proxy in front of the service would give.
    void html(const QByteArray& method, const QString& path, int status);
    // Accepts and never answers.
    void hang(const QByteArray& method, const QString& path);
    // Closes the connection without an answer.
    void drop(const QByteArray& method, const QString& path);

    // A reply with extra headers, or answered after a pause.
    static LocalReply withHeaders(LocalReply reply, QList<QPair<QByteArray, QByteArray>> headers);
    static LocalReply delayed(LocalReply reply, int ms);

    // The endpoints with all three bases on this service.
    ServiceEndpoints endpoints() const;
    QString base(int index) const;

    // Requests whose path below a base is `path`.
    QList<LocalRequest> requests(const QString& path) const;
    QList<LocalRequest> allRequests() const { return server.requests(); }
    int count(const QString& path) const { return int(requests(path).size()); }
    // The last request to `path`, and its body read as a JSON object (empty when it is none).
    std::optional<LocalRequest> last(const QString& path) const;
    QJsonObject lastJson(const QString& path) const;
    void clearRequests() { server.clearRequests(); }

    LocalHttpServer server;

    static QString belowBase(const QString& path);
};

} // namespace mirvalo::test
