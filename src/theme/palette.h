#pragma once

#include <QRgb>

namespace mirvalo {

// The thirteen colour roles of one palette (0xAARRGGBB) and whether it is the light one.
struct MPalette {
    QRgb bg;       // window background, quiet-background base
    QRgb bg2;      // input fill, flag-disc ground, secondary panels
    QRgb card;     // card surface
    QRgb card2;    // raised or selected tile
    QRgb gold;     // brand accent
    QRgb gold2;    // second stop of gold gradients
    QRgb mint;     // muted text, hints, inactive icons
    QRgb green;    // success, connected
    QRgb red;      // errors
    QRgb ink;      // text and icons on gold
    QRgb warn;     // warnings, no traffic, notes
    QRgb text;     // main text
    QRgb hairline; // dividers and 1-pixel borders
    bool isLight;
};

inline constexpr MPalette kLightPalette{
    0xFFF4F2EC, 0xFFFBFAF5, 0xFFFBFAF5, 0xFFF1EFE7, 0xFFB6923A, 0xFFC8A84B, 0xFF5E6F66,
    0xFF2E8B57, 0xFFC0483E, 0xFF14241B, 0xFFB07D12, 0xFF14241B, 0x1F14241B, true,
};

inline constexpr MPalette kDarkPalette{
    0xFF0E1A14, 0xFF12241B, 0xFF182E23, 0xFF1E362A, 0xFFC8A84B, 0xFFD8BC6A, 0xFF8FA79A,
    0xFF4CAF80, 0xFFD9564A, 0xFF0E1A14, 0xFFE0A24A, 0xFFECF1EE, 0x24C8A84B, false,
};

} // namespace mirvalo
