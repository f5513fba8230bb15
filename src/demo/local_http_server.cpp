/*
 * Answers HTTP requests on a loopback address from a table of handlers, and can spoil the answers
 * on purpose. onConnection adopts each socket, onReadable gathers its bytes in `_buffers` until a
 * head and its announced body are complete, respond records the request and picks a handler, and
 * write puts the reply or its fault on the wire. A request over the limits or with a bad length
 * goes to refuse instead and reaches neither the record nor a handler. All of it is driven by
 * socket signals and timers, so the owning thread needs a running event loop.
 */
#include "demo/local_http_server.h"

#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace mirvalo {

namespace {

// What one request may bring: the head and the body. Far above anything the client sends.
constexpr qsizetype kMaxHead = 64 * 1024;
// An announced length of exactly 16777216 bytes still passes; one byte more is answered with 413
// before the body is waited for.
constexpr qsizetype kMaxBody = 16 * 1024 * 1024;

} // namespace

// Names match in any case and the first of several equal headers wins. An absent header and an
// empty one both give an empty value; hasHeader tells them apart.
QByteArray LocalRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool LocalRequest::hasHeader(const QByteArray& name) const {
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

LocalReply LocalReply::json(const QByteArray& body, int status) {
    LocalReply r;
    r.status = status;
    r.body = body;
    return r;
}

LocalReply LocalReply::text(const QByteArray& body, int status) {
    LocalReply r = json(body, status);
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

LocalReply LocalReply::html(const QByteArray& body, int status) {
    LocalReply r = json(body, status);
    r.contentType = "text/html; charset=utf-8";
    return r;
}

LocalReply LocalReply::faulty(Fault fault) {
    LocalReply r;
    r.fault = fault;
    return r;
}

// The fallback is set from the start because respond calls it without a check, and calling an
// empty std::function throws.
LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent)
    , _fallback([](const LocalRequest&) { return LocalReply::json(R"({"detail":"not_found"})", 404); }) {}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::listen(quint16 port, std::optional<QSslConfiguration> tls) {
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        // A failed handshake (an untrusting client) just ends that connection.
        connect(server.get(), &QSslServer::errorOccurred, this,
                [](QSslSocket* s, QAbstractSocket::SocketError) { s->abort(); });
        _server = std::move(server);
        _tls = true;
    } else {
        _server = std::make_unique<QTcpServer>();
        _tls = false;
    }
    // QSslServer queues a socket only after its handshake, so with TLS onConnection meets only
    // connections that are already encrypted.
    connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::onConnection);
    return _server->listen(QHostAddress::LocalHost, port);
}

bool LocalHttpServer::listenOn(const QHostAddress& address, quint16 port) {
    if (!address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) {
        return false;
    }
    _server = std::make_unique<QTcpServer>();
    _tls = false;
    connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::onConnection);
    return _server->listen(address, port);
}

// Stops new connections only: accepted sockets belong to this object and go on. port() gives 0
// afterwards.
void LocalHttpServer::close() {
    if (_server) {
        _server->close();
    }
}

quint16 LocalHttpServer::port() const {
    return _server ? _server->serverPort() : 0;
}

QString LocalHttpServer::origin() const {
    QHostAddress address(QHostAddress::LocalHost);
    if (_server && !_server->serverAddress().isNull()) {
        address = _server->serverAddress();
    }
    return QStringLiteral("%1://%2:%3")
        .arg(_tls ? QStringLiteral("https") : QStringLiteral("http"), address.toString())
        .arg(port());
}

// respond builds the same "GET /path" key for its lookup. A second route with the same method and
// path replaces the first.
void LocalHttpServer::route(const QByteArray& method, const QString& path, Handler handler) {
    _routes.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, std::move(handler));
}

void LocalHttpServer::route(const QByteArray& method, const QString& path, LocalReply reply) {
    // The handler returns a fresh copy each time, so what the reply filter changes does not pile
    // up from one request to the next.
    route(method, path, [reply](const LocalRequest&) { return reply; });
}

void LocalHttpServer::clearRoutes() {
    _routes.clear();
}

void LocalHttpServer::setFallback(Handler handler) {
    _fallback = std::move(handler);
}

// Returns copies, which stay valid when the record is trimmed or cleared.
QList<LocalRequest> LocalHttpServer::requestsTo(const QString& path) const {
    QList<LocalRequest> out;
    for (const LocalRequest& r : _requests) {
        if (r.path == path) {
            out.append(r);
        }
    }
    return out;
}

void LocalHttpServer::onConnection() {
    while (QTcpSocket* socket = _server->nextPendingConnection()) {
        // The socket starts as a child of the server object; without this, a new listen() would
        // delete it along with the old server.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The entry has to go with the socket, as a later socket could get the same address
            // and inherit the leftover bytes.
            _buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected would raise no signal of their own,
        // and the request would wait for good.
        if (socket->bytesAvailable() > 0) {
            onReadable(socket);
        }
    }
}

