/*
 * Draws the Telegram mark by passing the item's current width and height to paintTelegram, with
 * antialiasing on.
 */
#include "ui/painters/telegram_item.h"

#include "ui/painters/ring_paint.h"

namespace mirvalo {

TelegramItem::TelegramItem(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void TelegramItem::paint(QPainter* painter) {
    paintTelegram(*painter, width(), height());
}

} // namespace mirvalo
