// SPDX-License-Identifier: MIT
// The script checker on arbitrary bytes, as the tool checks a script before playing it: it
// stops at the first bad line with a usage error, and every accepted event has values within
// the ranges of its setting, so that applying it keeps the settings within the controls'
// ranges. Nothing is played, so each input is cheap.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Input.h"
#include "Session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Longer inputs only repeat what shorter ones reach (scripts/fuzz.sh asks for no longer ones).
    if (size > 1024) {
        return 0;
    }
    auto in = vostrel::sim::ByteReader::FromText(
        std::string_view(reinterpret_cast<const char*>(data), size));
    vostrel::sim::ScriptSource source(in, "fuzz");
    vostrel::Settings s;
    try {
        vostrel::sim::Event ev;
        while (source.Next(ev)) {
            if (ev.kind == vostrel::sim::EventKind::SpinNumber && (ev.value < 0 || ev.value > 36)) {
                __builtin_trap();
            }
            if ((ev.kind == vostrel::sim::EventKind::Load ||
                 ev.kind == vostrel::sim::EventKind::Save) &&
                ev.path.empty()) {
                __builtin_trap();
            }
            vostrel::sim::ApplySetting(ev, s);
            if (s.StartBet < 1 || s.StartBet > 100 || s.Repeats < 1 || s.Repeats > 20) {
                __builtin_trap();
            }
        }
    } catch (const vostrel::sim::UsageError&) {
    }
    return 0;
}
