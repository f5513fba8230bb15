// The household sweep over a loopback /24 with one silent host in every batch: how long it takes
// against its goal (8 batches of the quick time-out, plus 10 %) and how many requests were ever in
// flight at once (goal: at most one batch, 32). Every other host answers 404 after a short pause,
// so that the requests of a batch overlap. Prints one line per run and the median.
//
//   bench_household_sweep [runs]
#include "household/tavrin_probe.h"
#include "platform/network_interfaces.h"
#include "platform/service_endpoints.h"
#include "platform/timing.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <poll.h>
#include <vector>

using namespace mirvalo;

namespace {

// Whether the client has closed its end of a connection the event loop has not yet seen close: a
// batch's last requests end just before the next batch connects, and their "disconnected" may come
// after the next batch's first connections.
bool clientClosed(const QTcpSocket* socket) {
    if (socket->socketDescriptor() < 0) {
        return true;
    }
    pollfd entry{int(socket->socketDescriptor()), POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The connections open across all hosts, as the client sees them: one counts from its accept until
// the client closed it.
class InFlight {
public:
    void opened(QTcpSocket* socket) {
        _open.erase(std::remove_if(_open.begin(), _open.end(), clientClosed), _open.end());
        _open.push_back(socket);
        most = std::max(most, int(_open.size()));
    }
    void closed(QTcpSocket* socket) {
        _open.erase(std::remove(_open.begin(), _open.end(), socket), _open.end());
    }
    bool empty() const { return _open.empty(); }

    int most = 0;

private:
    std::vector<QTcpSocket*> _open;
};

// One host of the network.
class Host : public QObject {
public:
    Host(bool silent, InFlight& inFlight)
        : _silent(silent)
        , _inFlight(inFlight) {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(this);
                _inFlight.opened(socket);
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    _inFlight.closed(socket);
                    socket->deleteLater();
                });
                if (!_silent) {
                    connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                        socket->readAll();
                        QTimer::singleShot(50, socket, [socket] {
                            socket->write(
                                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                            socket->disconnectFromHost();
                        });
                    });
                }
            }
        });
    }
    bool listen(const QString& address, quint16 port) { return _server.listen(QHostAddress(address), port); }
    quint16 port() const { return _server.serverPort(); }

private:
    QTcpServer _server;
    bool _silent;
    InFlight& _inFlight;
};

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
               : QStringLiteral("?");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    InFlight inFlight;
    ServiceEndpoints endpoints = ServiceEndpoints::loopback({1, 1, 1}, 1);
    std::vector<std::unique_ptr<Host>> hosts;
    quint16 port = 0;
    for (int host = 1; host <= 254; ++host) {
        // The fifth host of each batch of 32 never answers.
        const bool silent = (host - 1) % TavrinProbe::kBatch == 4;
        auto h = std::make_unique<Host>(silent, inFlight);
        if (!h->listen(QStringLiteral("127.0.9.%1").arg(host), port)) {
            qCritical("could not listen on 127.0.9.%d", host);
            return 1;
        }
        port = h->port();
        hosts.push_back(std::move(h));
    }
    endpoints.householdPort = port;
    const Timing timing; // the product's quick time-out
    FixedNetworkInterfaces interfaces({QStringLiteral("127.0.9.23")});
    const qint64 goalMs = qint64(8 * timing.householdQuickTimeout.count() * 1.1);

    std::vector<qint64> times;
    int mostEver = 0;
    for (int run = 0; run < runs; ++run) {
        inFlight.most = 0;
        TavrinProbe probe(endpoints, timing, interfaces);
        QElapsedTimer clock;
        clock.start();
        const std::optional<TavrinInfo> found = QCoro::waitFor(probe.scanSubnet({}));
        const qint64 ms = clock.elapsed();
        times.push_back(ms);
        mostEver = std::max(mostEver, inFlight.most);
        printf("run %d: %lld ms (goal <= %lld ms), most in flight %d (goal <= %d), found %s, load %s\n",
               run + 1, static_cast<long long>(ms), static_cast<long long>(goalMs), inFlight.most,
               TavrinProbe::kBatch, found ? "yes" : "no", qPrintable(loadAverage()));
        // Let the last connections close before the next run counts.
        QElapsedTimer drain;
        drain.start();
        while (!inFlight.empty() && drain.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    std::sort(times.begin(), times.end());
    const qint64 median = times[times.size() / 2];
    const bool fast = median <= goalMs;
    const bool bounded = mostEver <= TavrinProbe::kBatch;
    printf("median %lld ms = %.2f x the goal (goal <= 1.00): %s\n", static_cast<long long>(median),
           double(median) / double(goalMs), fast ? "met" : "MISSED");
    printf("most in flight in any run %d (goal <= %d): %s\n", mostEver, TavrinProbe::kBatch,
           bounded ? "met" : "MISSED");
    printf("summary: %s\n", fast && bounded ? "every goal met" : "a goal MISSED");
    return 0;
}
