/*
 * Runs the page's requests: send a code, confirm it, look the account up again. Each public method
 * that starts a request first checks that services are set and nothing is running, then drops the
 * coroutine's task, so the coroutine goes on by itself. Local checks fail before `_begin()`; after
 * it, busy lasts until the reply is handled and stays on when `done()` goes out. A successful send
 * opens the code step, which `changeAddress()` leaves.
 */
#include "ui/signin/email_required_view_model.h"

#include "api/mirvalo_api.h"
#include "i18n/mstrings.h"
#include "ui/signin/signin_checks.h"

namespace mirvalo {

EmailRequiredViewModel::EmailRequiredViewModel(QObject* parent)
    : SignInForm(parent) {
    _groups.track(&EmailRequiredViewModel::fieldsChanged, &EmailRequiredViewModel::stepChanged);
}

QString EmailRequiredViewModel::sentTo() const {
    return mt(QStringLiteral("email.reqSentTo"), {{QStringLiteral("email"), _email.trimmed()}});
}

void EmailRequiredViewModel::send() {
    if (_services && !busy()) {
        _send();
    }
}

QCoro::Task<void> EmailRequiredViewModel::_send() {
    QPointer<EmailRequiredViewModel> self(this);
    const QString address = _email.trimmed().toLower();
    if (!emailOk(address)) {
        _setError(mt(QStringLiteral("auth.checkEmail")));
        co_return;
    }
    _begin();
    // The view model may be destroyed while the call is out, hence the `self` check before a
    // member is touched again.
    const EmailVerifySendResult result = co_await _services->api.emailVerifySend(address);
    if (!self) {
        co_return;
    }
    if (!result.ok) {
        // A failure without a text clears busy yet shows no error line.
        _fail(result.error.value_or(QString()));
        co_return;
    }
    _sent = true;
    _merge = result.needsMerge;
    _code.clear();
    _setBusy(false);
    _notify();
}

void EmailRequiredViewModel::confirm() {
    if (_services && !busy()) {
        _confirm();
    }
}

QCoro::Task<void> EmailRequiredViewModel::_confirm() {
    QPointer<EmailRequiredViewModel> self(this);
    const QString code = _code.trimmed();
    if (!codeOk(code)) {
        _setError(mt(QStringLiteral("auth.needCode")));
        co_return;
    }
    _begin();
    const EmailVerifyConfirmResult result = co_await _services->api.emailVerifyConfirm(code);
    if (!self) {
        co_return;
    }
    if (result.ok) {
        // The spinner stays until the page is replaced.
        Q_EMIT done();
        co_return;
    }
    _fail(result.error.value_or(QString()));
}

void EmailRequiredViewModel::changeAddress() {
    if (busy()) {
        return;
    }
    _sent = false;
    _setError(QString());
    // `_setError()` notifies only when the text differs, so with no error on show this call is
    // what announces the step change.
    _notify();
}

void EmailRequiredViewModel::check() {
    if (_services && !busy()) {
        _check();
    }
}

QCoro::Task<void> EmailRequiredViewModel::_check() {
    QPointer<EmailRequiredViewModel> self(this);
    _begin();
    const std::optional<Account> account = co_await _services->api.me();
    if (!self) {
        co_return;
    }
    // Blanks only count as no address, as the root's gate counts them.
    if (account && !account->email.value_or(QString()).trimmed().isEmpty()) {
        Q_EMIT done();
        co_return;
    }
    // A reply without an account and an account still without an address end alike: busy is
    // cleared and no error is shown.
    _setBusy(false);
}

void EmailRequiredViewModel::logout() {
    if (!busy()) {
        Q_EMIT logoutRequested();
    }
}

} // namespace mirvalo
