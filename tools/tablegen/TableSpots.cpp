// SPDX-License-Identifier: MIT
#include "TableSpots.h"

#include "HotImage.h"

#include <QPoint>

#include <memory>

namespace vostrel::tablegen {

namespace {

// Holds the fixed geometry of the 37 number fields and turns it into hot spots. The table is
// ordered by number, so position n describes number n. TableSpots hands it out for the drawing
// code, which centres its ovals on the same boxes, and FillHotSpots converts it into list entries.
// A change to a coordinate therefore moves both the clickable field and its oval, but not the
// lines, which have coordinates of their own.
constexpr TableSpot Rect(int number, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                         std::int32_t mx, std::int32_t my) {
    // A rectangle uses four of the ten coordinates; the rest stay zero.
    return TableSpot{number, false, {l, t, r, b, 0, 0, 0, 0, 0, 0}, mx, my};
}

// The fields leave a line of one or two pixels between neighbours; the mask positions sit on the
// box's corner or one pixel beside it, where the grey drawing lines up best.
constexpr std::array<TableSpot, kSpotCount> kSpots = {{
    {0, true, {8, 24, 97, 8, 186, 25, 186, 40, 8, 40}, 8, 9},
    Rect(1, 8, 42, 65, 67, 9, 42),
    Rect(2, 68, 42, 125, 67, 68, 42),
    Rect(3, 128, 42, 185, 67, 128, 42),
    Rect(4, 8, 69, 66, 94, 8, 69),
    Rect(5, 68, 69, 126, 94, 68, 69),
    Rect(6, 127, 69, 186, 94, 127, 69),
    Rect(7, 8, 96, 66, 120, 8, 96),
    Rect(8, 68, 96, 126, 120, 68, 96),
    Rect(9, 128, 96, 186, 120, 128, 96),
    Rect(10, 8, 123, 66, 147, 8, 123),
    Rect(11, 68, 123, 126, 147, 68, 123),
    Rect(12, 128, 123, 185, 147, 128, 123),
    Rect(13, 8, 149, 66, 174, 8, 149),
    Rect(14, 68, 149, 126, 174, 68, 149),
    Rect(15, 128, 149, 186, 174, 128, 149),
    Rect(16, 8, 176, 66, 200, 8, 176),
    Rect(17, 68, 176, 127, 200, 68, 176),
    Rect(18, 128, 176, 186, 200, 128, 176),
    Rect(19, 8, 203, 66, 228, 8, 202),
    Rect(20, 68, 203, 126, 228, 68, 202),
    Rect(21, 128, 203, 186, 228, 128, 202),
    Rect(22, 8, 229, 66, 254, 8, 229),
    Rect(23, 68, 229, 126, 254, 68, 229),
    Rect(24, 128, 229, 186, 254, 128, 229),
    Rect(25, 8, 256, 66, 281, 8, 255),
    Rect(26, 68, 256, 126, 281, 68, 255),
    Rect(27, 128, 256, 185, 281, 128, 255),
    Rect(28, 8, 283, 66, 308, 8, 282),
    Rect(29, 68, 283, 127, 308, 67, 282),
    Rect(30, 128, 283, 186, 308, 128, 282),
    Rect(31, 8, 309, 66, 335, 8, 308),
    Rect(32, 68, 309, 126, 335, 68, 308),
    Rect(33, 128, 309, 186, 335, 128, 308),
    Rect(34, 8, 335, 66, 360, 8, 335),
    Rect(35, 68, 335, 126, 360, 68, 335),
    Rect(36, 128, 335, 186, 360, 128, 335),
}};

} // namespace

// The reference is to a constant with static lifetime, so callers may keep it.
const std::array<TableSpot, kSpotCount>& TableSpots() {
    return kSpots;
}

// Replaces the whole content of the list. Adding in table order to the emptied list is what makes
// a spot's index equal its number.
void FillHotSpots(THotSpots& list) {
    list.Clear();
    for (const TableSpot& s : kSpots) {
        auto spot = std::make_unique<TSpot>(s.Polygon ? TSpot::kPolygon : TSpot::kRectangle);
        if (s.Polygon) {
            std::array<QPoint, 5> points;
            // Coordinates lie in x, y pairs: corner 1 comes from entries 2 and 3, which is (97,
            // 8), the peak of the zero field.
            for (std::size_t i = 0; i < points.size(); ++i)
                points[i] = QPoint(s.Coords[2 * i], s.Coords[2 * i + 1]);
            spot->SetPoints(points);
        } else {
            spot->SetRect(s.Coords[0], s.Coords[1], s.Coords[2], s.Coords[3]);
        }
        spot->ID = s.Number;
        spot->Active = 1;
        TSpotMaskItem item;
        item.States = 1; // the normal state only; the pressed state falls back to it
        item.Position[0] = {s.MaskX, s.MaskY};
        item.Position[1] = {0, 0};
        spot->SetMaskItem(item);
        // Ownership passes to the list, so spot must be completely filled in before this and not
        // touched afterwards.
        list.Add(std::move(spot));
    }
}

} // namespace vostrel::tablegen
