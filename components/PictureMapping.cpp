// SPDX-License-Identifier: MIT
#include "PictureMapping.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vostrel {

namespace {

// x * num / den rounded down or up, in 64 bits, kept inside int.
int ScaledFloor(std::int64_t x, std::int64_t num, std::int64_t den) {
    const std::int64_t p = x * num;
    std::int64_t q = p / den;
    // Division truncates toward zero, so an inexact negative quotient is one too high: -7 * 1 / 2
    // gives -3 and becomes -4.
    if ((p % den != 0) && ((p < 0) != (den < 0))) {
        --q;
    }
    // Clamping to half the int range keeps the cast from wrapping and lets ScaledCeil negate the
    // result.
    return static_cast<int>(std::clamp<std::int64_t>(q, std::numeric_limits<int>::min() / 2,
                                                     std::numeric_limits<int>::max() / 2));
}

// Rounding up is rounding the negated value down and negating again: for 7 * 1 / 2, -3.5 goes down
// to -4, which gives 4.
int ScaledCeil(std::int64_t x, std::int64_t num, std::int64_t den) {
    return -ScaledFloor(-x, num, den);
}

} // namespace

std::optional<std::int32_t> MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) {
        return std::nullopt;
    }
    const std::int64_t product = std::int64_t{a} * b;
    // The sign is set aside and the division done on magnitudes, so halves round away from zero on
    // both sides.
    const bool negative = (product < 0) != (c < 0);
    // Magnitudes as unsigned: |a * b| <= 2^62, so twice it plus |c| still fits.
    const std::uint64_t p =
        product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
    const std::uint64_t d =
        c < 0 ? 0 - static_cast<std::uint64_t>(std::int64_t{c}) : static_cast<std::uint64_t>(c);
    // Adding half the divisor rounds to nearest: 7 * 1 / 2 gives (14 + 2) / 4 = 4, and -7 * 1 / 2
    // gives -4.
    const std::uint64_t q = (2 * p + d) / (2 * d);
    // A negative result may reach 2^31, one more than a positive one, as int32 does.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (q > limit) {
        return std::nullopt;
    }
    return negative ? static_cast<std::int32_t>(0 - static_cast<std::int64_t>(q))
                    : static_cast<std::int32_t>(q);
}

std::optional<QPoint> TPictureMapping::ToPicture(QPoint client) const {
    // Taken in 64 bits because the difference of two ints can overflow; what no longer fits 32
    // bits is refused before the casts below.
    const std::int64_t dx = std::int64_t{client.x()} - Ld;
    const std::int64_t dy = std::int64_t{client.y()} - Td;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    if (dx < lo || dx > hi || dy < lo || dy > hi) {
        return std::nullopt;
    }
    if (!Scaled()) {
        // Unscaled the mapping is a shift, also for a picture without size.
        return QPoint(static_cast<int>(dx), static_cast<int>(dy));
    }
    // Wp / Wd undoes the drawing scale: with Wp 100, Wd 300 and dx 5, 500 / 300 rounds to 2.
    const auto x = MulDiv(static_cast<std::int32_t>(dx), Wp, Wd);
    const auto y = MulDiv(static_cast<std::int32_t>(dy), Hp, Hd);
    if (!x || !y) {
        return std::nullopt;
    }
    return QPoint(*x, *y);
}

QRect TPictureMapping::ToClient(const QRect& picture, Round round) const {
    if (picture.isEmpty()) {
        return {};
    }
    const std::int64_t l = picture.left();
    const std::int64_t t = picture.top();
    // Edges are exclusive here, unlike QRect::right(), so that neighbouring areas share an edge
    // when scaled.
    const std::int64_t r = l + picture.width();
    const std::int64_t b = t + picture.height();
    if (!Scaled() || Wp == 0 || Hp == 0) {
        return picture.translated(Ld, Td);
    }
    int left, top, right, bottom;
    // At Wd / Wp = 3 / 2 the picture pixel from 1 to 2 spans 1.5 to 3: Outer gives 1 to 3, Inner 2
    // to 3.
    if (round == Round::Outer) {
        left = ScaledFloor(l, Wd, Wp);
        top = ScaledFloor(t, Hd, Hp);
        right = ScaledCeil(r, Wd, Wp);
        bottom = ScaledCeil(b, Hd, Hp);
    } else {
        left = ScaledCeil(l, Wd, Wp);
        top = ScaledCeil(t, Hd, Hp);
        right = ScaledFloor(r, Wd, Wp);
        bottom = ScaledFloor(b, Hd, Hp);
    }
    // Inner can come out empty: at half size the same pixel spans 0.5 to 1, and both edges round
    // to 1.
    if (right <= left || bottom <= top) {
        return {};
    }
    return QRect(left + Ld, top + Td, right - left, bottom - top);
}

QRect TPictureMapping::ToPictureBox(const QRect& client) const {
    if (!Scaled()) {
        return client.translated(-Ld, -Td);
    }
    if (Wd <= 0 || Hd <= 0 || Wp <= 0 || Hp <= 0) {
        return {};
    }
    const std::int64_t l = std::int64_t{client.left()} - Ld;
    const std::int64_t t = std::int64_t{client.top()} - Td;
    const int left = ScaledFloor(l, Wp, Wd);
    const int top = ScaledFloor(t, Hp, Hd);
    // The far edges round up as the near ones round down: at double size, widget pixels 3 to 5
    // span 1.5 to 2.5 and give picture pixels 1 to 3.
    const int right = ScaledCeil(l + client.width(), Wp, Wd);
    const int bottom = ScaledCeil(t + client.height(), Hp, Hd);
    return QRect(left, top, right - left, bottom - top);
}

QTransform TPictureMapping::Transform() const {
    QTransform t;
    // Shift first, scale second: QTransform applies the later call to the point first, so x 10 at
    // double size with Ld 5 lands on 25.
    t.translate(Ld, Td);
    if (Scaled() && Wp > 0 && Hp > 0) {
        t.scale(static_cast<double>(Wd) / Wp, static_cast<double>(Hd) / Hp);
    }
    return t;
}

} // namespace vostrel
