#include "diag/diag_log.h"

#include "diag/redact.h"
#include "platform/signal_wait.h"

#include <exception>

namespace mirvalo {

namespace {

const QString kUntilKey = QStringLiteral("m_diag_until_v1");

// Redaction sees at most this much of a text: a line keeps 400 characters, and the patterns must not
// crawl through a megabyte.
constexpr qsizetype kRedactInput = 4096;

// Part of an address or a host name.
bool inToken(QChar ch) {
    return ch.isLetterOrNumber() || ch.isSurrogate() || ch == u'.' || ch == u':' || ch == u'-' || ch == u'_';
}

QString boundedInput(const QString& text) {
    if (text.size() <= kRedactInput) {
        return text;
    }
    // End between tokens, so that no address or host name is cut into a piece the patterns miss;
    // a text that is one token throughout is cut where the bound falls.
    qsizetype cut = kRedactInput;
    while (cut > 0 && inToken(text[cut]) && inToken(text[cut - 1])) {
        --cut;
    }
    if (cut == 0) {
        cut = kRedactInput;
    }
    if (text[cut - 1].isHighSurrogate()) {
        --cut;
    }
    return text.left(cut);
}

QString cutLine(QString line) {
    if (line.size() > DiagLog::kMaxLineLength) {
        line.truncate(DiagLog::kMaxLineLength);
        if (line.back().isHighSurrogate()) {
            line.chop(1);
        }
    }
    return line;
}

} // namespace

DiagLog::DiagLog(Platform platform, QObject* parent)
    : QObject(parent)
    , _platform(platform) {
    _timer.setInterval(_platform.timing.diagPeriodicFlush);
    connect(&_timer, &QTimer::timeout, this, &DiagLog::_onPeriodic);
    _urgentTimer.setSingleShot(true);
    _urgentTimer.setInterval(_platform.timing.diagUrgentFlush);
    connect(&_urgentTimer, &QTimer::timeout, this, [this] { flushNow(); });
}

bool DiagLog::active() const {
    return _until.isValid() && _platform.clock.now() < _until;
}

void DiagLog::add(const QString& text, bool urgent) {
    if (!active()) {
        return;
    }
    const QString stamp = _platform.clock.now().toUTC().toString(Qt::ISODateWithMs);
    _lines.append(cutLine(stamp + QLatin1Char(' ') + redact(boundedInput(text))));
    if (_lines.size() > kMaxLines) {
        _dropFront(_lines.size() - kMaxLines);
    }
    if (urgent) {
        _urgentTimer.start();
    }
}

void DiagLog::enable() {
    _until = _platform.clock.now().addMSecs(_platform.timing.diagConsentPeriod.count());
    _platform.settings.setInteger(kUntilKey, _until.toMSecsSinceEpoch());
    _startPeriodic();
    add(QStringLiteral("diag: включено пользователем до ") + _until.toLocalTime().toString(Qt::ISODateWithMs),
        true);
    Q_EMIT changed();
}

QCoro::Task<> DiagLog::disable(bool flush) {
    QPointer<DiagLog> self(this);
    if (flush && active()) {
        add(QStringLiteral("diag: выключено пользователем"));
        // An upload already running took only the older lines; the rest, this line included, go
        // after it.
        if (_flushing) {
            const WaitEnd end =
                co_await untilSignal(this, &DiagLog::flushFinished, _platform.timing.diagRunningFlushWait);
            if (end == WaitEnd::gone || !self) {
                co_return;
            }
        }
        co_await flushNow();
        if (!self) {
            co_return;
        }
    }
    _switchOff();
}

void DiagLog::init() {
    const std::optional<qint64> stored = _platform.settings.integer(kUntilKey);
    _until = stored ? QDateTime::fromMSecsSinceEpoch(*stored) : QDateTime();
    if (active()) {
        _startPeriodic();
        add(QStringLiteral("diag: продолжение сессии диагностики"));
    } else if (_until.isValid()) {
        _switchOff();
        return;
    }
    Q_EMIT changed();
}

QCoro::Task<> DiagLog::flushNow() {
    if (!_uploader || _lines.isEmpty() || _flushing) {
        co_return;
    }
    QPointer<DiagLog> self(this);
    _flushing = true;
    while (!_lines.isEmpty()) {
        const QStringList batch = _lines.first(std::min(kBatchSize, _lines.size()));
        const quint64 droppedBefore = _droppedFromFront;
        // A copy: the journal may be switched off or replaced while the upload runs.
        const Uploader upload = _uploader;
        bool accepted = false;
        try {
            accepted = co_await upload(batch);
        } catch (const std::exception&) {
            accepted = false;
        } catch (...) {
            accepted = false;
        }
        if (!self) {
            co_return;
        }
        if (!accepted) {
            break;
        }
        // Only what was sent and is still at the front leaves; lines added meanwhile stay.
        const quint64 goneMeanwhile = _droppedFromFront - droppedBefore;
        const qsizetype sentStillHere =
            goneMeanwhile >= quint64(batch.size()) ? 0 : batch.size() - qsizetype(goneMeanwhile);
        _lines.remove(0, std::min(sentStillHere, _lines.size()));
    }
    _flushing = false;
    Q_EMIT flushFinished();
}

QString DiagLog::redact(const QString& text) {
    return mirvalo::redact(text);
}

void DiagLog::_startPeriodic() {
    _timer.start();
}

void DiagLog::_onPeriodic() {
    if (active()) {
        flushNow();
    } else {
        _switchOff();
    }
}

void DiagLog::_switchOff() {
    _timer.stop();
    _urgentTimer.stop();
    _dropFront(_lines.size());
    _until = QDateTime();
    _platform.settings.remove(kUntilKey);
    Q_EMIT changed();
}

void DiagLog::_dropFront(qsizetype count) {
    _lines.remove(0, count);
    _droppedFromFront += quint64(count);
}

} // namespace mirvalo
