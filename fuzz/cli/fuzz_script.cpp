// The script parser on arbitrary lines: an accepted event has values within the ranges of its
// setting, and applying it to the settings keeps them within the controls' ranges.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto in = vostrel::sim::ByteReader::FromText(
        std::string_view(reinterpret_cast<const char*>(data), size));
    std::string line;
    std::uint64_t lineNo = 0;
    vostrel::Settings s;
    try {
        while (vostrel::sim::ReadLine(in, line, vostrel::sim::kMaxScriptLine, ++lineNo, "fuzz")) {
            vostrel::sim::Event ev;
            try {
                if (!vostrel::sim::ParseScriptLine(line, ev)) {
                    continue;
                }
            } catch (const vostrel::sim::UsageError&) {
                continue;
            }
            if (ev.kind == vostrel::sim::EventKind::SpinNumber && (ev.value < 0 || ev.value > 36)) {
                __builtin_trap();
            }
            vostrel::sim::ApplySetting(ev, s);
            if (s.StartBet < 1 || s.StartBet > 100 || s.MaxBet < 2 || s.MaxBet > 32760 ||
                s.Repeats < 1 || s.Repeats > 20) {
                __builtin_trap();
            }
        }
    } catch (const vostrel::sim::UsageError&) {
    }
    return 0;
}
