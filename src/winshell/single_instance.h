#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QLocalSocket;

namespace mirvalo {

#ifdef Q_OS_WIN
namespace win {
class InstanceChannelServer;
}
#endif

// One client per user account and settings profile. The owner's lock and its channel live where only
// administrators can create things, the protected folder (%ProgramData%\Mirvalo on Windows, the
// simulated machine's here): nothing a process of the user can make or hold in the profile, the temp
// folder or under a predictable name decides whether the client starts. The owner alone clears a
// channel a killed run left and listens; a second start asks it to show its window and exits.
//
// On Windows the channel is a named pipe of platform/win/win_instance_channel (first instance, local
// administrators only, the second start identifiable only and talking only to the lock's holder);
// here a local socket in the protected folder.
//
// The exchange: the second start sends "show\n", the owner opens its window and answers "ok\n".
// Anything else is ignored.
class SingleInstance {
public:
    using Log = std::function<void(const QString&)>;

    // `folder`: the protected folder; `key`: what tells instances apart (see keyFor); `log` gets one
    // line for what the start met on its way (a channel it could not make, one left behind).
    SingleInstance(const QString& folder, const QString& key, Log log = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // A short name from the account and the settings profile (empty: the user's own profile), so
    // the demo's and each test's profile keep their own instance.
    static QString keyFor(const QString& account, const QString& profile);

    // Where the channel is: "\\.\pipe\Mirvalo-<key>" on Windows, a socket in the folder elsewhere.
    QString channelName() const { return _channel; }
    QString lockFile() const { return _lockPath; }

    // Takes the lock without waiting; true: this process is the owner. A lock whose process is gone
    // is taken over.
    bool tryOwn();
    // The owner: listens for second starts. False, logged, when it cannot: the client goes on without
    // a channel (a second start then finds no owner to show), it never ends for that.
    bool listen();
    // Called in the owner, on its own thread, for every "show".
    std::function<void()> onShow;

    // A second start: with `show`, asks the owner to show itself and waits at most `wait` for its
    // answer (the owner may still be starting). The process exit code: 0 once the owner answered or
    // when nothing is asked, 1 when it never did.
    int notifyOwner(bool show, std::chrono::milliseconds wait);

private:
    void serve(QLocalSocket* socket);
    void say(const QString& line) const;

    QString _channel;
    QString _lockPath;
    QLockFile _lock;
    Log _log;
    std::unique_ptr<QLocalServer> _server;
#ifdef Q_OS_WIN
    std::unique_ptr<QObject> _context; // delivers the pipe thread's "show" on the owner's thread
    std::unique_ptr<win::InstanceChannelServer> _pipe;
#endif
};

} // namespace mirvalo
