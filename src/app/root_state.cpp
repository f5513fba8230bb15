#include "app/root_state.h"

#include "api/mirvalo_api.h"
#include "app/shell_process.h"
#include "auth/session_store.h"
#include "engine/pending_step.h"
#include "engine/vpn_controller.h"
#include "i18n/mstrings.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"
#include "winshell/win_autostart.h"
#include "winshell/win_shell.h"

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
    , _hooks(std::move(hooks)) {
    connect(this, &RootState::closeAskChanged, this, &RootState::_syncDialogs);
    connect(this, &RootState::autostartNoticeChanged, this, &RootState::_syncDialogs);
}

void RootState::setUpdatePrompt(UpdatePrompt* updates) {
    _updates = updates;
    if (_updates) {
        QObject::connect(_updates, &UpdatePrompt::mandatoryChanged, this, &RootState::_syncDialogs);
    }
    _syncDialogs();
}

void RootState::_syncDialogs() {
    const Dialog before = dialog();
    const auto want = [this](Dialog kind, bool wanted, bool first) {
        if (!wanted) {
            _dialogs.removeAll(kind);
        } else if (!_dialogs.contains(kind)) {
            first ? _dialogs.prepend(kind) : _dialogs.append(kind);
        }
    };
    want(Dialog::CloseAsk, _closeDialogShowing, true);
    want(Dialog::AutostartNotice, _autostartNotice, false);
    want(Dialog::MandatoryUpdate, _updates && _updates->mandatoryOpen(), false);
    if (dialog() != before) {
        Q_EMIT dialogChanged();
    }
}

