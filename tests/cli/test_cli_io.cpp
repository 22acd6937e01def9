// SPDX-License-Identifier: MIT
// vostrel-sim as a process: what it may write over, what it reads, how its options are spelled,
// how it reports event errors and how it stops on a signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CliProcess.h"

namespace {

using namespace clitest;

using CliIo = CliFolder;

// --- Saving --------------------------------------------------------------------------------

TEST_F(CliIo, SavesLeaveSpecialFilesAndTheProgramsOwnOutputAlone) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    // A link to a pipe of its own (never to a system file: a fault must not replace that).
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(Path("pipe").c_str(), Path("to-pipe").c_str()), 0);
    const std::string trace = Path("trace.txt");
    const std::string script = "spin 7\nsave /proc/self/fd/1\nsave /dev/stdout\nsave " + trace +
                               "\nsave " + Path("fifo") + "\nsave " + Path("to-pipe") + "\n";
    Launch l;
    l.args = {"--script", "-", "--trace", "jsonl"};
    l.input = script;
    l.stdoutPath = trace;
    const Result r = Run(l);
    EXPECT_EQ(r.code, 1) << r.err;
    const auto lines = Lines(ReadFile(trace));
    ASSERT_EQ(lines.size(), 6u); // the trace is whole: no save replaced it
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NE(lines[i].find("\"error\": \"The file is the program's own output.\""),
                  std::string::npos)
            << lines[i];
    }
    for (int i = 4; i <= 5; ++i) {
        EXPECT_NE(lines[i].find("\"error\": \"Not a regular file.\""), std::string::npos)
            << lines[i];
    }
    struct stat st {};
    ASSERT_EQ(::stat(Path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Files(), (std::vector<std::string>{"fifo", "pipe", "to-pipe", "trace.txt"}));
}

// Runs vostrel-sim as a user that names nobody (only root can), umask 022; the exit status.
int RunAsUser(uid_t uid, const std::vector<std::string>& args, const std::string& input,
              const fs::path& scratch) {
    WriteFile(scratch / ".in", input);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open((scratch / ".in").c_str(), O_RDONLY);
        const int err = ::open((scratch / ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || err < 0 || ::dup2(in, 0) != 0 || ::dup2(err, 1) != 1 || ::dup2(err, 2) != 2 ||
            ::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0) {
            ::_exit(127);
        }
        ::umask(022);
        std::vector<std::string> all = {VOSTREL_SIM};
        all.insert(all.end(), args.begin(), args.end());
        ::execv(VOSTREL_SIM, Pointers(all).data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return StatusCode(status);
}

// Every writer of files: where another user's 0666 file stands at the name in a folder both
// may write, the saver's file gets the saver's usual permissions, not the other user's.
TEST_F(CliIo, NoWriterTakesTheModeOfAnotherUsersFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to act as two users";
    }
    constexpr uid_t kUserA = 61001, kUserB = 61002;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all);
    struct Case {
        std::string file;
        std::vector<std::string> args;
        std::string input;
    };
    std::vector<Case> cases = {
        {"s.rdat", {"--script", "-"}, "spin 7\nsave " + (shared / "s.rdat").string() + "\n"},
        {"p.json",
         {"--games", "20", "--spins", "50", "--seed", "1", "--partial",
          (shared / "p.json").string()},
         ""},
    };
    if (VOSTREL_SIM_PLOTS) {
        cases.push_back(
            {"x.png", {"--spins", "50", "--seed", "1", "--plot", (shared / "x.png").string()}, ""});
    }
    for (const Case& c : cases) {
        const fs::path file = shared / c.file;
        WriteFile(file, "B's");
        ASSERT_EQ(::chown(file.c_str(), kUserB, kUserB), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        EXPECT_EQ(RunAsUser(kUserA, c.args, c.input, scratch_), 0)
            << c.file << ": " << ReadFile(scratch_ / ".err");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kUserA) << c.file;
        EXPECT_EQ(st.st_mode & 07777, 0644u) << c.file;
        EXPECT_NE(ReadFile(file), "B's") << c.file;
    }
    for (const char* f : {".in", ".err"}) {
        fs::remove(scratch_ / f);
    }
}

