// SPDX-License-Identifier: MIT
// Arbitrary bytes as a "MaskItems" block, applied to a list of a few spots: the reader must
// either apply the items or throw its own errors, and never leave an item with no states.
#include "HotImage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vostrel::THotSpots list;
    for (int i = 0; i < 4; ++i) {
        list.Add(std::make_unique<vostrel::TSpot>(static_cast<std::uint8_t>(i % 3)));
    }
    try {
        list.ReadMaskItems(std::span<const std::uint8_t>(data, size));
    } catch (const vostrel::HotSpotsError&) {
        return 0;
    }
    for (int i = 0; i < list.Count(); ++i) {
        const vostrel::TSpotMaskItem* item = list.Items(i)->MaskItem();
        if (item != nullptr && (item->States == 0 || (item->States & ~3) != 0)) {
            std::abort();
        }
    }
    if (list.HasMaskItems()) {
        const auto written = list.WriteMaskItems();
        vostrel::THotSpots again;
        again.Assign(list);
        again.ReadMaskItems(written);
        if (again.WriteMaskItems() != written) {
            std::abort();
        }
    }
    return 0;
}
