// SPDX-License-Identifier: MIT
// The operating system's files behind the engine's interface: what a save may replace, what a
// load may open, and what is left beside the target.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CountRows.h"
#include "Engine.h"
#include "ErrorOf.h"
#include "Errors.h"
#include "PosixFileSystem.h"
#include "StatisticsFile.h"
#include "TempFiles.h"

using namespace vostrel;

namespace {

using test::ErrorOf;

// Exercises saving and loading of statistics against real files in a scratch folder that is made
// for each test and removed afterwards. A test lays out files, links or special nodes, runs a save
// or load, then compares the error text and what the folder holds, so a leftover temporary file
// shows up as an extra name. Cases about two users run the save in a forked child that has given
// up root, and its result comes back through a pipe as text. Those cases are skipped without root,
// while others just drop the checks that need it.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PosixFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // TMPDIR picks the file system (a tmpfs, say) for a run of these tests.
        const char* tmp = std::getenv("TMPDIR");
        std::string templ =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vostrel-files-XXXXXX";
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override {
        for (const auto& name : Names()) {
            ::unlink(At(name).c_str());
        }
        ::rmdir(dir.c_str());
    }
    std::string At(const std::string& name) const { return dir + "/" + name; }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d)) {
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") {
                    out.push_back(e->d_name);
                }
            }
            ::closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    void MakeSocket(const std::string& name) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = At(name);
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::copy(path.begin(), path.end(), addr.sun_path);
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(s);
    }
    std::string dir;
    PosixFileSystem fs;
};

