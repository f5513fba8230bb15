/*
 * A QML item that keeps a country code and three colours and paints a disc from them. One
 * `changed` signal serves all four properties, so bindings on one also re-evaluate when another
 * changes.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

namespace mirvalo {

// The drawn country disc of MFlagDisc; the disc fills the item's width.
class FlagDiscItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FlagDiscPainter)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QColor gold MEMBER _gold WRITE setGold NOTIFY changed)
    Q_PROPERTY(QColor mint MEMBER _mint WRITE setMint NOTIFY changed)
    Q_PROPERTY(QColor bg2 MEMBER _bg2 WRITE setBg2 NOTIFY changed)
public:
    explicit FlagDiscItem(QQuickItem* parent = nullptr);

    // In lower case, whatever case was set.
    QString code() const { return _code; }
    void setCode(const QString& code);
    void setGold(const QColor& color);
    void setMint(const QColor& color);
    void setBg2(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    void assign(QColor& field, const QColor& value);

    QString _code;
    // The colours are invalid QColors until they are set.
    QColor _gold;
    QColor _mint;
    QColor _bg2;
};

} // namespace mirvalo
