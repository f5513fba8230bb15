#include "routing/site_list.h"

#include "api/api_values.h"
#include "parental/host_names.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace mirvalo {

namespace {

QString jsonOf(const QStringList& list) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// "[a,b]" + [c] is "[a,b,c]": the new entries' own array without its brackets, in one copy of the
// old text (the settings store shares it).
QString extended(const QString& text, const QStringList& entries) {
    const QString tail = jsonOf(entries);
    const QStringView head = QStringView(text).chopped(1);
    QString next;
    next.reserve(head.size() + tail.size());
    next.append(head);
    if (head.size() > 1) {
        next.append(QLatin1Char(','));
    }
    next.append(QStringView(tail).mid(1));
    return next;
}

} // namespace

QString SiteList::keyOf(const QString& entry) {
    QString host = normalizeHost(entry);
    return host.isEmpty() ? entry : host;
}

QString SiteList::pieceKey(const QString& key, qsizetype piece) {
    return piece == 0 ? key : key + QLatin1Char('_') + QString::number(piece + 1);
}

std::optional<QStringList> SiteList::readArray(const KeyValueStore& store, const QString& key) {
    const auto text = store.string(key);
    if (!text) {
        return std::nullopt;
    }
    QStringList out;
    if (text->isEmpty()) {
        return out;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    const QJsonArray array = doc.array();
    out.reserve(array.size());
    for (const QJsonValue& value : array) {
        out.append(jsonText(value));
    }
    return out;
}

void SiteList::load(const KeyValueStore& store, const QString& key) {
    _entries.clear();
    _keys.clear();
    _pieces.clear();
    _lastText.reset();
    for (qsizetype piece = 0;; ++piece) {
        std::optional<QStringList> entries = readArray(store, pieceKey(key, piece));
        if (!entries) {
            break;
        }
        _pieces.append(Piece{entries->size(), false});
        _entries.append(std::move(*entries));
    }
    _stored = _pieces.size();
    _keys.reserve(_entries.size());
    for (const QString& entry : std::as_const(_entries)) {
        count(keyOf(entry), 1);
    }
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
    if (_pieces.isEmpty() || _pieces.back().size >= kPiece) {
        // A new piece starts as an empty array.
        _pieces.append(Piece{});
        _lastText = QStringLiteral("[]");
    }
    Piece& last = _pieces.back();
    last.size += entries.size();
    last.dirty = true;
    if (_lastText) {
        _lastText = extended(*_lastText, entries);
    }
}

template <typename Drop> bool SiteList::removeWhere(Drop drop) {
    qsizetype from = 0;
    qsizetype to = 0;
    bool removed = false;
    for (qsizetype p = 0; p < _pieces.size(); ++p) {
        Piece& piece = _pieces[p];
        const qsizetype end = from + piece.size;
        const qsizetype start = to;
        for (; from < end; ++from) {
            if (!drop(_entries[from])) {
                if (to != from) {
                    _entries[to] = std::move(_entries[from]);
                }
                ++to;
            }
        }
        if (to - start != piece.size) {
            piece.size = to - start;
            piece.dirty = true;
            removed = true;
            if (p == _pieces.size() - 1) {
                _lastText.reset();
            }
        }
    }
    if (!removed) {
        return false;
    }
    _entries.resize(to);
    // Empty pieces go (one stays for an empty list); the pieces after them move to other keys.
    qsizetype kept = 0;
    bool moved = false;
    for (qsizetype p = 0; p < _pieces.size(); ++p) {
        if (_pieces[p].size == 0 && _pieces.size() > 1 && !(kept == 0 && p == _pieces.size() - 1)) {
            moved = true;
            continue;
        }
        _pieces[kept] = _pieces[p];
        _pieces[kept].dirty = _pieces[kept].dirty || moved;
        ++kept;
    }
    if (kept < _pieces.size()) {
        _pieces.resize(kept);
        _lastText.reset();
    }
    return true;
}

bool SiteList::removeKeys(const QSet<QString>& keys) {
    if (!holdsAny(keys)) {
        return false;
    }
    for (const QString& key : keys) {
        _keys.remove(key);
    }
    return removeWhere([&keys](const QString& entry) { return keys.contains(keyOf(entry)); });
}

bool SiteList::removeAll(const QString& entry) {
    if (!_keys.contains(keyOf(entry))) {
        return false;
    }
    qsizetype removed = 0;
    removeWhere([&](const QString& e) {
        const bool same = e == entry;
        removed += same ? 1 : 0;
        return same;
    });
    if (removed == 0) {
        return false;
    }
    count(keyOf(entry), -int(removed));
    return true;
}

void SiteList::save(KeyValueStore& store, const QString& key) {
    if (_pieces.isEmpty()) {
        return;
    }
    qsizetype from = 0;
    for (qsizetype p = 0; p < _pieces.size(); ++p) {
        Piece& piece = _pieces[p];
        if (piece.dirty) {
            const bool last = p == _pieces.size() - 1;
            QString text = last && _lastText ? *_lastText : jsonOf(_entries.mid(from, piece.size));
            store.setString(pieceKey(key, p), text);
            if (last) {
                _lastText = std::move(text);
            }
            piece.dirty = false;
        }
        from += piece.size;
    }
    for (qsizetype p = _pieces.size(); p < _stored; ++p) {
        store.remove(pieceKey(key, p));
    }
    _stored = _pieces.size();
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
