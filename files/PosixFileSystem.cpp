// SPDX-License-Identifier: MIT
#include "PosixFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// A descriptor closed on leaving unless it was taken.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int Take() { return std::exchange(fd, -1); }
};

bool SameFileAs(const struct stat& st, int fd) {
    struct stat other {};
    return ::fstat(fd, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

bool HasNul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

// "a/b/c" -> "a/b/" and "c"; a name that ends in a slash names a folder, as ".".
void Split(const std::string& path, std::string& dir, std::string& name) {
    const std::size_t slash = path.rfind('/');
    dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        name.push_back('.');
    }
}

constexpr int kMaxLinks = 40;
constexpr int kForeignFolder = -1; // WalkFolder: another user's link on the way

// The text of the link open as fd: 0 or an errno. The system's own links (under /proc) give
// no size, so the buffer grows until the text fits.
int ReadLink(int fd, const struct stat& st, std::string& text) {
    std::size_t size = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 256);
    for (; size <= 65536; size *= 2) {
        text.assign(size, '\0');
        const ssize_t n = ::readlinkat(fd, "", text.data(), text.size());
        if (n < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(n) < size) {
            text.resize(static_cast<std::size_t>(n));
            return 0;
        }
    }
    return ENAMETOOLONG;
}

// Whether a link of owner may be followed to something of target's owner: the saver's own
// links, root's, and those that lead to their owner's own things. Any other link could take
// the save to a place of the saver's that the link's owner has no business with.
bool MayFollow(uid_t owner, uid_t target) {
    return owner == ::geteuid() || owner == 0 || owner == target;
}

