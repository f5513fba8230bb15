#include "app/root_state.h"

#include "api/mirvalo_api.h"
#include "auth/session_store.h"
#include "i18n/mstrings.h"

#include <QPointer>

namespace mirvalo {

namespace {
constexpr int kSessionRetries = 200;
}

RootState::RootState(MirvaloApi& api, SessionStore& session, const Timing& timing, Hooks hooks,
                     QObject* parent)
    : QObject(parent)
    , _api(api)
    , _session(session)
    , _timing(timing)
    , _hooks(std::move(hooks)) {}

RootState::Screen RootState::screen() const {
    if (!_hasSession) {
        return Screen::Spinner;
    }
    if (!*_hasSession) {
        return Screen::Onboarding;
    }
    if (_trialGate) {
        return Screen::ActivationResume;
    }
    if (_emailGate) {
        return Screen::EmailRequired;
    }
    return Screen::MainShell;
}

void RootState::callHook(const std::function<void()>& hook) const {
    if (hook) {
        hook();
    }
}

void RootState::setState(std::optional<bool> hasSession, bool trialGate, bool emailGate) {
    const Screen before = screen();
    _hasSession = hasSession;
    _trialGate = trialGate;
    _emailGate = emailGate;
    if (screen() != before) {
        syncShell();
        Q_EMIT screenChanged();
    }
}

void RootState::syncShell() {
    const bool shown = screen() == Screen::MainShell;
    if (shown && !_shell && _hooks.makeShell) {
        _shell = _hooks.makeShell();
        if (_shell) {
            _shell->initState();
            Q_EMIT shellChanged();
        }
    } else if (!shown && _shell) {
        // Views may still hold it during this turn of the event loop.
        _shell.release()->deleteLater();
        Q_EMIT shellChanged();
    }
}

void RootState::initState() {
    callHook(_hooks.loadControllers);
    QPointer<RootState> self(this);
    _api.onUnauthorized = [self] {
        if (self) {
            self->_forceLogout();
        }
    };
    _resolveSession();
    callHook(_hooks.startDiagnostics);
    callHook(_hooks.maybeCheckUpdate);
    // The two early checks run only while no optional update is pending; the update area decides
    // that inside its own check.
    for (const Ms delay : {_timing.updateFirstCheck, _timing.updateSecondCheck}) {
        QTimer::singleShot(delay, this, [this] { callHook(_hooks.maybeCheckUpdate); });
    }
    _updateTimer.setInterval(_timing.updatePeriod);
    connect(&_updateTimer, &QTimer::timeout, this, [this] { callHook(_hooks.maybeCheckUpdate); });
    _updateTimer.start();
    callHook(_hooks.initWinShell);
}

QCoro::Task<void> RootState::_resolveSession(int attempt) {
    QPointer<RootState> self(this);
    const std::optional<QString> token = co_await _session.token();
    if (!self) {
        co_return;
    }
    if (!token && _session.storageFailed() && attempt < kSessionRetries) {
        QTimer::singleShot(_timing.sessionRetryDelay, this,
                           [this, attempt] { _resolveSession(attempt + 1); });
        co_return;
    }
    setState(token.has_value(), _trialGate, _emailGate);
    if (token) {
        co_await _checkGate();
    }
}

QCoro::Task<void> RootState::_checkGate() {
    QPointer<RootState> self(this);
    const std::optional<Account> account = co_await _api.me();
    if (!self || !account) {
        co_return;
    }
    const bool trial = account->trialPending;
    const bool noEmail = !trial && account->email.value_or(QString()).trimmed().isEmpty();
    setState(_hasSession, trial, noEmail);
}

void RootState::openAuth(bool loginFirst) {
    _openAuth(loginFirst);
}

void RootState::_openAuth(bool loginFirst) {
    Q_EMIT authRequested(loginFirst);
}

void RootState::authDone() {
    Q_EMIT authClosed();
    setState(true, _trialGate, _emailGate);
    _checkGate();
}

void RootState::activationDone() {
    setState(_hasSession, false, _emailGate);
    _checkGate();
}

void RootState::activationCancelled() {
    setState(false, false, _emailGate);
}

void RootState::emailDone() {
    setState(_hasSession, _trialGate, false);
}

QCoro::Task<void> clearThen(SessionStore& session, QPointer<RootState> root, std::function<void()> after) {
    co_await session.clear();
    if (root && after) {
        after();
    }
}

void RootState::emailLogout() {
    QPointer<RootState> self(this);
    clearThen(_session, self, [self] {
        self->callHook(self->_hooks.clearNative);
        self->setState(false, false, false);
    });
}

void RootState::shellLogout() {
    callHook(_hooks.clearParental);
    QPointer<RootState> self(this);
    clearThen(_session, self, [self] {
        self->callHook(self->_hooks.clearNative);
        self->setState(false, false, self->_emailGate);
    });
}

void RootState::_forceLogout() {
    QPointer<RootState> self(this);
    clearThen(_session, self, [self] { self->setState(false, false, false); });
}

const QList<ServerItem>& RootState::_fallbackServers() {
    static const QList<ServerItem> servers{
        {0,
         mt(QStringLiteral("country.auto")),
         QStringLiteral("⚡"),
         mt(QStringLiteral("server.autoSubtitle")),
         QStringLiteral("auto"),
         {}},
        {4,
         mt(QStringLiteral("country.ru3")),
         QStringLiteral("🌍"),
         mt(QStringLiteral("server.ruAccessSubtitle")),
         QStringLiteral("ru3"),
         {}},
        {1,
         mt(QStringLiteral("country.de")),
         QStringLiteral("🇩🇪"),
         QStringLiteral("Netcup · Frankfurt"),
         QStringLiteral("de"),
         {}},
        {2,
         mt(QStringLiteral("country.nl")),
         QStringLiteral("🇳🇱"),
         QStringLiteral("Amsterdam"),
         QStringLiteral("nl"),
         {}},
        {3,
         mt(QStringLiteral("country.at")),
         QStringLiteral("🇦🇹"),
         QStringLiteral("Vienna"),
         QStringLiteral("at"),
         {}},
    };
    return servers;
}

} // namespace mirvalo
