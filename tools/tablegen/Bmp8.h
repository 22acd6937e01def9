// SPDX-License-Identifier: MIT
#pragma once
// An 8-bit palette picture and its file form: an uncompressed bottom-up BMP with a 40-byte
// info header and a 256-entry colour table.

#include <array>
#include <cstdint>
#include <vector>

namespace vostrel::tablegen {

struct Rgb {
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;
    bool operator==(const Rgb&) const = default;
};

struct IndexedPicture {
    int Width = 0;
    int Height = 0;
    std::array<Rgb, 256> Palette{};
    std::vector<std::uint8_t> Pixels; // top row first, Width bytes per row

    IndexedPicture(int width, int height)
        : Width(width), Height(height),
          Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

    std::uint8_t& At(int x, int y) {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(x)];
    }
    std::uint8_t At(int x, int y) const {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(x)];
    }
};

std::vector<std::uint8_t> EncodeBmp8(const IndexedPicture& picture);

} // namespace vostrel::tablegen
