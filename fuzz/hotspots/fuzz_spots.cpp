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
        for (int i = 0; small && i < list.Count(); ++i) {
            const auto& c = list.Items(i)->Coords();
            if (c.size() >= 2) {
                list.IndexAt(QPoint(c[0], c[1]));
                list.IndexAt(QPoint(c[0] + 1, c[1] + 1));
            }
        }
    }
    return 0;
}
