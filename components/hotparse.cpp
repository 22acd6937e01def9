// SPDX-License-Identifier: MIT
#include "hotparse.h"

#include <algorithm>
#include <cstring>

namespace vostrel {

StreamReadError::StreamReadError() : HotSpotsError("Stream read error") {}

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
        throw StreamReadError();
    }
}

void ByteReader::ReadI32Into(std::int32_t& value) {
    // Byte by byte, so that a short read fills the low bytes as a little-endian copy would.
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        if (Remaining() == 0) {
            value = static_cast<std::int32_t>(bits);
            throw StreamReadError();
        }
        bits &= ~(std::uint32_t{0xFF} << (8 * i));
        bits |= std::uint32_t{bytes_[pos_++]} << (8 * i);
    }
    value = static_cast<std::int32_t>(bits);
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
        throw StreamReadError();
    }
    pos_ += n;
}

void ByteWriter::WriteI32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        bytes_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

void ByteWriter::WriteBytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

} // namespace hotparse
} // namespace vostrel
