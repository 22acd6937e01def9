// SPDX-License-Identifier: MIT
// TColor: the colour values the grid and the windows name colours by.
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

namespace vostrel {

// A colour value 0x00BBGGRR (red in the lowest byte); a value with the top byte 0xFF (negative)
// names one of the system's colours by its index in the lowest byte.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
inline constexpr TColor clHighlight = static_cast<TColor>(0xFF00000Du);
inline constexpr TColor clHighlightText = static_cast<TColor>(0xFF00000Eu);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010u);
inline constexpr TColor clGrayText = static_cast<TColor>(0xFF000011u);
inline constexpr TColor clBtnText = static_cast<TColor>(0xFF000012u);
inline constexpr TColor clBtnHighlight = static_cast<TColor>(0xFF000014u);

// The Qt colour of a TColor; system colours come from the given palette.
QColor ColorFromTColor(TColor color, const QPalette& palette);
// The TColor of an RGB colour (alpha is dropped).
TColor TColorFromColor(const QColor& color);
} // namespace vostrel
