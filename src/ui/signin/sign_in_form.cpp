/*
 * Holds the busy flag and error line that forms change around a service call. `_begin()` and
 * `_fail()` set both before one notification, while `_setBusy()` and `_setError()` change one and
 * stay silent when it is unchanged.
 */
#include "ui/signin/sign_in_form.h"

namespace mirvalo {

SignInForm::SignInForm(QObject* parent)
    : QObject(parent) {
    _groups.track(&SignInForm::servicesChanged, &SignInForm::busyChanged, &SignInForm::errorChanged);
}

void SignInForm::setServices(SignInServices* services) {
    if (_services != services) {
        _services = services;
        _notify();
    }
}

void SignInForm::_begin() {
    _busy = true;
    _error.clear();
    _notify();
}

void SignInForm::_fail(const QString& text) {
    _error = text;
    _busy = false;
    _notify();
}

void SignInForm::_setBusy(bool busy) {
    _set(_busy, busy);
}

void SignInForm::_setError(const QString& text) {
    _set(_error, text);
}

} // namespace mirvalo
