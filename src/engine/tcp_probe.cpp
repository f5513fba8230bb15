/*
 * Opens TCP connections within a time limit and, in `tcpExchange`, sends a request and collects
 * the answer. Both entry points connect through `connectWithin` and end with `abort()`, which
 * drops the connection without waiting for pending data. The waiting loops treat a signal only as
 * a reason to look again: the socket's state, its data and the clock decide what happens.
 */
#include "engine/tcp_probe.h"

#include "platform/signal_wait.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <memory>

namespace mirvalo {

namespace {

// One signal for "something happened on the socket": data, the peer closing, or an error.
class SocketWake final : public QObject {
    Q_OBJECT
public:
    // `connected` matters only while connecting; `tcpExchange` creates its own wake on a socket
    // that is already open and leaves it out.
    explicit SocketWake(QTcpSocket& socket, bool connecting = false) {
        if (connecting)
            QObject::connect(&socket, &QTcpSocket::connected, this, &SocketWake::woke);
        QObject::connect(&socket, &QTcpSocket::readyRead, this, &SocketWake::woke);
        QObject::connect(&socket, &QTcpSocket::disconnected, this, &SocketWake::woke);
        QObject::connect(&socket, &QTcpSocket::errorOccurred, this, [this] { Q_EMIT woke(); });
    }
Q_SIGNALS:
    void woke();
};

bool closed(const QTcpSocket& socket) {
    return socket.state() == QAbstractSocket::UnconnectedState;
}

} // namespace

// Connects `socket` and waits for the outcome; a refusal ends the wait at once.
QCoro::Task<bool> connectWithin(QTcpSocket* socket, QString host, quint16 port, Ms limit) {
    // Created before `connectToHost`, so that no signal of the attempt is missed.
    SocketWake wake(*socket, true);
    socket->connectToHost(host, port);
    QElapsedTimer clock;
    clock.start();
    // A wake may come while the state is still in between, such as host lookup, so the loop goes
    // on until the socket is connected or has given up.
    while (socket->state() != QAbstractSocket::ConnectedState &&
           socket->state() != QAbstractSocket::UnconnectedState) {
        // The limit covers the whole attempt, not each wait: of 3000 ms with 1200 ms gone, 1800 ms
        // remain.
        const Ms left = limit - Ms(clock.elapsed());
        if (left <= Ms(0))
            break;
        const WaitEnd end = co_await untilSignal(&wake, &SocketWake::woke, left);
        Q_UNUSED(end);
    }
    co_return socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<bool> tcpOpens(QString host, quint16 port, Ms limit) {
    auto socket = std::make_unique<QTcpSocket>();
    const bool open = co_await connectWithin(socket.get(), host, port, limit);
    socket->abort();
    co_return open;
}

QCoro::Task<TcpAnswer> tcpExchange(QString host, quint16 port, QByteArray request, Ms connectLimit,
                                   Ms readLimit, bool wholeAnswer, qint64 maxBytes) {
    TcpAnswer answer;
    auto socket = std::make_unique<QTcpSocket>();
    const bool open = co_await connectWithin(socket.get(), host, port, connectLimit);
    if (!open) {
        // A new socket reports `UnknownSocketError` until something fails, so here it means that
        // the time ran out.
        answer.error = socket->error() == QAbstractSocket::UnknownSocketError
                           ? QStringLiteral("no connection within %1 ms").arg(connectLimit.count())
                           : socket->errorString();
        socket->abort();
        co_return answer;
    }
    socket->write(request);
    socket->flush();

    SocketWake wake(*socket);
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // Asks for one byte beyond the limit to tell a full answer from an oversized one: with
        // `maxBytes` 100 and 60 bytes held it reads up to 41, and a total of 101 is too large.
        // Reading comes before the check for a closed socket, so data that arrived together with
        // the close is kept.
        answer.data += socket->read(maxBytes + 1 - answer.data.size());
        // Without `wholeAnswer` the first bytes are enough, and an excess is cut off without an
        // error.
        if (!wholeAnswer && !answer.data.isEmpty()) {
            answer.data.truncate(maxBytes);
            break;
        }
        if (answer.data.size() > maxBytes) {
            answer.data.truncate(maxBytes);
            answer.error = QStringLiteral("answer larger than %1 bytes").arg(maxBytes);
            break;
        }
        // For a whole answer the peer's close marks the end, so it is an error only if nothing was
        // received.
        if (closed(*socket)) {
            if (answer.data.isEmpty()) {
                answer.error =
                    QStringLiteral("connection closed without an answer: ") + socket->errorString();
            }
            break;
        }
        const Ms left = readLimit - Ms(clock.elapsed());
        // Data received so far stays in the answer beside the error.
        if (left <= Ms(0)) {
            answer.error = QStringLiteral("no complete answer within %1 ms").arg(readLimit.count());
            break;
        }
        const WaitEnd end = co_await untilSignal(&wake, &SocketWake::woke, left);
        Q_UNUSED(end);
    }
    socket->abort();
    co_return answer;
}

} // namespace mirvalo

#include "tcp_probe.moc"
