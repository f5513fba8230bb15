/*
 * Feeds the lit ring's parameters to its shaders. The scene graph asks the material for its type
 * and a shader; before drawing, the shader copies the material's `ring` into a uniform block laid
 * out as the compiled shaders expect. Whoever changes `ring` has to mark the node's material dirty
 * for the new values to be picked up.
 */
#include "ui/painters/lit_ring_material.h"

#include <QSGMaterialShader>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>

namespace mirvalo {

namespace {

// The shaders' uniform block, std140.
struct Uniforms {
    std::array<float, 16> matrix;
    std::array<float, 4> glowColor;
    std::array<float, 4> pulseColor;
    std::array<float, 4> ringColor;
    std::array<float, 2> centre;
    float radius;
    float pulseRadius;
    float glowRadius;
    float glowSolid;
    float fringe;
    float opacity;
    float pulseWidth;
    float ringWidth;
};
// These offsets pin the layout: a 64-byte matrix and three 16-byte colours put `centre` at 64 + 48
// = 112. A field added or moved here needs the same change in the shaders.
static_assert(offsetof(Uniforms, glowColor) == 64);
static_assert(offsetof(Uniforms, centre) == 112);
static_assert(offsetof(Uniforms, opacity) == 140);
static_assert(sizeof(Uniforms) == 152);

// Scales the colour by its alpha, as the scene graph's blending expects: red at alpha 0.5 becomes
// (0.5, 0, 0, 0.5).
std::array<float, 4> premultiplied(const QColor& color) {
    const QColor c = color.toRgb();
    const float a = c.alphaF();
    return {c.redF() * a, c.greenF() * a, c.blueF() * a, a};
}

class LitRingShader : public QSGMaterialShader {
public:
    LitRingShader() {
        setShaderFileName(VertexStage, QStringLiteral(":/mirvalo/shaders/lit_ring.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/mirvalo/shaders/lit_ring.frag.qsb"));
    }

    bool updateUniformData(RenderState& state, QSGMaterial* newMaterial, QSGMaterial* /*old*/) override {
        const LitRing& ring = static_cast<LitRingMaterial*>(newMaterial)->ring;
        Uniforms u{};
        // Both sides are 16 floats in column-major order, so the matrix can be copied as it is.
        std::memcpy(u.matrix.data(), state.combinedMatrix().constData(), sizeof u.matrix);
        u.glowColor = premultiplied(ring.glowColor);
        u.pulseColor = premultiplied(ring.pulseColor);
        u.ringColor = premultiplied(ring.ringColor);
        u.centre = {static_cast<float>(ring.centre.x()), static_cast<float>(ring.centre.y())};
        u.radius = static_cast<float>(ring.radius);
        u.pulseRadius = static_cast<float>(ring.pulseRadius);
        u.glowRadius = static_cast<float>(ring.glowRadius);
        u.glowSolid = static_cast<float>(ring.glowSolid);
        u.fringe = static_cast<float>(ring.fringe);
        // The opacity inherited from the nodes above; it is passed separately and is not part of
        // the premultiplied colours.
        u.opacity = state.opacity();
        u.pulseWidth = static_cast<float>(ring.pulseWidth);
        u.ringWidth = static_cast<float>(ring.ringWidth);
        // The block's size comes from the compiled shaders; never write past it.
        QByteArray* buffer = state.uniformData();
        std::memcpy(buffer->data(), &u, std::min(sizeof u, static_cast<size_t>(buffer->size())));
        // The pulse moves on every frame: always written.
        return true;
    }
};

} // namespace

LitRingMaterial::LitRingMaterial() {
    // Per-pixel distances need the item's own coordinates: never merged with other geometry.
    setFlag(Blending | RequiresFullMatrix);
}

QSGMaterialType* LitRingMaterial::type() const {
    // One static object for all instances: its address is the identity by which the renderer
    // reuses a shader among materials.
    static QSGMaterialType type;
    return &type;
}

QSGMaterialShader* LitRingMaterial::createShader(QSGRendererInterface::RenderMode /*mode*/) const {
    return new LitRingShader;
}

int LitRingMaterial::compare(const QSGMaterial* other) const {
    // Two rings never share a draw call; the same material always compares equal.
    if (this == other) {
        return 0;
    }
    // std::less orders unrelated pointers consistently, which a bare `<` does not guarantee, and
    // swapping the operands flips the sign.
    return std::less<const QSGMaterial*>()(this, other) ? -1 : 1;
}

} // namespace mirvalo
