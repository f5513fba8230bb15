/*
 * Builds antialiased strokes and discs as triangles. Each shape walks around its circle in small
 * steps, adds a row of vertices per step and joins it to the row before. Edges are softened by
 * coverage: vertices just outside the outline have coverage 0, those inside carry the full colour,
 * and the GPU interpolates between them. Shapes accumulate in two vectors until fill copies them
 * into a geometry.
 */
#include "ui/painters/ring_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace mirvalo {

namespace {

constexpr qreal kPi = std::numbers::pi;
// How far a chord may sag from the true circle, in device pixels.
constexpr qreal kSag = 0.02;

QPointF unit(qreal angle) {
    return {std::cos(angle), std::sin(angle)};
}

QColor premultiplied(const QColor& color) {
    const QColor c = color.toRgb();
    const float a = c.alphaF();
    return QColor::fromRgbF(c.redF() * a, c.greenF() * a, c.blueF() * a, a);
}

// Rounds to a byte, clamped first because casting an out-of-range number would wrap: 0.5 at
// coverage 0.5 is 63.75, so 64.
uchar channel(float value, qreal coverage) {
    return static_cast<uchar>(std::clamp(std::lround(value * coverage * 255.0), 0L, 255L));
}

} // namespace

// A fringe of zero or less becomes 1, since it is used as a divisor later.
RingMesh::RingMesh(qreal fringe)
    : _fringe(fringe > 0 ? fringe : 1.0) {}

int RingMesh::steps(qreal radius, qreal sweep) const {
    const qreal sag = kSag * _fringe;
    // A chord over angle t sags r(1 − cos(t/2)), solved here for t. Radius 100 with fringe 1 gives
    // 0.04 radians, so a full turn takes 158 steps. A radius within the sag takes a fixed step,
    // which also avoids dividing by zero.
    const qreal step = radius > sag ? 2 * std::acos(1 - sag / radius) : kPi / 4;
    return std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / step)), 4, 4096);
}

// Coverage scales alpha along with the colour, so the vertex stays premultiplied. The returned
// index is what triangles refer to.
quint32 RingMesh::add(QPointF at, const QColor& premultipliedColor, qreal coverage) {
    Vertex v;
    v.set(static_cast<float>(at.x()), static_cast<float>(at.y()),
          channel(premultipliedColor.redF(), coverage), channel(premultipliedColor.greenF(), coverage),
          channel(premultipliedColor.blueF(), coverage), channel(premultipliedColor.alphaF(), coverage));
    _vertices.push_back(v);
    return static_cast<quint32>(_vertices.size() - 1);
}

void RingMesh::triangle(quint32 a, quint32 b, quint32 c) {
    _indices.insert(_indices.end(), {a, b, c});
}

// `a`–`b` is one edge and `c`–`d` the opposite one in the same direction; the two triangles share
// the diagonal `b`–`c`.
void RingMesh::quad(quint32 a, quint32 b, quint32 c, quint32 d) {
    triangle(a, b, c);
    triangle(b, d, c);
}