TEST_F(CliIo, ANulByteInAScriptsFileNameIsRefusedBeforeAnythingIsPlayed) {
    WriteFile(Path("a"), "keep");
    const std::string nul(1, '\0');
    const struct {
        std::string line, message;
    } cases[] = {
        {"save " + Path("a") + nul + "b.rdat",
         "save: '" + Path("a") + "\\x00b.rdat' holds a NUL byte, which no file name can hold"},
        {"load " + Path("a") + nul + "zzz",
         "load: '" + Path("a") + "\\x00zzz' holds a NUL byte, which no file name can hold"},
    };
    for (const auto& c : cases) {
        const Result r = Run({"--script", "-"}, "spin 7\n" + c.line + "\n");
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vostrel-sim: standard input: line 2: " + c.message + "\n");
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"a"});
    EXPECT_EQ(ReadFile(Path("a")), "keep");
}

TEST_F(CliIo, PlotTargetsAreCheckedBeforeTheRunAndWrittenLikeSaves) {
    if (!VOSTREL_SIM_PLOTS) {
        GTEST_SKIP() << "this vostrel-sim draws no pictures";
    }
    fs::create_directory(Path("folder.png"));
    ASSERT_EQ(::mkfifo(Path("fifo.png").c_str(), 0644), 0);
    struct Case {
        std::string target, message;
    } cases[] = {
        {Path("folder.png"), "--plot: '" + Path("folder.png") + "' is a folder"},
        {Path("missing/x.png"),
         "--plot: cannot write '" + Path("missing/x.png") + "': No such file or directory"},
        {Path("fifo.png"), "--plot: cannot write '" + Path("fifo.png") + "': Not a regular file"},
    };
    for (const Case& c : cases) {
        const Result r = Run({"--spins", "50", "--trace", "csv", "--plot", c.target});
        EXPECT_EQ(r.code, 2) << c.target;
        EXPECT_EQ(r.out, "") << c.target; // refused before the first spin
        EXPECT_EQ(r.err, "vostrel-sim: " + c.message + "\n");
    }
    if (::geteuid() != 0) { // root may write anywhere
        fs::create_directory(Path("ro"));
        fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
        const Result r = Run({"--spins", "50", "--plot", Path("ro/x.png")});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "vostrel-sim: --plot: cannot write '" + Path("ro/x.png") +
                             "': Permission denied\n");
        fs::permissions(Path("ro"), fs::perms::owner_all);
    }
    // Onto a link to a picture: the link stays, the picture it leads to is replaced.
    WriteFile(Path("real.png"), "old");
    ASSERT_EQ(::symlink("real.png", Path("link.png").c_str()), 0);
    const Result r = Run({"--spins", "50", "--seed", "1", "--plot", Path("link.png")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(Path("link.png")));
    EXPECT_EQ(ReadFile(Path("real.png")).substr(0, 4), "\x89PNG");
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"fifo.png", "folder.png", "link.png", "real.png"}));
}

// A long CSV trace stopped by a signal: the process is stopped once output has begun.
TEST_F(CliIo, SignalsStopTheRunAfterAWholeRecord) {
    for (int sig : {SIGTERM, SIGINT}) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        Launch l;
        l.args = {"--spins", "2000000000", "--seed", "3", "--trace", "csv"};
        if (VOSTREL_SIM_PLOTS) {
            l.args.insert(l.args.end(), {"--plot", Path("game.png")});
        }
        const pid_t pid = Start(l, scratch_, pipeFds[1]);
        ::close(pipeFds[1]);
        ASSERT_GT(pid, 0);
        std::string out;
        char buf[1 << 16];
        bool signalled = false;
        for (;;) {
            const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
            if (!signalled && out.size() > 100000) {
                ::kill(pid, sig);
                signalled = true;
            }
        }
        ::close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // Ended by the signal itself, as its default action would, not by an exit status.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        const std::string err = ReadFile(scratch_ / ".err");
        EXPECT_TRUE(std::regex_match(err, std::regex("vostrel-sim: stopped by SIG(TERM|INT) after "
                                                     "[0-9]+ events\n")))
            << err;
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out.substr(out.size() - 2), "\r\n"); // the last row is whole
        const auto lines = Lines(out);
        const auto fields = std::count(lines[0].begin(), lines[0].end(), ',');
        EXPECT_EQ(std::count(lines.back().begin(), lines.back().end(), ','), fields)
            << lines.back();
        EXPECT_TRUE(Files().empty()); // neither a picture nor a temporary file
    }
}

