#include "ui/painters/ring_node.h"

#include "theme/m_colors.h"
#include "ui/painters/ring_mesh.h"

#include <QSGGeometryNode>
#include <QSGOpacityNode>
#include <QSGTransformNode>
#include <QSGVertexColorMaterial>
#include <algorithm>
#include <numbers>

namespace mirvalo {

namespace {

constexpr qreal kPi = std::numbers::pi;
constexpr qreal kStroke = 2.5;
constexpr qreal kPulseStroke = 1.5;
constexpr qreal kDot = 4.5;

QSGGeometryNode* meshNode() {
    auto* node = new QSGGeometryNode;
    auto* geometry =
        new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    return node;
}

void show(QSGGeometryNode* node, const RingMesh& mesh) {
    mesh.fill(*node->geometry());
    node->markDirty(QSGNode::DirtyGeometry);
}

QPointF centreOf(const RingFrame& frame) {
    return {frame.box.width() / 2, frame.box.height() / 2};
}

qreal radiusOf(const RingFrame& frame) {
    return 0.44 * frame.ringSize;
}

} // namespace

bool RingNode::Still::operator==(const Still& other) const {
    return box == other.box && ringSize == other.ringSize && look == other.look &&
           colors.gold == other.colors.gold && colors.green == other.colors.green &&
           colors.red == other.colors.red && colors.warn == other.colors.warn && fringe == other.fringe;
}

RingNode::RingNode()
    : _still(meshNode())
    , _fade(new QSGOpacityNode)
    , _turn(new QSGTransformNode)
    , _moving(meshNode())
    , _green(meshNode()) {
    appendChildNode(_still);
    appendChildNode(_fade);
    _fade->appendChildNode(_turn);
    _turn->appendChildNode(_moving);
    appendChildNode(_green);
}

void RingNode::update(const RingFrame& frame) {
    const Still still{frame.box, frame.ringSize, frame.look, frame.colors, frame.fringe};
    if (!(still == _built)) {
        _built = still;
        rebuild(frame);
        _phase = -1;
        _grow = -1;
    }
    const QPointF c = centreOf(frame);
    switch (frame.look) {
    case RingLook::connecting: {
        // The arc is built at the top; the loop turns it once around the centre.
        QMatrix4x4 turn;
        turn.translate(static_cast<float>(c.x()), static_cast<float>(c.y()));
        turn.rotate(static_cast<float>(frame.phase * 360.0), 0, 0, 1);
        turn.translate(static_cast<float>(-c.x()), static_cast<float>(-c.y()));
        _turn->setMatrix(turn);
        break;
    }
    case RingLook::noTraffic:
        _fade->setOpacity((1 - frame.phase) * 0.5 + 0.5);
        break;
    case RingLook::connected:
        updatePulse(frame);
        updateGreen(frame);
        break;
    case RingLook::disconnected:
    case RingLook::error:
        break;
    }
}

void RingNode::rebuild(const RingFrame& frame) {
    const QPointF c = centreOf(frame);
    const qreal r = radiusOf(frame);
    const RingColors& colors = frame.colors;
    const QColor track = MColors::alpha(colors.gold, 0.28);
    const QPointF top(c.x(), c.y() - r);
    RingMesh still(frame.fringe);
    RingMesh moving(frame.fringe);
    switch (frame.look) {
    case RingLook::disconnected:
        still.stroke(c, r, kStroke, 0, 2 * kPi, track, false);
        still.disc(top, kDot, colors.gold);
        break;
    case RingLook::connecting:
        still.stroke(c, r, kStroke, 0, 2 * kPi, track, false);
        moving.stroke(c, r, kStroke, -kPi / 2, 0.7 * kPi, colors.gold, true);
        break;
    case RingLook::connected:
        still.glow(c, 1.32 * r, 0.62, MColors::alpha(colors.gold, 0.22));
        break;
    case RingLook::noTraffic:
        still.stroke(c, r, kStroke, 0, 2 * kPi, colors.warn, false);
        moving.disc(top, kDot, colors.warn);
        break;
    case RingLook::error:
        still.stroke(c, r, kStroke, -0.35 * kPi, 1.7 * kPi, colors.red, true);
        break;
    }
    show(_still, still);
    show(_moving, moving);
    show(_green, RingMesh(frame.fringe));
    _turn->setMatrix(QMatrix4x4());
    _fade->setOpacity(1);
}

void RingNode::updatePulse(const RingFrame& frame) {
    if (frame.phase == _phase) {
        return;
    }
    _phase = frame.phase;
    RingMesh pulse(frame.fringe);
    pulse.stroke(centreOf(frame), (1 + 0.22 * frame.phase) * radiusOf(frame), kPulseStroke, 0, 2 * kPi,
                 MColors::alpha(frame.colors.gold, (1 - frame.phase) * 0.45), false);
    show(_moving, pulse);
}

void RingNode::updateGreen(const RingFrame& frame) {
    // Past its growth the green ring is still: built once.
    const qreal grow = std::clamp(frame.grow, 0.0, 1.0);
    if (grow == _grow) {
        return;
    }
    _grow = grow;
    RingMesh green(frame.fringe);
    if (grow >= 1) {
        green.stroke(centreOf(frame), radiusOf(frame), kStroke, 0, 2 * kPi, frame.colors.green, false);
    } else if (grow > 0) {
        green.stroke(centreOf(frame), radiusOf(frame), kStroke, -kPi / 2, grow * 2 * kPi, frame.colors.green,
                     true);
    }
    show(_green, green);
}

} // namespace mirvalo