// Opens the folder that path names from the folder at, one name at a time, as the system would,
// but refusing another user's link at any depth (kForeignFolder) even where the system follows
// it: each step holds the folder it reached, so nothing swapped in later is followed. links
// counts the links followed so far; otherwise 0 or the errno of the failing step.
int WalkFolder(int at, const std::string& path, Fd& out, int& links) {
    struct Step {
        std::string name; // "/" starts again at the root
        bool check = false;
        uid_t owner = 0; // check: the link's owner, held against the folder it led to
    };
    std::deque<Step> todo;
    const auto push = [&todo](const std::string& text) {
        std::vector<Step> steps;
        if (!text.empty() && text[0] == '/') {
            steps.push_back({"/"});
        }
        for (std::size_t i = 0; i <= text.size();) {
            const std::size_t slash = std::min(text.find('/', i), text.size());
            if (slash > i) {
                steps.push_back({text.substr(i, slash - i)});
            }
            i = slash + 1;
        }
        todo.insert(todo.begin(), steps.begin(), steps.end());
    };
    push(path);
    Fd cur(::openat(at, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (cur.fd < 0) {
        return errno;
    }
    while (!todo.empty()) {
        const Step step = std::move(todo.front());
        todo.pop_front();
        struct stat st {};
        if (step.check) {
            if (::fstat(cur.fd, &st) != 0) {
                return errno;
            }
            if (!MayFollow(step.owner, st.st_uid)) {
                return kForeignFolder;
            }
            continue;
        }
        if (step.name == ".") {
            continue;
        }
        Fd next(step.name == "/"
                    ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                    : ::openat(cur.fd, step.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0 || ::fstat(next.fd, &st) != 0) {
            return errno;
        }
        if (S_ISDIR(st.st_mode)) {
            cur = std::move(next);
            continue;
        }
        if (!S_ISLNK(st.st_mode)) {
            return ENOTDIR;
        }
        if (++links > kMaxLinks) {
            return ELOOP;
        }
        std::string text;
        if (const int e = ReadLink(next.fd, st, text); e != 0) {
            return e;
        }
        todo.push_front({std::string(), true, st.st_uid});
        push(text);
    }
    out = std::move(cur);
    return 0;
}

int FolderError(int e) {
    return e == kForeignFolder ? kForeignLink : PosixFileSystem::CodeOf(e);
}

// What a target name leads to, found once: the folder (open) and the name in it.
struct Target {
    Fd dir;
    std::string name;
    bool exists = false; // a regular file stands there
    bool fresh = false;  // nothing at all stands there
    struct stat st {};   // the file, as a handle on it found it
};

int Resolve(const std::string& target, Target& t) {
    if (target.empty()) {
        return 2;
    }
    if (HasNul(target)) {
        return kNulInName;
    }
    std::string dir, name;
    Split(target, dir, name);
    Fd first;
    int links = 0;
    if (const int e = WalkFolder(AT_FDCWD, dir, first, links); e != 0) {
        return FolderError(e);
    }
    const std::string firstName = name;
    Fd cur(::dup(first.fd));
    if (cur.fd < 0) {
        return PosixFileSystem::CodeOf(errno);
    }
    std::vector<uid_t> linkOwners;
    // A link that leads nowhere is replaced itself, as a rename replaces any link; but one that
    // only the system can follow (a descriptor's link under /proc) is left alone.
    const auto dangling = [&] {
        struct stat via {};
        if (::fstatat(first.fd, firstName.c_str(), &via, 0) == 0) {
            return S_ISREG(via.st_mode) || S_ISDIR(via.st_mode) ? 5 : kNotRegularFile;
        }
        t.dir = std::move(first);
        t.name = firstName;
        return 0;
    };
    struct stat st {};
    Fd file;
    for (;;) {
        // A handle on the entry itself: what it is now is what is used from here on.
        file = Fd(::openat(cur.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (file.fd < 0) {
            if (errno != ENOENT) {
                return PosixFileSystem::CodeOf(errno);
            }
            if (!linkOwners.empty()) {
                return dangling();
            }
            t.dir = std::move(cur);
            t.name = name;
            t.fresh = true;
            return 0;
        }
        if (::fstat(file.fd, &st) != 0) {
            return PosixFileSystem::CodeOf(errno);
        }
        if (!S_ISLNK(st.st_mode)) {
            break;
        }
        if (++links > kMaxLinks) {
            return PosixFileSystem::CodeOf(ELOOP);
        }
        linkOwners.push_back(st.st_uid);
        std::string text;
        if (const int e = ReadLink(file.fd, st, text); e != 0) {
            return PosixFileSystem::CodeOf(e);
        }
        Split(text, dir, name);
        Fd next;
        if (const int e = WalkFolder(cur.fd, dir, next, links); e != 0) {
            if (e == ENOENT || e == ENOTDIR) {
                return dangling();
            }
            return FolderError(e);
        }
        cur = std::move(next);
    }
    if (S_ISDIR(st.st_mode)) {
        return 5;
    }
    if (!S_ISREG(st.st_mode)) {
        return kNotRegularFile;
    }
    if (SameFileAs(st, STDOUT_FILENO) || SameFileAs(st, STDERR_FILENO)) {
        return kProgramOutput;
    }
    // Another user's link may lead this save to a file of the saving user's own; only links of
    // the user, of root and of the file's owner are followed.
    for (const uid_t owner : linkOwners) {
        if (!MayFollow(owner, st.st_uid)) {
            return kForeignLink;
        }
    }
    // May the file itself be written (a read-only file is not replaced)? Asked of the file the
    // handle names.
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
    if (::access(self.c_str(), W_OK) != 0) {
        // Without /proc, the name stands for the handle.
        if (errno != ENOENT || ::faccessat(cur.fd, name.c_str(), W_OK, 0) != 0) {
            return PosixFileSystem::CodeOf(errno);
        }
    }
    t.dir = std::move(cur);
    t.name = name;
    t.exists = true;
    t.st = st;
    return 0;
}

// The permissions a new file of this process gets: 0666 less the umask, read without changing
// it (saves may run on more than one thread, and umask() would change it for all of them).
mode_t OrdinaryMode() {
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(f);
        if (found) {
            return 0666 & ~static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A short name that is not likely to exist yet in a folder.
std::string TempName() {
    static const std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32);
    static std::atomic<std::uint64_t> next{0}; // saves may come from more than one thread
    std::uint64_t z = SplitMix64(seed, next.fetch_add(1, std::memory_order_relaxed));
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = ".vs-";
    for (int i = 0; i < 12; ++i) {
        name += kChars[z % 62];
        z /= 62;
    }
    return name;
}

// Gives the unnamed file open as fd the name in dir. A kill during the call leaves the name
// (the signal takes effect when the call returns), so the quickest form is tried first: by the
// descriptor itself (allowed to the file's creator on newer systems, to a privileged user on
// all), then through /proc.
int LinkUnnamed(int fd, int dir, const std::string& name) {
    if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    return errno;
}

// A save that could not make its file in the folder: the folder is the cause.
int FolderCode(int err) {
    return err == EACCES || err == EPERM ? kFolderNotWritable : PosixFileSystem::CodeOf(err);
}

constexpr std::time_t kStaleAfter = 60; // seconds

// Removes the user's own temporary files of this program in dir that were last written more
// than a minute ago: what a killed save left (a save in progress writes its file just before
// it is renamed).
void RemoveStaleTemps(int dir) {
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        ::close(fd);
        return;
    }
    const std::time_t wall = std::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        if (!PosixFileSystem::IsTempName(e->d_name)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && wall - st.st_mtime > kStaleAfter) {
            ::unlinkat(fd, e->d_name, 0);
        }
    }
    ::closedir(d);
}

} // namespace

PosixFileSystem::~PosixFileSystem() {
    while (!temps_.empty()) {
        Drop(temps_.begin());
    }
}

bool PosixFileSystem::IsTempName(const std::string& name) {
    // Six characters after ".vs-" were the names of earlier versions.
    if (name.rfind(".vs-", 0) != 0 || (name.size() != 4 + 6 && name.size() != 4 + 12)) {
        return false;
    }
    return std::all_of(name.begin() + 4, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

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
        return err > 0 && err < 4096 ? kSystemError + err : kSystemError;
    }
}

int PosixFileSystem::OpenRegular(const std::string& path, int& fd) {
    if (HasNul(path)) {
        fd = -1;
        return EINVAL;
    }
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
    if (HasNul(path)) {
        return kNulInName;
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
    if (int e = Resolve(target, t); e != 0) {
        return e;
    }
    if (::faccessat(t.dir.fd, ".", W_OK | X_OK, 0) != 0) {
        return FolderCode(errno);
    }
    return 0;
}

int PosixFileSystem::CreateTemp(const std::string& target, int& handle, std::string& tempPath) {
    Target t;
    if (int e = Resolve(target, t); e != 0) {
        return e;
    }
    RemoveStaleTemps(t.dir.fd);
    Temp temp;
    temp.fresh = t.fresh;
    Fd fd(::openat(t.dir.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files on this file system: a named one, removed on failure or signal.
        for (int tries = 0; tries < 100 && fd.fd < 0; ++tries) {
            temp.named = TempName();
            fd = Fd(::openat(t.dir.fd, temp.named.c_str(),
                             O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.fd < 0 && errno != EEXIST) {
                break;
            }
        }
        if (fd.fd >= 0) {
            RememberTempFile(t.dir.fd, temp.named.c_str());
        }
    }
    if (fd.fd < 0) {
        return FolderCode(errno);
    }
    // The owner, group and permissions of the file being replaced (never its set-user or
    // set-group bits), but only when the file can be handed back to its owner and group: a mode
    // chosen by someone else must not stand on the saver's own file. Otherwise, and for a new
    // file, the saver's usual permissions.
    mode_t mode = OrdinaryMode();
    if (t.exists && ::fchown(fd.fd, t.st.st_uid, t.st.st_gid) == 0) {
        mode = t.st.st_mode & 0777;
    }
    if (::fchmod(fd.fd, mode) != 0) {
        const int e = errno;
        if (!temp.named.empty()) {
            ::unlinkat(t.dir.fd, temp.named.c_str(), 0);
            ForgetTempFile(t.dir.fd, temp.named.c_str());
        }
        return CodeOf(e);
    }
    temp.key = TempName();
    temp.name = t.name;
    temp.fd = fd.Take();
    temp.dir = t.dir.Take();
    handle = temp.fd;
    tempPath = temp.key;
    temps_.push_back(std::move(temp));
    return 0;
}

int PosixFileSystem::Write(int handle, const void* buf, std::size_t n, std::size_t& written) {
    return Transfer(::write, handle, static_cast<const char*>(buf), n, written);
}

int PosixFileSystem::Sync(int handle) {
    return ::fsync(handle) == 0 ? 0 : CodeOf(errno);
}

int PosixFileSystem::Close(int handle) {
    const auto it =
        std::find_if(temps_.begin(), temps_.end(), [&](const Temp& t) { return t.fd == handle; });
    if (it == temps_.end()) {
        return ::close(handle) == 0 ? 0 : CodeOf(errno);
    }
    // An unnamed file stays open: it gets its name from the descriptor when it is put in place.
    it->closed = true;
    if (it->named.empty()) {
        return 0;
    }
    const int fd = std::exchange(it->fd, -1);
    return ::close(fd) == 0 ? 0 : CodeOf(errno);
}

void PosixFileSystem::Drop(std::vector<Temp>::iterator it) {
    if (!it->named.empty()) {
        ::unlinkat(it->dir, it->named.c_str(), 0);
        ForgetTempFile(it->dir, it->named.c_str());
    }
    if (it->fd >= 0) {
        ::close(it->fd);
    }
    ::close(it->dir);
    temps_.erase(it);
}

int PosixFileSystem::Replace(const std::string& tempPath, const std::string& target) {
    const auto it = std::find_if(temps_.begin(), temps_.end(),
                                 [&](const Temp& t) { return t.key == tempPath; });
    if (it == temps_.end()) {
        return 2;
    }
    Temp& t = *it;
    // Whatever stands at the name now is replaced, never followed; but a folder or a special
    // file that took the name's place since is left alone.
    struct stat now {};
    if (::fstatat(t.dir, t.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode) &&
        !S_ISLNK(now.st_mode)) {
        Drop(it);
        return S_ISDIR(now.st_mode) ? 5 : kNotRegularFile;
    }
    (void)target;
    int e = 0;
    if (t.named.empty()) {
        if (t.fresh) {
            // A new file: its own name at once, and no temporary name at all.
            e = LinkUnnamed(t.fd, t.dir, t.name);
            if (e == 0) {
                Drop(it);
                return 0;
            }
            if (e != EEXIST) {
                Drop(it);
                return FolderCode(e);
            }
        }
        // Named only for the rename that follows at once.
        for (int tries = 0; tries < 100; ++tries) {
            const std::string name = TempName();
            RememberTempFile(t.dir, name.c_str());
            e = LinkUnnamed(t.fd, t.dir, name);
            if (e == 0) {
                t.named = name;
                break;
            }
            ForgetTempFile(t.dir, name.c_str());
            if (e != EEXIST) {
                break;
            }
        }
        if (e != 0) {
            Drop(it);
            return FolderCode(e);
        }
    }
    if (::renameat(t.dir, t.named.c_str(), t.dir, t.name.c_str()) != 0) {
        e = CodeOf(errno);
        Drop(it);
        return e;
    }
    ForgetTempFile(t.dir, t.named.c_str());
    t.named.clear();
    Drop(it);
    return 0;
}

int PosixFileSystem::Remove(const std::string& path) {
    const auto it =
        std::find_if(temps_.begin(), temps_.end(), [&](const Temp& t) { return t.key == path; });
    if (it != temps_.end()) {
        Drop(it);
        return 0;
    }
    const int r = ::unlink(path.c_str());
    return r == 0 ? 0 : CodeOf(errno);
}

} // namespace vostrel
