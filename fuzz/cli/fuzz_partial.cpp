// SPDX-License-Identifier: MIT
// The reader of partial Monte Carlo results on arbitrary bytes. The input's checksum is set
// right first, so that the fuzzer reaches the checks behind it; what is read must be written
// back to bytes that read the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ByteReader.h"
#include "Partial.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t mark = bytes.rfind(",\n \"checksum\"");
    const std::string input = mark == std::string_view::npos
                                  ? std::string(bytes)
                                  : vostrel::sim::WithChecksum(bytes.substr(0, mark));
    try {
        const vostrel::sim::Partial p = vostrel::sim::ReadPartial(input, "fuzz");
        const std::string again = vostrel::sim::PartialJson(p);
        if (vostrel::sim::PartialJson(vostrel::sim::ReadPartial(again, "fuzz")) != again) {
            __builtin_trap();
        }
    } catch (const vostrel::sim::UsageError&) {
    }
    return 0;
}
