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
#include <vector>

using namespace mirvalo;

namespace {

// One host of the network: counts the connections open across all hosts.
class Host : public QObject {
public:
    Host(bool silent, int& open, int& most)
        : _silent(silent)
        , _open(open)
        , _most(most) {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(this);
                _most = std::max(_most, ++_open);
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    --_open;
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
    int& _open;
    int& _most;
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

    int open = 0;
    int most = 0;
    ServiceEndpoints endpoints = ServiceEndpoints::loopback({1, 1, 1}, 1);
    std::vector<std::unique_ptr<Host>> hosts;
    quint16 port = 0;
    for (int host = 1; host <= 254; ++host) {
        // The fifth host of each batch of 32 never answers.
        const bool silent = (host - 1) % TavrinProbe::kBatch == 4;
        auto h = std::make_unique<Host>(silent, open, most);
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
    for (int run = 0; run < runs; ++run) {
        most = 0;
        TavrinProbe probe(endpoints, timing, interfaces);
        QElapsedTimer clock;
        clock.start();
        const std::optional<TavrinInfo> found = QCoro::waitFor(probe.scanSubnet({}));
        const qint64 ms = clock.elapsed();
        times.push_back(ms);
        printf("run %d: %lld ms (goal <= %lld ms), most in flight %d (goal <= %d), found %s, load %s\n",
               run + 1, static_cast<long long>(ms), static_cast<long long>(goalMs), most, TavrinProbe::kBatch,
               found ? "yes" : "no", qPrintable(loadAverage()));
        // Let the last connections close before the next run counts.
        QElapsedTimer drain;
        drain.start();
        while (open > 0 && drain.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    std::sort(times.begin(), times.end());
    const qint64 median = times[times.size() / 2];
    printf("median %lld ms = %.2f x the goal\n", static_cast<long long>(median),
           double(median) / double(goalMs));
    return 0;
}
