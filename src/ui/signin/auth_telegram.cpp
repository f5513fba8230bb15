// The sign-in screen: one-tap sign-in through the Telegram deep link.
#include "api/mirvalo_api.h"
#include "i18n/mstrings.h"
#include "ui/signin/auth_view_model.h"

namespace mirvalo {

void AuthViewModel::continueWithTelegram() {
    if (_services && !busy() && !_tgWaiting) {
        _telegramDeepLink();
    }
}

QCoro::Task<void> AuthViewModel::_telegramDeepLink() {
    QPointer<AuthViewModel> self(this);
    const int epoch = _epoch;
    _begin();
    const std::optional<TelegramStart> started = co_await _services->api.telegramStart();
    if (!self || !_current(epoch)) {
        co_return;
    }
    if (!started) {
        _fail(mt(QStringLiteral("auth.oneTapUnavailable")));
        co_return;
    }
    _tgWaiting = true;
    _tgNonce = started->nonce;
    _tgLink = started->deepLink;
    _setBusy(false);
    _notify();
    // Waiting goes on even when the link did not open: the bot can be reached from another device.
    _open(started->deepLink);
    _startTgPoll();
}

void AuthViewModel::_startTgPoll() {
    _stopTimers();
    if (!_tgNonce || !_services) {
        return;
    }
    _pollKind = PollKind::telegram;
    _poll.start(_services->timing.telegramSignInPoll);
    _tgTimeout.start(_services->timing.telegramSignInGiveUp);
}

QCoro::Task<void> AuthViewModel::_tgTick(QString nonce) {
    QPointer<AuthViewModel> self(this);
    // Ticks do not wait for each other; the first token completes the screen.
    const std::optional<QString> token = co_await _services->api.telegramPoll(nonce);
    if (self && token) {
        _finish();
    }
}

void AuthViewModel::_tgGiveUp() {
    _stopTimers();
    ++_epoch;
    _tgWaiting = false;
    _tgNonce.reset();
    _fail(mt(QStringLiteral("auth.tgTimeout")));
}

void AuthViewModel::openTelegramAgain() {
    if (_services) {
        _open(_tgLink.value_or(_services->botLink));
    }
}

void AuthViewModel::cancelTelegram() {
    if (!_tgWaiting) {
        return;
    }
    _stopTimers();
    ++_epoch;
    _tgWaiting = false;
    _tgNonce.reset();
    _notify();
}

} // namespace mirvalo
