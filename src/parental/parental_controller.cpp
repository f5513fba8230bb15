/*
 * Turns a service record or the stored copy of one into the rules in force, and re-checks them on
 * a timer. Both sources meet in `_apply`, which anchors the clocks, sets the skew, replaces the
 * rules, works out whether time is allowed now, and only then stores and notifies. The skew is
 * measured against the anchor and the allowed state needs both, so that order must stay. Between
 * records, `_tick` compares the running service time with the schedule and watches the wall clock
 * for moves.
 */
#include "parental/parental_controller.h"

#include "api/api_values.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace mirvalo {

namespace {
const QString kEnabled = QStringLiteral("enabled");
const QString kSchedule = QStringLiteral("schedule");
const QString kBlockHosts = QStringLiteral("block_hosts");
const QString kNowUtc = QStringLiteral("now_utc");
// The skew in force when the record was stored. "now_utc" of a stored record is as old as the
// record, so it cannot give the skew again after a restart.
const QString kSkewMs = QStringLiteral("skew_ms");
} // namespace

ParentalController::ParentalController(KeyValueStore& settings, const Clock& clock, const Timing& timing,
                                       QObject* parent)
    : QObject(parent)
    , _settings(settings)
    , _clock(clock)
    , _timing(timing) {
    connect(&_ticker, &QTimer::timeout, this, &ParentalController::_tick);
    // Gives `serverNow` and `localNow` a valid base before the first record is applied.
    _anchor();
}

void ParentalController::load() {
    const auto text = _settings.string(kStoreKey);
    if (!text) {
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject()) {
        return;
    }
    _apply(doc.object(), false, true);
}

void ParentalController::applyServer(const std::optional<QJsonObject>& record) {
    if (!record || record->value(QStringLiteral("ok")) != QJsonValue(true)) {
        return;
    }
    _apply(*record, true, false);
}

void ParentalController::clear() {
    // The record holds nothing but the switch, so schedule and hosts fall back to their defaults.
    // It is stored too, so a later `load` also comes up with control off.
    _apply(QJsonObject{{kEnabled, false}}, true, false);
}

void ParentalController::_anchor() {
    _anchorWallMs = _clock.nowMs();
    _anchorSteadyMs = _clock.steadyMs();
    _reportedJumpMs = 0;
}

qint64 ParentalController::_sinceAnchorMs() const {
    return _clock.steadyMs() - _anchorSteadyMs;
}

QDateTime ParentalController::serverNow() const {
    return QDateTime::fromMSecsSinceEpoch(_anchorWallMs + _sinceAnchorMs() + _skewMs, Qt::UTC);
}

QDateTime ParentalController::localNow() const {
    return QDateTime::fromMSecsSinceEpoch(_anchorWallMs + _sinceAnchorMs(), Qt::LocalTime);
}

std::optional<QDateTime> ParentalController::nextAllowedLocal() const {
    if (!_enabled) {
        return std::nullopt;
    }
    const auto next = _schedule.nextAllowed(serverNow());
    if (!next) {
        return std::nullopt;
    }
    // The schedule answers in service time, and taking the skew off turns that into this machine's
    // time. With a skew of 300000 ms, an opening at 07:00 service time is shown as 06:55.
    return next->addMSecs(-_skewMs).toLocalTime();
}

QString ParentalController::sig() const {
    if (!_enabled) {
        return QStringLiteral("pc:off");
    }
    const QByteArray scheduleText = QJsonDocument(_schedule.toJson()).toJson(QJsonDocument::Compact);
    return QStringLiteral("pc:%1:%2:%3:%4")
        .arg(_allowedNow ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(_blockHosts.size())
        .arg(qHash(_blockHosts.join(QLatin1Char(','))))
        .arg(qHash(scheduleText));
}

void ParentalController::_setSkew(qint64 ms) {
    // A difference of 90000 ms becomes 0, while 120001 ms is kept whole, not reduced by the band.
    _skewMs = (ms >= -kSkewDeadBandMs && ms <= kSkewDeadBandMs) ? 0 : ms;
}

void ParentalController::_apply(const QJsonObject& record, bool persist, bool fromStore) {
    const qint64 skewBefore = _skewMs;
    // Every record starts the count afresh from this machine's clock as it reads now.
    _anchor();
    if (fromStore) {
        const QJsonValue skew = record.value(kSkewMs);
        if (skew.isDouble()) {
            _setSkew(qint64(skew.toDouble()));
        }
    } else if (const auto serverTime = parseServerTime(record.value(kNowUtc).toString())) {
        // If the anchor reads 1000000 and the service says 1300000, the skew is 300000 and
        // `serverNow` starts at 1300000. Without a readable time the previous skew stays.
        _setSkew(serverTime->toMSecsSinceEpoch() - _anchorWallMs);
    }

    // Taken before the fields below are overwritten, to compare the old rules with the new ones at
    // the end.
    const QString before = sig();
    _enabled = record.value(kEnabled) == QJsonValue(true);
    _schedule = ParentalSchedule::fromJson(record.value(kSchedule));
    _blockHosts.clear();
    for (const QJsonValue& host : record.value(kBlockHosts).toArray()) {
        const QString h = jsonText(host).trimmed().toLower();
        if (!h.isEmpty()) {
            _blockHosts.append(h);
        }
    }
    _allowedNow = _schedule.allowedAt(serverNow());
    _armTick();

    if (persist) {
        const QJsonObject stored{{kEnabled, _enabled},
                                 {kSchedule, _schedule.toJson()},
                                 {kBlockHosts, QJsonArray::fromStringList(_blockHosts)},
                                 {kNowUtc, serverNow().toString(Qt::ISODateWithMs)},
                                 {kSkewMs, double(_skewMs)}};
        // A failed write only costs the rules until the next service refresh.
        _settings.setString(kStoreKey,
                            QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    }
    // A new skew moves the opening time that the banner shows, though the rules stay the same.
    if (sig() != before || _skewMs != skewBefore) {
        Q_EMIT changed();
    }
}

void ParentalController::_armTick() {
    _ticker.stop();
    // While control is off or no window is set, passing time cannot change the answer, so the
    // timer stays stopped.
    if (_enabled && _schedule.hasWindow()) {
        _ticker.start(int(_timing.parentalEdgeCheck.count()));
    }
}

void ParentalController::_tick() {
    // The wall clock should read what it read at the last record plus the time passed since.
    const qint64 moved = _clock.nowMs() - (_anchorWallMs + _sinceAnchorMs()) - _reportedJumpMs;
    if (moved > kSkewDeadBandMs || moved < -kSkewDeadBandMs) {
        // A clock put forward by 600000 ms gives that value once, and the next tick sees 0.
        // Putting it back gives -600000 and is reported again. Smaller moves are not added here,
        // so they count together until they pass the band.
        _reportedJumpMs += moved;
        Q_EMIT clockJumped();
    }
    const bool allowed = _schedule.allowedAt(serverNow());
    if (allowed != _allowedNow) {
        _allowedNow = allowed;
        Q_EMIT changed();
    }
}

} // namespace mirvalo