void RingMesh::stroke(QPointF centre, qreal radius, qreal width, qreal start, qreal sweep,
                      const QColor& color, bool roundCaps) {
    if (width <= 0 || sweep == 0) {
        return;
    }
    const QColor pm = premultiplied(color);
    const qreal half = width / 2;
    // Across the line: fringe, full core, fringe. A line thinner than the fringe has no full core.
    const qreal core = std::max(half - _fringe / 2, 0.0);
    const qreal coreCoverage = std::min(width / _fringe, 1.0);
    // Width 2.5 with fringe 1 gives offsets −1.75, −0.75, 0.75 and 1.75 at full core coverage.
    // Width 0.5 gives −0.75, 0, 0 and 0.75, with a coverage of 0.5 at the middle.
    const std::array<qreal, 4> offsets{-half - _fringe / 2, -core, core, half + _fringe / 2};
    const std::array<qreal, 4> coverage{0, coreCoverage, coreCoverage, 0};
    const int n = steps(radius + half, sweep);
    quint32 previous = 0;
    // One row more than there are steps; on a full circle the last row lands on the first again
    // and closes it.
    for (int i = 0; i <= n; ++i) {
        const QPointF dir = unit(start + sweep * i / n);
        quint32 first = 0;
        for (size_t k = 0; k < offsets.size(); ++k) {
            // The distance stops at the centre: a negative one would put the vertex on the
            // opposite side.
            const quint32 index = add(centre + dir * std::max(radius + offsets[k], 0.0), pm, coverage[k]);
            first = k == 0 ? index : first;
        }
        if (i > 0) {
            // A row's four indices are consecutive, so three quads join it to the previous row:
            // fringe, core, fringe.
            for (quint32 k = 0; k < 3; ++k) {
                quad(previous + k, previous + k + 1, first + k, first + k + 1);
            }
        }
        previous = first;
    }
    // A full circle has no ends to cap.
    if (roundCaps && std::abs(sweep) < 2 * kPi) {
        // The tangent points towards growing angles. The sign of the sweep turns it so that both
        // caps face away from the line, at the start against the direction of travel.
        const qreal turn = sweep > 0 ? 1.0 : -1.0;
        const auto tangent = [](QPointF dir) { return QPointF(-dir.y(), dir.x()); };
        const QPointF first = unit(start);
        const QPointF last = unit(start + sweep);
        cap(centre + first * radius, first, -tangent(first) * turn, half, color);
        cap(centre + last * radius, last, tangent(last) * turn, half, color);
    }
}

// A half disc on the end of a line, turning from `radial` over `outward` to −`radial`.
void RingMesh::cap(QPointF at, QPointF radial, QPointF outward, qreal half, const QColor& color) {
    const QColor pm = premultiplied(color);
    const qreal core = std::max(half - _fringe / 2, 0.0);
    const qreal coreCoverage = std::min(2 * half / _fringe, 1.0);
    const quint32 middle = add(at, pm, coreCoverage);
    const int n = std::max(steps(half + _fringe / 2, kPi), 4);
    quint32 previous = 0;
    for (int i = 0; i <= n; ++i) {
        const qreal angle = kPi * i / n;
        // Angle 0 gives `radial`, a quarter turn `outward` and a half turn −`radial`, so the cap's
        // edge meets the stroke's two sides.
        const QPointF dir = radial * std::cos(angle) + outward * std::sin(angle);
        const quint32 inner = add(at + dir * core, pm, coreCoverage);
        // Its index is `inner` + 1, which the quad below relies on; nothing may be added between
        // the two.
        add(at + dir * (half + _fringe / 2), pm, 0);
        if (i > 0) {
            triangle(middle, previous, inner);
            quad(previous, previous + 1, inner, inner + 1);
        }
        previous = inner;
    }
}

void RingMesh::disc(QPointF centre, qreal radius, const QColor& color) {
    const QColor pm = premultiplied(color);
    // Radius 4.5 with fringe 1 is solid out to 4 and fades to nothing at 5.
    const qreal core = std::max(radius - _fringe / 2, 0.0);
    const quint32 middle = add(centre, pm, 1);
    const int n = steps(radius + _fringe / 2, 2 * kPi);
    quint32 previous = 0;
    for (int i = 0; i <= n; ++i) {
        const QPointF dir = unit(2 * kPi * i / n);
        const quint32 inner = add(centre + dir * core, pm, 1);
        add(centre + dir * (radius + _fringe / 2), pm, 0);
        if (i > 0) {
            triangle(middle, previous, inner);
            quad(previous, previous + 1, inner, inner + 1);
        }
        previous = inner;
    }
}

void RingMesh::fill(QSGGeometry& geometry) const {
    // An empty mesh leaves the geometry with no vertices. The geometry must have been created with
    // coloured points and 32-bit indices, as the typed copies below assume.
    geometry.allocate(static_cast<int>(_vertices.size()), static_cast<int>(_indices.size()));
    std::copy(_vertices.begin(), _vertices.end(), geometry.vertexDataAsColoredPoint2D());
    std::copy(_indices.begin(), _indices.end(), geometry.indexDataAsUInt());
}

} // namespace mirvalo