void LocalHttpServer::onReadable(QTcpSocket* socket) {
    QByteArray& buffer = _buffers[socket];
    buffer.append(socket->readAll());
    // One read may bring part of a request or several of them, so the loop runs until the buffer
    // holds no complete one.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (buffer.size() > kMaxHead) {
                refuse(socket, 431);
            }
            return;
        }
        // The test above catches a head that grows without an end; this one catches a long head
        // that arrives complete.
        if (headerEnd > kMaxHead) {
            refuse(socket, 431);
            return;
        }
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        LocalRequest request;
        request.peer = socket->peerAddress();
        request.method = requestLine.value(0);
        // path() drops the query and decodes percent escapes: "/a%20b?x=1" is looked up as "/a b".
        const QUrl target(QString::fromLatin1(requestLine.value(1)));
        request.path = target.path();
        request.query = QUrlQuery(target.query());
        // Without a Content-Length header the body counts as empty, so a plain GET is complete at
        // the end of its head.
        qsizetype length = 0;
        bool lengthOk = true;
        bool tooLarge = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const qlonglong announced = value.toLongLong(&ok);
                // A negative length would never be satisfied, a huge one would fill memory.
                tooLarge = ok && announced > kMaxBody;
                lengthOk = ok && announced >= 0 && !tooLarge;
                length = lengthOk ? qsizetype(announced) : 0;
            }
        }
        if (!lengthOk) {
            refuse(socket, tooLarge ? 413 : 400);
            return;
        }
        // The 4 is the blank line "\r\n\r\n". A head of 120 bytes with a length of 10 needs 134
        // bytes; until then the buffer is kept, and the head is parsed afresh at the next read.
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        respond(socket, request);
    }
}

void LocalHttpServer::respond(QTcpSocket* socket, const LocalRequest& request) {
    _requests.append(request);
    // A negative limit keeps everything and 0 keeps nothing. Trimming comes before the signal, so
    // a slot sees the record within its limit.
    if (_recordLimit >= 0 && _requests.size() > _recordLimit) {
        _requests.remove(0, _requests.size() - _recordLimit);
    }
    Q_EMIT requestReceived(request.path);
    // An exact method wins over "*", and the fallback comes last. The handler is a copy, so it may
    // change the routes while it runs.
    Handler handler = _routes.value(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    if (!handler) {
        handler = _routes.value(QStringLiteral("* ") + request.path);
    }
    if (!handler) {
        handler = _fallback;
    }
    LocalReply reply = handler(request);
    // Runs on the fallback's replies as well, but not on those of refuse, which calls write
    // directly.
    if (_replyFilter) {
        _replyFilter(reply);
    }
    if (reply.fault == LocalReply::Fault::Hang) {
        return;
    }
    // A delayed send may come after the client has left and the socket is deleted; the QPointer is
    // null by then.
    QPointer<QTcpSocket> target(socket);
    const auto send = [target, reply] {
        if (target) {
            write(target, reply);
        }
    };
    // For Drip, `delayMs` is the pause between pieces, so the head goes out at once.
    if (reply.delayMs > 0 && reply.fault != LocalReply::Fault::Drip) {
        QTimer::singleShot(reply.delayMs, socket, send);
    } else {
        send();
    }
}

// Only readyRead is disconnected. The `disconnected` handler stays, and it is what deletes the
// socket once the answer is out.
void LocalHttpServer::refuse(QTcpSocket* socket, int status) {
    _buffers.remove(socket);
    // Nothing more is read from this connection.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    write(socket, LocalReply::json(R"({"detail":"bad_request"})", status));
}

// Sends one piece and schedules itself for the rest. Ten bytes at 4 a step go out as 4, 4 and 2,
// and the connection closes one interval after the last piece. The timer is bound to the socket,
// so the chain ends if the socket is deleted.
void LocalHttpServer::drip(QPointer<QTcpSocket> socket, QByteArray rest, int intervalMs, int bytes) {
    if (!socket) {
        return;
    }
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(rest.left(bytes));
    socket->flush();
    QTimer::singleShot(intervalMs, socket, [socket, rest = rest.mid(bytes), intervalMs, bytes] {
        drip(socket, rest, intervalMs, bytes);
    });
}

void LocalHttpServer::write(QTcpSocket* socket, const LocalReply& reply) {
    if (reply.fault == LocalReply::Fault::Drop) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    if (reply.fault == LocalReply::Fault::CutChunked) {
        out += "Transfer-Encoding: chunked\r\n";
    } else {
        // The full size is announced even when only half is sent; that is how a client can tell
        // that a HalfBody or Stall answer is incomplete.
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    out += "Connection: close\r\n";
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
    }
    out += "\r\n";
    if (reply.fault == LocalReply::Fault::Drip) {
        socket->write(out);
        socket->flush();
        // At least one byte a step, since with 0 the rest would never shrink and the dripping
        // would not end.
        drip(socket, reply.body, reply.delayMs > 0 ? reply.delayMs : 50, std::max(1, reply.dripBytes));
        return;
    }
    if (reply.fault == LocalReply::Fault::CutChunked) {
        const QByteArray half = reply.body.left(reply.body.size() / 2);
        // A chunk's size is written in hex: a body of 40 bytes sends 20 of them under "14". The
        // closing chunk of size 0 is left out, which marks the answer as cut.
        out += QByteArray::number(half.size(), 16) + "\r\n" + half + "\r\n";
        socket->write(out);
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    if (reply.fault == LocalReply::Fault::Stall) {
        socket->write(out + reply.body.left(reply.body.size() / 2));
        socket->flush();
        return;
    }
    if (reply.fault == LocalReply::Fault::HalfBody) {
        out += reply.body.left(reply.body.size() / 2);
        socket->write(out);
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    out += reply.body;
    socket->write(out);
    // disconnectFromHost waits until the written bytes are out; abort would throw them away.
    socket->disconnectFromHost();
}

} // namespace mirvalo
