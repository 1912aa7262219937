#pragma once
// Screen colours as the painted pixels read back (QRgb, 0xRRGGBB), shared by
// the painting tests.

#include <QColor>

inline constexpr QRgb kWhite = 0xFFFFFF;
inline constexpr QRgb kBlack = 0x000000;
inline constexpr QRgb kGrey = 0x808080;
inline constexpr QRgb kRed = 0xFF0000;
inline constexpr QRgb kGreen = 0x00FF00;
// The button face and the light line of the standard button look.
inline constexpr QRgb kFace = 0xF0F0F0;
inline constexpr QRgb kLine = 0xC0C0C0;
