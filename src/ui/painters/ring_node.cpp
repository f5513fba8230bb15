/*
 * Keeps the ring's scene-graph nodes and changes as little as possible per frame. update compares
 * everything but phase and growth with what was last built and rebuilds the meshes only on a
 * difference. After that a frame of the loop costs a matrix, an opacity or a few shader values,
 * depending on the look. The connected look is drawn by a shader on one square, apart from its
 * green arc while that grows; the other looks use vertex meshes.
 */
#include "ui/painters/ring_node.h"

#include "theme/m_colors.h"
#include "ui/painters/lit_ring_material.h"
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
// The glow reaches 1.32 radii and keeps its colour to 0.62 of that; the pulse swells to 1.22 radii.
constexpr qreal kGlow = 1.32;
constexpr qreal kGlowSolid = 0.62;
constexpr qreal kPulseGrowth = 0.22;

QSGGeometryNode* meshNode() {
    auto* node = new QSGGeometryNode;
    auto* geometry =
        new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setMaterial(new QSGVertexColorMaterial);
    // The node deletes its geometry and material with itself, so nothing else may delete them.
    node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    return node;
}

QSGGeometryNode* litNode() {
    auto* node = new QSGGeometryNode;
    // No indices: the square is a strip of four corners, allocated by showLit when the look needs
    // it.
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
    geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    node->setGeometry(geometry);
    node->setMaterial(new LitRingMaterial);
    node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    return node;
}

void show(QSGGeometryNode* node, const RingMesh& mesh) {
    // A node without vertices was left out of every batch, and a change of geometry alone does not
    // bring it back: the renderer batches it again on a change of material.
    const bool wasEmpty = node->geometry()->vertexCount() == 0;
    mesh.fill(*node->geometry());
    node->markDirty(wasEmpty ? QSGNode::DirtyGeometry | QSGNode::DirtyMaterial : QSGNode::DirtyGeometry);
}

QPointF centreOf(const RingFrame& frame) {
    return {frame.box.width() / 2, frame.box.height() / 2};
}

qreal radiusOf(const RingFrame& frame) {
    // A ring size of 220 gives a radius of 96.8.
    return 0.44 * frame.ringSize;
}

} // namespace

// Phase and growth are left out on purpose: they change from frame to frame and must not cause a
// rebuild.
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
    , _lit(litNode())
    , _green(meshNode()) {
    // Children are drawn in the order they are appended: still parts first, then moving parts, the
    // lit square and the green arc on top. The moving mesh sits under both the fade and the turn,
    // so either can change without touching its vertices.
    appendChildNode(_still);
    appendChildNode(_fade);
    _fade->appendChildNode(_turn);
    _turn->appendChildNode(_moving);
    appendChildNode(_lit);
    appendChildNode(_green);
}

void RingNode::update(const RingFrame& frame) {
    const Still still{frame.box, frame.ringSize, frame.look, frame.colors, frame.fringe};
    if (!(still == _built)) {
        _built = still;
        rebuild(frame);
        // A phase or growth from 0 to 1 cannot equal −1, so the connected look's two updates below
        // run in full after a rebuild, which has cleared their results.
        _phase = -1;
        _grow = -1;
    }
    const QPointF c = centreOf(frame);
    switch (frame.look) {
    case RingLook::connecting: {
        // The arc is built at the top; the loop turns it once around the centre.
        QMatrix4x4 turn;
        // The steps apply to a point in reverse order: the centre moves to the origin, the turn
        // happens there, then it moves back. Phase 0.25 is a quarter turn clockwise.
        turn.translate(static_cast<float>(c.x()), static_cast<float>(c.y()));
        turn.rotate(static_cast<float>(frame.phase * 360.0), 0, 0, 1);
        turn.translate(static_cast<float>(-c.x()), static_cast<float>(-c.y()));
        _turn->setMatrix(turn);
        break;
    }
    case RingLook::noTraffic:
        // Fades from 1 at phase 0 through 0.75 at half to 0.5 at phase 1.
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
        // Starts at the top and covers 0.7π, or 126 degrees.
        moving.stroke(c, r, kStroke, -kPi / 2, 0.7 * kPi, colors.gold, true);
        break;
    case RingLook::connected:
        // Both meshes stay empty, and showing them below removes what the previous look left
        // there.
        break;
    case RingLook::noTraffic:
        still.stroke(c, r, kStroke, 0, 2 * kPi, colors.warn, false);
        moving.disc(top, kDot, colors.warn);
        break;
    case RingLook::error:
        // Runs from −63 degrees over 306 degrees, which leaves a gap of 54 degrees centred on the
        // top.
        still.stroke(c, r, kStroke, -0.35 * kPi, 1.7 * kPi, colors.red, true);
        break;
    }
    show(_still, still);
    show(_moving, moving);
    show(_green, RingMesh(frame.fringe));
    showLit(frame);
    // Clears what the previous look left: the noTraffic dot would otherwise stay turned by the
    // connecting arc's last angle, and the arc could inherit the dot's fading.
    _turn->setMatrix(QMatrix4x4());
    _fade->setOpacity(1);
}

