#include "winshell/single_instance.h"

#include "platform/foreground.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace mirvalo {

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kOk = QByteArrayLiteral("ok\n");

} // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& key)
    : _name(QStringLiteral("mirvalo-") + key)
    , _lock(QDir(folder).filePath(QStringLiteral("instance-%1.lock").arg(key))) {
    QDir().mkpath(folder);
    // Only a dead owner makes the lock stale, never its age: a client runs for weeks.
    _lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (_server) {
        _server->close();
    }
}

QString SingleInstance::keyFor(const QString& account, const QString& profile) {
    const QByteArray hash = QCryptographicHash::hash((account + QLatin1Char('\n') + profile).toUtf8(),
                                                     QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(16));
}

bool SingleInstance::tryOwn() {
    return _lock.tryLock(0);
}

bool SingleInstance::listen() {
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // The owner alone may clear what a killed run left: a second start never gets here.
    QLocalServer::removeServer(_name);
    if (!_server->listen(_name)) {
        qWarning("single instance: cannot listen on %s: %s", qPrintable(_name),
                 qPrintable(_server->errorString()));
        return false;
    }
    QObject::connect(_server.get(), &QLocalServer::newConnection, _server.get(), [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection()) {
            serve(socket);
        }
    });
    return true;
}

void SingleInstance::serve(QLocalSocket* socket) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that says nothing useful is dropped; it holds nothing for long.
    QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        const QByteArray seen = socket->peek(kShow.size() + 1);
        if (seen.size() < kShow.size() && kShow.startsWith(seen)) {
            return; // more to come
        }
        if (seen == kShow) {
            socket->readAll();
            if (onShow) {
                onShow();
            }
            socket->write(kOk);
            socket->flush();
            socket->disconnectFromServer();
            return;
        }
        socket->abort();
    });
}

int SingleInstance::notifyOwner(bool show, std::chrono::milliseconds wait) {
    if (!show) {
        return 0;
    }
    // Windows lets only the foreground process raise a window: pass that right to the owner.
    qint64 ownerPid = 0;
    QString host;
    QString app;
    if (_lock.getLockInfo(&ownerPid, &host, &app)) {
        allowForegroundFor(ownerPid);
    }
    const QDeadlineTimer deadline(wait);
    QLocalSocket socket;
    // The owner may hold the lock but not listen yet: it is still starting.
    while (true) {
        socket.connectToServer(_name);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            break;
        }
        if (deadline.hasExpired()) {
            return 1;
        }
        QThread::msleep(50);
    }
    socket.write(kShow);
    if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))) {
        return 1;
    }
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            break;
        }
        answer += socket.readAll();
    }
    return answer == kOk ? 0 : 1;
}

} // namespace mirvalo
