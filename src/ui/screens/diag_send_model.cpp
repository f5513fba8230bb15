/*
 * Backs the card that sends the diagnostic journal. The card is shown while the attached journal
 * is active with a valid end time, and changes to the journal are passed on to the view. send()
 * starts a coroutine that reports through finished(), with _sending keeping a second run from
 * starting meanwhile.
 */
#include "ui/screens/diag_send_model.h"

#include "diag/diag_log.h"
#include "diag/diag_send.h"
#include "i18n/mstrings.h"
#include "ui/screens/diag_send_rules.h"

namespace mirvalo {

QObject* DiagSendModel::log() const {
    return _log.data();
}

void DiagSendModel::setLog(QObject* log) {
    // An object of another type casts to null and so detaches the current journal.
    auto* diag = qobject_cast<DiagLog*>(log);
    if (diag == _log) {
        return;
    }
    if (_log) {
        QObject::disconnect(_log, nullptr, this, nullptr);
    }
    _log = diag;
    if (_log) {
        QObject::connect(_log, &DiagLog::changed, this, &DiagSendModel::_notify);
        // A journal that goes away hides the card.
        QObject::connect(_log, &QObject::destroyed, this, &DiagSendModel::_notify);
    }
    _groups.notify();
}

bool DiagSendModel::shown() const {
    return _log && _log->active() && _log->until().isValid();
}

QString DiagSendModel::until() const {
    return shown() ? diagUntilText(_log->until()) : QString();
}

void DiagSendModel::send() {
    if (_sending || !shown()) {
        return;
    }
    _send();
}

QCoro::Task<void> DiagSendModel::_send() {
    // The model may be destroyed while the send is awaited, so no member may be touched afterwards
    // until this pointer is checked.
    QPointer<DiagSendModel> self(this);
    _setSending(true);
    const bool ok = co_await sendDiagNow(_log.data());
    if (!self) {
        co_return;
    }
    // The flag is cleared before finished() is emitted, so a handler can start another send.
    _setSending(false);
    Q_EMIT finished(ok, mt(ok ? QStringLiteral("diag.sent") : QStringLiteral("diag.sendFail")));
}

void DiagSendModel::_setSending(bool sending) {
    if (sending != _sending) {
        _sending = sending;
        Q_EMIT sendingChanged();
    }
}

} // namespace mirvalo