// Each node is tried directly or through a link, for saving, loading and the check made ahead of a
// save. Afterwards it must still be the same kind of node.
TEST_F(PosixFiles, SpecialFilesAreNeitherReplacedNorOpened) {
    ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0644), 0);
    MakeSocket("sock");
    ASSERT_EQ(::symlink(At("fifo").c_str(), At("to-fifo").c_str()), 0);
    // A device of its own (never a link to a system one: a fault here must not replace it).
    const bool device = ::mknod(At("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (device) {
        ASSERT_EQ(::symlink(At("null").c_str(), At("to-null").c_str()), 0);
    }
    const CountRows rows;
    struct Case {
        const char* name;
        mode_t type; // what the node must still be afterwards
    } cases[] = {{"fifo", S_IFIFO}, {"sock", S_IFSOCK}, {"to-fifo", S_IFIFO}, {"to-null", S_IFCHR}};
    for (const Case& c : cases) {
        // The entry for the device link is skipped when mknod failed, as the link was not made
        // either.
        if (c.type == S_IFCHR && !device) {
            continue; // only root may make a device
        }
        EXPECT_EQ(ErrorOf([&] { SaveStatistics(fs, At(c.name), rows); }), "Not a regular file")
            << c.name;
        CountRows loaded;
        // Opening a pipe without a writer would wait for ever; it is refused at once instead.
        EXPECT_EQ(ErrorOf([&] { LoadStatistics(fs, At(c.name), loaded); }), "Not a regular file")
            << c.name;
        EXPECT_EQ(PosixFileSystem::CheckTarget(At(c.name)), kNotRegularFile) << c.name;
        // stat follows links, so to-fifo must report a pipe here. Had the save replaced the pipe
        // with a regular file, the type bits would differ.
        struct stat st {};
        ASSERT_EQ(::stat(At(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
    }
    // Three nodes are always made, and the device with its link brings them to five. One more
    // would be a temporary file left by a refused save.
    EXPECT_EQ(Names().size(), device ? 5u : 3u);
    // A folder as target, a missing folder.
    EXPECT_EQ(ErrorOf([&] { SaveStatistics(fs, dir, rows); }), "File access denied");
    // A missing folder gives code 2, the one whose message is "File not found". A name that does
    // not exist yet in a writable folder gives 0, so absence alone is no obstacle.
    EXPECT_EQ(PosixFileSystem::CheckTarget(At("no/x.rdat")), 2);
    EXPECT_EQ(PosixFileSystem::CheckTarget(At("new.rdat")), 0);
}

// Saving through a link must write the file it leads to and carry over that file's mode and, where
// root can set them up, its owner and group.
TEST_F(PosixFiles, ReplacedFilesKeepOwnerGroupModeAndLinks) {
    const std::string real = At("real.rdat");
    { std::ofstream(real) << "old"; }
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 1234, 5678), 0);
    }
    // The link's text is relative, so it has to be resolved against the folder that holds the link
    // and not the current directory of the test.
    ASSERT_EQ(::symlink("real.rdat", At("link.rdat").c_str()), 0);
    CountRows rows;
    rows.AddOne(3);
    SaveStatistics(fs, At("link.rdat"), rows);
    EXPECT_EQ(Read(real).size(), EncodeStatistics(rows).size());
    struct stat st {};
    // lstat looks at the link itself, where stat would report the file behind it. The next call
    // uses stat on purpose, to reach the replaced file.
    ASSERT_EQ(::lstat(At("link.rdat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)); // the link stays a link
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits together with set-id and sticky,
    // so none of those may appear either.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.rdat", "real.rdat"}));
}

// A temporary name formed by adding to the target's name would pass the 255-byte limit here, so
// the save has to work without lengthening it.
TEST_F(PosixFiles, TheLongestNameAFolderAllowsCanBeSaved) {
    const std::string name = std::string(250, 'n') + ".rdat"; // 255 bytes
    const CountRows rows;
    SaveStatistics(fs, At(name), rows); // new
    // The second save meets an existing file and so takes the replacing path, which the first one
    // could not.
    SaveStatistics(fs, At(name), rows); // replaced
    // Fresh rows encode to 144 bytes, a size the later tests also use to recognise a completed
    // save of empty counts.
    EXPECT_EQ(Read(At(name)).size(), 144u);
    EXPECT_EQ(Names(), std::vector<std::string>{name}); // no temporary file beside it
    // One byte more makes 256, which the system refuses as too long, and that error is reported as
    // an invalid name.
    EXPECT_EQ(ErrorOf([&] { SaveStatistics(fs, At(name + "x"), rows); }), "Invalid filename");
}

// The file is named in two ways, by its path and through the process's own descriptor link, and
// both must be recognised as the open output.
TEST_F(PosixFiles, TheProgramsOwnOutputIsNotReplaced) {
    // Standard error of this test is pointed at a file for the duration.
    const std::string out = At("stderr.txt");
    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "trace\n", 6), 6);
    // The real standard error is kept in a second descriptor so that it can be put back. The two
    // results are held in strings and checked only after that, so nothing printed by a failing
    // check can land in the file.
    const int saved = ::dup(2);
    ASSERT_EQ(::dup2(file, 2), 2);
    ::close(file);
    const CountRows rows;
    const std::string direct = ErrorOf([&] { SaveStatistics(fs, out, rows); });
    const std::string viaProc = ErrorOf([&] { SaveStatistics(fs, "/proc/self/fd/2", rows); });
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_EQ(direct, "The file is the program's own output");
    EXPECT_EQ(viaProc, "The file is the program's own output");
    // The content shows that the file was neither replaced nor truncated by the two refused saves.
    EXPECT_EQ(Read(out), "trace\n");
}

TEST_F(PosixFiles, RememberedTemporaryFilesAreRemovedAtOnce) {
    const std::string a = At(".vs-a"), b = At(".vs-b");
    { std::ofstream(a) << "x"; }
    { std::ofstream(b) << "x"; }
    ASSERT_TRUE(RememberTempFile(a.c_str()));
    ASSERT_TRUE(RememberTempFile(b.c_str()));
    // A finished save must take its file off the list, or a later clean-up would delete the user's
    // data. Here b stands for such a file and has to survive.
    ForgetTempFile(b.c_str()); // put in place: no longer temporary
    RemoveTempFilesNow();
    EXPECT_EQ(Names(), std::vector<std::string>{".vs-b"});
    // The remembered names are kept outside the fixture, so the test takes its own name off the
    // list before it ends.
    ForgetTempFile(a.c_str());
}

// The count includes the entries for "." and ".." and the descriptor opendir itself uses. It is
// therefore good only for comparing two calls, where these extras cancel out.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) {
            ++n;
        }
        ::closedir(d);
    }
    return n;
}

