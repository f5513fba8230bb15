/*
 * Turns the stored session, the account's gates and a running sign-out into one screen, and ties
 * the main shell's lifetime to it. At start the token is read first and the account after it;
 * those answers and the views' callbacks pass through setState, which emits only when the screen
 * changes. A sign-out writes the same fields itself, in steps around the tunnel's teardown. The
 * window shell's and the update prompt's wishes for a dialog merge into one queue whose head is
 * shown. The coroutines hold a QPointer to the root and check it after an await before touching
 * members.
 */
#include "app/root_state.h"

#include "api/mirvalo_api.h"
#include "app/root_rules.h"
#include "auth/session_store.h"
#include "engine/pending_step.h"

#include <QPointer>

namespace mirvalo {

namespace {
// Bounds the re-reads after a storage failure: attempts 0 to 199 may each schedule another, so the
// token is read at most 201 times before the user counts as signed out.
constexpr int kSessionRetries = 200;
}

RootState::RootState(MirvaloApi& api, SessionStore& session, const Timing& timing, Hooks hooks,
                     QObject* parent)
    : QObject(parent)
    , _api(api)
    , _session(session)
    , _timing(timing)
    , _hooks(std::move(hooks)) {
    connect(this, &RootState::closeAskChanged, this, &RootState::syncDialogs);
    connect(this, &RootState::autostartNoticeChanged, this, &RootState::syncDialogs);
}

void RootState::setWindowShell(WindowShellState::Parts parts) {
    WindowShellState::Hooks hooks;
    hooks.checkUpdateOnShow = [this] { checkUpdate(UpdateTrigger::windowShown); };
    hooks.mandatoryUpdateOpen = _hooks.mandatoryUpdateOpen;
    _win = std::make_unique<WindowShellState>(parts, _timing, std::move(hooks));
    connect(_win.get(), &WindowShellState::closeAskChanged, this, &RootState::closeAskChanged);
    connect(_win.get(), &WindowShellState::autostartNoticeChanged, this, &RootState::autostartNoticeChanged);
}

void RootState::setUpdatePrompt(UpdatePrompt* updates) {
    _updates = updates;
    if (_updates) {
        QObject::connect(_updates, &UpdatePrompt::mandatoryChanged, this, &RootState::syncDialogs);
    }
    syncDialogs();
}

void RootState::syncDialogs() {
    const Dialog before = dialog();
    const auto want = [this](Dialog kind, bool wanted, bool first) {
        if (!wanted) {
            _dialogs.removeAll(kind);
        } else if (!_dialogs.contains(kind)) {
            // Prepending puts the close question ahead of a dialog already on show, which stays
            // queued and returns afterwards: [AutostartNotice] becomes [CloseAsk,
            // AutostartNotice], then [AutostartNotice] again. One already queued keeps its place.
            first ? _dialogs.prepend(kind) : _dialogs.append(kind);
        }
    };
    want(Dialog::CloseAsk, closeAskOpen(), true);
    want(Dialog::AutostartNotice, autostartNoticeOpen(), false);
    want(Dialog::MandatoryUpdate, _updates && _updates->mandatoryOpen(), false);
    if (dialog() != before) {
        Q_EMIT dialogChanged();
    }
}

// The order of the tests is the priority. An empty _hasSession means the token has not been read
// yet and must be ruled out before the value is dereferenced; false means there is no session.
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
    // Screens are compared, not fields: setting the e-mail gate while the trial gate is up changes
    // nothing on show, so nothing is emitted.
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
            // Runs before shellChanged, so views that react to the signal get a shell that has
            // already been initialised.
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
    // Set before resolveSession, so the account request it leads to can already report a rejected
    // session. The handler stays in the API object, hence the guarded pointer instead of a plain
    // this.
    _api.onUnauthorized = [self] {
        if (self) {
            self->forceLogout();
        }
    };
    resolveSession();
    callHook(_hooks.startDiagnostics);
    checkUpdate(UpdateTrigger::start);
    for (const Ms delay : {_timing.updateFirstCheck, _timing.updateSecondCheck}) {
        QTimer::singleShot(delay, this, [this] { checkUpdate(UpdateTrigger::earlyTimer); });
    }
    _updateTimer.setInterval(_timing.updatePeriod);
    connect(&_updateTimer, &QTimer::timeout, this, [this] { checkUpdate(UpdateTrigger::periodic); });

