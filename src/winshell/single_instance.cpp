#include "winshell/single_instance.h"

#include "platform/foreground.h"

#ifdef Q_OS_WIN
#include "platform/win/win_instance_channel.h"
#endif

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace mirvalo {

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kOk = QByteArrayLiteral("ok\n");

} // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& key, Log log)
#ifdef Q_OS_WIN
    : _channel(QStringLiteral("\\\\.\\pipe\\Mirvalo-") + key)
#else
    : _channel(QDir(folder).filePath(QStringLiteral("instance-%1.sock").arg(key)))
#endif
    , _lockPath(QDir(folder).filePath(QStringLiteral("instance-%1.lock").arg(key)))
    , _lock(_lockPath)
    , _log(std::move(log)) {
    // Only a dead owner makes the lock stale, never its age: a client runs for weeks.
    _lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
#ifdef Q_OS_WIN
    _pipe.reset();
#endif
    if (_server) {
        _server->close();
    }
}

void SingleInstance::say(const QString& line) const {
    if (_log)
        _log(line);
    else
        qWarning("single instance: %s", qPrintable(line));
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
#ifdef Q_OS_WIN
    _context = std::make_unique<QObject>();
    QObject* context = _context.get();
    std::wstring error;
    // The pipe's thread hands each "show" to the owner's thread. The pipe and its thread end before
    // the context goes, and a call still queued then is dropped with it.
    _pipe = win::InstanceChannelServer::open(
        _channel.toStdWString(),
        [this, context] {
            QMetaObject::invokeMethod(
                context,
                [this] {
                    if (onShow)
                        onShow();
                },
                Qt::QueuedConnection);
        },
        error);
    if (!_pipe) {
        say(QStringLiteral("the channel %1 could not be made (%2): another process may have made it first; "
                           "starting without it")
                .arg(_channel, QString::fromStdWString(error)));
        return false;
    }
    return true;
#else
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // The owner alone may clear what a killed run left: a second start never gets here.
    if (QFileInfo::exists(_channel))
        say(QStringLiteral("a channel was left at %1; it is replaced").arg(_channel));
    QLocalServer::removeServer(_channel);
    if (!_server->listen(_channel)) {
        say(QStringLiteral("cannot listen on %1 (%2); starting without a channel")
                .arg(_channel, _server->errorString()));
        return false;
    }
    QObject::connect(_server.get(), &QLocalServer::newConnection, _server.get(), [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection()) {
            serve(socket);
        }
    });
    return true;
#endif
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
#ifdef Q_OS_WIN
    std::wstring error;
    if (!win::askOwnerToShow(_channel.toStdWString(), static_cast<unsigned long>(ownerPid),
                             static_cast<unsigned long>(wait.count()), error)) {
        say(QStringLiteral("the owner did not answer: %1").arg(QString::fromStdWString(error)));
        return 1;
    }
    return 0;
#else
    const QDeadlineTimer deadline(wait);
    QLocalSocket socket;
    // The owner may hold the lock but not listen yet: it is still starting.
    while (true) {
        socket.connectToServer(_channel);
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
#endif
}

} // namespace mirvalo