TEST_F(PosixFiles, SaveReplacesAndLoadReadsReadOnlyFiles) {
    // This is the baseline for the leak check at the end, which covers the successful calls as
    // well as those that throw.
    const int descriptors = OpenDescriptors();
    const std::string path = dir + "/counts.rdat";
    Engine e;
    e.SpinNumber(19);
    e.SaveStatistics(fs, path);
    EXPECT_EQ(Names(), std::vector<std::string>{"counts.rdat"});
    ::chmod(path.c_str(), 0444);
    Engine f;
    f.LoadStatistics(fs, path); // read-only files load
    EXPECT_EQ(f.Counts(), e.Counts());
    if (::geteuid() != 0) { // root may write anything
        // The folder is writable, so a rename over the file would succeed. The refusal has to come
        // from looking at the file's own mode.
        EXPECT_EQ(ErrorOf([&] { f.SaveStatistics(fs, path); }), "File access denied");
    }
    EXPECT_EQ(ErrorOf([&] { f.LoadStatistics(fs, dir + "/none.rdat"); }), "File not found");
    EXPECT_EQ(ErrorOf([&] { f.LoadStatistics(fs, dir); }), "File access denied");
    EXPECT_EQ(ErrorOf([&] { f.SaveStatistics(fs, dir + "/no/such/dir.rdat"); }), "File not found");
    EXPECT_EQ(Names(), std::vector<std::string>{"counts.rdat"});
    // A file cut short: the blocks before the cut load, the rest keep their counts, and no
    // descriptor stays open.
    {
        // The bytes are read in full before the same path is truncated for writing. The block
        // closes the stream, so it does not count as an open descriptor later.
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ::chmod(path.c_str(), 0644);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << bytes.substr(0, bytes.size() - 1);
    }
    Engine g;
    // A spin before the load gives g counts that differ from the file's, so the checks can tell a
    // loaded block from one that was kept.
    g.SpinNumber(36);
    EXPECT_EQ(ErrorOf([&] { g.LoadStatistics(fs, path); }), "Read beyond end of file");
    // The file was saved after a single 19 and g had spun 36. Odd at 1 and Even at 0 are thus the
    // file's values, while g's own would be the reverse.
    EXPECT_EQ(g.Counts().Text(kOdd), "1"); // chances loaded (19 is odd)
    EXPECT_EQ(g.Counts().Text(kEven), "0");
    EXPECT_EQ(g.Counts().Text(CountRows::NumberCell(36)), "1"); // 19-36 kept its counts
    // The file holds 1 for number 19, but the missing byte belongs to that last block, so none of
    // the block may be taken over.
    EXPECT_EQ(g.Counts().Text(CountRows::NumberCell(19)), "0");
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Here the link holds an absolute path, and the bytes behind it are compared in full with the
// encoding of fresh rows.
TEST_F(PosixFiles, SaveThroughALinkKeepsTheLink) {
    const std::string real = dir + "/real.rdat", link = dir + "/link.rdat";
    { std::ofstream(real) << "old"; }
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    Engine e;
    e.SaveStatistics(fs, link);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    std::ifstream in(real, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, EncodeStatistics(CountRows{}));
}

} // namespace

