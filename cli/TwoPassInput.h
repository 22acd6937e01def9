// SPDX-License-Identifier: MIT
#pragma once
// An input of the command-line tool that is read twice: checked whole, then played.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Input.h"
#include "Output.h"
#include "PosixFileSystem.h"

namespace vostrel::sim {

// Standard input was closed when the program started (its place is then held by /dev/null,
// so that no file opened later takes descriptor 0).
inline bool& StandardInputClosed() {
    static bool closed = false;
    return closed;
}

// A file descriptor closed on leaving.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd > 2) {
            ::close(fd);
        }
    }
};

// Opens a FIFO or a pipe (as a shell's <(cmd) names one) to read, blocking until it has a
// writer as any reader of it would. -1 when path is none (or no longer is one).
inline int OpenPipe(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
        return -1;
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// Opens a regular file, a FIFO or a pipe to read, or throws UsageError (its message after
// prefix) for anything else: a missing file, a folder, a device or a socket, which could hold
// the program or never end.
inline int OpenInputFile(const std::string& path, const std::string& prefix) {
    if (const int pipe = OpenPipe(path); pipe >= 0) {
        return pipe;
    }
    int fd = -1;
    const int e = PosixFileSystem::OpenRegular(path, fd);
    if (e == PosixFileSystem::kSpecialFile) {
        throw UsageError(prefix + "cannot read '" + Printable(path, 200) +
                         "': not a regular file or a pipe (a device or a socket)");
    }
    if (e == EISDIR) {
        throw UsageError(prefix + "cannot read '" + Printable(path, 200) + "': it is a directory");
    }
    if (e != 0) {
        throw UsageError(prefix + "cannot open '" + Printable(path, 200) +
                         "': " + std::strerror(e));
    }
    return fd;
}

// The most bytes of standard input, a pipe or a FIFO kept in a temporary file to be played once
// they were checked (4 GiB: a list of 10^9 numbers takes about 2.7 GB); a longer input is
// refused before anything is played, and a regular file, read twice instead, has no such bound.
inline constexpr std::uint64_t kMaxSpooledBytes = std::uint64_t{1} << 32;

// An input read twice, first to check it and then to play it. A regular file is read again
// from its start (exactly the bytes that were checked, and only when it did not change in
// between); standard input, a pipe or a FIFO is copied into an unnamed temporary file while it
// is checked, so it is read once and memory stays flat however long the input is. A device is
// refused: it could be endless.
class TwoPassInput {
  public:
    // path "-" is standard input; name is used in messages. At most spoolLimit bytes of an
    // input that is not a regular file are kept.
    TwoPassInput(const std::string& path, std::string name,
                 std::uint64_t spoolLimit = kMaxSpooledBytes)
        : name_(std::move(name)), spoolLimit_(spoolLimit) {
        if (path == "-") {
            if (StandardInputClosed()) {
                throw UsageError("cannot read standard input: it is closed");
            }
            source_.fd = 0;
        } else {
            source_.fd = OpenInputFile(path, "");
        }
        if (::fstat(source_.fd, &before_) != 0) {
            throw UsageError("cannot read " + name_ + ": " + std::strerror(errno));
        }
        regular_ = S_ISREG(before_.st_mode) && path != "-";
        if (!regular_) {
            const char* dir = std::getenv("TMPDIR");
            const std::string folder = dir != nullptr && *dir != 0 ? dir : "/tmp";
            // Unnamed where the system allows, so that nothing is left if the program is killed.
            spool_.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (spool_.fd < 0) {
                std::string tmpl = folder + "/vostrel-sim-XXXXXX";
                spool_.fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
                if (spool_.fd < 0) {
                    throw UsageError("cannot make a temporary file for " + name_ + ": " +
                                     std::strerror(errno));
                }
                ::unlink(tmpl.c_str());
            }
        }
    }
    ByteReader First() {
        ByteReader r(source_.fd, name_, spool_.fd);
        if (!regular_) {
            r.LimitSpool(spoolLimit_,
                         name_ + " is longer than " + std::to_string(spoolLimit_) +
                             " bytes, more than is kept to be checked before it is played; give "
                             "a longer input as a regular file, which is read twice instead");
        }
        return r;
    }
    // checked: the reader of the first pass, read to its end.
    ByteReader Second(const ByteReader& checked) {
        const int fd = regular_ ? source_.fd : spool_.fd;
        if (regular_) {
            struct stat now {};
            const bool same = ::fstat(fd, &now) == 0 && now.st_size == before_.st_size &&
                              now.st_mtim.tv_sec == before_.st_mtim.tv_sec &&
                              now.st_mtim.tv_nsec == before_.st_mtim.tv_nsec &&
                              checked.BytesRead() == static_cast<std::uint64_t>(now.st_size);
            if (!same) {
                throw UsageError(name_ + " changed while it was being checked; nothing was played");
            }
        }
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            throw UsageError("cannot read " + name_ + " again: " + std::strerror(errno));
        }
        return ByteReader(fd, name_, -1, checked.BytesRead());
    }

  private:
    std::string name_;
    std::uint64_t spoolLimit_;
    Fd source_;
    Fd spool_;
    struct stat before_ {};
    bool regular_ = false;
};

} // namespace vostrel::sim
