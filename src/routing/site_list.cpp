#include "routing/site_list.h"

#include "parental/host_names.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace mirvalo {

namespace {

QString jsonOf(const QStringList& list) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

} // namespace

QString SiteList::keyOf(const QString& entry) {
    QString host = normalizeHost(entry);
    return host.isEmpty() ? entry : host;
}

void SiteList::assign(QStringList entries) {
    _entries = std::move(entries);
    _keys.clear();
    _keys.reserve(_entries.size());
    for (const QString& entry : std::as_const(_entries)) {
        count(keyOf(entry), 1);
    }
    _json.reset();
}

bool SiteList::holdsAny(const QSet<QString>& keys) const {
    return std::any_of(keys.cbegin(), keys.cend(),
                       [this](const QString& key) { return _keys.contains(key); });
}

void SiteList::append(const QStringList& entries) {
    if (entries.isEmpty()) {
        return;
    }
    for (const QString& entry : entries) {
        count(keyOf(entry), 1);
    }
    _entries.append(entries);
    if (_json) {
        // "[a,b]" + [c] is "[a,b,c]": the new entries' own array without its brackets, in one copy
        // (the settings store shares the old text).
        const QString tail = jsonOf(entries);
        const QStringView head = QStringView(*_json).chopped(1);
        QString next;
        next.reserve(head.size() + tail.size());
        next.append(head);
        if (head.size() > 1) {
            next.append(QLatin1Char(','));
        }
        next.append(QStringView(tail).mid(1));
        _json = std::move(next);
    }
}

bool SiteList::removeKeys(const QSet<QString>& keys) {
    if (!holdsAny(keys)) {
        return false;
    }
    for (const QString& key : keys) {
        _keys.remove(key);
    }
    _entries.removeIf([&keys](const QString& entry) { return keys.contains(keyOf(entry)); });
    _json.reset();
    return true;
}

bool SiteList::removeAll(const QString& entry) {
    const qsizetype removed = _entries.removeAll(entry);
    if (removed == 0) {
        return false;
    }
    count(keyOf(entry), -int(removed));
    _json.reset();
    return true;
}

QString SiteList::json() const {
    if (!_json) {
        _json = jsonOf(_entries);
    }
    return *_json;
}

void SiteList::count(const QString& key, int by) {
    auto it = _keys.find(key);
    if (it == _keys.end()) {
        if (by > 0) {
            _keys.insert(key, by);
        }
        return;
    }
    *it += by;
    if (*it <= 0) {
        _keys.erase(it);
    }
}

} // namespace mirvalo
