// SPDX-License-Identifier: MIT
#include "PosixFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"
#include "Random.h"
#include "TempFiles.h"

namespace vostrel {

namespace {

// Reads or writes until n bytes have passed, the end is reached (a call moving 0 bytes) or a call
// fails; interrupted calls are repeated. done counts the bytes that passed.
template <class Call, class Byte>
int Transfer(Call call, int handle, Byte* p, std::size_t n, std::size_t& done) {
    done = 0;
    while (done < n) {
        const ssize_t r = call(handle, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return PosixFileSystem::CodeOf(errno);
        }
        if (r == 0) {
            break;
        }
        done += static_cast<std::size_t>(r);
    }
    return 0;
}

bool SameFileAs(const struct stat& st, int fd) {
    struct stat other {};
    return ::fstat(fd, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

// What a target name leads to.
struct Target {
    bool exists = false;
    struct stat st {};
    std::string real; // the name to replace: links followed when the file exists
    std::string dir;  // its folder
};

int Examine(const std::string& target, Target& t) {
    if (target.empty()) {
        return 2;
    }
    if (::stat(target.c_str(), &t.st) == 0) {
        t.exists = true;
        if (S_ISDIR(t.st.st_mode)) {
            return 5;
        }
        if (!S_ISREG(t.st.st_mode)) {
            return kNotRegularFile;
        }
        if (SameFileAs(t.st, STDOUT_FILENO) || SameFileAs(t.st, STDERR_FILENO)) {
            return kProgramOutput;
        }
        if (::access(target.c_str(), W_OK) != 0) {
            return PosixFileSystem::CodeOf(errno);
        }
        // Write where the name really leads, so a link to a file stays a link.
        t.real = target;
        if (char* r = ::realpath(target.c_str(), nullptr)) {
            t.real = r;
            std::free(r);
        }
    } else {
        if (errno != ENOENT) {
            return PosixFileSystem::CodeOf(errno);
        }
        t.real = target;
    }
    const std::size_t slash = t.real.rfind('/');
    t.dir = slash == std::string::npos ? "." : slash == 0 ? "/" : t.real.substr(0, slash);
    return 0;
}

// A short name that is not likely to exist yet in dir: short, so that a target name of the
// longest length a folder allows can still be replaced.
std::string TempName(const std::string& dir) {
    static const std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32);
    static std::atomic<std::uint64_t> next{0}; // saves may come from more than one thread
    std::uint64_t z = SplitMix64(seed, next.fetch_add(1, std::memory_order_relaxed));
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = dir + "/.vs-";
    for (int i = 0; i < 6; ++i) {
        name += kChars[z % 62];
        z /= 62;
    }
    return name;
}

// Gives the unnamed file open as fd the name to.
int LinkUnnamed(int fd, const std::string& to) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    const int err = errno;
    if (err == EEXIST) {
        return err;
    }
    // Without /proc: linking by the descriptor itself (needs a privilege on most systems).
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    return errno == EEXIST ? EEXIST : err;
}

} // namespace

int PosixFileSystem::CodeOf(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return 2;
    case ENAMETOOLONG:
    case EINVAL:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 101;
    default:
        return err;
    }
}

int PosixFileSystem::OpenRegular(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // A socket cannot be opened at all, a device not on some mounts; either is refused like
        // every other special file.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            return kSpecialFile;
        }
        return err;
    }
    struct stat st {};
    int e = 0;
    if (::fstat(fd, &st) != 0) {
        e = errno;
    } else if (S_ISDIR(st.st_mode)) {
        e = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        e = kSpecialFile;
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            e = errno;
        }
    }
    if (e != 0) {
        ::close(fd);
        fd = -1;
    }
    return e;
}

int PosixFileSystem::OpenRead(const std::string& path, int& handle) {
    if (path.empty()) {
        return 2;
    }
    int fd = -1;
    const int e = OpenRegular(path, fd);
    if (e != 0) {
        return e == kSpecialFile ? kNotRegularFile : e == EISDIR ? 5 : CodeOf(e);
    }
    handle = fd;
    return 0;
}

int PosixFileSystem::Read(int handle, void* buf, std::size_t n, std::size_t& got) {
    return Transfer(::read, handle, static_cast<char*>(buf), n, got);
}

int PosixFileSystem::CheckTarget(const std::string& target) {
    Target t;
    if (int e = Examine(target, t); e != 0) {
        return e;
    }
    struct stat st {};
    if (::stat(t.dir.c_str(), &st) != 0) {
        return CodeOf(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return 2;
    }
    if (::access(t.dir.c_str(), W_OK | X_OK) != 0) {
        return CodeOf(errno);
    }
    return 0;
}

int PosixFileSystem::CreateTemp(const std::string& target, int& handle, std::string& tempPath) {
    Target t;
    if (int e = Examine(target, t); e != 0) {
        return e;
    }
    bool unnamed = true;
    int fd = ::open(t.dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    std::string name;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files on this file system: a named one, removed on failure or signal.
        unnamed = false;
        name = TempName(t.dir) + "XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            RememberTempFile(name.c_str());
            if (!t.exists) { // a new file gets the usual permissions; a replaced one its own
                const mode_t mask = ::umask(0);
                ::umask(mask);
                ::fchmod(fd, 0666 & ~mask);
            }
        }
    }
    if (fd < 0) {
        return CodeOf(errno);
    }
    // Keep the owner, group and permissions of the file being replaced, as far as allowed.
    if (t.exists) {
        if (::fchown(fd, t.st.st_uid, t.st.st_gid) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), t.st.st_gid);
        }
        ::fchmod(fd, t.st.st_mode & 07777);
    }
    if (unnamed) {
        name = TempName(t.dir);
        temps_.push_back({fd, name});
    }
    handle = fd;
    tempPath = name;
    return 0;
}

int PosixFileSystem::Write(int handle, const void* buf, std::size_t n, std::size_t& written) {
    return Transfer(::write, handle, static_cast<const char*>(buf), n, written);
}

int PosixFileSystem::Sync(int handle) {
    return ::fsync(handle) == 0 ? 0 : CodeOf(errno);
}

int PosixFileSystem::Close(int handle) {
    int e = 0;
    const auto it =
        std::find_if(temps_.begin(), temps_.end(), [&](const Temp& t) { return t.fd == handle; });
    if (it != temps_.end()) {
        RememberTempFile(it->name.c_str());
        e = LinkUnnamed(handle, it->name);
        if (e != 0) {
            ForgetTempFile(it->name.c_str());
            e = CodeOf(e);
        }
        temps_.erase(it);
    }
    if (::close(handle) != 0 && e == 0) {
        e = CodeOf(errno);
    }
    return e;
}

int PosixFileSystem::Replace(const std::string& tempPath, const std::string& target) {
    // Look again: the target may have changed since the temporary file was made.
    Target t;
    if (int e = Examine(target, t); e != 0) {
        return e;
    }
    if (::rename(tempPath.c_str(), t.real.c_str()) != 0) {
        return CodeOf(errno);
    }
    ForgetTempFile(tempPath.c_str());
    return 0;
}

int PosixFileSystem::Remove(const std::string& path) {
    const int r = ::unlink(path.c_str());
    const int err = errno;
    ForgetTempFile(path.c_str());
    return r == 0 ? 0 : CodeOf(err);
}

} // namespace vostrel
