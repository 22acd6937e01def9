// SPDX-License-Identifier: MIT
#include "TColor.h"

namespace vostrel {

// Translates between TColor values and Qt colours. A top byte of 0xFF sends the lowest byte
// through a table of palette roles, where an index without an entry gives black; other values are
// split into their three colour bytes. The way back yields plain RGB, so a system colour does not
// regain its index.
QColor ColorFromTColor(TColor color, const QPalette& palette) {
    const auto bits = static_cast<std::uint32_t>(color);
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        switch (bits & 0xFFu) {
        case 0x05:
            return palette.color(QPalette::Active, QPalette::Base);
        case 0x08:
            return palette.color(QPalette::Active, QPalette::Text);
        case 0x0D:
            return palette.color(QPalette::Active, QPalette::Highlight);
        case 0x0E:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        case 0x0F:
            return palette.color(QPalette::Active, QPalette::Button);
        case 0x10:
            return palette.color(QPalette::Active, QPalette::Dark);
        case 0x11:
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 0x12:
            return palette.color(QPalette::Active, QPalette::ButtonText);
        case 0x14:
            return palette.color(QPalette::Active, QPalette::Light);
        default:
            return QColor(Qt::black);
        }
    }
    // A top byte other than 0xFF is ignored: 0x000080 gives red 128, green 0, blue 0.
    return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                  static_cast<int>((bits >> 16) & 0xFFu));
}

TColor TColorFromColor(const QColor& color) {
    // Converted first, since a QColor may be held in another model such as HSV.
    const QColor rgb = color.toRgb();
    return static_cast<TColor>(static_cast<std::uint32_t>(rgb.red()) |
                               (static_cast<std::uint32_t>(rgb.green()) << 8) |
                               (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

} // namespace vostrel
