// SPDX-License-Identifier: MIT
#include "Bmp8.h"

#include <stdexcept>

namespace vostrel::tablegen {

namespace {

// Turns an indexed picture into the bytes of a BMP file held in memory. EncodeBmp8 checks the
// picture, works out the sizes, then appends the file header, info header, colour table and rows
// in that order. The two helpers write numbers low byte first, as the format demands.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

} // namespace

std::vector<std::uint8_t> EncodeBmp8(const IndexedPicture& picture) {
    // The pixel count is compared last, so the casts see only positive sides. The 4096 limit keeps
    // the 32-bit sums below from overflowing: at most 16777216 pixel bytes plus the headers.
    if (picture.Width <= 0 || picture.Height <= 0 || picture.Width > 4096 ||
        picture.Height > 4096 ||
        picture.Pixels.size() !=
            static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height))
        throw std::invalid_argument("bad picture size");

    constexpr std::uint32_t kFileHeaderSize = 14;
    constexpr std::uint32_t kInfoHeaderSize = 40;
    constexpr std::uint32_t kPaletteSize = 256 * 4;
    const auto width = static_cast<std::uint32_t>(picture.Width);
    const auto height = static_cast<std::uint32_t>(picture.Height);
    // BMP rows end on a four-byte boundary, so a width of 193 gives a stride of 196.
    const std::uint32_t stride = (width + 3) / 4 * 4;
    const std::uint32_t imageSize = stride * height;
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;

    std::vector<std::uint8_t> out;
    out.reserve(offset + imageSize);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, offset + imageSize);
    PutU32(out, 0); // reserved
    PutU32(out, offset);

    PutU32(out, kInfoHeaderSize);
    PutU32(out, width);
    PutU32(out, height); // positive: bottom-up rows
    PutU16(out, 1);      // planes
    PutU16(out, 8);      // bits per pixel
    PutU32(out, 0);      // BI_RGB, uncompressed
    PutU32(out, imageSize);
    PutU32(out, 0); // horizontal resolution: unspecified
    PutU32(out, 0); // vertical resolution: unspecified
    PutU32(out, 256);
    PutU32(out, 0); // all colours important

    // Entries are stored blue first, with an unused fourth byte.
    for (const Rgb& c : picture.Palette) {
        out.push_back(c.B);
        out.push_back(c.G);
        out.push_back(c.R);
        out.push_back(0);
    }

    // Pixels holds the top row first, so rows are walked backwards to match the positive height.
    for (int y = picture.Height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.Width; ++x)
            out.push_back(picture.At(x, y));
        for (std::uint32_t pad = width; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

} // namespace vostrel::tablegen
