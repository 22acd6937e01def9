#include "StatisticsFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vostrel {

namespace {
constexpr CountGrid kGrids[3] = {CountGrid::Chances, CountGrid::LowNumbers, CountGrid::HighNumbers};

void AppendBlock(std::vector<std::uint8_t>& out, const std::string& text) {
    const std::size_t len = std::min<std::size_t>(text.size(), 255);
    out.push_back(static_cast<std::uint8_t>(len));
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(len));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(len));
}
} // namespace

std::vector<std::uint8_t> EncodeStatistics(const CountRows& rows) {
    std::vector<std::uint8_t> out;
    out.reserve(160);
    for (CountGrid g : kGrids) {
        AppendBlock(out, rows.RowText(g));
    }
    return out;
}

void LoadStatistics(FileSystem& fs, const std::string& path, CountRows& rows) {
    int h = -1;
    if (int e = fs.OpenRead(path, h); e != 0) {
        throw FileError(e);
    }
    auto readExactly = [&](void* buf, std::size_t n) {
        std::size_t got = 0;
        if (int e = fs.Read(h, buf, n, got); e != 0) {
            throw FileError(e);
        }
        if (got < n) {
            throw FileError(100);
        }
    };
    try {
        for (CountGrid g : kGrids) {
            std::uint8_t head[4];
            readExactly(head, 4);
            const std::uint32_t len = head[0] | (head[1] << 8) | (head[2] << 16) |
                                      (static_cast<std::uint32_t>(head[3]) << 24);
            if (len > 255) {
                throw DamagedFileError();
            }
            std::uint8_t body[256];
            readExactly(body, len + 1);
            if (body[0] > len) {
                throw DamagedFileError();
            }
            rows.SetRowText(g, std::string_view(reinterpret_cast<const char*>(body + 1), body[0]));
        }
    } catch (...) {
        fs.Close(h);
        throw;
    }
    if (int e = fs.Close(h); e != 0) {
        throw FileError(e);
    }
}

void SaveStatistics(FileSystem& fs, const std::string& path, const CountRows& rows) {
    const std::vector<std::uint8_t> bytes = EncodeStatistics(rows);
    int h = -1;
    std::string temp;
    if (int e = fs.CreateTemp(path, h, temp); e != 0) {
        throw FileError(e);
    }
    int e = 0;
    std::size_t written = 0;
    e = fs.Write(h, bytes.data(), bytes.size(), written);
    if (e == 0 && written < bytes.size()) {
        e = 101;
    }
    if (e == 0) {
        e = fs.Sync(h);
    }
    const int closeErr = fs.Close(h);
    if (e == 0) {
        e = closeErr;
    }
    if (e == 0) {
        e = fs.Replace(temp, path);
    }
    if (e != 0) {
        fs.Remove(temp);
        throw FileError(e);
    }
}

// --- PosixFileSystem ------------------------------------------------------------------------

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

int PosixFileSystem::OpenRead(const std::string& path, int& handle) {
    if (path.empty()) {
        return 2;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return CodeOf(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return 5;
    }
    handle = fd;
    return 0;
}

int PosixFileSystem::Read(int handle, void* buf, std::size_t n, std::size_t& got) {
    return Transfer(::read, handle, static_cast<char*>(buf), n, got);
}

int PosixFileSystem::CreateTemp(const std::string& target, int& handle, std::string& tempPath) {
    if (target.empty()) {
        return 2;
    }
    // Write where the name really leads, so a link to a file stays a link.
    std::string real = target;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            return 5;
        }
        if (::access(target.c_str(), W_OK) != 0) {
            return CodeOf(errno);
        }
        if (char* r = ::realpath(target.c_str(), nullptr)) {
            real = r;
            std::free(r);
        }
    }
    const std::size_t slash = real.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : real.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? real : real.substr(slash + 1);
    std::string templ =
        (slash == std::string::npos ? std::string() : dir) + "." + name + ".tmp-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        return CodeOf(errno);
    }
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    handle = fd;
    tempPath = buf.data();
    return 0;
}

int PosixFileSystem::Write(int handle, const void* buf, std::size_t n, std::size_t& written) {
    return Transfer(::write, handle, static_cast<const char*>(buf), n, written);
}

int PosixFileSystem::Sync(int handle) {
    return ::fsync(handle) == 0 ? 0 : CodeOf(errno);
}

int PosixFileSystem::Close(int handle) {
    return ::close(handle) == 0 ? 0 : CodeOf(errno);
}

int PosixFileSystem::Replace(const std::string& tempPath, const std::string& target) {
    std::string real = target;
    if (char* r = ::realpath(target.c_str(), nullptr)) {
        real = r;
        std::free(r);
    }
    return ::rename(tempPath.c_str(), real.c_str()) == 0 ? 0 : CodeOf(errno);
}

int PosixFileSystem::Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : CodeOf(errno);
}

// --- MemoryFileSystem -----------------------------------------------------------------------

std::vector<std::uint8_t>& MemoryFileSystem::File(const std::string& path) {
    for (auto& f : files_) {
        if (f.first == path) {
            return f.second;
        }
    }
    files_.emplace_back(path, std::vector<std::uint8_t>{});
    return files_.back().second;
}

bool MemoryFileSystem::Exists(const std::string& path) const {
    return std::any_of(files_.begin(), files_.end(), [&](auto& f) { return f.first == path; });
}

int MemoryFileSystem::OpenRead(const std::string& path, int& handle) {
    if (!Exists(path)) {
        return 2;
    }
    open_.push_back({path, 0, true});
    handle = static_cast<int>(open_.size() - 1);
    return 0;
}

int MemoryFileSystem::Read(int handle, void* buf, std::size_t n, std::size_t& got) {
    Open& o = open_.at(static_cast<std::size_t>(handle));
    const auto& data = File(o.path);
    got = o.pos < data.size() ? std::min(n, data.size() - o.pos) : 0;
    if (got > 0) {
        std::memcpy(buf, data.data() + o.pos, got);
    }
    o.pos += got;
    return 0;
}

int MemoryFileSystem::CreateTemp(const std::string& target, int& handle, std::string& tempPath) {
    tempPath = target + ".tmp" + std::to_string(++tempCounter_);
    File(tempPath).clear();
    open_.push_back({tempPath, 0, true});
    handle = static_cast<int>(open_.size() - 1);
    return 0;
}

int MemoryFileSystem::Write(int handle, const void* buf, std::size_t n, std::size_t& written) {
    Open& o = open_.at(static_cast<std::size_t>(handle));
    auto& data = File(o.path);
    const auto* p = static_cast<const std::uint8_t*>(buf);
    data.insert(data.end(), p, p + n);
    written = n;
    return 0;
}

int MemoryFileSystem::Close(int handle) {
    Open& o = open_.at(static_cast<std::size_t>(handle));
    o.used = false;
    while (!open_.empty() && !open_.back().used) {
        open_.pop_back();
    }
    return 0;
}

int MemoryFileSystem::Replace(const std::string& tempPath, const std::string& target) {
    if (!Exists(tempPath)) {
        return 2;
    }
    std::vector<std::uint8_t> data = std::move(File(tempPath));
    Remove(tempPath);
    File(target) = std::move(data);
    return 0;
}

int MemoryFileSystem::Remove(const std::string& path) {
    auto it = std::find_if(files_.begin(), files_.end(), [&](auto& f) { return f.first == path; });
    if (it == files_.end()) {
        return 2;
    }
    files_.erase(it);
    return 0;
}

} // namespace vostrel
