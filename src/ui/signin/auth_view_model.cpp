// The sign-in screen: tabs, fields and the forms that sign in with an e-mail, a password or a code.
#include "ui/signin/auth_view_model.h"

#include "api/mirvalo_api.h"
#include "auth/ref_invite.h"
#include "i18n/mstrings.h"
#include "ui/signin/signin_checks.h"

namespace mirvalo {

namespace {
// Applies to registration only; signing in asks just for a non-empty password.
constexpr int kMinPassword = 8;
}

AuthViewModel::AuthViewModel(QObject* parent)
    : SignInForm(parent) {
    _groups.track(&AuthViewModel::optionsChanged, &AuthViewModel::tabChanged, &AuthViewModel::fieldsChanged,
                  &AuthViewModel::telegramChanged, &AuthViewModel::activationChanged,
                  &AuthViewModel::emailCodeChanged);
    _tgTimeout.setSingleShot(true);
    QObject::connect(&_tgTimeout, &QTimer::timeout, this, [this] { _tgGiveUp(); });
    // One repeating timer serves both waits, and _pollKind says whose tick it is. The nonce and
    // the run number are passed by value, so a tick keeps the ones it started with even if the
    // form moves on.
    QObject::connect(&_poll, &QTimer::timeout, this, [this] {
        if (_pollKind == PollKind::telegram && _tgNonce) {
            _tgTick(*_tgNonce);
        } else if (_pollKind == PollKind::activation) {
            _activationTick(_activationRun);
        }
    });
}

// Takes effect once, and only after the services are set; an earlier call changes nothing and can
// be repeated. The options are read here, so setting loginFirst later does not move the tab.
void AuthViewModel::start() {
    if (_started || !_services) {
        return;
    }
    _started = true;
    _tab = _loginFirst ? AuthTab::Email : AuthTab::Reg;
    if (const std::optional<QString> pending = _services->refInvite.pending()) {
        // Assigned directly rather than through setInvite(), as the code has just come from the
        // store and need not be saved again.
        _invite = *pending;
        _showInvite = true;
    }
    if (_resumeActivationMode) {
        _activating = true;
        // Advanced before the call, because _resumeActivation() captures the number at its start
        // and compares it after its reply.
        ++_activationRun;
        _resumeActivation();
    }
    _notify();
}

void AuthViewModel::setInvite(const QString& text) {
    const QString upper = text.toUpper();
    // Compared after upper-casing, so typing "ab1" over a stored "AB1" neither saves nor notifies.
    if (upper == _invite) {
        return;
    }
    _invite = upper;
    if (_services) {
        _services->refInvite.save(_invite);
    }
    _notify();
}

// The success text is hidden by comparing it with the same translation that _bringUpTempTunnel()
// stored; tunnelNoteText() still returns it.
QString AuthViewModel::visibleTunnelNote() const {
    if (!_tunnelNote || *_tunnelNote == mt(QStringLiteral("auth.tempTunnelOk"))) {
        return {};
    }
    return *_tunnelNote;
}

bool AuthViewModel::inviteVisible() const {
    return (_tab == AuthTab::Reg || _tab == AuthTab::Telegram) && !_tgWaiting;
}

void AuthViewModel::switchTab(int tab) {
    // The number comes from QML, so it is checked against the enum's ends before the cast. Tabs
    // stay fixed while the activation overlay is up.
    if (tab < int(AuthTab::Reg) || tab > int(AuthTab::Email) || _activating) {
        return;
    }
    _switchTab(AuthTab(tab));
}

// Resets the sign-in attempt but keeps the typed fields. Advancing _epoch makes late refusals of
// earlier calls be dropped, and since a dropped reply no longer clears the busy state, that has to
// happen here.
void AuthViewModel::_switchTab(AuthTab tab) {
    _stopTimers();
    ++_epoch;
    _tab = tab;
    _tgWaiting = false;
    _tgNonce.reset();
    _tgLink.reset();
    _linkFailed = false;
    _unopened.clear();
    _emailCodeMode = false;
    _emailCodeSent = false;
    _setError(QString());
    _setBusy(false);
    _notify();
}

void AuthViewModel::expandInvite() {
    _set(_showInvite, true);
}

void AuthViewModel::toggleObscure() {
    _set(_obscure, !_obscure);
}

// Clearing _pollKind along with the timers means a later timeout starts no request until a new
// poll is set up.
void AuthViewModel::_stopTimers() {
    _poll.stop();
    _tgTimeout.stop();
    _pollKind = PollKind::none;
}

void AuthViewModel::_open(const QString& link) {
    if (!_services) {
        return;
    }
    const bool opened = _services->open(link);
    _set(_linkFailed, !opened);
    // Pressing again would fail the same way: the link goes where the user can take it.
    _unopened.settle(link, opened, _services->clipboard);
}

void AuthViewModel::_finish() {
    // Several replies can each report a session, for example overlapping Telegram polls, yet
    // done() must go out once. _finished also makes _current() false, so later refusals are
    // ignored.
    if (_finished) {
        return;
    }
    _finished = true;
    _stopTimers();
    Q_EMIT done();
}

// The returned task is not kept, so the call runs on by itself and may outlive the model. This is
// why the coroutines passed here hold a QPointer to it and test that after each wait.
void AuthViewModel::_whenIdle(QCoro::Task<void> (AuthViewModel::*call)()) {
    // One call at a time: every call-to-action is inert while another runs.
    if (_services && !busy()) {
        (this->*call)();
    }
}

void AuthViewModel::_signedIn(int epoch, const AuthResult& result) {
    // The session is stored by the time a sign-in answers ok, whatever the form shows now.
    if (result.ok) {
        _finish();
    } else if (_current(epoch)) {
        _fail(result.error.value_or(QString()));
    }
}

void AuthViewModel::registerAccount() {
    _whenIdle(&AuthViewModel::_register);
}

// The fields are copied first, so edits made during the request do not affect it. The password is
// not trimmed, since spaces may belong to it. Only a refusal is tied to _epoch: a successful
// registration is acted on even if the tab changed meanwhile.
QCoro::Task<void> AuthViewModel::_register() {
    QPointer<AuthViewModel> self(this);
    const QString name = _name.trimmed();
    const QString email = _email.trimmed();
    const QString password = _password;
    if (name.isEmpty()) {
        _fail(mt(QStringLiteral("auth.needName")));
        co_return;
    }
    if (!emailOk(email)) {
        _fail(mt(QStringLiteral("auth.checkEmail")));
        co_return;
    }
    if (password.size() < kMinPassword) {
        _fail(mt(QStringLiteral("auth.passShort")));
        co_return;
    }
    const int epoch = _epoch;
    _begin();
    const RegisterResult result = co_await _services->api.register_(name, email, password);
    if (!self) {
        co_return;
    }
    if (!result.ok) {
        // Without a token and without an error the form only becomes usable again.
        if (_current(epoch)) {
            _fail(result.error.value_or(QString()));
        }
        co_return;
    }
    if (result.activated) {
        _finish();
        co_return;
    }
    // checkActivation() does nothing while the form is busy, so the state is cleared before the
    // overlay opens.
    _setBusy(false);
    _showActivation(result.activateLink);
}

void AuthViewModel::login() {
    _whenIdle(&AuthViewModel::_login);
}

QCoro::Task<void> AuthViewModel::_login() {
    QPointer<AuthViewModel> self(this);
    const QString email = _email.trimmed();
    const QString password = _password;
    if (!emailOk(email)) {
        _fail(mt(QStringLiteral("auth.checkEmail")));
        co_return;
    }
    if (password.isEmpty()) {
        _fail(mt(QStringLiteral("auth.needPass")));
        co_return;
    }
    // Taken after the local checks and before the wait, so it marks the form as it was when the
    // request left.
    const int epoch = _epoch;
    _begin();
    const AuthResult result = co_await _services->api.login(email, password);
    if (self) {
        _signedIn(epoch, result);
    }
}

// Switching forms does not advance _epoch, so it is refused during a call; otherwise that call's
// reply would land on the other form.
void AuthViewModel::showEmailCodeForm() {
    if (busy()) {
        return;
    }
    _emailCodeMode = true;
    _emailCodeSent = false;
    _setError(QString());
    _notify();
}

void AuthViewModel::showPasswordForm() {
    if (busy()) {
        return;
    }
    _emailCodeMode = false;
    _emailCodeSent = false;
    _setError(QString());
    _notify();
}

void AuthViewModel::emailCodeSend() {
    _whenIdle(&AuthViewModel::_emailCodeSend);
}

QCoro::Task<void> AuthViewModel::_emailCodeSend() {
    QPointer<AuthViewModel> self(this);
    const QString email = _email.trimmed();
    if (!emailOk(email)) {
        _fail(mt(QStringLiteral("auth.checkEmail")));
        co_return;
    }
    const int epoch = _epoch;
    _begin();
    const AuthResult result = co_await _services->api.emailCodeSend(email);
    if (!self || !_current(epoch)) {
        co_return;
    }
    // There are three outcomes: a sent code is noted and its field opens, a refusal with a living
    // code opens the field too, and a refusal without one stays on the address step.
    if (result.ok) {
        _services->noteEmailCodeSent(email);
    } else if (!_services->emailCodeLives(email)) {
        _fail(result.error.value_or(QString()));
        co_return;
    }
    // Refused while an earlier code lives ("already sent, wait a minute"): that code still signs
    // in, so its field opens with the refusal above it.
    _emailCodeSent = true;
    // Digits typed for an earlier code must not be left in the newly opened field.
    _code.clear();
    if (!result.ok) {
        _fail(result.error.value_or(QString()));
        co_return;
    }
    _setBusy(false);
    _notify();
}

bool AuthViewModel::emailCodeAtHand() const {
    return _services && _emailCodeMode && !_emailCodeSent && _services->emailCodeLives(_email);
}

void AuthViewModel::enterEmailCode() {
    // The condition is tested again at the press, because the code may have stopped living since
    // the button was shown.
    if (busy() || !emailCodeAtHand()) {
        return;
    }
    _emailCodeSent = true;
    _code.clear();
    _setError(QString());
    _notify();
}

void AuthViewModel::emailCodeVerify() {
    _whenIdle(&AuthViewModel::_emailCodeVerify);
}

QCoro::Task<void> AuthViewModel::_emailCodeVerify() {
    return _signInWithCode(CodeKind::emailed);
}

// Shared by both code forms, which differ only in the request: an e-mailed code goes with its
// address, a one-time code goes alone.
QCoro::Task<void> AuthViewModel::_signInWithCode(CodeKind kind) {
    QPointer<AuthViewModel> self(this);
    if (!codeOk(_code)) {
        _fail(mt(QStringLiteral("auth.needCode")));
        co_return;
    }
    const int epoch = _epoch;
    _begin();
    const QString email = _email.trimmed();
    const QString code = _code.trimmed();
    AuthResult result;
    if (kind == CodeKind::emailed) {
        result = co_await _services->api.emailCodeVerify(email, code);
    } else {
        result = co_await _services->api.loginByCode(code);
    }
    // The epoch is left to _signedIn(), as a success counts even after a reset and only a refusal
    // is dropped.
    if (self) {
        _signedIn(epoch, result);
    }
}

// Returns to the address step but stays in e-mail code mode, so emailCodeAtHand() can offer the
// way back while the code lives.
void AuthViewModel::anotherAddress() {
    if (busy()) {
        return;
    }
    _emailCodeSent = false;
    _code.clear();
    _setError(QString());
    _notify();
}

void AuthViewModel::verifyCode() {
    _whenIdle(&AuthViewModel::_verifyCode);
}

QCoro::Task<void> AuthViewModel::_verifyCode() {
    return _signInWithCode(CodeKind::oneTime);
}

void AuthViewModel::openBotForCode() {
    if (_services) {
        _open(_services->botCodeLink());
    }
}

} // namespace mirvalo
