/*
 * Decides when the trial banner appears, what it says and when it must be looked at again. The
 * TrialBanner functions calculate from an expiry and an instant passed in, while TrialBannerModel
 * supplies the shell's account and clock. The model caches no result: shown, title and subtitle
 * are worked out at each read. _update() therefore only notifies the readers and arms a single
 * timer for the next change.
 */
#include "ui/screens/trial_banner_model.h"

#include "api/api_values.h"
#include "app/main_shell.h"
#include "i18n/mstrings.h"
#include "ui/screens/shell_binding.h"

#include <cmath>

namespace mirvalo {

namespace {

constexpr qint64 kShownBeforeMs = 72LL * 3600 * 1000;
constexpr qint64 kShownAfterMs = 14LL * 24 * 3600 * 1000;

QDateTime midnightOf(const QDateTime& t) {
    return QDateTime(t.toLocalTime().date(), QTime(0, 0));
}

} // namespace

// A missing or unreadable end date counts as no banner, so callers need no separate error path.
std::optional<QDateTime> TrialBanner::dueFor(const std::optional<Account>& account, const QDateTime& now) {
    if (!account || !account->isTrial || account->trialPending || !account->expiresAt) {
        return std::nullopt;
    }
    const std::optional<QDateTime> expiry = parseServerTime(*account->expiresAt);
    if (!expiry) {
        return std::nullopt;
    }
    // Positive before the end and negative after it, so one value is tested against both edges.
    // The edges themselves are included: exactly 72 hours left is due, 73 hours is not.
    const qint64 left = now.msecsTo(*expiry);
    if (left > kShownBeforeMs || left < -kShownAfterMs) {
        return std::nullopt;
    }
    return expiry->toLocalTime();
}

QString TrialBanner::titleFor(const QDateTime& expiresAt, const QDateTime& now) {
    if (expiresAt <= now) {
        return mt(QStringLiteral("trial.ended"));
    }
    // Midnights are compared, not the remaining hours: on Monday at 23:00, an end on Wednesday at
    // 01:00 is 26 hours away but 48 hours apart by midnights, which gives 2 days. Rounding absorbs
    // a clock change, as 23 / 24 = 0.96 still becomes 1.
    const double hours = double(midnightOf(now).secsTo(midnightOf(expiresAt))) / 3600.0;
    const long days = std::lround(hours / 24.0);
    if (days < 1) {
        return mt(QStringLiteral("trial.endsToday"));
    }
    if (days == 1) {
        return mt(QStringLiteral("trial.endsTomorrow"));
    }
    return mt(QStringLiteral("trial.bannerLeft"), {{QStringLiteral("d"), QString::number(days)}});
}

QString TrialBanner::subtitleFor(const QDateTime& expiresAt, const QDateTime& now) {
    if (expiresAt <= now) {
        return mt(QStringLiteral("trial.bannerSubEnded"));
    }
    return mt(QStringLiteral("trial.bannerSub"),
              {{QStringLiteral("date"), expiresAt.toLocalTime().toString(QStringLiteral("dd.MM"))}});
}

// Starts from the coming local midnight, when the day count changes, and takes an earlier edge if
// there is one. On Monday at 15:00 with an end on Thursday at 18:00, the 72-hour edge is Monday at
// 18:00 and wins over midnight.
QDateTime TrialBanner::nextChange(const QDateTime& expiresAt, const QDateTime& now) {
    QDateTime next = midnightOf(now).addDays(1);
    for (const QDateTime& edge :
         {expiresAt.addMSecs(-kShownBeforeMs), expiresAt, expiresAt.addMSecs(kShownAfterMs)}) {
        if (edge > now && edge < next) {
            next = edge;
        }
    }
    return next;
}

TrialBannerModel::TrialBannerModel(QObject* parent)
    : QObject(parent) {
    _next.setSingleShot(true);
    QObject::connect(&_next, &QTimer::timeout, this, &TrialBannerModel::_update);
}

QObject* TrialBannerModel::shell() const {
    return _shell.data();
}

void TrialBannerModel::setShell(QObject* shell) {
    if (!rebindShell(_shell, shell, this)) {
        return;
    }
    if (_shell) {
        QObject::connect(_shell, &MainShell::accountChanged, this, &TrialBannerModel::_update);
        QObject::connect(_shell, &MainShell::trialBannerHiddenChanged, this, &TrialBannerModel::_update);
    }
    _update();
    Q_EMIT shellChanged();
}

void TrialBannerModel::setLang(const QString& lang) {
    if (lang != _lang) {
        // The value is only compared and stored; the texts come from mt() at each read, so the
        // notification is what refreshes them.
        _lang = lang;
        _groups.notify();
    }
}

QDateTime TrialBannerModel::_now() const {
    return _shell ? _shell->deps().platform.clock.now() : QDateTime::currentDateTime();
}

std::optional<QDateTime> TrialBannerModel::_due() const {
    return _shell ? TrialBanner::dueFor(_shell->account(), _now()) : std::nullopt;
}

bool TrialBannerModel::shown() const {
    return _shell && !_shell->trialBannerHidden() && _due().has_value();
}

QString TrialBannerModel::title() const {
    const auto due = _due();
    return due ? TrialBanner::titleFor(*due, _now()) : QString();
}

QString TrialBannerModel::subtitle() const {
    const auto due = _due();
    return due ? TrialBanner::subtitleFor(*due, _now()) : QString();
}

void TrialBannerModel::onRenew() {
    if (_shell) {
        _shell->onRenew();
    }
}

void TrialBannerModel::onClose() {
    if (_shell) {
        _shell->hideTrialBanner();
    }
}

// Runs on every account or hidden-state change and on its own timeout. The old timer is stopped
// first, so a removed shell or a changed account leaves no stale wake-up behind.
void TrialBannerModel::_update() {
    _next.stop();
    const auto account = _shell ? _shell->account() : std::nullopt;
    if (account && account->isTrial && account->expiresAt) {
        const auto expiry = parseServerTime(*account->expiresAt);
        if (expiry) {
            const QDateTime now = _now();
            // Past the window's far edge nothing changes any more.
            if (now.msecsTo(*expiry) >= -kShownAfterMs) {
                // The wait ends at the next local midnight at the latest, so a distant expiry is
                // approached day by day. The floor of 1 ms keeps the interval positive.
                _next.start(std::chrono::milliseconds(
                    std::max<qint64>(1, now.msecsTo(TrialBanner::nextChange(*expiry, now)))));
            }
        }
    }
    _groups.notify();
}

} // namespace mirvalo
