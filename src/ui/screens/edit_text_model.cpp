/*
 * Runs a one-field dialog up to its single close. The trimmed text is checked, then goes to the
 * caller's coroutine; a refusal becomes the error line and leaves the dialog open, acceptance
 * closes it. While that call runs, save and cancel are ignored, and a closed object does not
 * reopen.
 */
#include "ui/screens/edit_text_model.h"

#include "i18n/mstrings.h"

#include <QPointer>

namespace mirvalo {

EditTextModel::EditTextModel(Options options, Submit submit, QObject* parent)
    : QObject(parent)
    , _o(std::move(options))
    , _submitFn(std::move(submit))
    , _text(_o.initial) {}

void EditTextModel::setText(const QString& text) {
    if (!_open || text == _text) {
        return;
    }
    _text = text;
    Q_EMIT textChanged();
    _setError(QString());
}

void EditTextModel::_setError(const QString& error) {
    if (error != _error) {
        _error = error;
        _groups.notify();
    }
}

void EditTextModel::save() {
    if (!_open || _saving) {
        return;
    }
    const QString value = _text.trimmed();
    if (value.isEmpty() && !_o.allowEmpty) {
        _setError(mt(QStringLiteral("acct.fieldEmpty")));
        return;
    }
    // An empty value gets here only when it is allowed, and then skips the validator: with
    // allowEmpty, "  " trims to "" and is submitted unchecked.
    if (_o.validate && (!value.isEmpty() || !_o.allowEmpty)) {
        if (const std::optional<QString> refused = _o.validate(value)) {
            _setError(*refused);
            return;
        }
    }
    if (!_submitFn) {
        _close(true);
        return;
    }
    _saving = true;
    _groups.notify();
    _submit(value);
}

QCoro::Task<void> EditTextModel::_submit(QString value) {
    QPointer<EditTextModel> self(this);
    std::optional<QString> refused;
    try {
        refused = co_await _submitFn(std::move(value));
    } catch (...) {
        refused = mt(QStringLiteral("acct.failedRetry"));
    }
    // The dialog may have been destroyed during the await, so no member is touched before this
    // check.
    if (!self) {
        co_return;
    }
    _saving = false;
    if (refused) {
        // Written directly, because _setError stays silent on a repeated message and the view must
        // still learn that saving ended.
        _error = *refused;
        _groups.notify();
        co_return;
    }
    _close(true);
}

void EditTextModel::cancel() {
    if (_open && !_saving) {
        _close(false);
    }
}

void EditTextModel::_close(bool saved) {
    _open = false;
    _saved = saved;
    // Typed text (a password, a PIN) lives no longer than the dialog.
    _text.clear();
    _error.clear();
    Q_EMIT textChanged();
    _groups.notify();
    Q_EMIT closed(saved);
}

} // namespace mirvalo
