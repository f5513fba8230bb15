#include "ui/painters/ring_item.h"

#include <QPainter>

namespace mirvalo {

RingItem::RingItem(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

template <typename T> void RingItem::assign(T& field, const T& value, void (RingItem::*signal)()) {
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT(this->*signal)();
    update();
}

void RingItem::setStatus(int status) {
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

void RingItem::paint(QPainter* painter) {
    paintRing(*painter, boundingRect().center(), _ringSize, ringLook(_status, _health), _phase, _grow,
              RingColors{_gold, _green, _red, _warn});
}

} // namespace mirvalo
