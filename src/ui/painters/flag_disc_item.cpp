/*
 * Holds what the disc is drawn from. Each setter compares first, and a real change emits `changed`
 * and schedules a repaint, in which the stored values go to paintFlagDisc.
 */
#include "ui/painters/flag_disc_item.h"

#include "ui/painters/ring_paint.h"

#include <QPainter>

namespace mirvalo {

FlagDiscItem::FlagDiscItem(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void FlagDiscItem::setCode(const QString& code) {
    // Lowered before the comparison, so "DE" after "de" counts as no change and repaints nothing.
    const QString lower = code.toLower();
    if (lower == _code) {
        return;
    }
    _code = lower;
    Q_EMIT changed();
    update();
}

void FlagDiscItem::assign(QColor& field, const QColor& value) {
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT changed();
    update();
}

void FlagDiscItem::setGold(const QColor& color) {
    assign(_gold, color);
}
void FlagDiscItem::setMint(const QColor& color) {
    assign(_mint, color);
}
void FlagDiscItem::setBg2(const QColor& color) {
    assign(_bg2, color);
}

void FlagDiscItem::paint(QPainter* painter) {
    paintFlagDisc(*painter, width(), _code, _gold, _mint, _bg2);
}

} // namespace mirvalo
