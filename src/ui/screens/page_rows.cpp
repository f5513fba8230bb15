/*
 * Serves a page's rows to a list view by role and turns each replacement list into remove, insert
 * and change notices. setRows compares old and new from both ends, then settles the middle: rows
 * that keep their kind stay, surplus old ones go, missing new ones come in.
 */
#include "ui/screens/page_rows.h"

#include <QVariantList>

namespace mirvalo {

int PageRows::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for children of a row, and a flat list has none.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant PageRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) {
        return {};
    }
    const PageRow& r = *_rows[index.row()];
    switch (role) {
    case KindRole:
        return r.kind;
    case KeyRole:
        return r.key;
    case TextRole:
        return r.text;
    case SubRole:
        return r.sub;
    case AccentRole:
        return r.role;
    case OnRole:
        return r.on;
    case VpnRole:
        return r.vpn;
    case SizeRole:
        return r.size;
    case EntriesRole:
        return r.entries;
    case LabelsRole:
        return r.labels;
    case WidthsRole: {
        QVariantList widths;
        widths.reserve(r.widths.size());
        for (const qreal w : r.widths) {
            widths.append(w);
        }
        return widths;
    }
    case InCardRole:
        return r.inCard;
    case CardFirstRole:
        return r.cardFirst;
    case CardLastRole:
        return r.cardLast;
    default:
        return {};
    }
}

QHash<int, QByteArray> PageRows::roleNames() const {
    return {{KindRole, "kind"},
            {KeyRole, "key"},
            {TextRole, "text"},
            {SubRole, "sub"},
            {AccentRole, "accent"},
            {OnRole, "on"},
            {VpnRole, "vpn"},
            {SizeRole, "size"},
            {EntriesRole, "entries"},
            {LabelsRole, "labels"},
            {WidthsRole, "widths"},
            {InCardRole, "inCard"},
            {CardFirstRole, "cardFirst"},
            {CardLastRole, "cardLast"}};
}

namespace {

// Comparing pointers first spares a carried-over row the field-by-field comparison. Different
// pointers are dereferenced, so neither list may hold a null.
bool same(const PageRowPtr& a, const PageRowPtr& b) {
    return a == b || *a == *b;
}

} // namespace

void PageRows::setRows(QList<PageRowPtr> rows) {
    const qsizetype oldCount = _rows.size();
    const qsizetype newCount = rows.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && same(_rows[head], rows[head])) {
        ++head;
    }
    qsizetype tail = 0;
    // The tail counts only rows the head left over, so no row is matched twice: old A against new
    // A, A gives head 1 and tail 0, and one row is inserted.
    while (tail < oldCount - head && tail < newCount - head &&
           same(_rows[oldCount - 1 - tail], rows[newCount - 1 - tail])) {
        ++tail;
    }
    // Between the unchanged ends: rows of the same kind in the same place change in place.
    const qsizetype oldMiddle = oldCount - head - tail;
    const qsizetype newMiddle = newCount - head - tail;
    // Example: old H, c1, c2, F and new H, c3, F, with the c rows of one kind, give head 1, tail 1
    // and kept 1; index 2 is removed and index 1 changes in place.
    qsizetype kept = 0;
    while (kept < oldMiddle && kept < newMiddle && _rows[head + kept]->kind == rows[head + kept]->kind) {
        ++kept;
    }
    if (oldMiddle > kept) {
        beginRemoveRows({}, int(head + kept), int(head + oldMiddle - 1));
        _rows.remove(head + kept, oldMiddle - kept);
        endRemoveRows();
    }
    if (newMiddle > kept) {
        beginInsertRows({}, int(head + kept), int(head + newMiddle - 1));
        // The null placeholders are filled before endInsertRows, after which the view may read the
        // new rows.
        _rows.insert(head + kept, newMiddle - kept, PageRowPtr{});
        for (qsizetype i = head + kept; i < head + newMiddle; ++i) {
            _rows[i] = rows[i];
        }
        endInsertRows();
    }
    // Kept rows lie before the removed and inserted ones, so their indexes still hold here.
    for (qsizetype i = head; i < head + kept; ++i) {
        _rows[i] = rows[i];
    }
    if (kept > 0) {
        Q_EMIT dataChanged(index(int(head)), index(int(head + kept - 1)));
    }
}

} // namespace mirvalo