LitRingMaterial* RingNode::litMaterial() const {
    return static_cast<LitRingMaterial*>(_lit->material());
}

// The connected look's square: as wide as the glow, or empty in every other look.
void RingNode::showLit(const RingFrame& frame) {
    QSGGeometry* geometry = _lit->geometry();
    if (frame.look != RingLook::connected) {
        // Without vertices nothing is drawn, so the material may keep its old values.
        geometry->allocate(0);
        _lit->markDirty(QSGNode::DirtyGeometry);
        return;
    }
    const QPointF c = centreOf(frame);
    const qreal r = radiusOf(frame);
    // Half the square's side: the larger of the glow and the fully grown pulse, plus a fringe for
    // the soft edge. At radius 96.8 the glow wins, 127.8 against 119.6; below a radius of 15 the
    // pulse does.
    const qreal reach = std::max(kGlow * r, (1 + kPulseGrowth) * r + kPulseStroke) + frame.fringe;
    geometry->allocate(4);
    QSGGeometry::updateRectGeometry(geometry, QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach));
    LitRing& lit = litMaterial()->ring;
    // Starts from defaults, so pulse and ring stay transparent until updatePulse and updateGreen
    // fill them in.
    lit = LitRing{};
    lit.centre = c;
    lit.radius = r;
    lit.ringWidth = kStroke;
    lit.glowRadius = kGlow * r;
    lit.glowSolid = kGlowSolid;
    lit.glowColor = MColors::alpha(frame.colors.gold, 0.22);
    lit.pulseWidth = kPulseStroke;
    lit.fringe = frame.fringe;
    _lit->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
}

void RingNode::updatePulse(const RingFrame& frame) {
    if (frame.phase == _phase) {
        return;
    }
    _phase = frame.phase;
    LitRing& lit = litMaterial()->ring;
    // Grows as it fades: at phase 0 it lies on the ring with alpha 0.45, at 0.5 it is at 1.11
    // radii with 0.225, and at 1 it is gone.
    lit.pulseRadius = (1 + kPulseGrowth * frame.phase) * radiusOf(frame);
    lit.pulseColor = MColors::alpha(frame.colors.gold, (1 - frame.phase) * 0.45);
    _lit->markDirty(QSGNode::DirtyMaterial);
}

void RingNode::updateGreen(const RingFrame& frame) {
    // Past its growth the green ring is still: built once.
    const qreal grow = std::clamp(frame.grow, 0.0, 1.0);
    if (grow == _grow) {
        return;
    }
    _grow = grow;
    // The full ring is drawn with the glow and the pulse; only the growing arc has vertices of its own.
    litMaterial()->ring.ringColor = grow >= 1 ? frame.colors.green : QColor(Qt::transparent);
    _lit->markDirty(QSGNode::DirtyMaterial);
    RingMesh green(frame.fringe);
    if (grow > 0 && grow < 1) {
        // A growth of 0.25 sweeps 90 degrees, from the top to the right.
        green.stroke(centreOf(frame), radiusOf(frame), kStroke, -kPi / 2, grow * 2 * kPi, frame.colors.green,
                     true);
    }
    // Also called with an empty mesh, which removes the arc once the ring is full.
    show(_green, green);
}

} // namespace mirvalo