// Reads a child's output from fd to its end; every time `every` more bytes have come, calls
// signal() (to stop the child). The bytes read in all.
template <typename F> std::uint64_t ReadSignalling(int fd, std::uint64_t every, F signal) {
    std::uint64_t total = 0, since = 0;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return total;
        }
        total += static_cast<std::uint64_t>(n);
        since += static_cast<std::uint64_t>(n);
        if (since >= every) {
            signal();
            since = 0;
        }
    }
}

// bash ends a loop on an interrupt only when the program it waited for died by SIGINT; a program
// that exits with 130 instead lets the loop go on. The loop runs in a process group of its own,
// which gets the signal as a terminal's Ctrl-C would send it; each time a program of the loop has
// written some output it is sent again, so a loop that goes on ends as well.
TEST_F(CliIo, AShellLoopAroundTheProgramStopsOnAnInterrupt) {
    if (::access("/bin/bash", X_OK) != 0) {
        GTEST_SKIP() << "no bash";
    }
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_addopen(&a, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&a, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&a, pipeFds[0]);
    posix_spawn_file_actions_addclose(&a, pipeFds[1]);
    posix_spawn_file_actions_addopen(&a, 2, Path("err").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &interrupt); // whatever this test was started with
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> args = {"/bin/bash", "-c",
                                     "cd '" + dir_.string() +
                                         "' && for i in 1 2 3; do echo $i >> ran; '" VOSTREL_SIM
                                         "' --spins 2000000000 --seed 3 --trace csv; done"};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, "/bin/bash", &a, &attr, Pointers(args).data(), environ), 0);
    posix_spawn_file_actions_destroy(&a);
    posix_spawnattr_destroy(&attr);
    ::close(pipeFds[1]);
    ReadSignalling(pipeFds[0], 100000, [pid] { ::killpg(pid, SIGINT); });
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(ReadFile(Path("ran")), "1\n"); // the loop went no further
    EXPECT_TRUE(std::regex_match(
        ReadFile(Path("err")), std::regex("vostrel-sim: stopped by SIGINT after [0-9]+ events\n")))
        << ReadFile(Path("err"));
}

// A signal ignored when the program starts (as nohup or a scheduler arranges) stays ignored:
// the run goes on to its end. The signal is sent once the program has written output, so it
// reaches the program and not the shell before it.
TEST_F(CliIo, SignalsIgnoredAtTheStartStayIgnored) {
    for (const auto& [name, sig] : {std::pair{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}}) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        Launch l;
        l.program = "/bin/sh";
        l.args = {"-c", std::string("trap '' ") + name +
                            "; exec '" VOSTREL_SIM "' --spins 60000 --seed 3 --trace csv"};
        const pid_t pid = Start(l, scratch_, pipeFds[1]);
        ::close(pipeFds[1]);
        ASSERT_GT(pid, 0);
        bool sent = false;
        const std::uint64_t bytes = ReadSignalling(pipeFds[0], 100000, [&] {
            if (!sent) {
                ::kill(pid, sig);
                sent = true;
            }
        });
        ::close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(sent) << bytes;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " " << status;
        EXPECT_EQ(ReadFile(scratch_ / ".err"), "") << name;
        // Every spin: the same bytes as a run that no signal reached.
        const Result whole = Run({"--spins", "60000", "--seed", "3", "--trace", "csv"});
        EXPECT_EQ(bytes, whole.out.size()) << name;
    }
}

// --- Reading -------------------------------------------------------------------------------

