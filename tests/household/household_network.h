#pragma once

// A household network on loopback for the probe tests: devices and other hosts on 127.0.9.x (and
// neighbouring /24s) all on one port, an mDNS responder on 127.0.0.1, and the order in which the
// hosts were asked.

#include "demo/local_http_server.h"
#include "demo/mdns_responder.h"
#include "household/tavrin_probe.h"
#include "platform/network_interfaces.h"
#include "platform/service_endpoints.h"
#include "platform/timing.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <map>
#include <memory>

namespace mirvalo::test {

// Answers every request with a status line and headers, then one byte of the body at a time.
class TrickleServer : public QObject {
public:
    bool listen(const QString& address, quint16 port) {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    if (socket->property("started").toBool()) {
                        return;
                    }
                    socket->setProperty("started", true);
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n{");
                    auto* drip = new QTimer(socket);
                    connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                    drip->start(20);
                });
            }
        });
        return _server.listen(QHostAddress(address), port);
    }

private:
    QTcpServer _server;
};

// Accepts and never answers; counts the connections still open.
class SilentHost : public QObject {
public:
    bool listen(const QString& address, quint16 port) {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(this);
                ++_open;
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    --_open;
                    socket->deleteLater();
                });
            }
        });
        return _server.listen(QHostAddress(address), port);
    }
    int open() const { return _open; }

private:
    QTcpServer _server;
    int _open = 0;
};

struct HouseholdNetwork {
    HouseholdNetwork() {
        timing.householdQuickTimeout = 400ms;
        timing.householdTimeout = 1000ms;
        timing.householdMdnsCutoff = 1200ms;
        responder.listen();
        endpoints.mdnsPort = responder.port();
        // Nobody announces anything until a test says so.
        responder.script = [](const QByteArray&) { return QList<QByteArray>{}; };
    }

    // A host on `address` (127.0.0.0/8) on the network's port (free when the endpoints were made);
    // every request it receives is logged.
    LocalHttpServer& host(const QString& address) {
        auto& slot = hosts[address];
        if (!slot) {
            slot = std::make_unique<LocalHttpServer>();
            if (!slot->listenOn(QHostAddress(address), endpoints.householdPort)) {
                qWarning("could not listen on %s", qPrintable(address));
            }
            QObject::connect(slot.get(), &LocalHttpServer::requestReceived, slot.get(),
                             [this, address](const QString& path) {
                                 asked.append({address, path});
                             });
        }
        return *slot;
    }

    // A device answering its status (and, when given, its activation) on the usual paths.
    LocalHttpServer& device(const QString& address,
                            const QByteArray& info = R"({"vpn":true,"activated":true})",
                            const QByteArray& state = {}) {
        LocalHttpServer& server = host(address);
        server.route("GET", QStringLiteral("/cgi-bin/info.sh"), LocalReply::text(info));
        if (!state.isEmpty()) {
            server.route("GET", QStringLiteral("/cgi-bin/state.sh"), LocalReply::text(state));
        }
        return server;
    }

    // Announces devices over mDNS the way the demo's responder does.
    void announce(QList<MdnsResponder::Device> devices, bool additional = true) {
        responder.script = nullptr;
        responder.devices = std::move(devices);
        responder.additional = additional;
    }

    TavrinProbe probe() const { return TavrinProbe(endpoints, timing, interfaces); }

    // The hosts asked, in order, for one path.
    QStringList askedFor(const QString& path) const {
        QStringList out;
        for (const auto& [address, asking] : asked) {
            if (asking == path) {
                out << address;
            }
        }
        return out;
    }

    ServiceEndpoints endpoints = ServiceEndpoints::loopback({1, 1, 1}, 1);
    Timing timing;
    FixedNetworkInterfaces interfaces{{QStringLiteral("127.0.9.23")}};
    MdnsResponder responder;
    std::map<QString, std::unique_ptr<LocalHttpServer>> hosts;
    // Host and path of every request, in the order they came.
    QList<QPair<QString, QString>> asked;
};

} // namespace mirvalo::test
