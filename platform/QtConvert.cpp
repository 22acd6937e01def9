// SPDX-License-Identifier: MIT
#include "QtConvert.h"

#include "Convert.h"

// Converts between QString and the engine's UTF-8 strings, passing number parsing and formatting
// on to the vostrel functions.
std::string ToStd(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The explicit length keeps embedded zero characters, which a plain C-string copy would cut
    // at.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString IntToQStr(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so 21 leaves one spare.
    char buf[21];
    const std::size_t len = vostrel::FormatInt(value, buf);
    return QString::fromLatin1(buf, static_cast<qsizetype>(len));
}

QString IntToQStrThousands(std::int64_t value) {
    return QString::fromStdString(vostrel::IntToStrGrouped(value));
}

std::int32_t QStrToInt(const QString& text) {
    return vostrel::StrToInt(ToStd(text));
}

std::optional<std::int32_t> TryQStrToInt(const QString& text) {
    return vostrel::TryStrToInt(ToStd(text));
}
