// SPDX-License-Identifier: MIT
#include "hotparse.h"

#include <algorithm>
#include <cstring>

namespace vostrel {

// Builds the errors for damaged blocks and moves bytes in and out of them, with integers stored
// low byte first. Reading advances pos_ through bytes_; a read that asks for too much uses up what
// is left before it throws, so the reader then stands at the end. ReadInto and ReadShortI32Into
// still store the bytes that were there, while Take and Skip deliver nothing.
StreamReadError::StreamReadError() : HotSpotsError("Stream read error") {}

void StreamReadError::Raise() {
    static const StreamReadError error;
    throw error;
}

ListError ListError::IndexOutOfBounds(std::int64_t index) {
    return ListError("List index out of bounds (" + std::to_string(index) + ")");
}

ListError ListError::CountOutOfBounds(std::int64_t count) {
    return ListError("List count out of bounds (" + std::to_string(count) + ")");
}

ListError ListError::CapacityOutOfBounds(std::int64_t count) {
    return ListError("List capacity out of bounds (" + std::to_string(count) + ")");
}

namespace hotparse {

void ByteReader::ReadInto(void* dst, std::size_t n) {
    const std::size_t take = std::min(n, Remaining());
    if (take > 0) {
        std::memcpy(dst, bytes_.data() + pos_, take);
        pos_ += take;
    }
    if (take < n) {
        StreamReadError::Raise();
    }
}

// For use with fewer than four bytes left, as a fifth byte would shift past the 32 bits. It throws
// in every case, after storing what it found: 0xAABBCCDD with 0x34 0x12 left becomes 0xAABB1234.
void ByteReader::ReadShortI32Into(std::int32_t& value) {
    // Byte by byte, so that the low bytes are filled as a little-endian copy would.
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; Remaining() > 0; ++i) {
        bits &= ~(std::uint32_t{0xFF} << (8 * i));
        bits |= std::uint32_t{bytes_[pos_++]} << (8 * i);
    }
    value = static_cast<std::int32_t>(bits);
    StreamReadError::Raise();
}

void ByteReader::ReadI32sInto(std::span<std::int32_t> values) {
    // Dividing what remains, rather than multiplying the size by 4, cannot overflow.
    if (values.size() <= Remaining() / 4) {
        const std::uint8_t* p = bytes_.data() + pos_;
        for (auto& v : values) {
            v = LoadI32(p);
            p += 4;
        }
        pos_ += 4 * values.size();
        return;
    }
    // Too few bytes for the whole list: going one by one still fills the values before the data
    // ends.
    for (auto& v : values) {
        ReadI32Into(v);
    }
}

std::span<const std::uint8_t> ByteReader::Take(std::size_t n) {
    if (n > Remaining()) {
        pos_ = bytes_.size();
        StreamReadError::Raise();
    }
    // A view into the block, not a copy, so it is valid only as long as the block's bytes are.
    const auto taken = bytes_.subspan(pos_, n);
    pos_ += n;
    return taken;
}

std::int32_t ByteReader::ReadI32() {
    std::int32_t v = 0;
    ReadI32Into(v);
    return v;
}

std::uint8_t ByteReader::ReadU8() {
    std::uint8_t v = 0;
    ReadU8Into(v);
    return v;
}

void ByteReader::Skip(std::size_t n) {
    if (n > Remaining()) {
        pos_ = bytes_.size();
        StreamReadError::Raise();
    }
    pos_ += n;
}

void ByteWriter::WriteI32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // Shifts fix the order whatever the machine's own: 258 is stored as 2, 1, 0, 0.
    const std::uint8_t le[4] = {
        static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
        static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    bytes_.insert(bytes_.end(), le, le + 4);
}

void ByteWriter::WriteBytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

} // namespace hotparse
} // namespace vostrel
