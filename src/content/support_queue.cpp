/*
 * Keeps undelivered support messages as a JSON array and sends them one by one. Each change reads
 * the whole array, edits the list and writes it back; no copy of it is held in memory, so code
 * that waits for the network must read again afterwards. flush() and send() share the set of ids
 * in flight, which keeps flush() from picking up a message whose request is still running. After
 * each wait both check that the queue object still exists before using its members.
 */
#include "content/support_queue.h"

#include "api/mirvalo_api.h"
#include "diag/diag_log.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <cmath>

namespace mirvalo {

namespace {

// Names the ids derived for entries stored without one.
const QUuid kLegacyIdSpace(QStringLiteral("{6b1f3c52-8d0e-4a77-9c1b-2f54d0a8e913}"));

// A version 5 UUID is computed from its input, so an entry without an id gets the same one at each
// read and can be found again for removal. Equal contents give equal ids, so such duplicates are
// sent once and removed together. The array around the value is needed because QJsonDocument holds
// only an array or an object at the top.
QString derivedId(const QJsonValue& value) {
    const QByteArray contents = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QUuid::createUuidV5(kLegacyIdSpace, contents).toString(QUuid::WithoutBraces);
}

// Milliseconds as JSON stores them; anything else (text, a fraction far out of range) reads as 0.
std::optional<qint64> readTs(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double ms = value.toDouble();
    // The limit lies just below 2^53 (about 9.007e15), up to which a double holds each whole
    // number exactly. It also keeps the conversion to qint64 defined, which it is not for values
    // outside that type's range.
    if (!std::isfinite(ms) || std::abs(ms) > 9.0e15) {
        return std::nullopt;
    }
    return qint64(ms);
}

} // namespace

SupportQueue::SupportQueue(KeyValueStore& settings, Clock& clock, DiagLog* journal, QObject* parent)
    : QObject(parent)
    , _settings(settings)
    , _clock(clock)
    , _journal(journal) {}

// The id is random, so the same text written twice stays two messages.
SupportQueue::Entry SupportQueue::_newEntry(const QString& text, const std::optional<QString>& appVersion,
                                            qint64 ts) {
    return Entry{QUuid::createUuid().toString(QUuid::WithoutBraces), text, appVersion, ts};
}

QList<SupportQueue::Entry> SupportQueue::entries() const {
    return _read();
}

QList<SupportQueue::Entry> SupportQueue::_read() const {
    const std::optional<QString> raw = _settings.string(kKey);
    if (!raw) {
        return {};
    }
    // Checked before parsing, so an oversized value costs no JSON work.
    if (raw->size() > kMaxStoredLength) {
        _report(
            QStringLiteral("support queue: stored value of %1 characters, read as empty").arg(raw->size()));
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(raw->toUtf8());
    if (!doc.isArray()) {
        _report(QStringLiteral("support queue: stored value is not a list, read as empty"));
        return {};
    }
    const QJsonArray array = doc.array();
    QList<Entry> entries;
    entries.reserve(array.size());
    int unreadable = 0;
    for (const QJsonValue& value : array) {
        Entry entry;
        if (!value.isObject()) {
            ++unreadable;
            // Kept as an entry with an empty text instead of being skipped: the id lets flush()
            // remove it from the store.
            entry.id = derivedId(value);
            entries.append(entry);
            continue;
        }
        const QJsonObject object = value.toObject();
        const QJsonValue text = object.value(QLatin1String("text"));
        const QJsonValue version = object.value(QLatin1String("app_version"));
        const QJsonValue ts = object.value(QLatin1String("ts"));
        const QJsonValue id = object.value(QLatin1String("id"));
        // A missing field is accepted, while one of the wrong type makes the entry odd; its
        // readable fields are still used. For example, {"text":"a","ts":"x"} keeps the text "a",
        // leaves ts at 0 and counts once. A null version is normal, since _write() stores an
        // absent version that way.
        bool odd = false;
        if (text.isString()) {
            entry.text = text.toString();
        } else {
            odd = odd || !text.isUndefined();
        }
        if (version.isString()) {
            entry.appVersion = version.toString();
        } else {
            odd = odd || !(version.isNull() || version.isUndefined());
        }
        if (const std::optional<qint64> ms = readTs(ts)) {
            entry.ts = *ms;
        } else {
            odd = odd || !ts.isUndefined();
        }
        entry.id = id.isString() && !id.toString().isEmpty() ? id.toString() : derivedId(value);
        unreadable += odd ? 1 : 0;
        entries.append(entry);
    }
    if (unreadable > 0) {
        _report(QStringLiteral("support queue: %1 of %2 entries with unreadable fields")
                    .arg(unreadable)
                    .arg(array.size()));
    } else {
        // A clean read forgets the last report, so the same problem is logged again if it returns.
        _reported.clear();
    }
    return entries;
}

bool SupportQueue::_write(const QList<Entry>& entries) {
    QJsonArray array;
    for (const Entry& entry : entries) {
        array.append(QJsonObject{
            {QStringLiteral("text"), entry.text},
            {QStringLiteral("app_version"), entry.appVersion ? QJsonValue(*entry.appVersion) : QJsonValue()},
            {QStringLiteral("ts"), entry.ts},
            {QStringLiteral("id"), entry.id}});
    }
    const QString json = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (!_settings.setString(kKey, json)) {
        qWarning("support queue: the settings store refused the queue (%lld entries)",
                 static_cast<long long>(entries.size()));
        if (_journal) {
            _journal->add(QStringLiteral("support queue: not stored (%1 entries)").arg(entries.size()));
        }
        return false;
    }
    Q_EMIT changed();
    return true;
}

void SupportQueue::_report(const QString& problem) const {
    // The comparison is on the whole text, counts included: "1 of 3 entries" followed by "1 of 4
    // entries" is reported twice.
    if (problem == _reported) {
        return;
    }
    _reported = problem;
    qWarning("%s", qPrintable(problem));
    if (_journal) {
        _journal->add(problem);
    }
}

bool SupportQueue::_append(const Entry& entry, bool trim) {
    QList<Entry> entries = _read();
    entries.append(entry);
    if (trim && entries.size() > kMaxEntries) {
        // The oldest entries are at the front: with 20 stored and one appended, 21 - 20 = 1 is cut
        // from the start.
        entries.remove(0, entries.size() - kMaxEntries);
    }
    return _write(entries);
}

bool SupportQueue::_remove(const QString& id) {
    QList<Entry> entries = _read();
    const qsizetype removed = entries.removeIf([&id](const Entry& e) { return e.id == id; });
    // An id that is already gone counts as success and skips the write, so changed() is not
    // emitted for nothing.
    return removed == 0 || _write(entries);
}

bool SupportQueue::_trim() {
    QList<Entry> entries = _read();
    if (entries.size() <= kMaxEntries) {
        return true;
    }
    entries.remove(0, entries.size() - kMaxEntries);
    return _write(entries);
}

bool SupportQueue::enqueue(const QString& text, const std::optional<QString>& appVersion) {
    return _append(_newEntry(text, appVersion, _clock.nowMs()), true);
}

int SupportQueue::pendingCount() const {
    return int(_read().size());
}

QCoro::Task<int> SupportQueue::flush(MirvaloApi& api) {
    if (_flushing) {
        co_return 0;
    }
    QPointer<SupportQueue> self(this);
    _flushing = true;
    int delivered = 0;
    // Each id is tried at most once per flush. Without this a message that fails, and therefore
    // stays stored, would be picked again and the loop would not end.
    QSet<QString> tried;
    // The queue is read afresh before every message: a message queued meanwhile is kept (and sent),
    // one the page delivered meanwhile is not sent again.
    for (;;) {
        std::optional<Entry> next;
        for (const Entry& entry : _read()) {
            if (!tried.contains(entry.id) && !_inFlight.contains(entry.id)) {
                next = entry;
                break;
            }
        }
        if (!next) {
            break;
        }
        tried.insert(next->id);
        // Nothing to send: the entry is dropped without a request. Its id is already in tried, so
        // the loop moves on even if the store refuses the removal.
        if (next->text.isEmpty()) {
            _remove(next->id);
            continue;
        }
        _inFlight.insert(next->id);
        const QString text = next->text;
        const std::optional<QString> version = next->appVersion;
        const QString id = next->id;
        const bool ok = co_await api.submitSupportTicket(text, version, id);
        if (!self) {
            co_return delivered;
        }
        _inFlight.remove(id);
        if (ok) {
            ++delivered;
            _remove(id);
        }
    }
    _flushing = false;
    if (delivered > 0) {
        Q_EMIT flushed(delivered);
    }
    co_return delivered;
}

void SupportQueue::flushInBackground(MirvaloApi& api) {
    // A QCoro task starts at once and runs on after the returned object is dropped, so nothing has
    // to hold it.
    flush(api);
}

QCoro::Task<SupportQueue::Outcome> SupportQueue::send(MirvaloApi& api, QString text,
                                                      std::optional<QString> appVersion) {
    QPointer<SupportQueue> self(this);
    const Entry entry = _newEntry(text, appVersion, _clock.nowMs());
    // Stored beside a full queue for now: should the message go through, no older one was dropped.
    bool stored = _append(entry, false);
    // Marked before the wait, so a flush running meanwhile skips this stored entry.
    _inFlight.insert(entry.id);
    const QString id = entry.id;
    const bool delivered = co_await api.submitSupportTicket(text, appVersion, id);
    if (!self) {
        co_return Outcome{delivered, stored};
    }
    _inFlight.remove(id);
    if (delivered) {
        // Not removed (the store refused): the next flush sends it again under the same key.
        _remove(id);
        co_return Outcome{true, true};
    }
    if (stored) {
        // Only now may an older message give way: with 20 queued before, this one made 21 and the
        // oldest is dropped. Had it been delivered, all 20 would have stayed.
        _trim();
    } else {
        // A second try after the first store was refused, this time cut to the limit. The entry is
        // the same, so it keeps the id already used for the request.
        stored = _append(entry, true);
    }
    co_return Outcome{false, stored};
}

} // namespace mirvalo
