/*
 * Keeps the list of service entry addresses and decides the order in which a connect tries them.
 * The list starts as the built-in fallbacks, is replaced by the cached text when refresh() first
 * runs, and again by each fetched answer that parses. candidates() works out the order afresh from
 * the list and the remembered preference; pick() and next() walk it, skipping the addresses in the
 * shared set _tried, and markGood() ends that walk. Until refresh() has been called once, the
 * cached list and the stored preference are not seen.
 */
#include "engine/entry_directory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

namespace mirvalo {

std::optional<EntryInfo> EntryInfo::fromJson(const QJsonValue& value) {
    static const QRegularExpression kIpv4(
        QRegularExpression::anchoredPattern(QStringLiteral("\\d{1,3}(\\.\\d{1,3}){3}")));
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject map = value.toObject();
    const QJsonValue ip = map.value(QStringLiteral("ip"));
    if (!ip.isString() || !kIpv4.match(ip.toString()).hasMatch()) {
        return std::nullopt;
    }
    EntryInfo entry;
    entry.ip = ip.toString();
    const QJsonValue label = map.value(QStringLiteral("label"));
    entry.label = label.isString() ? label.toString() : entry.ip;
    // Three states: a missing, null or non-boolean value leaves ok unset, which candidates() ranks
    // with the good ones.
    const QJsonValue ok = map.value(QStringLiteral("ok"));
    if (ok.isBool()) {
        entry.ok = ok.toBool();
    }
    // Only a literal JSON true counts; a 1 or the text "true" leaves the entry open to a manual
    // choice as well.
    entry.autoOnly = map.value(QStringLiteral("auto_only")) == QJsonValue(true);
    return entry;
}

QJsonObject EntryInfo::toJson() const {
    // An unset ok is written as null, which fromJson() reads back as unset, so the cached list
    // survives the round trip.
    return QJsonObject{{QStringLiteral("ip"), ip},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("ok"), ok ? QJsonValue(*ok) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("auto_only"), autoOnly}};
}

EntryDirectory::EntryDirectory(Platform platform, ApiDirectory& api, QObject* parent)
    : QObject(parent)
    , _platform(platform)
    , _api(api) {
    for (const auto& f : _platform.endpoints.fallbackEntries) {
        _fallback.append(EntryInfo{f.ip, f.label, std::nullopt, f.autoOnly});
    }
    _entries = _fallback;
}

std::optional<QList<EntryInfo>> EntryDirectory::parse(const QString& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return parse(QJsonValue(doc.object()));
}

std::optional<QList<EntryInfo>> EntryDirectory::parse(const QJsonValue& value) {
    const QJsonValue list = value.toObject().value(QStringLiteral("entries"));
    if (!list.isArray()) {
        return std::nullopt;
    }
    QList<EntryInfo> out;
    QSet<QString> seen;
    for (const QJsonValue& element : list.toArray()) {
        auto entry = EntryInfo::fromJson(element);
        // The first entry with a given IP wins, and an invalid one is skipped without failing the
        // rest.
        if (entry && !seen.contains(entry->ip)) {
            seen.insert(entry->ip);
            out.append(std::move(*entry));
            // A connect tries them one by one: more is no use and only bloats the settings store.
            if (out.size() >= kMaxEntries) {
                break;
            }
        }
    }
    // An empty result is reported as none, so that callers keep the list they have instead of
    // replacing it with nothing.
    if (out.isEmpty()) {
        return std::nullopt;
    }
    return out;
}

void EntryDirectory::_load() {
    if (_loaded) {
        return;
    }
    // Set before reading, so the stored values are taken over once and cannot later overwrite
    // fetched ones.
    _loaded = true;
    if (const auto text = _platform.settings.string(kEntriesKey)) {
        if (auto list = parse(*text)) {
            _entries = std::move(*list);
        }
    }
    _preferred = _platform.settings.string(kPreferredKey);
    if (const auto until = _platform.settings.integer(kPreferredUntilKey)) {
        _preferredUntil = QDateTime::fromMSecsSinceEpoch(*until).toLocalTime();
    } else {
        _preferredUntil.reset();
    }
}

