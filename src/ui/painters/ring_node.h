#pragma once

#include "ui/painters/ring_paint.h"

#include <QSGNode>
#include <QSizeF>

class QSGGeometryNode;
class QSGOpacityNode;
class QSGTransformNode;

namespace mirvalo {

class LitRingMaterial;

// One frame of the ring: what RingItem hands to the scene graph.
struct RingFrame {
    QSizeF box;
    qreal ringSize = 0;
    RingLook look = RingLook::disconnected;
    qreal phase = 0;
    qreal grow = 0;
    RingColors colors;
    // One device pixel in item units.
    qreal fringe = 1;
};

// The ring as scene-graph geometry. What stands still in a look is built once per size, palette
// and look; a frame of the loop only turns the gold arc, fades the dot, or moves the pulse of the
// connected look, whose glow, pulse and ring are one shaded square (and, for 300 ms, replaces the
// vertices of the growing green arc). Nothing is rasterised on the CPU.
class RingNode : public QSGNode {
public:
    RingNode();
    void update(const RingFrame& frame);

private:
    struct Still {
        QSizeF box;
        qreal ringSize = -1;
        RingLook look = RingLook::disconnected;
        RingColors colors;
        qreal fringe = 0;
        bool operator==(const Still& other) const;
    };
    void rebuild(const RingFrame& frame);
    void updatePulse(const RingFrame& frame);
    void updateGreen(const RingFrame& frame);

    void showLit(const RingFrame& frame);
    LitRingMaterial* litMaterial() const;

    // Drawn in this order: the still layer, the moving one (turned and faded), the connected look
    // (glow, pulse and the full green ring), the green arc while it grows.
    QSGGeometryNode* _still;
    QSGOpacityNode* _fade;
    QSGTransformNode* _turn;
    QSGGeometryNode* _moving;
    QSGGeometryNode* _lit;
    QSGGeometryNode* _green;
    Still _built;
    qreal _phase = -1;
    qreal _grow = -1;
};

} // namespace mirvalo
