// The statistics file loader on arbitrary bytes, through the same code the Load button runs,
// followed by a spin that adds to whatever the file put into the cells.

#include <cstddef>
#include <cstdint>

#include "Engine.h"
#include "Errors.h"
#include "MemoryFileSystem.h"
#include "StatisticsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vostrel::MemoryFileSystem fs;
    fs.File("in.rdat").assign(data, data + size);
    vostrel::Engine e;
    try {
        e.LoadStatistics(fs, "in.rdat");
    } catch (const vostrel::Error&) {
    }
    // Whatever was loaded must round-trip through save and survive the spin step.
    try {
        e.SaveStatistics(fs, "out.rdat");
        vostrel::CountRows again;
        vostrel::LoadStatistics(fs, "out.rdat", again);
    } catch (const vostrel::Error&) {
        __builtin_trap(); // a save of loaded rows must load again
    }
    for (std::uint32_t n : {0u, 18u, 19u, 36u}) {
        try {
            e.SpinNumber(n);
        } catch (const vostrel::Error&) {
        }
    }
    e.Back();
    e.Forward();
    return 0;
}
