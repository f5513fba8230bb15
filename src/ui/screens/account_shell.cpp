/*
 * Presents a MainShell through the AccountShell interface, and wraps the plain QObject a view
 * hands over in such a face when it is not one already. The adapter relays the shell's change
 * signals and forwards calls through a QPointer, so once the shell is destroyed reads give empty
 * values and commands do nothing.
 */
#include "ui/screens/account_shell.h"

#include "app/main_shell.h"

#include <QDebug>

namespace mirvalo {

namespace {
// account() returns a reference, so the empty case needs an object that outlives the call.
const std::optional<Account> kNoAccount;
}

MainShellAccountFace::MainShellAccountFace(MainShell& shell, QObject* parent)
    : AccountShell(parent)
    , _shell(&shell) {
    connect(&shell, &MainShell::accountChanged, this, &AccountShell::accountChanged);
    connect(&shell, &MainShell::loadingChanged, this, &AccountShell::loadingChanged);
    connect(&shell, &MainShell::errorChanged, this, &AccountShell::loadErrorChanged);
    connect(&shell, &MainShell::currentChanged, this, &AccountShell::serverChanged);
}

const std::optional<Account>& MainShellAccountFace::account() const {
    return _shell ? _shell->account() : kNoAccount;
}

bool MainShellAccountFace::loading() const {
    return _shell && _shell->loading();
}

std::optional<QString> MainShellAccountFace::loadError() const {
    return _shell ? _shell->error() : std::nullopt;
}

ServerItem MainShellAccountFace::server() const {
    return _shell ? _shell->current() : ServerItem();
}

// Without a shell the task finishes at once, so a caller awaiting it is not left hanging.
QCoro::Task<void> MainShellAccountFace::reload() {
    if (_shell) {
        co_await _shell->refresh();
    }
}

void MainShellAccountFace::renew() {
    if (_shell) {
        _shell->onRenew();
    }
}

void MainShellAccountFace::attachTelegram() {
    if (_shell) {
        _shell->attachTelegram();
    }
}

void MainShellAccountFace::logout() {
    if (_shell) {
        _shell->logout();
    }
}

void MainShellAccountFace::showNotice(const QString& text) {
    if (_shell) {
        _shell->showNotice(text);
    }
}

void MainShellAccountFace::showNotice(const QString& text, Ms duration) {
    if (_shell) {
        Q_EMIT _shell->messageRequested(text, int(duration.count()), false);
    }
}

bool AccountShellInput::set(QObject* shell) {
    if (auto* face = qobject_cast<AccountShell*>(shell)) {
        setFace(face);
        return true;
    }
    auto* main = qobject_cast<MainShell*>(shell);
    if (main == nullptr) {
        qWarning() << "account screen: not a shell:" << shell;
        return false;
    }
    auto own = std::make_unique<MainShellAccountFace>(*main);
    // _face moves to the new face before the assignment to _own destroys the previous one.
    _face = own.get();
    _own = std::move(own);
    // given() reports the shell that was handed in, not the face made over it.
    _given = main;
    return true;
}

// Drops any face made earlier over a MainShell; the new one stays the caller's to delete.
void AccountShellInput::setFace(AccountShell* face) {
    _face = face;
    _own.reset();
    _given = face;
}

} // namespace mirvalo
