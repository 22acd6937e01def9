// SPDX-License-Identifier: MIT
#pragma once
// Integer/text conversions for Qt text: the engine's conversions with QString in and out.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 bytes of a Qt text, and back.
std::string ToStd(const QString& text);
QString FromStd(std::string_view text);

// Decimal text of a value: no leading zeros, no separators, '-' for negatives.
QString IntToQStr(std::int64_t value);

// Decimal text with a ',' between groups of three digits once the magnitude reaches 1,000.
QString IntToQStrThousands(std::int64_t value);

// Signed 32-bit decimal conversion: optional surrounding blanks, an optional sign, then digits.
// Throws vostrel::ConversionError ("'%s' is not a valid integer value") for anything else.
std::int32_t QStrToInt(const QString& text);

// The same test without throwing.
std::optional<std::int32_t> TryQStrToInt(const QString& text);
