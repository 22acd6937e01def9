// SPDX-License-Identifier: MIT
// The operating system's files behind the engine's interface: what a save may replace, what a
// load may open, and what is left beside the target.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PosixFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/vostrel-files-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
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
        struct stat st {};
        ASSERT_EQ(::stat(At(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
    }
    EXPECT_EQ(Names().size(), device ? 5u : 3u);
    // A folder as target, a missing folder.
    EXPECT_EQ(ErrorOf([&] { SaveStatistics(fs, dir, rows); }), "File access denied");
    EXPECT_EQ(PosixFileSystem::CheckTarget(At("no/x.rdat")), 2);
    EXPECT_EQ(PosixFileSystem::CheckTarget(At("new.rdat")), 0);
}

TEST_F(PosixFiles, ReplacedFilesKeepOwnerGroupModeAndLinks) {
    const std::string real = At("real.rdat");
    { std::ofstream(real) << "old"; }
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 1234, 5678), 0);
    }
    ASSERT_EQ(::symlink("real.rdat", At("link.rdat").c_str()), 0);
    CountRows rows;
    rows.AddOne(3);
    SaveStatistics(fs, At("link.rdat"), rows);
    EXPECT_EQ(Read(real).size(), EncodeStatistics(rows).size());
    struct stat st {};
    ASSERT_EQ(::lstat(At("link.rdat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)); // the link stays a link
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.rdat", "real.rdat"}));
}

TEST_F(PosixFiles, TheLongestNameAFolderAllowsCanBeSaved) {
    const std::string name = std::string(250, 'n') + ".rdat"; // 255 bytes
    const CountRows rows;
    SaveStatistics(fs, At(name), rows); // new
    SaveStatistics(fs, At(name), rows); // replaced
    EXPECT_EQ(Read(At(name)).size(), 144u);
    EXPECT_EQ(Names(), std::vector<std::string>{name}); // no temporary file beside it
    EXPECT_EQ(ErrorOf([&] { SaveStatistics(fs, At(name + "x"), rows); }), "Invalid filename");
}

TEST_F(PosixFiles, TheProgramsOwnOutputIsNotReplaced) {
    // Standard error of this test is pointed at a file for the duration.
    const std::string out = At("stderr.txt");
    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "trace\n", 6), 6);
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
    EXPECT_EQ(Read(out), "trace\n");
}

TEST_F(PosixFiles, RememberedTemporaryFilesAreRemovedAtOnce) {
    const std::string a = At(".vs-a"), b = At(".vs-b");
    { std::ofstream(a) << "x"; }
    { std::ofstream(b) << "x"; }
    ASSERT_TRUE(RememberTempFile(a.c_str()));
    ASSERT_TRUE(RememberTempFile(b.c_str()));
    ForgetTempFile(b.c_str()); // put in place: no longer temporary
    RemoveTempFilesNow();
    EXPECT_EQ(Names(), std::vector<std::string>{".vs-b"});
    ForgetTempFile(a.c_str());
}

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
        EXPECT_EQ(ErrorOf([&] { f.SaveStatistics(fs, path); }), "File access denied");
    }
    EXPECT_EQ(ErrorOf([&] { f.LoadStatistics(fs, dir + "/none.rdat"); }), "File not found");
    EXPECT_EQ(ErrorOf([&] { f.LoadStatistics(fs, dir); }), "File access denied");
    EXPECT_EQ(ErrorOf([&] { f.SaveStatistics(fs, dir + "/no/such/dir.rdat"); }), "File not found");
    EXPECT_EQ(Names(), std::vector<std::string>{"counts.rdat"});
    // A file cut short: the blocks before the cut load, the rest keep their counts, and no
    // descriptor stays open.
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ::chmod(path.c_str(), 0644);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << bytes.substr(0, bytes.size() - 1);
    }
    Engine g;
    g.SpinNumber(36);
    EXPECT_EQ(ErrorOf([&] { g.LoadStatistics(fs, path); }), "Read beyond end of file");
    EXPECT_EQ(g.Counts().Text(kOdd), "1"); // chances loaded (19 is odd)
    EXPECT_EQ(g.Counts().Text(kEven), "0");
    EXPECT_EQ(g.Counts().Text(CountRows::NumberCell(36)), "1"); // 19-36 kept its counts
    EXPECT_EQ(g.Counts().Text(CountRows::NumberCell(19)), "0");
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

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