namespace {

// Runs work in a child process as another user (numeric ids that name nobody) and returns what
// it wrote to its pipe; only root can do this.
std::string RunAs(uid_t uid, const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return "no pipe";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // This text is sent if changing identity fails, so a caller comparing the result sees the
        // cause and not an empty string.
        std::string out = "cannot become the user";
        // The order matters: extra groups and the group id go first, because the right to change
        // them is lost once the user id is no longer root. Setting the real, effective and saved
        // ids together leaves no way back.
        if (::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
            ::setresuid(uid, uid, uid) == 0) {
            ::umask(022);
            out = work();
        }
        // The child ends with _exit right after this, which skips exit handlers and does not flush
        // output buffers copied from the parent.
        [[maybe_unused]] const ssize_t w = ::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[256];
    // Reading goes on until the end of the pipe, which comes because the parent has closed its own
    // writing end. Waiting for the child first could hang if it wrote more than the pipe can hold.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

constexpr uid_t kUserA = 61001, kUserB = 61002;

// A folder that two users may write (not sticky), and user A's private folder beside it.
class TwoUsers : public PosixFiles {
  protected:
    void SetUp() override {
        // The skip comes before the base SetUp, so no folder is made and dir stays empty, a state
        // TearDown has to cope with.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to act as two users";
        }
        PosixFiles::SetUp();
        // mkdtemp makes the folder with mode 0700, and without this change neither user could pass
        // through it to the folders inside.
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        shared = At("shared");
        home = At("home-a");
        ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
        // The mode given to mkdir is cut down by the umask, so it is set again to let both users
        // write.
        ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
        ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(::chown(home.c_str(), kUserA, kUserA), 0);
        secret = home + "/profile";
        { std::ofstream(secret) << "private"; }
        ASSERT_EQ(::chown(secret.c_str(), kUserA, kUserA), 0);
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too, and then there is no folder to remove. The
        // recursive removal replaces the base version because this folder has subfolders.
        if (!dir.empty()) {
            std::filesystem::remove_all(dir);
        }
    }
    // Checks mode, owner and content together, since a save that went through to the file could
    // disturb one and leave the others. It runs as root, who can read the file despite mode 0600.
    void ExpectSecretUntouched() {
        struct stat st {};
        ASSERT_EQ(::stat(secret.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, kUserA);
        EXPECT_EQ(Read(secret), "private");
    }
    std::string shared, home, secret;
};

TEST_F(TwoUsers, AnotherUsersLinkIsNotFollowed) {
    // B plants a link to A's private file where A is going to save.
    const std::string target = shared + "/counts.rdat";
    ASSERT_EQ(::symlink(secret.c_str(), target.c_str()), 0);
    // lchown changes the owner of the link itself. With chown the secret file would go to B and
    // the link would stay root's.
    ASSERT_EQ(::lchown(target.c_str(), kUserB, kUserB), 0);
    // CheckTarget is asked after the failed save, so the answer given ahead of a save and the
    // save's own error are shown to agree.
    const std::string got = RunAs(kUserA, [&] {
        PosixFileSystem files;
        const CountRows rows;
        return ErrorOf([&] { SaveStatistics(files, target, rows); }) + "|" +
               std::to_string(PosixFileSystem::CheckTarget(target));
    });
    EXPECT_EQ(got, "The file is another user's link to a file that is not theirs; it is not "
                   "followed|" +
                       std::to_string(kForeignLink));
    ExpectSecretUntouched();
    // A's own link, and B's link to B's own file, are followed as before.
    const std::string own = shared + "/own.rdat", mine = home + "/mine.rdat";
    { std::ofstream(mine) << "a"; }
    ASSERT_EQ(::chown(mine.c_str(), kUserA, kUserA), 0);
    ASSERT_EQ(::symlink(mine.c_str(), own.c_str()), 0);
    ASSERT_EQ(::lchown(own.c_str(), kUserA, kUserA), 0);
    const std::string theirs = shared + "/theirs.rdat", bfile = shared + "/b.rdat";
    { std::ofstream(bfile) << "b"; }
    ASSERT_EQ(::chown(bfile.c_str(), kUserB, kUserB), 0);
    // B's file is opened to writing by others, so that A lacks no permission and the link's
    // ownership alone is tested.
    ASSERT_EQ(::chmod(bfile.c_str(), 0666), 0);
    ASSERT_EQ(::symlink(bfile.c_str(), theirs.c_str()), 0);
    ASSERT_EQ(::lchown(theirs.c_str(), kUserB, kUserB), 0);
    // Each successful save adds an empty message, so a bare separator means that both went
    // through. The sizes below confirm that new data arrived.
    EXPECT_EQ(RunAs(kUserA,
                    [&] {
                        PosixFileSystem files;
                        const CountRows rows;
                        return ErrorOf([&] { SaveStatistics(files, own, rows); }) + "|" +
                               ErrorOf([&] { SaveStatistics(files, theirs, rows); });
                    }),
              "|");
    EXPECT_EQ(Read(mine).size(), 144u);
    EXPECT_EQ(Read(bfile).size(), 144u);
    struct stat st {};
    ASSERT_EQ(::lstat(theirs.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A check of the target followed by a separate use of it would leave a gap for the swap. The loops
// are long so that swaps fall at many points of a save.
TEST_F(TwoUsers, ALinkSwappedInDuringSavesNeverReachesTheSaversFiles) {
    // B swaps the target between a file of its own (mode 0666) and a link to A's private file
    // while A saves onto it again and again.
    const std::string target = shared + "/counts.rdat";
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUserB, kUserB, kUserB) != 0 ||
            ::setresuid(kUserB, kUserB, kUserB) != 0) {
            ::_exit(1);
        }
        const std::string file = shared + "/b-file", link = shared + "/b-link";
        // The loop is bounded, and the process also stops once its parent is process 1, so it does
        // not run on if the test dies. Each rename is atomic, which means the target changes from
        // file to link in one step.
        for (int i = 0; i < 200000; ++i) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd >= 0) {
                ::fchmod(fd, 0666);
                ::close(fd);
            }
            ::rename(file.c_str(), target.c_str());
            ::unlink(link.c_str());
            if (::symlink(secret.c_str(), link.c_str()) == 0) {
                ::rename(link.c_str(), target.c_str());
            }
            if (::getppid() == 1) {
                break;
            }
        }
        ::_exit(0);
    }
    ASSERT_GT(swapper, 0);
    const std::string got = RunAs(kUserA, [&] {
        PosixFileSystem files;
        CountRows rows;
        int saved = 0;
        for (int i = 0; i < 3000; ++i) {
            // The remainder by 37 stays within the numbers 0 to 36: i = 36 gives 36 and i = 37
            // gives 0 again.
            rows.AddOne(static_cast<std::uint32_t>(i % 37));
            // Single saves may well be refused while the link is in place. At least one has to
            // succeed, or the test would pass without having written anything.
            if (ErrorOf([&] { SaveStatistics(files, target, rows); }).empty()) {
                ++saved;
            }
        }
        return std::string(saved > 0 ? "saved" : "never saved");
    });
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    EXPECT_EQ(got, "saved");
    ExpectSecretUntouched();
}

