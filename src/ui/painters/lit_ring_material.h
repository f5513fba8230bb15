#pragma once

#include <QColor>
#include <QPointF>
#include <QSGMaterial>

namespace mirvalo {

// What the connected ring draws in one pass: the glow, the pulse and the full green ring, each a
// function of the distance from the centre, worked out per pixel by a shader. A frame of the loop
// changes two numbers and a colour; no vertex is rebuilt or uploaded.
struct LitRing {
    QPointF centre;
    qreal radius = 0;
    qreal ringWidth = 0;
    // Plain colours with their alpha, premultiplied on their way to the shader.
    QColor ringColor{Qt::transparent};
    qreal glowRadius = 0;
    // The glow keeps its colour out to this share of its radius, then fades to nothing at the rim.
    qreal glowSolid = 0;
    QColor glowColor{Qt::transparent};
    qreal pulseRadius = 0;
    qreal pulseWidth = 0;
    QColor pulseColor{Qt::transparent};
    // One device pixel in item units: the width over which every edge fades.
    qreal fringe = 1;
};

class LitRingMaterial : public QSGMaterial {
public:
    LitRingMaterial();
    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode mode) const override;
    int compare(const QSGMaterial* other) const override;

    LitRing ring;
};

} // namespace mirvalo
