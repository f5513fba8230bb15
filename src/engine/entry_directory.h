#pragma once

#include "api/api_directory.h"
#include "engine/entry_info.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace mirvalo {

// The service's entry points: fetched at most every few minutes, cached in the settings store, with
// built-in fallbacks. Orders the candidates for a connect, remembers which were tried in the current
// cycle, and remembers an entry that carried traffic for six hours.
class EntryDirectory : public QObject {
    Q_OBJECT
public:
    static inline const QString kEntriesKey = QStringLiteral("m_entries_v1");
    static inline const QString kPreferredKey = QStringLiteral("m_entry_pref_v1");
    static inline const QString kPreferredUntilKey = QStringLiteral("m_entry_pref_until_v1");
    static constexpr qint64 kPreferenceMs = 6 * 3600 * 1000;
    // The most entries kept from an answer (the first ones, in the service's order).
    static constexpr int kMaxEntries = 64;

    EntryDirectory(Platform platform, ApiDirectory& api, QObject* parent = nullptr);

    // Loads the settings once, then fetches the list when it is due. Failures keep the current list.
    QCoro::Task<void> refresh();

    // {"entries": [...]} as text or value: the valid entries, each IP once, at most kMaxEntries; none
    // when nothing is valid.
    static std::optional<QList<EntryInfo>> parse(const QString& text);
    static std::optional<QList<EntryInfo>> parse(const QJsonValue& value);

    // Entry IPs in the order to try them; never empty.
    QStringList candidates(bool autoServer) const;
    // The entry for a connect: the first candidate not tried in this cycle.
    QString pick(bool autoServer);
    // Marks `current` tried and gives the next untried candidate, or none when the cycle is over.
    std::optional<QString> next(const std::optional<QString>& current, bool autoServer);
    // The entry carried traffic: closes the cycle and remembers it unless it is the service's first.
    void markGood(const QString& ip);
    void resetCycle() { _tried.clear(); }

    // The remembered entry while its preference lasts.
    std::optional<QString> preferred() const;
    // The address is one of the current or built-in entries.
    bool isEntry(const QString& address) const;

    const QList<EntryInfo>& entries() const { return _entries; }
    const QList<EntryInfo>& fallback() const { return _fallback; }
    // The host name that the service's configurations carry in place of an entry address.
    const QString& entryHost() const { return _platform.endpoints.entryHost; }

private:
    void _load();
    bool _preferredValid() const;
    void _storePreference();

    Platform _platform;
    ApiDirectory& _api;
    QList<EntryInfo> _fallback;

    QList<EntryInfo> _entries;
    std::optional<QDateTime> _fetchedAt;
    std::optional<QString> _preferred;
    std::optional<QDateTime> _preferredUntil;
    bool _loaded = false;
    QSet<QString> _tried;
};

} // namespace mirvalo
