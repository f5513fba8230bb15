#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QtQml/qqml.h>

namespace mirvalo {

// The arrow keys inside one group of controls (a list, a grid of tiles, a segmented control), as
// desktop lists take them: an arrow moves the keyboard focus to the neighbour in its direction,
// Home and End to the first and the last, Page Up and Page Down by a view's height. Tab enters the
// group once, at its current member (the one last focused, else the selected one, else the first),
// and leaves it: only that member is a Tab stop. The focused member is scrolled into view.
class ArrowNav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Layout layout READ layout WRITE setLayout NOTIFY layoutChanged)
    // Where Tab enters while no member had the focus yet (the selected row, tile or segment).
    Q_PROPERTY(QQuickItem* preferred READ preferred WRITE setPreferred NOTIFY currentChanged)
    // The one member that is a Tab stop.
    Q_PROPERTY(QQuickItem* current READ current NOTIFY currentChanged)
    // The Flickable the members scroll in: a page is its height, and the focused member stays in it.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
public:
    enum Layout { Vertical, Horizontal, Grid };
    Q_ENUM(Layout)

    explicit ArrowNav(QObject* parent = nullptr);

    Layout layout() const { return _layout; }
    void setLayout(Layout layout);
    QQuickItem* preferred() const { return _preferred; }
    void setPreferred(QQuickItem* item);
    QQuickItem* current() const;
    QQuickItem* view() const { return _view; }
    void setView(QQuickItem* view);

    Q_INVOKABLE void add(QQuickItem* member);
    Q_INVOKABLE void remove(QQuickItem* member);
    // A key pressed on `from`: true when the group took it (it moved the focus, or stopped at an
    // edge in the key's direction). Keys with modifiers are never taken (Alt+Left goes back).
    Q_INVOKABLE bool key(QQuickItem* from, int key, int modifiers);

    // The member to move to among `rects` (scene rectangles) from `from` for `key`: an index, -1 when
    // the key moves nowhere in this layout, or `from` itself at an edge.
    static int pick(const QList<QRectF>& rects, int from, int key, Layout layout, qreal page);

Q_SIGNALS:
    void layoutChanged();
    void currentChanged();
    void viewChanged();

private:
    QList<QQuickItem*> _shown() const;
    void _focused(QQuickItem* member);
    void _unfocused(QQuickItem* member);
    void _gone(QQuickItem* member);
    void _reveal(QQuickItem* member);

    Layout _layout = Vertical;
    QList<QPointer<QQuickItem>> _members;
    QPointer<QQuickItem> _last;
    QString _lastName;
    QPointer<QQuickItem> _preferred;
    QPointer<QQuickItem> _view;
    QPointer<QQuickWindow> _window;
    // The member with the keys, compared only (it may be going).
    const QQuickItem* _holder = nullptr;
};

} // namespace mirvalo
