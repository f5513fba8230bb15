// The local server that the demo world listens with, against requests any process of the machine can
// send it: it answers what it cannot take with an error and keeps serving.
#include "demo/local_http_server.h"
#include "support/test_main.h"

#include <QTcpSocket>
#include <QtTest>

using namespace mirvalo;

namespace {

// Sends `raw` and gives what came back until the server closed (or a second passed).
QByteArray exchange(quint16 port, const QByteArray& raw) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write(raw);
    socket.flush();
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 1000) {
        QTest::qWait(10);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

} // namespace

class TestLocalHttpServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusesBodyLengthsItCannotTake_data() {
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("negative") << QByteArray("-5") << QByteArray("400");
        QTest::newRow("not a number") << QByteArray("lots") << QByteArray("400");
        QTest::newRow("huge") << QByteArray("99999999999999") << QByteArray("413");
        QTest::newRow("beyond 64 bits") << QByteArray("999999999999999999999999") << QByteArray("400");
    }
    void refusesBodyLengthsItCannotTake() {
        QFETCH(QByteArray, length);
        QFETCH(QByteArray, status);
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.route("POST", QStringLiteral("/x"), LocalReply::json("{}"));
        const QByteArray answer = exchange(
            server.port(), "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: " + length + "\r\n\r\nbody");
        QVERIFY2(answer.startsWith("HTTP/1.1 " + status), answer.constData());
        QVERIFY(server.requests().isEmpty());

        // Still serving.
        const QByteArray next = exchange(server.port(), "POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
        QVERIFY2(next.startsWith("HTTP/1.1 200"), next.constData());
    }

    void refusesAHeadWithoutEnd() {
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QByteArray answer = exchange(server.port(), "GET /x HTTP/1.1\r\nX: " + QByteArray(70000, 'a'));
        QVERIFY2(answer.startsWith("HTTP/1.1 431"), answer.left(40).constData());
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestLocalHttpServer)
#include "test_local_http_server.moc"
