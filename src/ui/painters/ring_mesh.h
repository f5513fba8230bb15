#pragma once

#include <QColor>
#include <QPointF>
#include <QSGGeometry>
#include <vector>

namespace mirvalo {

// Triangles of the ring's outlines and discs for the scene graph, with colours per vertex
// (premultiplied). Edges fade out over `fringe` (one device pixel), which is how the raster engine's
// coverage looks along an edge: a stroke of width s covers a pixel by the overlap of the two, so its
// cross-section rises over one pixel, stays full for s − 1 and falls over one pixel.
class RingMesh {
public:
    explicit RingMesh(qreal fringe);

    // An outline of `width` on the circle of `radius`, from `start` sweeping `sweep` (radians, 0 to
    // the right, positive clockwise), with round or flat ends.
    void stroke(QPointF centre, qreal radius, qreal width, qreal start, qreal sweep, const QColor& color,
                bool roundCaps);
    void disc(QPointF centre, qreal radius, const QColor& color);

    bool isEmpty() const { return _vertices.empty(); }
    // Copies the triangles into `geometry` (ColoredPoint2D vertices, 32-bit indices).
    void fill(QSGGeometry& geometry) const;

private:
    using Vertex = QSGGeometry::ColoredPoint2D;
    quint32 add(QPointF at, const QColor& premultiplied, qreal coverage);
    void triangle(quint32 a, quint32 b, quint32 c);
    void quad(quint32 a, quint32 b, quint32 c, quint32 d);
    void cap(QPointF at, QPointF radial, QPointF outward, qreal half, const QColor& color);
    int steps(qreal radius, qreal sweep) const;

    qreal _fringe;
    std::vector<Vertex> _vertices;
    std::vector<quint32> _indices;
};

} // namespace mirvalo
