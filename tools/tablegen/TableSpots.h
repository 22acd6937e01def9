// SPDX-License-Identifier: MIT
#pragma once
// The 37 hot spots of the roulette table picture, spot n standing for number n, and the
// stored blocks made from them.

#include <array>
#include <cstdint>
#include <vector>

namespace vostrel {
class THotSpots;
}

namespace vostrel::tablegen {

struct TableSpot {
    int Number = 0;
    bool Polygon = false;
    // Polygon: the five corners of the zero field; rectangle: Left, Top, Right, Bottom in the
    // first four entries (right and bottom outside).
    std::array<std::int32_t, 10> Coords{};
    std::int32_t MaskX = 0;
    std::int32_t MaskY = 0;
};

inline constexpr int kSpotCount = 37;

const std::array<TableSpot, kSpotCount>& TableSpots();

// Fills list with the 37 spots: index = ID = number, active, no hint, mask item with the normal
// state only.
void FillHotSpots(THotSpots& list);

} // namespace vostrel::tablegen
