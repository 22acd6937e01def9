// SPDX-License-Identifier: MIT
#pragma once
// Where a picture lies in the widget that shows it, and the arithmetic between the two.

#include <QPoint>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <optional>

namespace vostrel {

// a * b / c with a 64-bit product, rounded to the nearest integer, halves away from zero; none
// when c is 0 or the result does not fit 32 bits.
std::optional<std::int32_t> MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// Where the picture lies in a THotImage: the picture's size (Wp, Hp), the window origin (always
// 0, 0), and the rectangle the picture is drawn into (size Wd, Hd at Ld, Td in the widget).
struct TPictureMapping {
    std::int32_t Wp = 0, Hp = 0;
    std::int32_t Wx = 0, Wy = 0;
    std::int32_t Wd = 0, Hd = 0;
    std::int32_t Ld = 0, Td = 0;

    bool Scaled() const { return Wd != Wp || Hd != Hp; }
    // The picture point under a widget point; none where the drawn picture has no size.
    std::optional<QPoint> ToPicture(QPoint client) const;
    // A picture area in widget pixels: Outer takes every pixel the area touches, Inner only
    // the pixels it covers whole.
    enum class Round { Outer, Inner };
    QRect ToClient(const QRect& picture, Round round = Round::Outer) const;
    // The smallest picture area whose pixels cover the widget rectangle.
    QRect ToPictureBox(const QRect& client) const;
    // Picture coordinates to widget coordinates, for drawing.
    QTransform Transform() const;
};

} // namespace vostrel
