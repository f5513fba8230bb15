#include "household/mdns_lookup.h"

#include "household/dns_message.h"

#include "platform/signal_wait.h"
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>

namespace mirvalo {

namespace {

int gOpenSockets = 0;

// Answers kept from one look-up: enough for several devices, bounded against a flood.
constexpr int kMaxRecords = 256;

// One look-up's socket and what its answers said so far. Lives in the look-up's frame.
class MdnsSession final : public QObject {
    Q_OBJECT
public:
    explicit MdnsSession(MdnsTarget target)
        : _target(std::move(target))
        , _address(_target.host) {
        ++gOpenSockets;
        connect(&_socket, &QUdpSocket::readyRead, this, &MdnsSession::woke);
    }
    ~MdnsSession() override { close(); }

    void close() {
        if (!_closed) {
            _closed = true;
            _socket.close();
            --gOpenSockets;
        }
    }

    bool open() {
        if (_address.isNull() || _address.protocol() != QAbstractSocket::IPv4Protocol) {
            return false;
        }
        // Multicast leaves through the default interface; a loopback responder is reached on loopback.
        const QHostAddress local = _address.isLoopback() ? QHostAddress(QHostAddress::LocalHost)
                                                         : QHostAddress(QHostAddress::AnyIPv4);
        if (!_socket.bind(local, 0)) {
            return false;
        }
        if (_address.isMulticast()) {
            _socket.setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(255));
        }
        return true;
    }

    // Records of that name and type received so far, in the order they came.
    QList<dns::Record> records(const dns::Name& name, quint16 type) const {
        QList<dns::Record> out;
        for (const dns::Record& r : _known) {
            if (r.type == type && dns::sameName(r.name, name)) {
                out.append(r);
            }
        }
        return out;
    }

    bool send(const dns::Name& name, quint16 type) {
        const QByteArray datagram = dns::query(name, type, true);
        return !datagram.isEmpty() &&
               _socket.writeDatagram(datagram, _address, _target.port) == datagram.size();
    }

    // Reads every datagram waiting; keeps the records of well-formed answers from the responder's port.
    void drain() {
        while (_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = _socket.receiveDatagram(9000);
            if (datagram.senderPort() != int(_target.port)) {
                continue;
            }
            const std::optional<dns::Message> message = dns::parse(datagram.data());
            if (!message || !message->isResponse()) {
                continue;
            }
            for (const dns::Record& r : message->records) {
                if (r.rrClass != 1 || _known.size() >= kMaxRecords || contains(r)) {
                    continue;
                }
                _known.append(r);
            }
        }
    }

Q_SIGNALS:
    // A datagram arrived or the look-up was cancelled.
    void woke();

private:
    bool contains(const dns::Record& r) const {
        for (const dns::Record& k : _known) {
            if (k.type == r.type && dns::sameName(k.name, r.name) && dns::sameName(k.target, r.target) &&
                k.port == r.port && k.ipv4 == r.ipv4) {
                return true;
            }
        }
        return false;
    }

    MdnsTarget _target;
    QHostAddress _address;
    QUdpSocket _socket;
    QList<dns::Record> _known;
    bool _closed = false;
};

// Closes the session's socket when the look-up ends, however it ends; the object itself goes from
// the event loop, since the look-up may end inside one of its signals.
struct SessionEnd {
    void operator()(MdnsSession* session) const {
        session->close();
        session->deleteLater();
    }
};

// Records of that name and type: those already received, else the answers to one query, waited
// for until `until`. Empty when none came.
QCoro::Task<QList<dns::Record>> ask(MdnsSession* session, dns::Name name, quint16 type, QDeadlineTimer until,
                                    std::shared_ptr<CancelToken> cancel) {
    session->drain();
    QList<dns::Record> found = session->records(name, type);
    if (!found.isEmpty() || !session->send(name, type)) {
        co_return found;
    }
    while (!cancel->cancelled() && !until.hasExpired()) {
        const Ms left(std::max<qint64>(1, until.remainingTime()));
        const WaitEnd end = co_await untilSignal(session, &MdnsSession::woke, left);
        if (end == WaitEnd::gone)
            break;
        session->drain();
        found = session->records(name, type);
        if (!found.isEmpty()) {
            break;
        }
    }
    co_return found;
}

// An address a device can have: not "this network" (0/8, which reaches this machine), not multicast
// or reserved (broadcast included).
bool usable(quint32 address) {
    return (address >> 24) != 0 && (address >> 28) < 0xE;
}

QString ipv4Text(quint32 address) {
    return QHostAddress(address).toString();
}

} // namespace

int mdnsOpenSockets() {
    return gOpenSockets;
}

QCoro::Task<std::optional<QString>> mdnsLookup(QString service, MdnsTarget target, Ms cutoff,
                                               std::shared_ptr<CancelToken> cancel) {
    const std::optional<dns::Name> serviceName = dns::nameFrom(service);
    if (!serviceName || cancel->cancelled()) {
        co_return std::nullopt;
    }
    const std::unique_ptr<MdnsSession, SessionEnd> session(new MdnsSession(std::move(target)));
    if (!session->open()) {
        co_return std::nullopt;
    }
    QObject::connect(cancel.get(), &CancelToken::aborted, session.get(), &MdnsSession::woke);
    const QDeadlineTimer deadline(cutoff);
    // A device that announced its pointer but not the rest gets a part of the time, not all of it.
    const Ms step = std::max(Ms(1), cutoff / 4);
    const auto stepUntil = [&deadline, step] {
        const QDeadlineTimer next(step);
        return next.deadline() < deadline.deadline() ? next : deadline;
    };

    const QList<dns::Record> pointers = co_await ask(session.get(), *serviceName, dns::PTR, deadline, cancel);
    for (const dns::Record& pointer : pointers) {
        const QDeadlineTimer srvUntil = stepUntil();
        const QList<dns::Record> services =
            co_await ask(session.get(), pointer.target, dns::SRV, srvUntil, cancel);
        for (const dns::Record& srv : services) {
            const QDeadlineTimer aUntil = stepUntil();
            const QList<dns::Record> addresses =
                co_await ask(session.get(), srv.target, dns::A, aUntil, cancel);
            for (const dns::Record& a : addresses) {
                if (usable(a.ipv4)) {
                    co_return ipv4Text(a.ipv4);
                }
            }
        }
    }
    co_return std::nullopt;
}

} // namespace mirvalo

#include "mdns_lookup.moc"
