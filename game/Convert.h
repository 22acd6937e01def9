// SPDX-License-Identifier: MIT
#pragma once
// Integer/text conversions with the runtime's exact behaviour and messages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel {

// Decimal text of a value: no leading zeros, no separators, '-' for negatives.
std::string IntToStr(std::int64_t value);

// Writes the decimal text of value into buf (at least 21 bytes); returns its length.
std::size_t FormatInt(std::int64_t value, char* buf);

// Decimal text with ',' between groups of three digits: "-1,234,567".
std::string IntToStrGrouped(std::int64_t value);

// Signed 32-bit decimal conversion: optional surrounding blanks, an optional sign, then digits.
// Throws ConversionError ("'%s' is not a valid integer value") for anything else, including
// values outside the 32-bit range.
std::int32_t StrToInt(std::string_view text);

// The same test without throwing.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

} // namespace vostrel
