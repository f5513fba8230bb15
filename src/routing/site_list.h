#pragma once

#include "platform/key_value_store.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirvalo {

// One of the user's two site lists, with what makes a new entry cost the same however long the list
// is: the host names it holds (two spellings of one host are the same site), and its stored form in
// pieces. The store holds the list as JSON arrays of texts: the first piece under the list's own key
// (a list of up to kPiece entries is stored exactly as one array, as it always was), each further
// piece under the key with "_2", "_3", … appended. An append writes only the last piece, so a write
// costs the same at 300 sites and at 300,000. A single array under the key alone, as older versions
// stored any list, reads as a list of one piece and stays as it is until a removal touches it.
class SiteList {
public:
    // Entries a piece takes before an append starts the next one (one paste stays in one piece).
    static constexpr qsizetype kPiece = 500;

    // What makes two site entries the same: their host name, or the entry itself when it has none.
    static QString keyOf(const QString& entry);
    // The store's key of a piece: `key` itself for the first one.
    static QString pieceKey(const QString& key, qsizetype piece);
    // The JSON array of texts stored under `key`; none when absent, empty when it does not decode.
    static std::optional<QStringList> readArray(const KeyValueStore& store, const QString& key);

    // The list stored under `key`: its pieces in order, up to the first one absent. A piece that is
    // not a JSON array reads as empty; nothing is written back until the list changes.
    void load(const KeyValueStore& store, const QString& key);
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

    // Writes the pieces changed since the last save under `key` and removes pieces the list no
    // longer has; a list that changed to empty is stored as "[]". Nothing when nothing changed.
    void save(KeyValueStore& store, const QString& key);

private:
    struct Piece {
        qsizetype size = 0;
        bool dirty = false;
    };

    void count(const QString& key, int by);
    // Drops the entries `drop` says so, piece by piece; true when one was.
    template <typename Drop> bool removeWhere(Drop drop);

    QStringList _entries;
    QHash<QString, int> _keys;
    // The entries in store order, cut into pieces; their sizes add up to the entries'.
    QList<Piece> _pieces;
    // Pieces the store holds under the list's keys, as last read or written.
    qsizetype _stored = 0;
    // The last piece's stored text, which an append extends instead of encoding it again.
    std::optional<QString> _lastText;
};

} // namespace mirvalo
