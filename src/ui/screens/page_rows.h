#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace mirvalo {

// One row of a long page that a ListView shows: a card's head, a heading, an input row, a line of
// chips, a note. Only the rows on screen get delegates, so a page of thousands of chips stays light.
struct PageRow {
    QString kind;
    // Tells two rows of the same kind apart (the list a chip line belongs to, a service id).
    QString key;
    QString text;
    QString sub;
    // An MColors role for the row's accent (a heading's dot).
    QString role;
    bool on = false;
    bool vpn = false;
    int size = 0;
    // Chip lines: the stored entries, what each chip shows, and each chip's width.
    QStringList entries;
    QStringList labels;
    QList<qreal> widths;
    // Rows inside a card draw their slice of it; the first and the last round its corners.
    bool inCard = false;
    bool cardFirst = false;
    bool cardLast = false;

    bool operator==(const PageRow&) const = default;
};

// Rows are shared, not copied: a page of thousands of chip lines is put together again on every
// change from the lines that stayed.
using PageRowPtr = std::shared_ptr<const PageRow>;

// The rows of a page. A new set of rows is told to the view as the rows that changed, came or went
// (never as a reset), so the list keeps its place and its delegates.
class PageRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        TextRole,
        SubRole,
        AccentRole,
        OnRole,
        VpnRole,
        SizeRole,
        EntriesRole,
        LabelsRole,
        WidthsRole,
        InCardRole,
        CardFirstRole,
        CardLastRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<PageRowPtr>& rows() const { return _rows; }
    // Replaces the rows: the unchanged rows at both ends stay; in between, rows of the same kinds
    // change in place and the rest are inserted or removed.
    void setRows(QList<PageRowPtr> rows);

private:
    QList<PageRowPtr> _rows;
};

} // namespace mirvalo
