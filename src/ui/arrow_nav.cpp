/*
 * Moves the keyboard focus among the registered members and works out which of them is the Tab
 * stop. A key goes through key(), which collects the usable members and their scene rectangles,
 * lets the purely geometric pick() choose an index and focuses that member. The focus signal then
 * comes back through _focused(), which remembers the member and scrolls it into view. The current
 * member is not stored but computed on each read, so whatever may alter it emits currentChanged.
 * When the focused member disappears, _gone() hands the focus on.
 */
#include "ui/arrow_nav.h"

#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <numeric>

namespace mirvalo {

namespace {

bool readsBefore(const QRectF& a, const QRectF& b) {
    // One line when their middles are within half the smaller height.
    const qreal tolerance = std::min(a.height(), b.height()) / 2;
    // With heights 40 and 20 the tolerance is 10: middles at y 100 and 108 share a line and x
    // decides, while 100 and 112 are two lines.
    if (std::abs(a.center().y() - b.center().y()) > tolerance) {
        return a.center().y() < b.center().y();
    }
    return a.center().x() < b.center().x();
}

// The nearest rectangle on the line above (up) or below from `from`, by the distance of middles.
int lineNeighbour(const QList<QRectF>& rects, int from, bool up) {
    const QRectF& origin = rects[from];
    int best = -1;
    qreal bestLine = 0;
    qreal bestAcross = 0;
    for (int i = 0; i < rects.size(); ++i) {
        const qreal dy = rects[i].center().y() - origin.center().y();
        // Less than half the origin's height in the key's direction counts as the same line: from
        // a member 40 high, Down considers middles at least 20 lower.
        if (i == from || (up ? dy > -origin.height() / 2 : dy < origin.height() / 2)) {
            continue;
        }
        // For an origin 40 high, a candidate 50 down and 120 across loses to one 54 down and 10
        // across, since 4 is within the 20 of one line; one 100 down loses to both.
        const qreal line = std::abs(dy);
        const qreal across = std::abs(rects[i].center().x() - origin.center().x());
        // The nearest line first; on it, the nearest middle.
        if (best < 0 || line < bestLine - origin.height() / 2 ||
            (std::abs(line - bestLine) <= origin.height() / 2 && across < bestAcross)) {
            best = i;
            bestLine = line;
            bestAcross = across;
        }
    }
    return best;
}

} // namespace

ArrowNav::ArrowNav(QObject* parent)
    : QObject(parent) {}

void ArrowNav::setLayout(Layout layout) {
    if (layout != _layout) {
        _layout = layout;
        Q_EMIT layoutChanged();
    }
}

void ArrowNav::setPreferred(QQuickItem* item) {
    if (item != _preferred) {
        _preferred = item;
        Q_EMIT currentChanged();
    }
}

void ArrowNav::setView(QQuickItem* view) {
    if (view != _view) {
        _view = view;
        Q_EMIT viewChanged();
    }
}

// On screen now: a member a rebuilt view let go of has no window any more.
static bool usable(const QQuickItem* member) {
    // Visibility and enabled state include the parents', so a member inside a hidden or disabled
    // container drops out too.
    return member != nullptr && member->window() != nullptr && member->isVisible() && member->isEnabled();
}

QList<QQuickItem*> ArrowNav::_shown() const {
    QList<QQuickItem*> shown;
    for (const QPointer<QQuickItem>& member : _members) {
        if (usable(member)) {
            shown << member;
        }
    }
    return shown;
}

QQuickItem* ArrowNav::current() const {
    const QList<QQuickItem*> shown = _shown();
    // Members that are hidden, disabled or removed are not in the list, so a remembered one counts
    // only while it can take the focus.
    if (shown.contains(_last)) {
        return _last;
    }
    // A rebuilt group: the member made anew in the place of the one last focused.
    if (!_lastName.isEmpty()) {
        for (QQuickItem* member : shown) {
            if (member->objectName() == _lastName) {
                return member;
            }
        }
    }
    if (shown.contains(_preferred)) {
        return _preferred;
    }
    // The first in the order the view made them, which is the order it shows them in.
    return shown.value(0);
}

void ArrowNav::add(QQuickItem* member) {
    if (member == nullptr || _members.contains(member)) {
        return;
    }
    // Destroyed members leave null pointers behind; they are cleared out here, at the next add.
    _members.removeIf([](const QPointer<QQuickItem>& gone) { return gone.isNull(); });
    _members << member;
    connect(member, &QQuickItem::activeFocusChanged, this,
            [this, member](bool focused) { focused ? _focused(member) : _unfocused(member); });
    // By now the item part of the member is destroyed, so its address may only be compared, which
    // is all _gone() does with it.
    connect(member, &QObject::destroyed, this, [this, member] {
        _gone(member);
        Q_EMIT currentChanged();
    });
    // Which member is the Tab stop depends on which are on screen.
    connect(member, &QQuickItem::windowChanged, this, [this, member](QQuickWindow* window) {
        if (window == nullptr) {
            _gone(member);
        }
        Q_EMIT currentChanged();
    });
    connect(member, &QQuickItem::visibleChanged, this, &ArrowNav::currentChanged);
    connect(member, &QQuickItem::enabledChanged, this, &ArrowNav::currentChanged);
    Q_EMIT currentChanged();
}

void ArrowNav::remove(QQuickItem* member) {
    if (_members.removeAll(member) > 0) {
        // Without this a removed member would still report its focus here and become the last one
        // again.
        disconnect(member, nullptr, this, nullptr);
        _gone(member);
        Q_EMIT currentChanged();
    }
}

void ArrowNav::_focused(QQuickItem* member) {
    // Kept because a member that is going may already have lost its window when _gone() needs it.
    _window = member->window();
    _holder = member;
    _reveal(member);
    if (member != _last) {
        _last = member;
        // Copied now, since the object may be gone when current() looks for its successor by name.
        _lastName = member->objectName();
        Q_EMIT currentChanged();
    }
}

void ArrowNav::_unfocused(QQuickItem* member) {
    // An ordinary loss of focus clears the holder, so a later disappearance of that member moves
    // nothing.
    if (member == _holder) {
        _holder = nullptr;
    }
}

void ArrowNav::_gone(QQuickItem* member) {
    // Activating a member may rebuild the group (a chosen tile is drawn anew) and drop the member
    // that had the keys without a word: the keys go to the group's current member, not nowhere.
    if (member != _holder) {
        return;
    }
    _holder = nullptr;
    // Deferred to the event loop, so that a rebuild in progress can add its new members before
    // current() is asked.
    QTimer::singleShot(0, this, [this] {
        const QQuickItem* now = _window ? _window->activeFocusItem() : nullptr;
        // Focus that has already reached another Tab stop is left there; an item that is no Tab
        // stop counts as nobody holding the keys.
        if (!_window || (now != nullptr && now->activeFocusOnTab())) {
            return;
        }
        if (QQuickItem* next = current()) {
            next->forceActiveFocus(Qt::TabFocusReason);
        }
    });
}

void ArrowNav::_reveal(QQuickItem* member) {
    if (!_view) {
        return;
    }
    QQuickItem* content = _view->property("contentItem").value<QQuickItem*>();
    if (content == nullptr) {
        return;
    }
    // Content coordinates do not change with scrolling, so they compare directly with contentY.
    const QRectF rect = member->mapRectToItem(content, member->boundingRect());
    const qreal top = _view->property("contentY").toReal();
    const qreal height = _view->height();
    // Never below zero, even for content shorter than the view, because clamp needs its bounds in
    // order.
    const qreal maxY = std::max(0.0, _view->property("contentHeight").toReal() - height);
    qreal y = top;
    if (rect.top() < top) {
        y = rect.top() - 8;
    } else if (rect.bottom() > top + height) {
        // A view 200 high at contentY 100 ends at 300; a member ending at 330 gives 330 - 200 + 8
        // = 138, which leaves 8 below it unless the end of the content comes first.
        y = rect.bottom() - height + 8;
    }
    y = std::clamp(y, 0.0, maxY);
    if (y != top) {
        _view->setProperty("contentY", y);
    }
}

bool ArrowNav::key(QQuickItem* from, int key, int modifiers) {
    // The keypad flag is masked out, so arrows from the numeric keypad work as well.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier || from == nullptr) {
        return false;
    }
    const QList<QQuickItem*> shown = _shown();
    const auto at = shown.indexOf(from);
    if (at < 0) {
        return false;
    }
    QList<QRectF> rects;
    rects.reserve(shown.size());
    for (QQuickItem* member : shown) {
        // Members may have different parents; the scene is the space they share.
        rects << member->mapRectToScene(member->boundingRect());
    }
    const qreal page = _view ? _view->height() : (from->window() ? from->window()->height() : 0);
    const int to = pick(rects, int(at), key, _layout, page);
    if (to < 0) {
        return false;
    }
    // At an edge pick() returns the starting index: the focus stays, yet the key counts as taken.
    if (to != at) {
        shown[to]->forceActiveFocus(Qt::TabFocusReason);
    }
    return true;
}

