#pragma once

#include "platform/clock.h"
#include "platform/key_value_store.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

namespace mirvalo {

class DiagLog;
class MirvaloApi;

// Support messages that have not reached the service yet, oldest first, kept in the settings store
// as one JSON array so that they go out later. Every message is stored before it is sent and
// removed as soon as it is delivered, so a quit at any moment loses none; each carries an id that
// goes with it as the request's idempotency key, so a message delivered but not yet removed when
// the client stopped is taken by the service as a repeat, not a second message.
class SupportQueue : public QObject {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("m_support_queue_v1");
    static constexpr int kMaxEntries = 20;
    // The longest message the support page takes: twenty of them still fit one settings value.
    static constexpr qsizetype kMaxTextLength = 20000;
    // A stored value longer than this was not written by the client; it reads as no queue.
    static constexpr qsizetype kMaxStoredLength = 4 * 1024 * 1024;

    struct Entry {
        QString id;
        QString text;
        std::optional<QString> appVersion;
        qint64 ts = 0;
    };

    // What became of a message sent from the page.
    struct Outcome {
        bool delivered = false;
        // In the queue (to go out later) or, when delivered, never needed to be.
        bool stored = false;
    };

    SupportQueue(KeyValueStore& settings, Clock& clock, DiagLog* journal = nullptr,
                 QObject* parent = nullptr);

    // Appends a message, dropping the oldest beyond 20; false when it could not be stored.
    bool enqueue(const QString& text, const std::optional<QString>& appVersion);
    // Sends the queued messages in order, one flush at a time (a second call meanwhile gives 0),
    // removing each as it is delivered; a message that fails stays. The number delivered.
    QCoro::Task<int> flush(MirvaloApi& api);
    // Starts a flush and does not wait for it.
    void flushInBackground(MirvaloApi& api);
    int pendingCount() const;

    // Sends one message now: stored first, removed once delivered, kept when not.
    QCoro::Task<Outcome> send(MirvaloApi& api, QString text, std::optional<QString> appVersion);

    // The stored entries; an absent or unreadable value is an empty queue. Entries without an id
    // (written before ids existed) get one derived from their contents, the same at every read;
    // an entry that is not an object or has no text reads with an empty text.
    QList<Entry> entries() const;

Q_SIGNALS:
    // The stored queue changed.
    void changed();
    // A flush delivered this many queued messages (at least one).
    void flushed(int delivered);

private:
    QList<Entry> _read() const;
    bool _write(const QList<Entry>& entries);
    static Entry _newEntry(const QString& text, const std::optional<QString>& appVersion, qint64 ts);
    bool _append(const Entry& entry, bool trim);
    bool _remove(const QString& id);
    bool _trim();
    void _report(const QString& problem) const;

    KeyValueStore& _settings;
    Clock& _clock;
    QPointer<DiagLog> _journal;
    // Ids being sent right now: never sent a second time alongside.
    QSet<QString> _inFlight;
    bool _flushing = false;
    // The last problem with the stored value that was reported, so a read in a loop reports once.
    mutable QString _reported;
};

} // namespace mirvalo