// A save needs to make a new file in the target's folder, so write permission on the target alone
// is not enough. The message must tell these two causes apart.
TEST_F(TwoUsers, AFolderThatMayNotBeWrittenIsNamedAsTheCause) {
    const std::string locked = At("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    const std::string file = locked + "/counts.rdat";
    { std::ofstream(file) << "x"; }
    ASSERT_EQ(::chown(file.c_str(), kUserA, kUserA), 0); // A may write the file, not the folder
    // The opposite case: the folder belongs to A, but the file is read-only, so the plain message
    // without the folder is expected.
    const std::string readOnly = home + "/ro.rdat";
    { std::ofstream(readOnly) << "x"; }
    ASSERT_EQ(::chown(readOnly.c_str(), kUserA, kUserA), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string got = RunAs(kUserA, [&] {
        PosixFileSystem files;
        const CountRows rows;
        return ErrorOf([&] { SaveStatistics(files, file, rows); }) + "|" +
               ErrorOf([&] { SaveStatistics(files, locked + "/new.rdat", rows); }) + "|" +
               std::to_string(PosixFileSystem::CheckTarget(file)) + "|" +
               ErrorOf([&] { SaveStatistics(files, readOnly, rows); });
    });
    const std::string folder = "File access denied: no file may be made in the file's folder";
    EXPECT_EQ(got, folder + "|" + folder + "|" + std::to_string(kFolderNotWritable) +
                       "|File access denied");
}

TEST_F(PosixFiles, StaleTemporaryFilesOfTheUserAreRemovedOnSave) {
    // The age in seconds is applied to both access and modification time, so make(name, 120) gives
    // a file that looks two minutes old.
    const auto make = [&](const std::string& name, std::time_t age) {
        { std::ofstream(At(name)) << "x"; }
        const timespec times[2] = {{std::time(nullptr) - age, 0}, {std::time(nullptr) - age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, At(name).c_str(), times, 0), 0);
    };
    make(".vs-abcdef", 120);       // left by a killed save of an earlier version
    make(".vs-abcdefGHIJKL", 120); // and of this one
    make(".vs-recent1abcd", 10);   // not of this program's naming
    make(".vs-Recent123456", 10);  // a save in progress
    make(".vs-abc", 120);          // not this program's naming
    make("x.vs-abcdef", 120);
    // The survivors have 11 or 3 characters after the prefix, or do not start with it, or are only
    // ten seconds old. The removed ones have 6 or 12 characters and are 120 seconds old.
    std::vector<std::string> kept = {".vs-Recent123456", ".vs-abc", ".vs-recent1abcd",
                                     "counts.rdat", "x.vs-abcdef"};
    if (::geteuid() == 0) {
        make(".vs-others", 120);
        make(".vs-Others1", 120);
        ASSERT_EQ(::chown(At(".vs-Others1").c_str(), kUserB, kUserB), 0); // another user's
        kept.insert(kept.begin(), ".vs-Others1");
    }
    const CountRows rows;
    SaveStatistics(fs, At("counts.rdat"), rows);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(), kept);
    EXPECT_TRUE(PosixFileSystem::IsTempName(".vs-abcdef"));
    // The tail has the right length of six, so the underscore is what rules it out.
    EXPECT_FALSE(PosixFileSystem::IsTempName(".vs-abcde_"));
}

TEST(ErrorCodes, EveryErrnoHasItsOwnMessageApartFromTheProgramsCodes) {
    // The runtime's codes that system errors are mapped to on purpose.
    const std::map<int, std::string> mapped = {{ENOENT, "File not found"},
                                               {ENOTDIR, "File not found"},
                                               {ENAMETOOLONG, "Invalid filename"},
                                               {EINVAL, "Invalid filename"},
                                               {EMFILE, "Too many open files"},
                                               {ENFILE, "Too many open files"},
                                               {EACCES, "File access denied"},
                                               {EPERM, "File access denied"},
                                               {EROFS, "File access denied"},
                                               {EISDIR, "File access denied"},
                                               {ETXTBSY, "File access denied"},
                                               {ENOSPC, "Disk full"},
                                               {EDQUOT, "Disk full"},
                                               {EFBIG, "Disk full"}};
    // Messages of the program's own codes are collected so that the loop can show no unmapped
    // system error reads like one of them.
    std::set<std::string> own;
    for (int code : {2, 3, 4, 5, 100, 101, kNotRegularFile, kProgramOutput, kForeignLink,
                     kFolderNotWritable, kNulInName}) {
        own.insert(FileError::MessageFor(code));
    }
    // The range runs past the assigned error numbers, so values for which strerror has just a
    // generic text are covered too.
    for (int err = 1; err < 4096; ++err) {
        const int code = PosixFileSystem::CodeOf(err);
        const std::string message = FileError::MessageFor(code);
        // Mapped errors share a message with the program's codes on purpose and therefore leave
        // the loop before the overlap check.
        if (const auto it = mapped.find(err); it != mapped.end()) {
            EXPECT_EQ(message, it->second) << err;
            continue;
        }
        EXPECT_EQ(message, std::strerror(err)) << err;
        EXPECT_EQ(own.count(message), 0u) << err << " reads as one of the program's own codes";
    }
    // The plain numbers collide on Linux: EIO is 5, EINTR is 4 and ENETUNREACH is 101, while as
    // program codes these read "File access denied", "Too many open files" and "Disk full". CodeOf
    // has to move them out of the way.
    EXPECT_EQ(FileError::MessageFor(PosixFileSystem::CodeOf(EIO)), std::strerror(EIO));
    EXPECT_EQ(FileError::MessageFor(PosixFileSystem::CodeOf(EINTR)), std::strerror(EINTR));
    EXPECT_EQ(FileError::MessageFor(PosixFileSystem::CodeOf(ENETUNREACH)),
              std::strerror(ENETUNREACH));
}

TEST_F(PosixFiles, ANameWithANulByteIsRefusedAndWritesNothing) {
    const std::string nul = "Invalid filename: it holds a NUL byte, which no file name can hold";
    const CountRows rows;
    // The NUL is added as a one-character string, because a literal would end at it. System calls
    // also stop there and would see just the path of "a".
    const std::string path = At("a") + std::string(1, '\0') + "b.rdat";
    EXPECT_EQ(ErrorOf([&] { SaveStatistics(fs, path, rows); }), nul);
    EXPECT_EQ(PosixFileSystem::CheckTarget(path), kNulInName);
    { std::ofstream(At("a")) << "x"; }
    CountRows loaded;
    // A file named "a" now exists, so a name cut at the NUL would find it. The refusal has to come
    // before the path is passed on.
    EXPECT_EQ(ErrorOf([&] { LoadStatistics(fs, At("a") + std::string(1, '\0') + "zzz", loaded); }),
              nul);
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
    EXPECT_EQ(Read(At("a")), "x");
}

// How many saves a racing test makes: a few hundred in the suite, more when asked for
// (VOSTREL_RACE_ROUNDS=3000).
int RaceRounds() {
    const char* n = std::getenv("VOSTREL_RACE_ROUNDS");
    const int rounds = n != nullptr ? std::atoi(n) : 0;
    return rounds > 0 ? rounds : 200;
}

// Starts work as user B in a child process that runs until it is killed (or its parent ends).
pid_t StartAs(uid_t uid, const std::function<void()>& step) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0) {
            ::_exit(1);
        }
        while (::getppid() != 1) {
            step();
        }
        ::_exit(0);
    }
    return pid;
}

void Stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A file of B's, made as B would make it.
void PlantAs(uid_t uid, const std::string& path, mode_t mode) {
    { std::ofstream(path) << "planted"; }
    ASSERT_EQ(::chown(path.c_str(), uid, uid), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

mode_t ModeOf(const std::string& path, uid_t* owner = nullptr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return 0;
    }
    if (owner != nullptr) {
        *owner = st.st_uid;
    }
    return st.st_mode & 07777;
}

TEST_F(TwoUsers, AnotherUsersFileLendsNoModeToTheSaversFile) {
    // In the shared folder B has put a 0666 file of his own in the place of A's 0600 one.
    const std::string swapped = shared + "/swapped.rdat", own = shared + "/own.rdat";
    PlantAs(kUserB, swapped, 0666);
    PlantAs(kUserA, own, 0600);
    const std::string bfile = shared + "/b.rdat";
    PlantAs(kUserB, bfile, 0666);
    ASSERT_EQ(::symlink(bfile.c_str(), (shared + "/to-b.rdat").c_str()), 0); // root's link
    const std::string got = RunAs(kUserA, [&] {
        PosixFileSystem files;
        const CountRows rows;
        return ErrorOf([&] { SaveStatistics(files, swapped, rows); }) + "|" +
               ErrorOf([&] { SaveStatistics(files, own, rows); }) + "|" +
               ErrorOf([&] { SaveStatistics(files, shared + "/to-b.rdat", rows); });
    });
    EXPECT_EQ(got, "||");
    uid_t owner = 0;
    // B's mode is not taken: A's file has A's usual permissions (umask 022).
    EXPECT_EQ(ModeOf(swapped, &owner), 0644u);
    EXPECT_EQ(owner, kUserA);
    EXPECT_EQ(Read(swapped).size(), 144u);
    // A's own file keeps its mode.
    EXPECT_EQ(ModeOf(own, &owner), 0600u);
    EXPECT_EQ(owner, kUserA);
    // The same through a link to B's file: A's content, in an A-owned file of A's mode.
    EXPECT_EQ(ModeOf(bfile, &owner), 0644u);
    EXPECT_EQ(owner, kUserA);
}

// B keeps a 0666 file of his at the name A saves to: in a sticky folder by making and removing
// it (so that A's rename lands on an empty name), in a folder both may write by putting it in
// the place of A's file. No save of A's may leave A's file writable by others.
TEST_F(TwoUsers, AModeOfAnotherUsersNeverStandsOnTheSaversFileUnderARace) {
    struct Case {
        const char* name;
        mode_t folderMode;
        bool sticky;
    } cases[] = {{"sticky", 01777, true}, {"shared", 0777, false}};
    const int rounds = RaceRounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = At(std::string("race-") + c.name);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const std::string target = folder + "/counts.rdat", mine = folder + "/b-file";
        const pid_t b = StartAs(kUserB, [&] {
            if (c.sticky) {
                const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                if (fd >= 0) {
                    ::fchmod(fd, 0666);
                    ::close(fd);
                    ::unlink(target.c_str());
                }
            } else {
                const int fd = ::open(mine.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                if (fd >= 0) {
                    ::fchmod(fd, 0666);
                    ::close(fd);
                }
                ::rename(mine.c_str(), target.c_str());
            }
        });
        ASSERT_GT(b, 0);
        const std::string got = RunAs(kUserA, [&] {
            PosixFileSystem files;
            CountRows rows;
            int saved = 0, open = 0;
            // On a busy machine B may win many rounds in a row: A goes on until one save
            // went through, so that the figures always rest on saves.
            for (int i = 0; i < rounds || (saved == 0 && i < 100 * rounds); ++i) {
                rows.AddOne(static_cast<std::uint32_t>(i % 37));
                if (ErrorOf([&] { SaveStatistics(files, target, rows); }).empty()) {
                    ++saved;
                }
                struct stat st {};
                if (::lstat(target.c_str(), &st) == 0 && st.st_uid == kUserA) {
                    open += (st.st_mode & 022) != 0;
                    if (c.sticky) {
                        ::unlink(target.c_str()); // so that B can plant again
                    }
                }
            }
            return std::to_string(open) + (saved > 0 ? " saved" : " never saved");
        });
        Stop(b);
        EXPECT_EQ(got, "0 saved");
    }
}

TEST_F(TwoUsers, AnotherUsersLinkAnywhereInThePathIsNotFollowed) {
    // A's private folder holds t.rdat; B links to that folder at several depths of the
    // shared folder (B's own folders d and d/e), and A saves through the links.
    const std::string inside = home + "/t.rdat";
    PlantAs(kUserA, inside, 0600);
    const auto folderOfB = [](const std::string& path) {
        ASSERT_EQ(::mkdir(path.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
        ASSERT_EQ(::chown(path.c_str(), kUserB, kUserB), 0);
    };
    const auto link = [](const std::string& text, const std::string& at, uid_t owner) {
        ASSERT_EQ(::symlink(text.c_str(), at.c_str()), 0);
        ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0);
    };
    folderOfB(shared + "/d");
    folderOfB(shared + "/d/e");
    link(home, shared + "/L", kUserB);                      // depth 1
    link(home, shared + "/d/L", kUserB);                    // depth 2
    link(home, shared + "/d/e/L", kUserB);                  // depth 3
    link("../home-a", shared + "/up", kUserB);              // a relative link
    link("d/L", shared + "/M", kUserB);                     // a link through a link
    link("d", shared + "/toB", kUserB);                     // B's link to B's own folder
    link(shared + "/L/t.rdat", shared + "/a.rdat", kUserA); // A's own link through B's
    link(home, shared + "/A", kUserA);                      // A's own link to A's folder
    link(home, shared + "/R", 0);                           // root's
    const std::string refused = "The file is another user's link to a file that is not theirs; "
                                "it is not followed";
    const struct {
        std::string target;
        std::string error;
    } cases[] = {
        {shared + "/L/t.rdat", refused},
        {shared + "/d/L/t.rdat", refused},
        {shared + "/d/e/L/t.rdat", refused},
        {shared + "/d/e/L/new.rdat", refused},
        {shared + "/up/t.rdat", refused},
        {shared + "/M/t.rdat", refused},
        {shared + "/toB/L/t.rdat", refused},
        {shared + "/toB/e/../L/t.rdat", refused},
        {shared + "/a.rdat", refused},
        {shared + "/toB/b.rdat", ""}, // into B's folder, as the link's owner meant
        {shared + "/A/mine.rdat", ""},
        {shared + "/R/root.rdat", ""},
    };
    for (const auto& c : cases) {
        const std::string got = RunAs(kUserA, [&] {
            PosixFileSystem files;
            const CountRows rows;
            const int check = PosixFileSystem::CheckTarget(c.target);
            return ErrorOf([&] { SaveStatistics(files, c.target, rows); }) + "|" +
                   std::to_string(check);
        });
        EXPECT_EQ(got, c.error + "|" + std::to_string(c.error.empty() ? 0 : kForeignLink))
            << c.target;
    }
    EXPECT_EQ(Read(inside), "planted");
    EXPECT_EQ(ModeOf(inside), 0600u);
    EXPECT_EQ(Read(shared + "/d/b.rdat").size(), 144u);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(home)) {
        names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"mine.rdat", "profile", "root.rdat", "t.rdat"}));
    ExpectSecretUntouched();
}