TEST_F(CliIo, APartialResultIsReadFromStandardInput) {
    const std::vector<std::string> run = {"--games", "40", "--spins", "300", "--seed", "9"};
    auto shard = [&](const std::string& k, const std::string& file) {
        std::vector<std::string> a = run;
        a.insert(a.end(), {"--shard", k, "--partial", Path(file)});
        ASSERT_EQ(Run(a).code, 0);
    };
    shard("0/2", "a.json");
    shard("1/2", "b.json");
    std::vector<std::string> whole = run;
    whole.push_back("--json");
    const Result one = Run(whole);
    const Result merged = Run({"--merge", Path("a.json"), "-", "--json"}, ReadFile(Path("b.json")));
    EXPECT_EQ(merged.code, 0) << merged.err;
    EXPECT_EQ(merged.out, one.out);
}

TEST_F(CliIo, DevicesAreRefusedWithoutWaitingAndLoadStillRefusesPipes) {
    const std::string refused = "': not a regular file or a pipe (a device or a socket)\n";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--numbers", "@/dev/zero"}, "vostrel-sim: cannot read '/dev/zero" + refused},
        {{"--script", "/dev/zero"}, "vostrel-sim: cannot read '/dev/zero" + refused},
        {{"--merge", "/dev/zero"}, "vostrel-sim: --merge: cannot read '/dev/zero" + refused},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, 2) << c.args[0];
        EXPECT_EQ(r.err, c.message);
    }
    // A script's load is the window's Load, which reads regular files only.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    const Result r = Run({"--script", "-"}, "load " + Path("fifo") + "\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "standard input: line 1: load " + Path("fifo") + ": Not a regular file.\n");
}

// A pipe named on the command line (a shell's <(cmd)) or a FIFO is read once, kept as standard
// input is, and checked whole before anything is played: the same output as from a file.
TEST_F(CliIo, PipesAndFifosAreReadAsStandardInputIs) {
    if (::access("/bin/bash", X_OK) != 0) {
        GTEST_SKIP() << "no bash";
    }
    WriteFile(Path("numbers.txt"), "17, 0 32 5\n19\n");
    WriteFile(Path("script.txt"), "set repeats 1\nspin 7\nspin 8\nback\nspin 9\n");
    ASSERT_EQ(Run({"--games", "30", "--spins", "200", "--seed", "4", "--shard", "0/2", "--partial",
                   Path("a.json")})
                  .code,
              0);
    ASSERT_EQ(Run({"--games", "30", "--spins", "200", "--seed", "4", "--shard", "1/2", "--partial",
                   Path("b.json")})
                  .code,
              0);
    const std::string whole = Run({"--games", "30", "--spins", "200", "--seed", "4", "--json"}).out;
    struct Case {
        std::string command; // through bash, vostrel-sim on the PATH
        std::string expected;
    } cases[] = {
        {"vostrel-sim --numbers @<(cat numbers.txt) --trace csv",
         Run({"--numbers", "@" + Path("numbers.txt"), "--trace", "csv"}).out},
        {"vostrel-sim --script <(cat script.txt) --trace jsonl",
         Run({"--script", Path("script.txt"), "--trace", "jsonl"}).out},
        {"vostrel-sim --merge <(cat a.json) <(cat b.json) --json", whole},
        {"mkfifo f && { cat script.txt > f & } && vostrel-sim --script f --trace jsonl",
         Run({"--script", Path("script.txt"), "--trace", "jsonl"}).out},
    };
    for (const Case& c : cases) {
        const std::string bin = fs::path(VOSTREL_SIM).parent_path().string();
        Launch l;
        l.program = "/bin/bash";
        l.args = {"-c", "cd '" + dir_.string() + "' && PATH='" + bin + "':\"$PATH\" && " +
                            c.command + "; s=$?; rm -f f; exit $s"};
        const Result r = Run(l);
        EXPECT_EQ(r.code, 0) << c.command << "\n" << r.err;
        EXPECT_EQ(r.out, c.expected) << c.command;
        EXPECT_FALSE(c.expected.empty());
    }
    // A bad line in a pipe: reported, nothing played, as from a file.
    Launch l;
    l.program = "/bin/bash";
    l.args = {"-c", "'" VOSTREL_SIM "' --script <(printf 'spin 7\\nspin 99\\n') --trace csv"};
    const Result bad = Run(l);
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find(": line 2: spin: the number: 99 is out of range"), std::string::npos)
        << bad.err;
}

