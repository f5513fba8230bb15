#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace mirvalo {

// A request as the local server received it.
struct LocalRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer; // where the request came from

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// What the local server does with a request.
struct LocalReply {
    enum class Fault {
        None,
        Hang,       // accept and never answer
        Drop,       // close the connection without an answer
        HalfBody,   // announce the whole body, send half of it, then close
        Drip,       // send the body `dripBytes` at a time, `delayMs` (or 50 ms) apart
        Stall,      // announce the whole body, send half of it, then keep the connection silent
        CutChunked, // chunked with no length: the first half as one chunk, then close
    };
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    Fault fault = Fault::None;
    int dripBytes = 1;

    static LocalReply json(const QByteArray& body, int status = 200);
    static LocalReply text(const QByteArray& body, int status = 200);
    static LocalReply html(const QByteArray& body, int status);
    static LocalReply faulty(Fault fault);
};

// A small HTTP/1.1 server on 127.0.0.1 for tests and the demo world: routes by method and path,
// staged faults (delay, hang, drop, half answer, dripping answer), optional TLS, and a record of every
// request. Any local process can reach it, so a request it cannot take (a head without an end, a
// missing, negative or huge body length) is answered with an error and its connection closed.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<LocalReply(const LocalRequest&)>;

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on 127.0.0.1 (port 0: any free port); TLS when a configuration is given.
    bool listen(quint16 port = 0, std::optional<QSslConfiguration> tls = std::nullopt);
    // Listens on another loopback address (127.0.0.0/8); refuses any other.
    bool listenOn(const QHostAddress& address, quint16 port = 0);
    void close();
    quint16 port() const;
    QString origin() const; // "http://127.0.0.1:port" or "https://…"

    // `method` "*" matches any method; `path` is matched exactly (without the query).
    void route(const QByteArray& method, const QString& path, Handler handler);
    void route(const QByteArray& method, const QString& path, LocalReply reply);
    void clearRoutes();
    // Answers requests that no route takes (default: 404 with a JSON "detail").
    void setFallback(Handler handler);
    // Changes every answer before it is sent (a test's way to dress up what a service says).
    using ReplyFilter = std::function<void(LocalReply&)>;
    void setReplyFilter(ReplyFilter filter) { _replyFilter = std::move(filter); }

    // How many requests the record keeps; the oldest go first (the demo world runs for hours).
    void setRecordLimit(int limit) { _recordLimit = limit; }
    const QList<LocalRequest>& requests() const { return _requests; }
    QList<LocalRequest> requestsTo(const QString& path) const;
    void clearRequests() { _requests.clear(); }

Q_SIGNALS:
    void requestReceived(const QString& path);

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const LocalRequest& request);
    void refuse(QTcpSocket* socket, int status);
    static void write(QTcpSocket* socket, const LocalReply& reply);
    static void drip(QPointer<QTcpSocket> socket, QByteArray rest, int intervalMs, int bytes);

    std::unique_ptr<QTcpServer> _server;
    bool _tls = false;
    QHash<QString, Handler> _routes; // "METHOD path"
    Handler _fallback;
    ReplyFilter _replyFilter;
    QList<LocalRequest> _requests;
    int _recordLimit = -1; // unbounded
    QHash<QTcpSocket*, QByteArray> _buffers;
};

} // namespace mirvalo
