/*
 * Turns the services object's label and diagnostic log into the texts and flags of a card, and
 * counts taps until they ask for consent. setServices re-reads the label and moves the
 * subscription to the new log, whose changes are passed on as diagChanged. Enough quick taps only
 * emit consentRequested; answerConsent enables the log, and turnOffDiag disables it in a
 * coroutine.
 */
#include "ui/screens/about_model.h"

#include "diag/diag_log.h"
#include "platform/clock.h"
#include "ui/screens/diag_send_rules.h"
#include "ui/screens/support_services.h"

namespace mirvalo {

void AboutModel::setServices(SupportServices* services) {
    if (services == _services) {
        return;
    }
    // The previous log is let go first, or its changes would go on raising diagChanged here.
    if (_listened) {
        QObject::disconnect(_listened, nullptr, this, nullptr);
    }
    _services = services;
    _label = _services ? _services->appLabel() : QString();
    _listened = _log();
    if (_listened) {
        QObject::connect(_listened, &DiagLog::changed, this, &AboutModel::diagChanged);
        QObject::connect(_listened, &QObject::destroyed, this, &AboutModel::diagChanged);
    }
    Q_EMIT servicesChanged();
    Q_EMIT diagChanged();
}

DiagLog* AboutModel::_log() const {
    return _services ? _services->diag() : nullptr;
}

// A label "1.2.0|119" gives "1.2.0" here and "119" in build().
QString AboutModel::version() const {
    return _label.isEmpty() ? QStringLiteral("1.0.0") : _label.section(QLatin1Char('|'), 0, 0);
}

QString AboutModel::build() const {
    return _label.isEmpty() ? QStringLiteral("—") : _label.section(QLatin1Char('|'), 1);
}

bool AboutModel::diagShown() const {
    const DiagLog* log = _log();
    return log != nullptr && log->active();
}

QString AboutModel::diagUntil() const {
    return diagShown() ? diagUntilText(_log()->until()) : QString();
}

void AboutModel::_onVersionTap() {
    if (!_services) {
        return;
    }
    const QDateTime now = _services->clock().now();
    // A tap 1999 ms after the last one adds to the count; at 2000 ms, or when the clock has gone
    // back, the count restarts at 1.
    _taps = _lastTap.msecsTo(now) >= kTapWindowMs || now < _lastTap ? 1 : _taps + 1;
    _lastTap = now;
    if (_taps >= kTapsToConsent) {
        _taps = 0;
        if (_log() != nullptr && !_log()->active()) {
            Q_EMIT consentRequested();
        }
    }
    Q_EMIT tapsChanged();
}

void AboutModel::answerConsent(bool yes) {
    DiagLog* log = _log();
    if (yes && log != nullptr && !log->active()) {
        log->enable();
    }
}

void AboutModel::turnOffDiag() {
    if (_turningOff || !diagShown()) {
        return;
    }
    _turnOff(_log());
}

QCoro::Task<void> AboutModel::_turnOff(QPointer<DiagLog> log) {
    // The model can be destroyed during the wait, so the flag is cleared only if it survives.
    QPointer<AboutModel> self(this);
    _turningOff = true;
    co_await log->disable();
    if (self) {
        _turningOff = false;
    }
}

} // namespace mirvalo