    _updateTimer.start();
    callHook(_hooks.initWinShell);
    if (_win) {
        _win->start();
    }
}

void RootState::firstFrame() {
    if (!_firstFrameSeen) {
        _firstFrameSeen = true;
        Q_EMIT firstFrameShownChanged();
    }
    if (_win) {
        _win->firstFrame();
    }
}

void RootState::languageChanged() {
    if (_win) {
        _win->languageChanged();
    }
}

void RootState::answerCloseAsk(bool keepRunning) {
    if (_win) {
        _win->answerCloseAsk(keepRunning);
    }
}

void RootState::dismissCloseAsk() {
    if (_win) {
        _win->dismissCloseAsk();
    }
}

void RootState::autostartTurnOff() {
    if (_win) {
        _win->autostartTurnOff();
    }
}

void RootState::dismissAutostartNotice() {
    if (_win) {
        _win->dismissAutostartNotice();
    }
}

QCoro::Task<void> RootState::resolveSession(int attempt) {
    QPointer<RootState> self(this);
    const std::optional<QString> token = co_await _session.token();
    if (!self) {
        co_return;
    }
    // A missing token means signed out only when the storage could be read. After a failure the
    // screen stays on the spinner and the read is repeated later, so a passing fault does not send
    // a signed-in user to onboarding.
    if (!token && _session.storageFailed() && attempt < kSessionRetries) {
        QTimer::singleShot(_timing.sessionRetryDelay, this, [this, attempt] { resolveSession(attempt + 1); });
        co_return;
    }
    // The gates still hold their earlier values here. At a normal start both are false, so a found
    // token shows the main shell at once, and checkGate may replace it when the account arrives.
    setState(token.has_value(), _trialGate, _emailGate);
    if (token) {
        co_await checkGate();
    }
}

QCoro::Task<void> RootState::checkGate() {
    QPointer<RootState> self(this);
    const std::optional<Account> account = co_await _api.me();
    // Without an account the gates keep their last values, so a failed request neither raises nor
    // lifts one.
    if (!self || !account) {
        co_return;
    }
    const AccountGates gates = gatesOf(*account);
    setState(_hasSession, gates.trial, gates.email);
}

void RootState::openAuth(bool loginFirst) {
    Q_EMIT authRequested(loginFirst);
}

void RootState::authDone() {
    // Goes out before the state changes, so the view can pop the sign-in screen before
    // screenChanged swaps the face.
    Q_EMIT authClosed();
    setState(true, _trialGate, _emailGate);
    checkGate();
}

void RootState::activationDone() {
    setState(_hasSession, false, _emailGate);
    // gatesOf holds the e-mail gate back while a trial is pending, so a missing address comes to
    // light only in this second read.
    checkGate();
}

void RootState::activationCancelled() {
    setState(false, false, _emailGate);
}

void RootState::emailDone() {
    setState(_hasSession, _trialGate, false);
}

void RootState::emailLogout() {
    signOut(SignOut::emailRequired);
}

void RootState::shellLogout() {
    signOut(SignOut::shell);
}

void RootState::forceLogout() {
    signOut(SignOut::forced);
}

QCoro::Task<void> RootState::signOut(SignOut kind) {
    // A sign-out that arrives while another runs is dropped, so the first one's kind decides what
    // gets cleared.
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
        // The wait is bounded: when quitDisconnectWait runs out, the sign-out goes on and clears
        // the session even if the teardown has not finished.
        auto down = std::make_shared<PendingStep>();
        PendingStep::track(_hooks.tunnelDown(), down);
        co_await down->wait(_timing.quitDisconnectWait);
        if (!self) {
            co_return;
        }
    }
    // What is cleared depends on the kind: shell clears the parental rules and the native state,
    // emailRequired only the native state, forced neither. The session itself goes in all three.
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
    // The fields are written directly because _signingOut is part of the screen too. All four
    // change before the one signal, so views go straight from SigningOut to Onboarding and never
    // see a gate's face between.
    _signingOut = false;
    _hasSession = false;
    _trialGate = false;
    _emailGate = false;
    syncShell();
    Q_EMIT screenChanged();
}

} // namespace mirvalo
