/*
 * Swaps the palette as a whole and derives translucent colours.
 */
#include "theme/m_colors.h"

#include <cstring>

namespace mirvalo {

void MColors::setPalette(const MPalette& palette) {
    if (std::memcmp(&palette, &_palette, sizeof(MPalette)) == 0) {
        return;
    }
    _palette = palette;
    Q_EMIT changed();
}

QColor MColors::alpha(const QColor& color, qreal opacity) {
    QColor result = color;
    // Scales the existing alpha: 0.5 on a half-transparent colour gives about 0.25. Opacity is
    // clamped first.
    result.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return result;
}

} // namespace mirvalo