TEST_F(CliIo, ClosedStandardInputIsAnErrorNotAnEmptyInput) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--numbers", "@-"},
                                                 {"--numbers", "-"},
                                                 {"--script", "-"},
                                                 {"--merge", "-"}}) {
        Launch l;
        l.args = args;
        l.closeStdin = true;
        const Result r = Run(l);
        EXPECT_EQ(r.code, 2) << args[0];
        EXPECT_EQ(r.out, "");
        const std::string prefix = args[0] == "--merge" ? "--merge: " : "";
        EXPECT_EQ(r.err, "vostrel-sim: " + prefix + "cannot read standard input: it is closed\n");
    }
}

// One rule for both inputs: LF, CR LF or CR end a line, a byte order mark may open the text.
TEST_F(CliIo, LineEndsAndByteOrderMarksOfListsAndScripts) {
    const Result lf = Run({"--script", "-", "--trace", "jsonl"}, "spin 7\nset repeats 1\nspin 8\n");
    ASSERT_EQ(lf.code, 0) << lf.err;
    for (const std::string script :
         {"spin 7\rset repeats 1\rspin 8\r", "spin 7\r\nset repeats 1\r\nspin 8",
          "\xEF\xBB\xBFspin 7\nset repeats 1\nspin 8\n",
          "\xEF\xBB\xBFspin 7\rset repeats 1\rspin 8"}) {
        const Result r = Run({"--script", "-", "--trace", "jsonl"}, script);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, lf.out);
    }
    const Result list = Run({"--numbers", "7 8\n9", "--trace", "jsonl"});
    ASSERT_EQ(list.code, 0);
    for (const std::string numbers : {"7 8\r9", "\xEF\xBB\xBF"
                                                "7 8\r\n9\r\n"}) {
        const Result r = Run({"--numbers", "-", "--trace", "jsonl"}, numbers);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, list.out);
    }
    // CR alone counts lines like LF.
    const Result bad = Run({"--numbers", "@-"}, "1\r2\r40\r");
    EXPECT_EQ(bad.err, "vostrel-sim: standard input: line 3, column 1: '40' is not a roulette "
                       "number (whole numbers 0 to 36)\n");
}

// --- Command line --------------------------------------------------------------------------

TEST_F(CliIo, RefusedCommandLines) {
    WriteFile(Path("empty.txt"), "");
    const std::string noNumber = "the list holds no number (numbers 0 to 36, separated by "
                                 "commas, blanks or line ends)";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--spins", "3", "--seed", "18446744073709551616"},
         "--seed: 18446744073709551616 is out of range (allowed: 0 to 18446744073709551615)"},
        {{"--spins", "3", "--seed", "99999999999999999999zzz"},
         "--seed: '99999999999999999999zzz' is not a whole number (allowed: 0 to "
         "18446744073709551615)"},
        {{"--spins", "3", "--seed", "+5"},
         "--seed: '+5' is not a whole number (allowed: 0 to 18446744073709551615)"},
        {{"--spins", "99999999999999999999"},
         "--spins: 99999999999999999999 is out of range (allowed: 1 to 2147483647)"},
        {{"--spins", " 5"}, "--spins: ' 5' is not a whole number (allowed: 1 to 2147483647)"},
        {{"--s", "3"},
         "option '--s' is ambiguous: --spins, --script, --seed, --start-bet, --sweep, "
         "--sweep-figure, --shard or --spins-per-hour?"},
        {{"--spins", "3", "--maximum=20"}, "unknown option '--maximum' (see --help)"},
        {{"--spins", "3", "-x"}, "unknown option '-x' (see --help)"},
        {{"--spins", "3", "--", "--json"}, "unexpected argument '--json' (see --help)"},
        {{"--spins", "3", "-"}, "unexpected argument '-' (see --help)"},
        {{"--spins", "3", "--js=1"}, "--json takes no value"},
        {{"--spins", "3", "--spins", "4"}, "--spins is given twice"},
        // --spins is the start of --spins-per-hour: only its whole name is --spins.
        {{"--spins", "3", "--sp", "4"}, "option '--sp' is ambiguous: --spins or --spins-per-hour?"},
        {{"--numbers", ",7"},
         "--numbers: line 1, column 1: the list starts with a comma; a number must come first"},
        {{"--numbers", " "}, "--numbers: " + noNumber},
        {{"--numbers", "@" + Path("empty.txt")}, Path("empty.txt") + ": " + noNumber},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, "vostrel-sim: " + c.message + "\n");
    }
    const Result empty = Run({"--numbers", "@-"}, "");
    EXPECT_EQ(empty.err, "vostrel-sim: standard input: " + noNumber + "\n");
}

