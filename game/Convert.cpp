// SPDX-License-Identifier: MIT
#include "Convert.h"

#include "Errors.h"

namespace vostrel {

// Converts between integers and decimal text without locale or streams. FormatInt does the digit
// work for both text builders and returns a length, as it writes no closing NUL. In the other
// direction TryStrToInt holds the whole grammar, and StrToInt only turns its refusal into an
// exception.
std::size_t FormatInt(std::int64_t value, char* buf) {
    // Work on the magnitude as unsigned so that the smallest value does not overflow.
    std::uint64_t mag =
        value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char tmp[21];
    std::size_t n = 0;
    // Runs at least once, so that 0 gives "0" and not an empty text.
    do {
        tmp[n++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    std::size_t len = 0;
    if (value < 0) {
        buf[len++] = '-';
    }
    while (n > 0) {
        buf[len++] = tmp[--n];
    }
    return len;
}

std::string IntToStr(std::int64_t value) {
    char buf[21];
    return std::string(buf, FormatInt(value, buf));
}

std::string IntToStrGrouped(std::int64_t value) {
    char buf[21];
    const std::size_t len = FormatInt(value, buf);
    const std::size_t sign = value < 0 ? 1 : 0;
    const std::size_t digits = len - sign;
    std::string out;
    out.reserve(len + digits / 3);
    for (std::size_t i = 0; i < len; ++i) {
        // A comma goes where a multiple of three digits remains: "-1234567" gets one before the 2
        // (6 left) and the 5 (3 left). Testing i > sign keeps "123" from starting with one.
        if (i > sign && (digits - (i - sign)) % 3 == 0) {
            out += ',';
        }
        out += buf[i];
    }
    return out;
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < n && blank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= n || text[i] < '0' || text[i] > '9') {
        return std::nullopt;
    }
    // Accumulate in 64 bits and stop as soon as the magnitude leaves the 32-bit range.
    std::int64_t mag = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        mag = mag * 10 + (text[i] - '0');
        // The limit is one above the largest positive value so that "-2147483648" passes; the sign
        // is applied later. Testing after each digit also keeps mag from overflowing on long
        // input.
        if (mag > 2147483648LL) {
            return std::nullopt;
        }
        ++i;
    }
    while (i < n && blank(text[i])) {
        ++i;
    }
    if (i != n) {
        return std::nullopt;
    }
    const std::int64_t v = negative ? -mag : mag;
    // Refuses "2147483648" without a minus sign.
    if (v > 2147483647LL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v);
}

std::int32_t StrToInt(std::string_view text) {
    if (auto v = TryStrToInt(text)) {
        return *v;
    }
    throw ConversionError(std::string(text));
}

} // namespace vostrel