int ArrowNav::pick(const QList<QRectF>& rects, int from, int key, Layout layout, qreal page) {
    if (from < 0 || from >= rects.size()) {
        return -1;
    }
    QList<int> order(rects.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, not rectangles, so the result still points into `rects`; members at the same
    // place keep their given order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return readsBefore(rects[a], rects[b]); });
    const auto p = order.indexOf(from);
    // Both neighbours stop at the ends instead of wrapping round.
    const int previous = p > 0 ? order[p - 1] : from;
    const int next = p + 1 < order.size() ? order[p + 1] : from;
    const bool vertical = layout != Horizontal;
    const bool horizontal = layout != Vertical;
    switch (key) {
    case Qt::Key_Home:
        return order.first();
    case Qt::Key_End:
        return order.last();
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!vertical) {
            return -1;
        }
        if (layout == Vertical) {
            return key == Qt::Key_Up ? previous : next;
        } else {
            const int line = lineNeighbour(rects, from, key == Qt::Key_Up);
            return line < 0 ? from : line;
        }
    case Qt::Key_Left:
        // In a grid this follows reading order, so Left from the start of a line goes to the end
        // of the line above, and Right does the reverse.
        return horizontal ? previous : -1;
    case Qt::Key_Right:
        return horizontal ? next : -1;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (!vertical) {
            return -1;
        }
        // The farthest member in reading order no more than a page away, at least one step.
        const bool down = key == Qt::Key_PageDown;
        const qreal origin = rects[from].top();
        int to = down ? next : previous;
        // Rows 40 apart with a page of 100: Page Down from the first passes 40 and 80, stops at
        // 120 and lands on the third. The loop starts at the member itself, so with a page of 30
        // `to` ends as `from`, and the return below turns that into one step.
        for (qsizetype i = p; down ? i < order.size() : i >= 0; i += down ? 1 : -1) {
            if (std::abs(rects[order[i]].top() - origin) <= page) {
                to = order[i];
            } else {
                break;
            }
        }
        return to == from ? (down ? next : previous) : to;
    }
    default:
        return -1;
    }
}

} // namespace mirvalo