TEST_F(CliIo, ShortFormsPrefixesAndStandardInput) {
    const Result full = Run({"--spins", "20", "--seed", "5", "--max-bet", "40", "--json"});
    ASSERT_EQ(full.code, 0) << full.err;
    const Result prefixed = Run({"--spins", "20", "--se=5", "--max", "40", "--js"});
    EXPECT_EQ(prefixed.code, 0) << prefixed.err;
    EXPECT_EQ(prefixed.out, full.out);
    EXPECT_EQ(Run({"-h"}).out, Run({"--help"}).out);
    EXPECT_EQ(Run({"--he"}).out, Run({"--help"}).out);
    EXPECT_EQ(Run({"-V"}).out, Run({"--version"}).out);
    const Result dash = Run({"--numbers", "-", "--json", "--seed", "1"}, "7 0 32");
    EXPECT_EQ(dash.code, 0) << dash.err;
    EXPECT_EQ(dash.out, Run({"--numbers", "@-", "--json", "--seed", "1"}, "7 0 32").out);
    EXPECT_EQ(dash.out, Run({"--numbers", "7,0,32", "--json", "--seed", "1", "--"}).out);
}

// --- Event errors --------------------------------------------------------------------------

TEST_F(CliIo, EventErrorsAreReportedWithoutATrace) {
    // A loaded count that is not a number: every spin that adds to it fails.
    std::string file;
    auto block = [&](const std::string& text) {
        file +=
            std::string{static_cast<char>(text.size()), 0, 0, 0, static_cast<char>(text.size())};
        file += text;
    };
    block("x\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    std::string zeros;
    for (int i = 0; i < 19; ++i) {
        zeros += "0\r\n";
    }
    block(zeros);
    block(zeros.substr(3));
    WriteFile(Path("bad.rdat"), file);
    const std::string script = "load " + Path("bad.rdat") + "\nspin 1 # red\nspin 2\n\nspin 3\n" +
                               "load " + Path("none.rdat") + "\n";
    WriteFile(Path("s.txt"), script);
    const Result r = Run({"--script", Path("s.txt")});
    EXPECT_EQ(r.code, 1);
    const std::string s = Path("s.txt");
    const std::string expected = s + ": line 2: spin 1: 'x' is not a valid integer value.\n" + s +
                                 ": line 5: spin 3: 'x' is not a valid integer value.\n" + s +
                                 ": line 6: load " + Path("none.rdat") + ": File not found.\n";
    EXPECT_EQ(r.err, expected);
    const Result json = Run({"--script", Path("s.txt"), "--json"});
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(json.err, expected);
    EXPECT_NE(json.out.find("\"errors\": [{\"where\": \"" + s +
                            ": line 2\", \"event\": \"spin 1\", \"message\": \"'x' is not a valid "
                            "integer value.\"}, {\"where\": \"" +
                            s + ": line 5\", "),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"message\": \"File not found.\"}], "), std::string::npos);
    const Result clean = Run({"--numbers", "1", "--json"});
    EXPECT_NE(clean.out.find("\"errors\": []"), std::string::npos);
}

