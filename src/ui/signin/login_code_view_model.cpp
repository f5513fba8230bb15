/*
 * Fetches a login code and hides it by the clock. `get()` starts a request only while idle and
 * with no code on show; a good reply sets the expiry, the code and the seconds left, then starts
 * the ticker. At 0 seconds a tick clears the code, which lets `get()` work again.
 */
#include "ui/signin/login_code_view_model.h"

#include "api/mirvalo_api.h"
#include "i18n/mstrings.h"

#include <algorithm>

namespace mirvalo {

namespace {
// The code disappears this much before the service stops accepting it.
constexpr int kExpiryMargin = 3;
} // namespace

LoginCodeViewModel::LoginCodeViewModel(QObject* parent)
    : SignInForm(parent) {
    _groups.track(&LoginCodeViewModel::codeChanged, &LoginCodeViewModel::leftChanged);
    QObject::connect(&_ticker, &QTimer::timeout, this, [this] { _tick(); });
}

QString LoginCodeViewModel::clockText(int seconds) {
    // Minutes do not roll over into hours: 65 gives "1:05", 3700 gives "61:40", and a negative
    // count gives "0:00".
    const int s = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString LoginCodeViewModel::leftText() const {
    return mt(QStringLiteral("acct.loginCodeLeft"), {{QStringLiteral("t"), clockText(_left)}});
}

void LoginCodeViewModel::get() {
    if (_services && !busy() && !showing()) {
        _get();
    }
}

QCoro::Task<void> LoginCodeViewModel::_get() {
    QPointer<LoginCodeViewModel> self(this);
    _begin();
    const std::optional<TavrinCode> code = co_await _services->api.loginCodeGenerate();
    if (!self) {
        co_return;
    }
    _ticker.stop();
    if (!code || code->code.isEmpty()) {
        _fail(mt(QStringLiteral("acct.loginCodeFail")));
        co_return;
    }
    // A `ttl` of 600 puts the expiry 597 seconds ahead, so the countdown begins at 9:57 or just
    // under it.
    _expiresAt = _services->clock.now().addSecs(code->ttl - kExpiryMargin);
    _loginCode = code->code;
    _left = _remaining();
    _setBusy(false);
    _notify();
    _ticker.start(_services->timing.loginCodeTick);
}

int LoginCodeViewModel::_remaining() const {
    // With the services gone this gives 0, so the next tick takes the code away.
    if (!_expiresAt || !_services) {
        return 0;
    }
    const qint64 ms = _services->clock.now().msecsTo(*_expiresAt);
    return int(std::max<qint64>(0, ms / 1000));
}

void LoginCodeViewModel::_tick() {
    // Read from the clock, not counted down, so late ticks do not shift the expiry.
    _left = _remaining();
    if (_left <= 0) {
        _ticker.stop();
        _loginCode.clear();
        _expiresAt.reset();
    }
    _notify();
}

} // namespace mirvalo
