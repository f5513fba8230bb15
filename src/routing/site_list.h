#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirvalo {

// One of the user's two site lists, with what makes a new entry cost the same however long the list
// is: the host names it holds (two spellings of one host are the same site), and its stored JSON
// text, which an append extends instead of writing anew.
class SiteList {
public:
    // What makes two site entries the same: their host name, or the entry itself when it has none.
    static QString keyOf(const QString& entry);

    void assign(QStringList entries);
    const QStringList& entries() const { return _entries; }
    bool holdsAny(const QSet<QString>& keys) const;
    // Whether an entry names this host (or is spelt `key` when it names none).
    bool holds(const QString& key) const { return _keys.contains(key); }
    // No two entries name the same host: their cleaned names need no check for repeats.
    bool unique() const { return _keys.size() == _entries.size(); }

    void append(const QStringList& entries);
    // Removes every entry whose key is among `keys`; true when one was.
    bool removeKeys(const QSet<QString>& keys);
    // Removes every entry spelt exactly `entry`; true when one was.
    bool removeAll(const QString& entry);

    // The entries as a compact JSON array of texts.
    QString json() const;

private:
    void count(const QString& key, int by);

    QStringList _entries;
    QHash<QString, int> _keys;
    mutable std::optional<QString> _json;
};

} // namespace mirvalo
