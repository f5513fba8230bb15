/*
 * Brings an item into view by setting the scroll position of the nearest flickable around it.
 */
#pragma once

#include <QPointF>
#include <QQuickItem>
#include <algorithm>

namespace mirvalo::test {

// Scrolls the page holding `item` until all of it shows, as a user does before tapping it.
inline void reveal(QQuickItem* item) {
    // Only the innermost flickable is moved, and an item outside any is left alone.
    for (QQuickItem* flick = item->parentItem(); flick; flick = flick->parentItem()) {
        if (!flick->inherits("QQuickFlickable")) {
            continue;
        }
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        // Measured in the content item, so the result does not depend on the current scroll
        // position.
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal bottom = top + item->height();
        const qreal y = flick->property("contentY").toReal();
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        if (bottom > y + flick->height()) {
            // Leaves 16 units below the item where the content allows: bottom 500 in a view 400
            // high gives 116, cut to `most` near the end.
            flick->setProperty("contentY", std::clamp<qreal>(bottom - flick->height() + 16, 0, most));
        } else if (top < y) {
            flick->setProperty("contentY", std::clamp<qreal>(top - 16, 0, most));
        }
        return;
    }
}

} // namespace mirvalo::test
