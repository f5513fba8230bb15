/*
 * Turns a stream of connection events into a bounded, flat list of rows grouped by session. add()
 * files an event under the newest session or opens a new one at the top, then trim() enforces the
 * limits. at() maps a view's row back to a session and step, while supportText() walks the
 * sessions in reverse to give a chronological report. _steps mirrors the total number of stored
 * steps, so both must change together between the matching begin and end calls.
 */
#include "ui/screens/connection_timeline_model.h"

#include "diag/redact.h"
#include "platform/clipboard.h"
#include "ui/screens/connection_texts.h"

namespace mirvalo {

ConnectionTimelineModel::ConnectionTimelineModel(Clipboard* clipboard, QObject* parent)
    : QAbstractListModel(parent)
    , _clipboard(clipboard) {}

int ConnectionTimelineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : _steps;
}

int ConnectionTimelineModel::firstRow(int sessionIndex) const {
    int row = 0;
    for (int i = 0; i < sessionIndex; ++i) {
        row += int(_sessions[i].steps.size());
    }
    return row;
}

// Walks the sessions, taking each one's size off the row until it fits. With sessions of 3 and 5
// steps, row 4 becomes 4 - 3 = 1, the second step of session 1. A row past the end gives null. The
// pointer leads into the stored list, so don't keep it across add().
const ConnectionEvent* ConnectionTimelineModel::at(int row, int* sessionIndex, int* step) const {
    for (int i = 0; i < _sessions.size(); ++i) {
        const int size = int(_sessions[i].steps.size());
        if (row < size) {
            if (sessionIndex) {
                *sessionIndex = i;
            }
            if (step) {
                *step = row;
            }
            return &_sessions[i].steps[row];
        }
        row -= size;
    }
    return nullptr;
}

QVariant ConnectionTimelineModel::data(const QModelIndex& index, int role) const {
    int sessionIndex = 0;
    int step = 0;
    const ConnectionEvent* event = index.isValid() ? at(index.row(), &sessionIndex, &step) : nullptr;
    if (!event) {
        return {};
    }
    switch (role) {
    case TimeRole:
        return event->at.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    case Qt::DisplayRole:
    case TextRole:
        return connectionStepText(*event);
    case ReasonRole:
        return connectionReasonText(event->reason);
    case DetailRole:
        return connectionStepDetail(*event);
    case DurationRole:
        return stepDurationText(event->durationMs);
    case OkRole:
        return event->ok;
    case SessionRole:
        return event->session;
    case SessionStartRole:
        return step == 0;
    case CurrentRole:
        // Sessions are stored newest first, so index 0 is the one in force.
        return sessionIndex == 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConnectionTimelineModel::roleNames() const {
    return {{TimeRole, "time"},         {TextRole, "text"},
            {ReasonRole, "reason"},     {DetailRole, "detail"},
            {DurationRole, "duration"}, {OkRole, "ok"},
            {SessionRole, "session"},   {SessionStartRole, "sessionStart"},
            {CurrentRole, "current"}};
}

void ConnectionTimelineModel::setLang(const QString& lang) {
    if (lang == _lang) {
        return;
    }
    _lang = lang;
    Q_EMIT langChanged();
    // An empty model has no last row, and index(_steps - 1) would be invalid.
    if (_steps > 0) {
        Q_EMIT dataChanged(index(0), index(_steps - 1),
                           {TextRole, ReasonRole, DurationRole, Qt::DisplayRole});
    }
}

void ConnectionTimelineModel::add(const ConnectionEvent& event) {
    // The id is compared with the newest session only; a differing id opens a new session at the
    // top.
    if (_sessions.isEmpty() || _sessions.first().id != event.session) {
        // The session before no longer is the one in force.
        if (!_sessions.isEmpty()) {
            const int last = int(_sessions.first().steps.size()) - 1;
            Q_EMIT dataChanged(index(0), index(last), {CurrentRole});
        }
        beginInsertRows({}, 0, 0);
        _sessions.prepend(Session{event.session, {event}});
        ++_steps;
        endInsertRows();
    } else {
        // The newest session starts at row 0, so its step count is also the row after its last
        // step. With 4 steps the new one goes in at row 4 and older sessions move down.
        const int row = int(_sessions.first().steps.size());
        beginInsertRows({}, row, row);
        _sessions.first().steps.append(event);
        ++_steps;
        endInsertRows();
    }
    // Trimming comes after the insertion has ended, because row changes must not be nested. At the
    // limit the count briefly reaches 301 and returns to 300.
    trim();
    Q_EMIT countChanged();
}

void ConnectionTimelineModel::trim() {
    while (_sessions.size() > kMaxSessions) {
        const int size = int(_sessions.last().steps.size());
        // The oldest session fills the tail of the list: with 20 steps in all and 5 in that
        // session, rows 15 to 19 go. _steps must still hold the old total here.
        beginRemoveRows({}, _steps - size, _steps - 1);
        _sessions.removeLast();
        _steps -= size;
        endRemoveRows();
    }
    while (_steps > kMaxSteps) {
        // The oldest step: the first of the oldest session.
        const int sessionIndex = int(_sessions.size()) - 1;
        const int row = firstRow(sessionIndex);
        beginRemoveRows({}, row, row);
        _sessions[sessionIndex].steps.removeFirst();
        --_steps;
        // An emptied session is dropped at once, so each stored session has at least one step and
        // a row to head it.
        if (_sessions[sessionIndex].steps.isEmpty()) {
            _sessions.removeLast();
        }
        endRemoveRows();
        // Its next step now heads the session.
        if (sessionIndex < _sessions.size()) {
            Q_EMIT dataChanged(index(row), index(row), {SessionStartRole});
        }
    }
}

QString ConnectionTimelineModel::supportText() const {
    QStringList lines;
    // Sessions are read from the back because the newest is stored first; the steps inside are
    // already in order of time.
    for (auto session = _sessions.crbegin(); session != _sessions.crend(); ++session) {
        for (const ConnectionEvent& event : session->steps) {
            QString line = event.at.toLocalTime().toString(Qt::ISODateWithMs) + QStringLiteral("  #") +
                           QString::number(event.session) + QLatin1Char(' ') + connectionStepText(event);
            // The raw detail is used here, not connectionStepDetail(), so support also gets the
            // values the screen hides, such as those of configFetched.
            if (!event.detail.isEmpty()) {
                line += QLatin1Char(' ') + event.detail;
            }
            QStringList facts;
            const QString duration = stepDurationText(event.durationMs);
            if (!duration.isEmpty()) {
                facts << duration;
            }
            // The result is always present, so the brackets are never empty: "(850 ms, ok)" with a
            // duration, "(failed)" without.
            facts << (event.ok ? QStringLiteral("ok") : QStringLiteral("failed"));
            line += QStringLiteral(" (") + facts.join(QStringLiteral(", ")) + QLatin1Char(')');
            const QString reason = connectionReasonText(event.reason);
            if (!reason.isEmpty()) {
                line += QStringLiteral(" — ") + reason;
            }
            // Redaction runs on the finished line, so it covers the raw detail as well.
            lines << redact(line);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void ConnectionTimelineModel::copyForSupport() const {
    if (_clipboard) {
        _clipboard->setText(supportText());
    }
}

} // namespace mirvalo