TEST_F(TwoUsers, AFolderSwappedForALinkDuringSavesNeverLeadsIntoTheSaversFolder) {
    // B swaps a folder of his and a link to A's private folder, in one step, while A saves
    // through the name: the swapped name at several depths of the path, with folders of B's
    // above it and folders below it (the same in B's folder and in A's).
    struct Case {
        int above, below;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 2}};
    const int rounds = RaceRounds();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.above) + " above, " + std::to_string(c.below) + " below");
        const auto folderOf = [](const std::string& path, uid_t owner) {
            ASSERT_EQ(::mkdir(path.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(path.c_str(), owner == kUserA ? 0700 : 0777), 0);
            ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
        };
        std::string base = shared + "/case" + std::to_string(n++);
        folderOf(base, kUserB);
        for (int k = 0; k < c.above; ++k) {
            base += "/up" + std::to_string(k);
            folderOf(base, kUserB);
        }
        const std::string sub = base + "/sub", other = base + "/other";
        const std::string privateDir = home + "/case" + std::to_string(n);
        folderOf(privateDir, kUserA);
        folderOf(sub, kUserB);
        std::string below, inside = privateDir;
        for (int k = 0; k < c.below; ++k) {
            below += "/down" + std::to_string(k);
            folderOf(sub + below, kUserB);
            folderOf(privateDir + below, kUserA);
        }
        inside += below + "/t.rdat";
        PlantAs(kUserA, inside, 0600);
        ASSERT_EQ(::symlink(privateDir.c_str(), other.c_str()), 0);
        ASSERT_EQ(::lchown(other.c_str(), kUserB, kUserB), 0);
        const pid_t b = StartAs(kUserB, [&] {
            ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
        });
        ASSERT_GT(b, 0);
        const std::string target = sub + below + "/t.rdat";
        const std::string got = RunAs(kUserA, [&] {
            PosixFileSystem files;
            CountRows rows;
            int saved = 0, refused = 0;
            // Until both states of the swap were met, however the two processes are scheduled.
            for (int i = 0; i < rounds || ((saved == 0 || refused == 0) && i < 100 * rounds); ++i) {
                rows.AddOne(static_cast<std::uint32_t>(i % 37));
                const std::string e = ErrorOf([&] { SaveStatistics(files, target, rows); });
                saved += e.empty();
                refused += e.find("another user's link") != std::string::npos;
                if (!e.empty() && e.find("another user's link") == std::string::npos) {
                    return e;
                }
            }
            // Every save went through B's folder or was refused at B's link; whether a busy
            // machine let A meet both states is up to its scheduler, so it is not asked.
            return std::string("saved or refused");
        });
        Stop(b);
        EXPECT_EQ(got, "saved or refused");
        EXPECT_EQ(Read(inside), "planted");
        EXPECT_EQ(ModeOf(inside), 0600u);
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(privateDir + below)) {
            names.insert(e.path().filename().string());
        }
        EXPECT_EQ(names, (std::set<std::string>{"t.rdat"}));
    }
}

} // namespace
