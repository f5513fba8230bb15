#pragma once

#include "platform/platform.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace mirvalo {

// The opt-in diagnostic journal that every area feeds with its event lines. While the user's consent
// period runs, each line is stamped in UTC, redacted, cut to 400 characters and kept in a buffer of at
// most 3000 lines, which goes to the service in batches of at most 400: every 10 minutes, 20 seconds
// after an urgent line, and when the user switches the journal off. The period survives restarts
// through "m_diag_until_v1"; the buffer does not.
class DiagLog : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QDateTime until READ until NOTIFY changed)
public:
    // Gives true when the service accepted the lines. The root sets it to the service's submitDiag.
    using Uploader = std::function<QCoro::Task<bool>(QStringList)>;

    static constexpr qsizetype kMaxLineLength = 400;
    static constexpr qsizetype kMaxLines = 3000;
    static constexpr qsizetype kBatchSize = 400;

    explicit DiagLog(Platform platform, QObject* parent = nullptr);

    // The consent period runs: `until` is set and now is before it.
    bool active() const;
    // The end of the consent period in local time; invalid when there is none.
    QDateTime until() const { return _until; }

    void add(const QString& text, bool urgent = false);

    // Starts a 24-hour period (after the user's consent).
    void enable();
    // Ends the period; with `flush`, a last line and a final upload first.
    QCoro::Task<> disable(bool flush = true);
    // Picks up a period stored by an earlier run; one that ran out meanwhile ends without an upload.
    void init();
    // Uploads the buffer in batches until it is empty or the uploader refuses.
    QCoro::Task<> flushNow();

    static QString redact(const QString& text);

    void setUploader(Uploader uploader) { _uploader = std::move(uploader); }
    const Uploader& uploader() const { return _uploader; }

    // The buffer, oldest first.
    const QStringList& lines() const { return _lines; }

    // Set while sendDiagNow runs (one at a time).
    bool _sending = false;

Q_SIGNALS:
    void changed();
    // A flushNow() that uploaded has ended.
    void flushFinished();

private:
    void _startPeriodic();
    void _onPeriodic();
    // Timers stopped, buffer and period cleared, stored period removed; listeners told.
    void _switchOff();
    void _dropFront(qsizetype count);

    Platform _platform;
    QStringList _lines;
    QDateTime _until;
    QTimer _timer;
    QTimer _urgentTimer;
    bool _flushing = false;
    Uploader _uploader;
    // Lines that left the front of the buffer other than by an accepted upload (cap, switch-off):
    // an upload that was running meanwhile must not remove lines it never sent.
    quint64 _droppedFromFront = 0;
};

} // namespace mirvalo
