#pragma once

#include "demo/local_http_server.h"
#include "platform/service_endpoints.h"

#include <QJsonDocument>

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

    // The endpoints with all three bases on this service.
    ServiceEndpoints endpoints() const;
    QString base(int index) const;

    // Requests whose path below a base is `path`.
    QList<LocalRequest> requests(const QString& path) const;
    QList<LocalRequest> allRequests() const { return server.requests(); }

    LocalHttpServer server;

    static QString belowBase(const QString& path);
};

} // namespace mirvalo::test
