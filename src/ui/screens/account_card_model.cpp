/*
 * Holds a shell and a services object and starts the derived class's loaders at most once, when
 * both are present. Either may come first: each setter leads to _start(), which does nothing until
 * the pair is complete and then sets _loading for good. State changes are told through _notify(),
 * and questions pass through a single pending slot that answerConfirm empties.
 */
#include "ui/screens/account_card_model.h"

#include "api/account.h"

namespace mirvalo {

namespace {

// _account() returns a reference, so its empty answer needs an object that outlives the call.
const std::optional<Account> kNoAccount;

} // namespace

AccountCardModel::AccountCardModel(QObject* parent)
    : QObject(parent) {
    _groups.track(&AccountCardModel::langChanged);
}

AccountCardModel::~AccountCardModel() = default;

QObject* AccountCardModel::shellObject() const {
    return _shellInput.given();
}

void AccountCardModel::setShell(QObject* shell) {
    if (shell == nullptr || shell == _shellInput.given()) {
        return;
    }
    if (_shell) {
        disconnect(_shell, nullptr, this, nullptr);
    }
    if (_shellInput.set(shell)) {
        _attachShell();
    }
}

void AccountCardModel::setShellFace(AccountShell* shell) {
    if (_shell) {
        disconnect(_shell, nullptr, this, nullptr);
    }
    _shellInput.setFace(shell);
    _attachShell();
}

void AccountCardModel::_attachShell() {
    _shell = _shellInput.face();
    if (_shell) {
        _followShell(*_shell);
    }
    Q_EMIT inputsChanged();
    _notify();
    _start();
}

void AccountCardModel::setServices(AccountServices* services) {
    // Services can be replaced only until loading begins; later calls are ignored, unlike a new
    // shell, which is still accepted.
    if (services == _services || _loading) {
        return;
    }
    _services = services;
    if (services != nullptr) {
        _followServices(*services);
    }
    Q_EMIT inputsChanged();
    _start();
}

void AccountCardModel::setLang(const QString& lang) {
    if (lang != _lang) {
        _lang = lang;
        _notify();
    }
}

void AccountCardModel::_start() {
    if (_loading || !_shell || !_services) {
        return;
    }
    _loading = true;
    _load();
}

const std::optional<Account>& AccountCardModel::_account() const {
    return _shell ? _shell->account() : kNoAccount;
}

void AccountCardModel::_notice(const QString& message) {
    if (_shell) {
        _shell->showNotice(message);
    }
}

void AccountCardModel::_askConfirm(QVariantMap view, std::function<void()> run) {
    if (_confirm) {
        return;
    }
    _confirm = PendingConfirm{std::move(view), std::move(run)};
    Q_EMIT dialogsChanged();
}

void AccountCardModel::answerConfirm(bool confirmed) {
    if (!_confirm) {
        return;
    }
    // The callback is moved out and the slot emptied before it runs, so that it can ask a further
    // question; with the slot still full, _askConfirm would drop that one.
    const std::function<void()> run = std::move(_confirm->run);
    _confirm.reset();
    Q_EMIT dialogsChanged();
    if (confirmed && run) {
        run();
    }
}

} // namespace mirvalo
