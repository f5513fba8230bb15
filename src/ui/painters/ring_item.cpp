/*
 * Takes the ring's state from QML and turns it into scene-graph content. Setters store a value,
 * signal and ask for a repaint; the scene graph later calls updatePaintNode, which passes a
 * snapshot of everything to a RingNode, or paints a picture when the renderer is not RHI based.
 * The look is never stored: it is worked out from status and health wherever it is needed.
 */
#include "ui/painters/ring_item.h"

#include "ui/painters/ring_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <cmath>

namespace mirvalo {

RingItem::RingItem(QQuickItem* parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

// The shared setter path: an equal value neither signals nor repaints, which also stops binding
// loops from running on. The signal comes as a member pointer because the properties notify
// through different ones.
template <typename T> void RingItem::assign(T& field, const T& value, void (RingItem::*signal)()) {
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT(this->*signal)();
    update();
}

void RingItem::setStatus(int status) {
    // QML passes plain ints. A number outside the enum's range is dropped before the cast: the old
    // status stays and nothing is signalled.
    if (status < 0 || status > static_cast<int>(VpnStatus::error)) {
        return;
    }
    assign(_status, static_cast<VpnStatus>(status), &RingItem::lookChanged);
}

void RingItem::setHealth(int health) {
    if (health < 0 || health > static_cast<int>(TunnelHealth::noTraffic)) {
        return;
    }
    assign(_health, static_cast<TunnelHealth>(health), &RingItem::lookChanged);
}

void RingItem::setRingSize(qreal size) {
    assign(_ringSize, size, &RingItem::ringSizeChanged);
}

void RingItem::setPhase(qreal phase) {
    const RingLook current = ringLook(_status, _health);
    if (_phase == phase) {
        return;
    }
    _phase = phase;
    Q_EMIT phaseChanged();
    // The still looks do not move with the loop: no repaint for them.
    if (current != RingLook::disconnected && current != RingLook::error) {
        update();
    }
}

void RingItem::setGrow(qreal grow) {
    assign(_grow, grow, &RingItem::growChanged);
}

void RingItem::setGold(const QColor& color) {
    assign(_gold, color, &RingItem::colorsChanged);
}
void RingItem::setGreen(const QColor& color) {
    assign(_green, color, &RingItem::colorsChanged);
}
void RingItem::setRed(const QColor& color) {
    assign(_red, color, &RingItem::colorsChanged);
}
void RingItem::setWarn(const QColor& color) {
    assign(_warn, color, &RingItem::colorsChanged);
}

bool RingItem::animated() const {
    const RingLook current = ringLook(_status, _health);
    return current != RingLook::disconnected && current != RingLook::error;
}

void RingItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move leaves the content as it is, since it is drawn in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size()) {
        update();
    }
}

void RingItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // The ratio sets both the fringe width and the picture's resolution, so a move to another
    // screen needs a redraw.
    if (change == ItemDevicePixelRatioHasChanged) {
        update();
    }
}

QSGNode* RingItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData* /*data*/) {
    // The old node belongs to this function: when null is returned instead of it, it has to be
    // deleted here.
    if (width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    const QSGRendererInterface* renderer = window()->rendererInterface();
    if (!QSGRendererInterface::isApiRhiBased(renderer->graphicsApi())) {
        return paintedNode(old);
    }
    // Null comes back both for a first call and for a node of another kind; deleting a null `old`
    // does nothing.
    auto* node = dynamic_cast<RingNode*>(old);
    if (node == nullptr) {
        delete old;
        node = new RingNode;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // The last value is one device pixel in item units: a ratio of 2 gives 0.5.
    node->update(RingFrame{size(), _ringSize, ringLook(_status, _health), _phase, _grow,
                           RingColors{_gold, _green, _red, _warn}, ratio > 0 ? 1 / ratio : 1});
    return node;
}

// The software renderer draws images and rectangles only: the ring as a picture, painted afresh.
QSGNode* RingItem::paintedNode(QSGNode* old) {
    auto* node = dynamic_cast<QSGImageNode*>(old);
    if (node == nullptr) {
        delete old;
        node = window()->createImageNode();
        // A new texture is made on every call; owning it lets the node delete the one it replaces.
        node->setOwnsTexture(true);
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // Rounded up so the last partial pixel is not cut off: a width of 100.5 at ratio 1.5 gives
    // 150.75, so 151 pixels.
    QImage image(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The scope ends the painter before the image is turned into a texture.
        QPainter painter(&image);
        paintRing(painter, boundingRect().center(), _ringSize, ringLook(_status, _health), _phase, _grow,
                  RingColors{_gold, _green, _red, _warn});
    }
    node->setTexture(window()->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel));
    node->setFiltering(QSGTexture::Linear);
    node->setRect(boundingRect());
    return node;
}

} // namespace mirvalo