QCoro::Task<void> EntryDirectory::refresh() {
    _load();
    const QDateTime now = _platform.clock.now();
    // The gap counts from the last answer that parsed, since _fetchedAt is set only then; after a
    // failure the next call may fetch again.
    if (_fetchedAt && _fetchedAt->msecsTo(now) < _platform.timing.entryFetchMinGap.count()) {
        co_return;
    }
    // This object may be deleted while the request is awaited. The guarded pointer is null then,
    // and the coroutine ends without touching a member.
    QPointer<EntryDirectory> self(this);
    const Ms limit = _platform.timing.entryFetchTimeout;
    const HttpResult result = co_await _api.getString(
        [](const QString& base) { return QUrl(base + QString::fromUtf8("/api/entries")); }, nullptr,
        HttpTimeouts{limit, limit});
    if (!self || !result.ok()) {
        co_return;
    }
    auto list = parse(QString::fromUtf8(result.body()));
    if (!list) {
        co_return;
    }
    _entries = std::move(*list);
    _fetchedAt = _platform.clock.now();
    // Stored in the same {"entries": [...]} form that the service sends, because _load() reads it
    // back through parse().
    QJsonArray stored;
    for (const EntryInfo& entry : _entries) {
        stored.append(entry.toJson());
    }
    _platform.settings.setString(
        kEntriesKey, QString::fromUtf8(QJsonDocument(QJsonObject{{QString::fromUtf8("entries"), stored}})
                                           .toJson(QJsonDocument::Compact)));
}

bool EntryDirectory::_preferredValid() const {
    return _preferred && _preferredUntil && _platform.clock.now() < *_preferredUntil;
}

std::optional<QString> EntryDirectory::preferred() const {
    return _preferredValid() ? _preferred : std::nullopt;
}

// With entries A (ok true), B (ok false) and C (ok unset) and a valid preference for C, the order
// is C, A, B. A preference for B would be ignored, giving A, C, B.
QStringList EntryDirectory::candidates(bool autoServer) const {
    QList<const EntryInfo*> eligible;
    for (const EntryInfo& entry : _entries) {
        if (autoServer || !entry.autoOnly) {
            eligible.append(&entry);
        }
    }
    QStringList out;
    const auto add = [&out](const QString& ip) {
        if (!out.contains(ip)) {
            out.append(ip);
        }
    };
    if (const auto pref = preferred()) {
        const auto it = std::find_if(eligible.cbegin(), eligible.cend(),
                                     [&](const EntryInfo* e) { return e->ip == *pref; });
        // Comparing an unset optional with false gives "not equal", so unset passes here and only
        // a known-bad entry is held back.
        if (it != eligible.cend() && (*it)->ok != false) {
            add(*pref);
        }
    }
    for (const EntryInfo* entry : eligible) {
        if (entry->ok != false) {
            add(entry->ip);
        }
    }
    for (const EntryInfo* entry : eligible) {
        if (entry->ok == false) {
            add(entry->ip);
        }
    }
    // Reached when the filter leaves nothing, for instance when all current entries are autoOnly
    // and the choice is manual.
    if (out.isEmpty()) {
        for (const EntryInfo& entry : _fallback) {
            if (autoServer || !entry.autoOnly) {
                add(entry.ip);
            }
        }
    }
    return out;
}

// Does not mark its result as tried; next() does that once the caller passes the address as
// current.
QString EntryDirectory::pick(bool autoServer) {
    const QStringList all = candidates(autoServer);
    for (const QString& ip : all) {
        if (!_tried.contains(ip)) {
            return ip;
        }
    }
    // All candidates were tried, so a new cycle begins with the first one.
    _tried.clear();
    return all.value(0);
}

std::optional<QString> EntryDirectory::next(const std::optional<QString>& current, bool autoServer) {
    if (current) {
        _tried.insert(*current);
    }
    // The order is computed anew on each call, so a list fetched in the middle of a cycle is taken
    // up while tried addresses stay excluded. When nothing is left _tried is kept, unlike in
    // pick().
    for (const QString& ip : candidates(autoServer)) {
        if (!_tried.contains(ip)) {
            return ip;
        }
    }
    return std::nullopt;
}

void EntryDirectory::markGood(const QString& ip) {
    _tried.clear();
    // The first entry leads the list anyway and needs no preference, so an older one is dropped;
    // without one, the settings are not touched.
    if (!_entries.isEmpty() && ip == _entries.first().ip) {
        if (!_preferred) {
            return;
        }
        _preferred.reset();
        _preferredUntil.reset();
    } else {
        _preferred = ip;
        _preferredUntil = _platform.clock.now().addMSecs(kPreferenceMs);
    }
    _storePreference();
}

// Storage failures only cost the preference at the next start.
void EntryDirectory::_storePreference() {
    if (!_preferred || !_preferredUntil) {
        _platform.settings.remove(kPreferredKey);
        _platform.settings.remove(kPreferredUntilKey);
        return;
    }
    _platform.settings.setString(kPreferredKey, *_preferred);
    _platform.settings.setInteger(kPreferredUntilKey, _preferredUntil->toMSecsSinceEpoch());
}

// Built-in entries count even after a fetched list has replaced them, as candidates() may still
// hand them out.
bool EntryDirectory::isEntry(const QString& address) const {
    const auto has = [&](const QList<EntryInfo>& list) {
        return std::any_of(list.cbegin(), list.cend(), [&](const EntryInfo& e) { return e.ip == address; });
    };
    return has(_entries) || has(_fallback);
}

} // namespace mirvalo