RootState::Screen RootState::screen() const {
    if (_signingOut) {
        return Screen::SigningOut;
    }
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

void RootState::checkUpdate(UpdateTrigger trigger) const {
    if (_hooks.maybeCheckUpdate) {
        _hooks.maybeCheckUpdate(trigger);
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
    if (_win.complete()) {
        QObject::connect(_win.vpn, &VpnController::changed, this, &RootState::_onVpnChanged);
    }
    checkUpdate(UpdateTrigger::start);
    for (const Ms delay : {_timing.updateFirstCheck, _timing.updateSecondCheck}) {
        QTimer::singleShot(delay, this, [this] { checkUpdate(UpdateTrigger::earlyTimer); });
    }
    _updateTimer.setInterval(_timing.updatePeriod);
    connect(&_updateTimer, &QTimer::timeout, this, [this] { checkUpdate(UpdateTrigger::periodic); });

    _updateTimer.start();
    _initWinShell();
}

void RootState::_initWinShell() {
    callHook(_hooks.initWinShell);
    if (!_win.complete()) {
        return;
    }
    WinShell& shell = *_win.shell;
    QPointer<RootState> self(this);
    ShellProcess* process = _win.process;
    shell.trayToggle = [process] { process->trayToggle(); };
    VpnController* vpn = _win.vpn;
    shell.quitHook = [vpn] { return vpn->disconnect(); };
    shell.hiddenHook = [self] {
        if (self) {
            self->_trayHintOnce();
        }
    };
    shell.shownHook = [self] {
        if (self) {
            self->_onWinShown();
        }
    };
    shell.closeRequestedHook = [self] {
        if (self) {
            self->_askCloseMode();
        }
    };
    _applyCloseMode();
    _pushTray();
    _winReady = true;
    if (_firstFrameSeen) {
        _autostartStarted = true;
        _autostartFirstRun();
    }
}

void RootState::firstFrame() {
    if (!_firstFrameSeen) {
        _firstFrameSeen = true;
        Q_EMIT firstFrameShownChanged();
    }
    if (_winReady && !_autostartStarted) {
        _autostartStarted = true;
        _autostartFirstRun();
    }
}

void RootState::_onVpnChanged() {
    _pushTray();
}

void RootState::_pushTray() {
    if (!_win.complete()) {
        return;
    }
    const vpn::VpnStatus status = _win.vpn->status();
    const bool busy = status == vpn::VpnStatus::connecting || status == vpn::VpnStatus::disconnecting;
    const bool connected = status == vpn::VpnStatus::connected;
    const QString tip = busy        ? mt(QStringLiteral("tray.tipBusy"))
                        : connected ? mt(QStringLiteral("tray.tipOn"))
                                    : mt(QStringLiteral("tray.tipOff"));
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    const QString signature =
        QStringList{tip, flag(connected), flag(busy), mt(QStringLiteral("tray.open"))}.join(QLatin1Char('|'));
    if (signature == _traySignature) {
        return;
    }
    _traySignature = signature;
    _win.shell->setLabels(mt(QStringLiteral("tray.open")), mt(QStringLiteral("tray.connect")),
                          mt(QStringLiteral("tray.disconnect")), mt(QStringLiteral("tray.quit")));
    _win.shell->setStatus(tip, connected, busy);
}

void RootState::_applyCloseMode() {
    if (!_win.complete()) {
        return;
    }
    const std::optional<bool> toTray = _win.settings->boolean(kCloseToTrayKey);
    _win.shell->setCloseMode(!toTray ? WinShell::kCloseAsk
                                     : (*toTray ? WinShell::kCloseToTray : WinShell::kCloseQuits));
}

void RootState::_askCloseMode() {
    if (!_win.complete() || _closeDialogShowing) {
        return;
    }
    _closeDialogShowing = true;
    Q_EMIT closeAskChanged();
}

void RootState::dismissCloseAsk() {
    if (_closeDialogShowing) {
        _closeDialogShowing = false;
        Q_EMIT closeAskChanged();
    }
}

void RootState::answerCloseAsk(bool keepRunning) {
    if (!_closeDialogShowing) {
        return;
    }
    _closeDialogShowing = false;
    Q_EMIT closeAskChanged();
    _win.settings->setBoolean(kCloseToTrayKey, keepRunning);
    _win.shell->setCloseMode(keepRunning ? WinShell::kCloseToTray : WinShell::kCloseQuits);
    if (keepRunning) {
        _win.shell->hide();
    } else {
        _win.shell->quitAfterDisconnect();
    }
}

void RootState::_onWinShown() {
    if (!_win.complete() || (_hooks.mandatoryUpdateOpen && _hooks.mandatoryUpdateOpen())) {
        return;
    }
    const QDateTime now = _win.clock->now();
    const auto gap = std::chrono::milliseconds(_lastShown ? _lastShown->msecsTo(now) : 0);
    if (_lastShown && gap < _timing.updateOnShowMinGap) {
        return;
    }
    _lastShown = now;
    checkUpdate(UpdateTrigger::windowShown);
}

void RootState::_trayHintOnce() {
    if (!_win.complete() || _win.settings->boolean(kTrayHintKey).value_or(false)) {
        return;
    }
    _win.settings->setBoolean(kTrayHintKey, true);
    _win.shell->balloon(mt(QStringLiteral("tray.hintTitle")), mt(QStringLiteral("tray.hintBody")));
}

QCoro::Task<void> RootState::_autostartFirstRun() {
    if (!_win.complete()) {
        co_return;
    }
    QPointer<RootState> self(this);
    WinAutostart* autostart = _win.autostart;
    if (_win.settings->boolean(WinAutostart::kInitKey).value_or(false)) {
        co_await autostart->refreshIfStale();
        co_return;
    }
    const bool enabled = co_await autostart->enable();
    if (!self || !enabled) {
        co_return;
    }
    _win.settings->setBoolean(WinAutostart::kInitKey, true);
    _autostartNotice = true;
    Q_EMIT autostartNoticeChanged();
}

void RootState::autostartTurnOff() {
    if (!_autostartNotice || _autostartBusy || !_win.complete()) {
        return;
    }
    _autostartBusy = true;
    Q_EMIT autostartNoticeChanged();
    QPointer<RootState> self(this);
    QCoro::connect(_win.autostart->disable(), this, [self](bool /*deleted*/) {
        if (!self) {
            return;
        }
        self->_autostartBusy = false;
        self->_autostartNotice = false;
        Q_EMIT self->autostartNoticeChanged();
    });
}

void RootState::dismissAutostartNotice() {
    if (_autostartNotice && !_autostartBusy) {
        _autostartNotice = false;
        Q_EMIT autostartNoticeChanged();
    }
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

void RootState::emailLogout() {
    _signOut(SignOut::emailRequired);
}

void RootState::shellLogout() {
    _signOut(SignOut::shell);
}

void RootState::_forceLogout() {
    _signOut(SignOut::forced);
}

QCoro::Task<void> RootState::_signOut(SignOut kind) {
    if (_signingOut) {
        co_return;
    }
    QPointer<RootState> self(this);
    // The shell goes at once, so nothing on screen can bring the tunnel back meanwhile.
    const Screen before = screen();
    _signingOut = true;
    syncShell();
    if (screen() != before) {
        Q_EMIT screenChanged();
    }
    if (_hooks.tunnelDown) {
        auto down = std::make_shared<PendingStep>();
        PendingStep::track(_hooks.tunnelDown(), down);
        co_await down->wait(_timing.quitDisconnectWait);
        if (!self) {
            co_return;
        }
    }
    if (kind == SignOut::shell) {
        callHook(_hooks.clearParental);
    }
    co_await _session.clear();
    if (!self) {
        co_return;
    }
    // A rejected session leaves the parental rules and the core's state for the next sign-in.
    if (kind != SignOut::forced) {
        callHook(_hooks.clearNative);
    }
    _signingOut = false;
    _hasSession = false;
    _trialGate = false;
    _emailGate = false;
    syncShell();
    Q_EMIT screenChanged();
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
