#include "support/fake_service.h"

namespace mirvalo::test {

namespace {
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

ServiceEndpoints FakeService::endpoints() const {
    return ServiceEndpoints::loopback({server.port(), server.port(), server.port()}, server.port());
}

QString FakeService::base(int index) const {
    return server.origin() + kPrefixes.value(index);
}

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

} // namespace mirvalo::test
