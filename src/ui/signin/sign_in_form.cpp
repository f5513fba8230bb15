/*
 * Keeps the busy flag and error line of a sign-in form, notifying on changes.
 */
#include "ui/signin/sign_in_form.h"

namespace mirvalo {

SignInForm::SignInForm(QObject* parent)
    : QObject(parent) {}

void SignInForm::setServices(SignInServices* services) {
    if (_services != services) {
        _services = services;
        Q_EMIT changed();
    }
}

void SignInForm::_begin() {
    _busy = true;
    _error.clear();
    Q_EMIT changed();
}

// Both fields change before the one signal, so QML never sees the error while the form is still
// busy.
void SignInForm::_fail(const QString& text) {
    _error = text;
    _busy = false;
    Q_EMIT changed();
}

void SignInForm::_setBusy(bool busy) {
    _set(_busy, busy);
}

void SignInForm::_setError(const QString& text) {
    _set(_error, text);
}

} // namespace mirvalo
