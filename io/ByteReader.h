// SPDX-License-Identifier: MIT
#pragma once
// Input read as a byte stream, so that a list, script or partial file of millions of lines needs
// no more memory than one buffer.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UsageError.h"

namespace vostrel::sim {

// Bytes from a text in memory or from a file descriptor. With a spool descriptor every byte
// read is copied there as well, so standard input can be checked once and played again.
class ByteReader {
  public:
    static ByteReader FromText(std::string_view text);
    // name is used in messages about failed reads. At most limit bytes are read.
    ByteReader(int fd, std::string name, int spoolFd = -1, std::uint64_t limit = UINT64_MAX);

    // The next byte, or -1 at the end. Throws UsageError when reading fails.
    int Get() {
        if (pos_ == len_ && !Fill()) {
            return -1;
        }
        return static_cast<unsigned char>(data_[pos_++]);
    }
    int Peek() {
        if (pos_ == len_ && !Fill()) {
            return -1;
        }
        return static_cast<unsigned char>(data_[pos_]);
    }
    // The bytes at hand without reading them (empty only at the end); Skip passes n of them.
    std::string_view Available() {
        if (pos_ == len_ && !Fill()) {
            return {};
        }
        return std::string_view(data_ + pos_, len_ - pos_);
    }
    void Skip(std::size_t n) { pos_ += n; }
    // Bytes read from the descriptor so far.
    std::uint64_t BytesRead() const { return read_; }
    // Refuses (UsageError with refusal) to copy more than bytes to the spool descriptor.
    void LimitSpool(std::uint64_t bytes, std::string refusal) {
        spoolLimit_ = bytes;
        spoolRefusal_ = std::move(refusal);
    }

  private:
    ByteReader() = default;
    bool Fill();

    int fd_ = -1;
    int spool_ = -1;
    std::string name_;
    std::vector<char> buf_;
    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::uint64_t limit_ = UINT64_MAX;
    std::uint64_t read_ = 0;
    std::uint64_t spoolLimit_ = UINT64_MAX;
    std::string spoolRefusal_;
};

} // namespace vostrel::sim
