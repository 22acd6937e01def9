// SPDX-License-Identifier: MIT
// Arbitrary bytes as a "Spots" block: the reader must either load spots or throw its own
// errors. What it loaded must write out and read back to the same bytes, and be searchable.
#include "HotImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vostrel::THotSpots list;
    try {
        list.ReadSpots(std::span<const std::uint8_t>(data, size));
    } catch (const vostrel::HotSpotsError&) {
        return 0;
    }
    if (list.Count() > 0) {
        const auto written = list.WriteSpots();
        vostrel::THotSpots again;
        again.ReadSpots(written);
        if (again.WriteSpots() != written) {
            std::abort();
        }
        // Hit tests, for lists of spots the size of ordinary pictures: a region as large as
        // the largest picture only costs time.
        bool small = true;
        for (int i = 0; i < list.Count(); ++i) {
            const auto& c = list.Items(i)->Coords();
            small = small && std::all_of(c.begin(), c.end(),
                                         [](std::int32_t v) { return v > -1024 && v < 1024; });
        }
        // Each spot's own test on its first point, and on the pixel after it where that needs
        // no second region (one is given up when its point lies outside), then the list's
        // search once. A search from every spot would build the region of each earlier spot
        // holding the point again: the square of the spots, finding nothing more.
        for (int i = 0; small && i < list.Count(); ++i) {
            const vostrel::TSpot* spot = list.Items(i);
            const auto& c = spot->Coords();
            if (c.size() >= 2) {
                spot->ContainsPoint(QPoint(c[0], c[1]));
                if (spot->Shape() == vostrel::TSpot::kRectangle || spot->HasCachedRegion()) {
                    spot->ContainsPoint(QPoint(c[0] + 1, c[1] + 1));
                }
            }
        }
        const auto& last = list.Items(list.Count() - 1)->Coords();
        if (small && last.size() >= 2) {
            list.IndexAt(QPoint(last[0], last[1]));
        }
    }
    return 0;
}
