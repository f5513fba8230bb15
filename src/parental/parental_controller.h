#pragma once

#include "parental/parental_schedule.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"
#include "platform/timing.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace mirvalo {

// Parental control on a controlled device: the rules the service handed out, kept in step with the
// service's clock and re-evaluated every minute so that the internet opens and closes at the
// window edges. Notifies whenever `sig` changes.
class ParentalController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool allowedNow READ allowedNow NOTIFY changed)
public:
    static inline const QString kStoreKey = QStringLiteral("m_parental_v1");
    // Clock differences up to this much are noise, not skew, and not a moved clock either.
    static constexpr qint64 kSkewDeadBandMs = 120'000;

    ParentalController(KeyValueStore& settings, const Clock& clock, const Timing& timing,
                       QObject* parent = nullptr);

    // Applies the stored record without storing it again; a missing or broken record changes nothing.
    void load();
    // Applies and stores a service record whose "ok" is true; anything else is ignored.
    void applyServer(const std::optional<QJsonObject>& record);
    // Control off (sign-out).
    void clear();

    bool enabled() const { return _enabled; }
    const ParentalSchedule& schedule() const { return _schedule; }
    const QStringList& blockHosts() const { return _blockHosts; }
    bool allowedNow() const { return _allowedNow; }
    qint64 skewMs() const { return _skewMs; }

    // The service's time: its clock at the last record, plus the time that has passed since on the
    // steady clock. Moving this machine's clock changes nothing here.
    QDateTime serverNow() const;
    // This machine's time as it read when the last record came, plus the time passed since: the
    // local "now" of the banner, which a moved clock does not change either.
    QDateTime localNow() const;
    // When the internet opens again, in local machine time; none while open or when off.
    std::optional<QDateTime> nextAllowedLocal() const;
    // Changes whenever the effective rules change.
    QString sig() const;

Q_SIGNALS:
    void changed();
    // The machine's clock was moved since the last record: time to ask the service again.
    void clockJumped();

private:
    void _apply(const QJsonObject& record, bool persist, bool fromStore);
    void _armTick();
    void _tick();
    void _setSkew(qint64 ms);
    void _anchor();
    qint64 _sinceAnchorMs() const;

    KeyValueStore& _settings;
    const Clock& _clock;
    const Timing& _timing;

    bool _enabled = false;
    ParentalSchedule _schedule;
    QStringList _blockHosts;
    qint64 _skewMs = 0;
    // The machine's wall time and the steady clock when the last record was applied.
    qint64 _anchorWallMs = 0;
    qint64 _anchorSteadyMs = 0;
    // Moves of the wall clock already reported, so that one move asks the service once.
    qint64 _reportedJumpMs = 0;
    bool _allowedNow = true;
    QTimer _ticker;
};

} // namespace mirvalo
