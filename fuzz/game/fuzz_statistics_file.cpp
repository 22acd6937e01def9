// SPDX-License-Identifier: MIT
// The statistics file loader on arbitrary bytes, through the same codec the Load button runs:
// whatever loads must save and load again, and adding to a cell either counts or fails with the
// engine's own error. No game is played, so each input is cheap.

#include <cstddef>
#include <cstdint>

#include "CountRows.h"
#include "Errors.h"
#include "MemoryFileSystem.h"
#include "StatisticsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Three blocks take at most 3 * 260 bytes; whatever follows is never read (scripts/fuzz.sh
    // asks for no longer inputs), so a longer input would only cost time.
    if (size > 3 * 260) {
        return 0;
    }
    vostrel::MemoryFileSystem fs;
    fs.File("in.rdat").assign(data, data + size);
    vostrel::CountRows rows;
    try {
        vostrel::LoadStatistics(fs, "in.rdat", rows);
    } catch (const vostrel::Error&) {
    }
    try {
        vostrel::SaveStatistics(fs, "out.rdat", rows);
        vostrel::CountRows again;
        vostrel::LoadStatistics(fs, "out.rdat", again);
    } catch (const vostrel::Error&) {
        __builtin_trap(); // a save of loaded rows must load again
    }
    // The first cell of each row: an error is costly under the sanitizers, and one cell per row
    // reaches every path of the conversion.
    for (vostrel::CountGrid g : {vostrel::CountGrid::Chances, vostrel::CountGrid::LowNumbers,
                                 vostrel::CountGrid::HighNumbers}) {
        try {
            rows.AddOne(vostrel::CountRows::First(g));
        } catch (const vostrel::Error&) {
        }
    }
    return 0;
}
