/*
 * Holds a flat list of rows for a view and takes new contents as whole sets. setRows() compares
 * each set with the stored one and signals only what differs; data() then answers from the stored
 * rows.
 */
#include "ui/screens/connection_rows_model.h"

namespace mirvalo {

int ConnectionRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ConnectionRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) {
        return {};
    }
    const ConnectionRow& row = _rows[index.row()];
    switch (role) {
    case NameRole:
        return row.name;
    case Qt::DisplayRole:
    case LabelRole:
        return row.label;
    case ValueRole:
        return row.value;
    case SubRole:
        return row.sub;
    case ColorRole:
        return row.role;
    case VerdictRole:
        return row.verdict;
    case CopyableRole:
        return row.copyable;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConnectionRowsModel::roleNames() const {
    return {{NameRole, "name"},       {LabelRole, "label"},     {ValueRole, "value"},      {SubRole, "sub"},
            {ColorRole, "colorRole"}, {VerdictRole, "verdict"}, {CopyableRole, "copyable"}};
}

// Rows are matched by position, not by name. A different count resets the whole model. With an
// equal count, a set of 8 rows in which one value changed emits one dataChanged, and an identical
// set emits nothing.
void ConnectionRowsModel::setRows(const QList<ConnectionRow>& rows) {
    if (rows.size() != _rows.size()) {
        beginResetModel();
        _rows = rows;
        endResetModel();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (!(rows[i] == _rows[i])) {
            _rows[i] = rows[i];
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
}

} // namespace mirvalo
