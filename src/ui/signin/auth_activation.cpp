// The sign-in screen: the activation overlay after a registration that waits for the Telegram
// confirmation, its poll, and the temporary tunnel that lets Telegram through.
#include "api/mirvalo_api.h"
#include "auth/session_store.h"
#include "engine/vpn_controller.h"
#include "i18n/mstrings.h"
#include "ui/signin/auth_view_model.h"

namespace mirvalo {

namespace {
constexpr int kAutoServer = 0;

bool confirmed(const std::optional<Account>& account) {
    return account && account->telegramId.has_value();
}
} // namespace

void AuthViewModel::_showActivation(std::optional<QString> link) {
    _activating = true;
    _activateLink = std::move(link);
    ++_activationRun;
    _notify();
    _startPoll();
    _bringUpTempTunnel(_activationRun);
}

QCoro::Task<void> AuthViewModel::_resumeActivation() {
    QPointer<AuthViewModel> self(this);
    // `start()` has already raised the run, so it is only read here. A cancel during the wait
    // raises it again, and then neither the poll nor the tunnel starts.
    const int run = _activationRun;
    std::optional<QString> link = co_await _services->api.resendActivation();
    if (!self || run != _activationRun) {
        co_return;
    }
    // The link may be empty; the poll starts all the same, and `openActivationBot` falls back to
    // the general bot link.
    _set(_activateLink, std::move(link));
    _startPoll();
    _bringUpTempTunnel(run);
}

void AuthViewModel::_startPoll() {
    _stopTimers();
    if (!_services) {
        return;
    }
    // Set after `_stopTimers`, which resets the kind to none; in the other order the ticks would
    // do nothing.
    _pollKind = PollKind::activation;
    _poll.start(_services->timing.activationPoll);
}

// The timer repeats without waiting for replies, so ticks can overlap on a slow connection.
// Several may find the account confirmed, but `_finish` reports only once.
QCoro::Task<void> AuthViewModel::_activationTick(int run) {
    QPointer<AuthViewModel> self(this);
    const std::optional<Account> account = co_await _services->api.me();
    if (self && run == _activationRun && confirmed(account)) {
        _finish();
    }
}

void AuthViewModel::openActivationBot() {
    if (_services) {
        _open(_activateLink.value_or(_services->botLink));
    }
}

void AuthViewModel::checkActivation() {
    if (_services && _activating && !_cancelling && !busy()) {
        _checkActivation();
    }
}

QCoro::Task<void> AuthViewModel::_checkActivation() {
    QPointer<AuthViewModel> self(this);
    const int run = _activationRun;
    _begin();
    const std::optional<Account> account = co_await _services->api.me();
    if (!self || run != _activationRun) {
        co_return;
    }
    if (confirmed(account)) {
        _finish();
        co_return;
    }
    // A missing account gets the same answer as an unconfirmed one; the poll is not touched and
    // goes on.
    _fail(mt(QStringLiteral("auth.activateNotYet")));
}

QCoro::Task<void> AuthViewModel::_bringUpTempTunnel(int run) {
    QPointer<AuthViewModel> self(this);
    // Both the model and the services can go during a wait, so both are guarded and checked again
    // after each `co_await`, together with the run.
    QPointer<SignInServices> services = _services;
    _set(_tunnelNote, std::optional<QString>(mt(QStringLiteral("auth.tempTunnel"))));
    const std::optional<Account> account = co_await services->api.me();
    if (!self || !services || run != _activationRun) {
        co_return;
    }
    // Without a uuid there is nothing to identify the tunnel with: the note goes away and the
    // activation waits on without a tunnel.
    if (!account || !account->uuid || account->uuid->isEmpty()) {
        _set(_tunnelNote, std::optional<QString>());
        co_return;
    }
    services->vpn.setUid(account->uuid);
    co_await services->vpn.connect(kAutoServer);
    if (!self || !services || run != _activationRun) {
        co_return;
    }
    // The success text is stored although `visibleTunnelNote` hides it. A failed connection just
    // clears the note and shows no error.
    _set(_tunnelNote, services->vpn.status() == VpnStatus::connected
                          ? std::optional<QString>(mt(QStringLiteral("auth.tempTunnelOk")))
                          : std::optional<QString>());
}

void AuthViewModel::cancelActivation() {
    if (_services && _activating && !_cancelling) {
        _cancelActivation();
    }
}

QCoro::Task<void> AuthViewModel::_cancelActivation() {
    QPointer<AuthViewModel> self(this);
    QPointer<SignInServices> services = _services;
    // Replies of the poll, the check and the tunnel that are still on their way are dropped.
    ++_activationRun;
    _cancelling = true;
    _stopTimers();
    _begin();
    // The temporary tunnel goes before the session, as at every sign-out; its outcome does not
    // matter: the user is signed out either way. The sign-out completes even when the screen goes.
    co_await services->vpn.disconnect();
    if (services) {
        co_await services->session().clear();
    }
    if (!self) {
        co_return;
    }
    _cancelling = false;
    _activating = false;
    _activateLink.reset();
    _tunnelNote.reset();
    _setBusy(false);
    _notify();
    if (_resumeActivationMode) {
        Q_EMIT activationCancelled();
    }
}

} // namespace mirvalo
