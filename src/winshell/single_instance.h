#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QLocalSocket;

namespace mirvalo {

// One client per user account and settings profile. A lock file in the per-user data folder picks
// the owner; only the owner clears a socket left by a killed run and listens, on a local socket only
// this user can open. A second start asks the owner to show its window and exits.
//
// The exchange: the second start sends "show\n", the owner opens its window and answers "ok\n".
// Anything else is ignored.
class SingleInstance {
public:
    // `folder`: the per-user data folder; `key`: what tells instances apart (see keyFor).
    SingleInstance(const QString& folder, const QString& key);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // A short name from the account and the settings profile (empty: the user's own profile), so
    // the demo's and each test's profile keep their own instance.
    static QString keyFor(const QString& account, const QString& profile);

    QString serverName() const { return _name; }

    // Takes the lock without waiting; true: this process is the owner. A lock whose process is gone
    // is taken over.
    bool tryOwn();
    // The owner: listens for second starts; false when it cannot.
    bool listen();
    // Called in the owner for every "show".
    std::function<void()> onShow;

    // A second start: with `show`, asks the owner to show itself and waits at most `wait` for its
    // answer (the owner may still be starting). The process exit code: 0 once the owner answered or
    // when nothing is asked, 1 when it never did.
    int notifyOwner(bool show, std::chrono::milliseconds wait);

private:
    void serve(QLocalSocket* socket);

    QString _name;
    QLockFile _lock;
    std::unique_ptr<QLocalServer> _server;
};

} // namespace mirvalo
