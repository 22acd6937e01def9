// SPDX-License-Identifier: MIT
// The command-line tool's number-list parser on arbitrary bytes: every number it yields is 0..36,
// and anything else is refused with a usage error.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto in = vostrel::sim::ByteReader::FromText(
        std::string_view(reinterpret_cast<const char*>(data), size));
    vostrel::sim::NumberParser parser(in, "fuzz");
    try {
        std::uint32_t n = 0;
        while (parser.Next(n)) {
            if (n > 36) {
                __builtin_trap();
            }
        }
    } catch (const vostrel::sim::UsageError&) {
    }
    return 0;
}
