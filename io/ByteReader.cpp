// SPDX-License-Identifier: MIT
#include "ByteReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vostrel::sim {

// The text is not copied, so it must outlive the reader; fd_ stays -1, which makes Fill report the
// end once the text is used up.
ByteReader ByteReader::FromText(std::string_view text) {
    ByteReader r;
    r.data_ = text.data();
    r.len_ = text.size();
    return r;
}

ByteReader::ByteReader(int fd, std::string name, int spoolFd, std::uint64_t limit)
    : fd_(fd), spool_(spoolFd), name_(std::move(name)), buf_(1 << 16), limit_(limit) {
    data_ = buf_.data();
}

// Called only when pos_ has reached len_, since it overwrites the buffer; views from Available on
// a descriptor's reader do not survive it.
bool ByteReader::Fill() {
    if (fd_ < 0) {
        return false;
    }
    for (;;) {
        // With a limit of 100000, a full first read takes 65536 bytes and the next asks for at
        // most 34464.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buf_.size(), limit_ - read_));
        if (want == 0) {
            return false;
        }
        const ssize_t got = ::read(fd_, buf_.data(), want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw UsageError("cannot read " + name_ + ": " + std::strerror(errno));
        }
        // Set before the end test, so that at end of input pos_ equals len_ and nothing stale is
        // handed out.
        pos_ = 0;
        len_ = static_cast<std::size_t>(got);
        read_ += len_;
        if (got == 0) {
            return false;
        }
        if (spool_ >= 0) {
            // read_ already counts this chunk, so one that would cross the limit is refused before
            // any of it is written.
            if (read_ > spoolLimit_) {
                throw UsageError(spoolRefusal_);
            }
            // write may take only part of the chunk, so the rest is offered again from done.
            std::size_t done = 0;
            while (done < len_) {
                const ssize_t w = ::write(spool_, buf_.data() + done, len_ - done);
                if (w < 0 && errno == EINTR) {
                    continue;
                }
                if (w <= 0) {
                    throw UsageError("cannot keep a copy of " + name_ +
                                     " in a temporary file: " + std::strerror(errno));
                }
                done += static_cast<std::size_t>(w);
            }
        }
        return true;
    }
}

} // namespace vostrel::sim