// A comment may follow an event, except load and save: their file name is the rest of the line.
TEST_F(CliIo, CommentsAfterEvents) {
    Launch l;
    l.args = {"--script", "-", "--trace", "jsonl"};
    l.cwd = dir_.string();
    l.input = "set repeats 2 # fewer\nspin 7#seven\n"; // # starts a comment only as a word
    Result r = Run(l);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "vostrel-sim: standard input: line 2: spin: the number: '7#seven' is not a "
                     "whole number (allowed: 0 to 36)\n");
    l.input = "set repeats 2 # fewer\nspin 7 # seven\nback\t# undo\nsave a.rdat # kept\n";
    r = Run(l);
    EXPECT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("{\"event\": \"set repeats 2\"", 0), 0u);
    EXPECT_EQ(lines[1].rfind("{\"event\": \"spin 7\"", 0), 0u);
    EXPECT_EQ(lines[3].rfind("{\"event\": \"save a.rdat # kept\"", 0), 0u);
    EXPECT_EQ(Files(), std::vector<std::string>{"a.rdat # kept"});
}

// --- Progress ------------------------------------------------------------------------------

// A run too large to finish is refused before it starts, unless asked for with --yes; then its
// progress shows a time left from the first drawing, before any game is done.
TEST_F(CliIo, LargeRunsAskFirstAndShowTheirTimeLeftAtOnce) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"--games", "100000000", "--spins", "2147483647", "--sweep", "max-bet=2..4097"},
         "the run would play more than 18446744073709551615 spins (100000000 games of 2147483647 "
         "spins for each of 4096 combinations), more than the 1000000000000 played without "
         "asking; give --yes to play them"},
        {{"--games", "1000", "--spins", "1000000001"},
         "the run would play 1000000001000 spins (1000 games of 1000000001 spins), more than the "
         "1000000000000 played without asking; give --yes to play them"},
        {{"--games", "4000", "--spins", "1000000000", "--shard", "1/2", "--partial", Path("p")},
         "the run would play 2000000000000 spins (2000 games of 1000000000 spins), more than the "
         "1000000000000 played without asking; give --yes to play them"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--seed", "1"});
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "vostrel-sim: " + c.message + "\n");
    }
    EXPECT_EQ(Files(), std::vector<std::string>{});
    // At the limit, no question.
    EXPECT_EQ(Run({"--games", "2", "--spins", "5", "--seed", "1", "--yes", "--json"}).code, 0);

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    Launch l;
    l.args = {"--games", "1000", "--spins", "2147483647", "--seed", "1", "--yes", "--threads", "2"};
    l.env = {"TERM=xterm"};
    l.stderrPath = ::ptsname(master);
    const pid_t pid = Start(l, scratch_);
    ASSERT_GT(pid, 0);
    std::string seen;
    char buf[4096];
    // The first drawing, up to its time left.
    while (seen.find(" left") == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) {
            break;
        }
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        seen.append(buf, static_cast<std::size_t>(n));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(seen, m, std::regex(R"(\] +0\.[0-9]%  ([0-9.]+) M spins/s  (.*) left)")))
        << seen;
    EXPECT_GT(std::stod(m[1].str()), 0.0) << seen;
    EXPECT_NE(m[2].str(), "0:00") << seen;
}

// The number of threads of a running process, from its status in /proc (0 once it is gone).
int ThreadsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return 0;
}

