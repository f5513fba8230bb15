#pragma once

#include "ui/painters/ring_paint.h"

#include <QQuickItem>
#include <QtQml/qqml.h>

namespace mirvalo {

// The drawn part of MRingControl. The item is larger than the control (the glow reaches past the
// ring); `ringSize` is the control's side and the ring is centred in the item. It draws with
// scene-graph geometry (RingNode); under the software renderer, which has no such geometry, it paints
// the same picture with paintRing.
class RingItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(RingPainter)
    Q_PROPERTY(int status READ status WRITE setStatus NOTIFY lookChanged)
    Q_PROPERTY(int health READ health WRITE setHealth NOTIFY lookChanged)
    Q_PROPERTY(qreal ringSize MEMBER _ringSize WRITE setRingSize NOTIFY ringSizeChanged)
    Q_PROPERTY(qreal phase MEMBER _phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(qreal grow MEMBER _grow WRITE setGrow NOTIFY growChanged)
    Q_PROPERTY(QColor gold MEMBER _gold WRITE setGold NOTIFY colorsChanged)
    Q_PROPERTY(QColor green MEMBER _green WRITE setGreen NOTIFY colorsChanged)
    Q_PROPERTY(QColor red MEMBER _red WRITE setRed NOTIFY colorsChanged)
    Q_PROPERTY(QColor warn MEMBER _warn WRITE setWarn NOTIFY colorsChanged)
    // What the control shows for the state: the look (RingLook) and the key of its word.
    Q_PROPERTY(int look READ look NOTIFY lookChanged)
    Q_PROPERTY(QString wordKey READ wordKey NOTIFY lookChanged)
    // The look has moving parts: the connecting arc, the pulse, the fading dot.
    Q_PROPERTY(bool animated READ animated NOTIFY lookChanged)
public:
    explicit RingItem(QQuickItem* parent = nullptr);

    int status() const { return static_cast<int>(_status); }
    int health() const { return static_cast<int>(_health); }
    void setStatus(int status);
    void setHealth(int health);
    void setRingSize(qreal size);
    void setPhase(qreal phase);
    void setGrow(qreal grow);
    void setGold(const QColor& color);
    void setGreen(const QColor& color);
    void setRed(const QColor& color);
    void setWarn(const QColor& color);

    int look() const { return static_cast<int>(ringLook(_status, _health)); }
    QString wordKey() const { return ringWordKey(_status, _health); }
    bool animated() const;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

Q_SIGNALS:
    void lookChanged();
    void ringSizeChanged();
    void phaseChanged();
    void growChanged();
    void colorsChanged();

private:
    QSGNode* paintedNode(QSGNode* old);
    template <typename T> void assign(T& field, const T& value, void (RingItem::*signal)());

    VpnStatus _status = VpnStatus::disconnected;
    TunnelHealth _health = TunnelHealth::unknown;
    qreal _ringSize = 220;
    qreal _phase = 0;
    qreal _grow = 0;
    QColor _gold;
    QColor _green;
    QColor _red;
    QColor _warn;
};

} // namespace mirvalo
