#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

namespace mirvalo {

// The Telegram mark of TelegramLogo; it fills the item.
class TelegramItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TelegramPainter)
public:
    explicit TelegramItem(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
};

} // namespace mirvalo
