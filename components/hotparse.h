// SPDX-License-Identifier: MIT
#pragma once
// Byte reading and writing for the stored blocks of the hot-spot list. Everything is
// little-endian; integers are signed 32-bit. A reader never reads past its block: a request for
// more bytes than are left raises StreamReadError, after the bytes that were there have been
// copied, so a field read short holds what the block did give.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vostrel {

// Base of the errors that the hot-spot list raises; what() is the text the error box shows.
class HotSpotsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A block ended before the reader had what it asked for: "Stream read error".
class StreamReadError : public HotSpotsError {
  public:
    StreamReadError();
    // Throws a copy of one error made once: damaged blocks are common in what the readers are
    // given, and a copy shares the text instead of allocating it anew.
    [[noreturn]] static void Raise();
};

// A list index, count or capacity outside what the list can hold.
class ListError : public HotSpotsError {
  public:
    using HotSpotsError::HotSpotsError;
    static ListError IndexOutOfBounds(std::int64_t index);    // "List index out of bounds (%d)"
    static ListError CountOutOfBounds(std::int64_t count);    // "List count out of bounds (%d)"
    static ListError CapacityOutOfBounds(std::int64_t count); // "List capacity out of bounds (%d)"
};

namespace hotparse {

// Largest number of entries a list can hold (the platform list's limit).
inline constexpr std::int64_t kMaxListSize = 0x7FFFFFFF / 16;

class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Remaining() const { return bytes_.size() - pos_; }
    std::size_t Position() const { return pos_; }

    // Copies n bytes into dst; when fewer are left, copies those and throws StreamReadError.
    void ReadInto(void* dst, std::size_t n);

    // Reads a little-endian value into an existing field. A short read leaves the bytes that
    // were not given as they were.
    void ReadI32Into(std::int32_t& value) {
        if (Remaining() >= 4) {
            value = LoadI32(bytes_.data() + pos_);
            pos_ += 4;
        } else {
            ReadShortI32Into(value);
        }
    }
    // Reads values.size() values, as that many ReadI32Into would.
    void ReadI32sInto(std::span<std::int32_t> values);
    // The next n bytes, moving past them; throws StreamReadError (having moved to the end of
    // the block) when fewer are left.
    std::span<const std::uint8_t> Take(std::size_t n);
    void ReadU8Into(std::uint8_t& value) { ReadInto(&value, 1); }

    std::int32_t ReadI32();
    std::uint8_t ReadU8();

    // Moves forward n bytes; throws StreamReadError when the block has fewer left.
    void Skip(std::size_t n);

    // The little-endian value at p.
    static std::int32_t LoadI32(const std::uint8_t* p) {
        const std::uint32_t bits = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        return static_cast<std::int32_t>(bits);
    }

  private:
    // ReadI32Into with fewer than four bytes left.
    [[noreturn]] void ReadShortI32Into(std::int32_t& value);

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

class ByteWriter {
  public:
    // Room for n bytes in all, so that writing them allocates once.
    void Reserve(std::size_t n) { bytes_.reserve(n); }
    void WriteI32(std::int32_t value);
    void WriteU8(std::uint8_t value) { bytes_.push_back(value); }
    void WriteBytes(const void* data, std::size_t n);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace hotparse
} // namespace vostrel