// A Monte Carlo run stopped by a signal says so on stderr, with how far it came, and then ends
// by that signal: in a log (a cluster's job) and on a terminal, where the progress bar's line is
// cleared first. A shard's partial file is not left half written.
TEST_F(CliIo, AMonteCarloRunStoppedByASignalSaysSo) {
    const std::vector<std::string> run = {"--games", "1000",  "--spins",   "2147483647", "--seed",
                                          "1",       "--yes", "--threads", "2"};
    struct Case {
        int sig;
        std::vector<std::string> extra;
        const char* total;
    } cases[] = {
        {SIGTERM, {}, "2147483647000"},
        {SIGHUP, {"--shard", "0/2", "--partial", Path("part.json")}, "1073741823500"},
        {SIGINT, {"--sweep", "repeats=2,3"}, "4294967294000"},
    };
    for (const Case& c : cases) {
        Launch l;
        l.args = run;
        l.args.insert(l.args.end(), c.extra.begin(), c.extra.end());
        l.stderrPath = Path("err");
        const pid_t pid = Start(l, scratch_);
        ASSERT_GT(pid, 0);
        // Once the games play on their threads, the run is under way.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ThreadsOf(pid) < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        ASSERT_GE(ThreadsOf(pid), 2);
        ::kill(pid, c.sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
        const std::string err = ReadFile(Path("err"));
        const std::string name = c.sig == SIGTERM ? "TERM" : c.sig == SIGINT ? "INT" : "HUP";
        EXPECT_TRUE(std::regex_match(err, std::regex("vostrel-sim: stopped by SIG" + name +
                                                     " after [0-9]+ of " + c.total + " spins\n")))
            << err;
        fs::remove(Path("err"));
        EXPECT_EQ(Files(), std::vector<std::string>{}); // no partial file, not even a temporary
    }

    // On a terminal, below the progress bar.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    Launch l;
    l.args = run;
    l.env = {"TERM=xterm"};
    l.stderrPath = ::ptsname(master);
    const pid_t pid = Start(l, scratch_);
    ASSERT_GT(pid, 0);
    std::string seen;
    char buf[4096];
    bool signalled = false;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) {
            break;
        }
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
            break; // the terminal's other end is closed: the program has ended
        }
        seen.append(buf, static_cast<std::size_t>(n));
        if (!signalled && seen.find(" left") != std::string::npos) {
            ::kill(pid, SIGINT);
            signalled = true;
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(master);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    // A terminal writes "\r\n" for a line end.
    EXPECT_TRUE(std::regex_search(
        seen, std::regex("left(\033\\[K)?\r\033\\[Kvostrel-sim: stopped by SIGINT after [0-9]+ "
                         "of 2147483647000 spins\r\n$")))
        << seen;
}

TEST_F(CliIo, ATraceThatCannotBeWrittenStopsTheRunAtOnce) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to make a device that is always full";
    }
    // A "full" device of the test's own (never the system's).
    const std::string full = Path("full");
    ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    // Without the stop, the run would play all 2147483647 spins first.
    for (const char* format : {"csv", "jsonl"}) {
        Launch l;
        l.args = {"--spins", "2147483647", "--seed", "1", "--trace", format};
        l.stdoutPath = full;
        const Result r = Run(l);
        EXPECT_EQ(r.code, 1); // output that cannot be written, as for every other output
        EXPECT_EQ(r.err, std::string("vostrel-sim: cannot write the output: ") +
                             std::strerror(ENOSPC) + "\n");
    }
}

TEST_F(CliIo, ProgressBarOnlyOnARealTerminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    const int keep = ::open(slave.c_str(), O_RDWR | O_NOCTTY); // no hang-up between runs
    ASSERT_GE(keep, 0);
    auto bar = [&](std::vector<std::string> extra, const std::string& term) {
        Launch l;
        l.args = {"--games", "20", "--spins", "100", "--seed", "1"};
        l.args.insert(l.args.end(), extra.begin(), extra.end());
        l.env = {"TERM=" + term};
        l.stderrPath = slave;
        const Result r = Run(l);
        EXPECT_EQ(r.code, 0);
        std::string seen;
        pollfd p{master, POLLIN, 0};
        char buf[4096];
        while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            seen.append(buf, static_cast<std::size_t>(n));
        }
        return seen;
    };
    const std::string shown = bar({}, "xterm");
    EXPECT_NE(shown.find("M spins/s"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" left"), std::string::npos) << shown;
    EXPECT_EQ(bar({"--no-progress"}, "xterm"), "");
    EXPECT_EQ(bar({}, "dumb"), "");
    ::close(keep);
    ::close(master);
}

// A picture is not written onto a terminal, where its bytes would only garble the screen.
TEST_F(CliIo, APictureIsNotWrittenToATerminal) {
    if (!VOSTREL_SIM_PLOTS) {
        GTEST_SKIP() << "this vostrel-sim draws no pictures";
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    const int keep = ::open(slave.c_str(), O_RDWR | O_NOCTTY); // no hang-up when the run ends
    ASSERT_GE(keep, 0);
    Launch l;
    l.args = {"--spins", "50", "--plot", "-"};
    l.stdoutPath = slave;
    const Result r = Run(l);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "vostrel-sim: --plot -: standard output is a terminal; send the picture to a "
                     "file or a program\n");
    pollfd p{master, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0); // nothing reached the terminal
    ::close(keep);
    ::close(master);
}

} // namespace
