/*
 * Drives a dialog that has a code sent to a new address and then confirms it. primary() serves
 * both steps: it checks the field locally, raises the busy flag and starts the caller's coroutine,
 * whose answer moves on to step 2, closes the dialog or leaves an error on the same step. While
 * busy, primary, back and cancel are ignored, so one call runs at a time; the fields stay
 * editable.
 */
#include "ui/screens/email_change_model.h"

#include "i18n/mstrings.h"

#include <QPointer>

namespace mirvalo {

namespace {
QString normalised(const QString& email) {
    return email.trimmed().toLower();
}
} // namespace

EmailChangeModel::EmailChangeModel(QString currentEmail, Send send, Confirm confirm, QObject* parent)
    : QObject(parent)
    , _current(std::move(currentEmail))
    , _sendFn(std::move(send))
    , _confirmFn(std::move(confirm))
    , _address(_current) {}

void EmailChangeModel::_setError(const QString& error) {
    if (error != _error) {
        _error = error;
        _groups.notify();
    }
}

void EmailChangeModel::setAddress(const QString& address) {
    if (!_open || address == _address) {
        return;
    }
    _address = address;
    Q_EMIT fieldsChanged();
    _setError(QString());
}

void EmailChangeModel::setCode(const QString& code) {
    if (!_open || code == _code) {
        return;
    }
    // A seventh character passes the check above and is cut here; the signal still goes out, so a
    // field showing "1234567" can read "123456" back.
    _code = code.left(kCodeLength);
    Q_EMIT fieldsChanged();
    _setError(QString());
}

void EmailChangeModel::primary() {
    if (!_open || _busy) {
        return;
    }
    if (_step == 1) {
        const QString address = normalised(_address);
        if (!address.contains(QLatin1Char('@')) || !address.contains(QLatin1Char('.')) ||
            address.size() <= 5) {
            _setError(mt(QStringLiteral("acct.emailIncomplete")));
            return;
        }
        // Both sides are trimmed and lower-cased, so the current address in other capitals counts
        // as the same.
        if (address == normalised(_current)) {
            _setError(mt(QStringLiteral("acct.emailSame")));
            return;
        }
        _busy = true;
        _groups.notify();
        _send(address);
        return;
    }
    const QString code = _code.trimmed();
    // Counted after trimming: "12345 " fills the field but has five characters and is refused.
    if (code.size() != kCodeLength) {
        _setError(mt(QStringLiteral("acct.code6")));
        return;
    }
    _busy = true;
    _groups.notify();
    _confirm(code);
}

QCoro::Task<void> EmailChangeModel::_send(QString address) {
    QPointer<EmailChangeModel> self(this);
    EmailVerifySendResult sent;
    try {
        sent = co_await _sendFn(address);
    } catch (...) {
        sent.error = mt(QStringLiteral("acct.failedRetry"));
    }
    if (!self) {
        co_return;
    }
    _busy = false;
    if (!sent.ok) {
        _error = sent.error.value_or(mt(QStringLiteral("acct.failedRetry")));
        _groups.notify();
        co_return;
    }
    _step = 2;
    // The address the code was sent to; _address may have been edited while the call ran.
    _target = address;
    _merge = sent.needsMerge;
    _error.clear();
    _code.clear();
    Q_EMIT fieldsChanged();
    _groups.notify();
}

QCoro::Task<void> EmailChangeModel::_confirm(QString code) {
    QPointer<EmailChangeModel> self(this);
    EmailVerifyConfirmResult confirmed;
    try {
        confirmed = co_await _confirmFn(std::move(code));
    } catch (...) {
        confirmed.error = mt(QStringLiteral("acct.failedRetry"));
    }
    if (!self) {
        co_return;
    }
    _busy = false;
    if (!confirmed.ok) {
        _error = confirmed.error.value_or(mt(QStringLiteral("acct.failedRetry")));
        _groups.notify();
        co_return;
    }
    // Set before closing, because _close passes it to closed(); after a cancel it is still empty.
    _result = mt(confirmed.merged ? QStringLiteral("acct.merged") : QStringLiteral("acct.emailChanged"));
    _close();
}

void EmailChangeModel::back() {
    if (!_open || _busy || _step != 2) {
        return;
    }
    // _address stays, so that it can be corrected and sent again; _target and _merge keep their
    // values until the next successful send.
    _step = 1;
    _code.clear();
    _error.clear();
    Q_EMIT fieldsChanged();
    _groups.notify();
}

void EmailChangeModel::cancel() {
    if (_open && !_busy) {
        _close();
    }
}

void EmailChangeModel::_close() {
    _open = false;
    _address.clear();
    _code.clear();
    _error.clear();
    Q_EMIT fieldsChanged();
    _groups.notify();
    Q_EMIT closed(_result);
}

} // namespace mirvalo
