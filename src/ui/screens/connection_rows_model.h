#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace mirvalo {

// One line of the connection details or of the self-test: a label, the value shown (and copied), a
// line under it, an MColors role for the value, and a verdict word beside it.
struct ConnectionRow {
    QString name;
    QString label;
    QString value;
    QString sub;
    QString role;
    QString verdict;
    // A placeholder ("—", "not verified yet") is shown but not copied.
    bool copyable = true;

    bool operator==(const ConnectionRow&) const = default;
};

// The rows of the details sheet or of the self-test. A new set tells the view only the rows that
// changed, so a ticking timer redraws one line.
class ConnectionRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        LabelRole,
        ValueRole,
        SubRole,
        ColorRole,
        VerdictRole,
        CopyableRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ConnectionRow>& rows() const { return _rows; }
    void setRows(const QList<ConnectionRow>& rows);

private:
    QList<ConnectionRow> _rows;
};

} // namespace mirvalo
