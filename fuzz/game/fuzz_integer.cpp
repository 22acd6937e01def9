// SPDX-License-Identifier: MIT
// Text-to-integer conversion on arbitrary text: it either gives the value whose decimal text it
// reads or refuses with the conversion message.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Convert.h"
#include "Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::int32_t v = vostrel::StrToInt(text);
        // The canonical text of the value converts back to it.
        if (vostrel::StrToInt(vostrel::IntToStr(v)) != v) {
            __builtin_trap();
        }
    } catch (const vostrel::ConversionError& e) {
        // Compared as C strings: the message is shown as one, so both end at a NUL.
        const std::string expected = "'" + text + "' is not a valid integer value";
        if (e.Text() != text || std::strcmp(e.what(), expected.c_str()) != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
