/*
 * Decides whether a parental banner shows and what its line says. With a controller attached its
 * answers count; without one, the values given to setActive and setOpensAt do. Changes from either
 * source meet in _update, which arms a timer for the next midnight and notifies the view, because
 * the line depends on the current day as well as on the opening time.
 */
#include "ui/screens/parental_banner_model.h"

#include "app/main_shell.h"
#include "i18n/mstrings.h"
#include "parental/parental_controller.h"
#include "ui/screens/parental_rules.h"

namespace mirvalo {

ParentalBannerModel::ParentalBannerModel(QObject* parent)
    : QObject(parent) {
    _midnight.setSingleShot(true);
    QObject::connect(&_midnight, &QTimer::timeout, this, &ParentalBannerModel::_update);
}

void ParentalBannerModel::setShell(QObject* shell) {
    if (shell == _shell) {
        return;
    }
    _shell = shell;
    auto* main = qobject_cast<MainShell*>(shell);
    // A null shell or an object of another type casts to null, which detaches the controller and
    // brings the set values back into use.
    attach(main ? &main->deps().parental : nullptr);
    Q_EMIT shellChanged();
}

void ParentalBannerModel::attach(ParentalController* controller) {
    if (_controller) {
        // Drops both connections made below; otherwise the old controller would go on updating
        // this banner.
        QObject::disconnect(_controller, nullptr, this, nullptr);
    }
    _controller = controller;
    if (_controller) {
        QObject::connect(_controller, &ParentalController::changed, this, &ParentalBannerModel::_update);
        QObject::connect(_controller, &QObject::destroyed, this, &ParentalBannerModel::_update);
    }
    _update();
}

void ParentalBannerModel::setActive(bool active) {
    if (active != _active) {
        _active = active;
        _update();
    }
}

QVariant ParentalBannerModel::opensAt() const {
    const auto opening = _opening();
    return opening ? QVariant(*opening) : QVariant();
}

void ParentalBannerModel::setOpensAt(const QVariant& opensAt) {
    const QDateTime time = opensAt.toDateTime();
    // A value that is no valid time clears the opening time.
    _opensAt = time.isValid() ? std::optional(time.toLocalTime()) : std::nullopt;
    _update();
}

void ParentalBannerModel::setLang(const QString& lang) {
    if (lang != _lang) {
        _lang = lang;
        // Only the wording can change here, so the midnight timer is left running.
        _groups.notify();
    }
}

bool ParentalBannerModel::shown() const {
    if (_controller) {
        return _controller->enabled() && !_controller->allowedNow();
    }
    return _active;
}

std::optional<QDateTime> ParentalBannerModel::_opening() const {
    return _controller ? _controller->nextAllowedLocal() : _opensAt;
}

// The controller's local time counts on from its last service record, so moving the machine's
// clock does not turn "today" into another day either.
QDateTime ParentalBannerModel::_now() const {
    return _controller ? _controller->localNow() : QDateTime::currentDateTime();
}

QString ParentalBannerModel::line() const {
    return shown() ? bannerLine(_opening(), _now()) : QString();
}

void ParentalBannerModel::_update() {
    // Each call starts over, so a hidden banner or one without an opening time leaves no timer
    // running.
    _midnight.stop();
    if (shown() && _opening()) {
        const QDateTime now = _now().toLocalTime();
        // At 18:00 midnight is 21,600,000 ms away, and the timer gets 50 more. The bounds keep the
        // wait between 50 ms and 26 hours, which leaves room for a 25-hour day when the clocks
        // change. If the timer fires early, the same steps arm it for the rest.
        const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
        // A little past midnight, so that the new day has begun when it fires.
        const qint64 ms = std::clamp<qint64>(now.msecsTo(midnight) + 50, 50, 26 * 3600'000);
        _midnight.start(std::chrono::milliseconds(ms));
    }
    _groups.notify();
}

} // namespace mirvalo
