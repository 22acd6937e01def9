// SPDX-License-Identifier: MIT
#pragma once
// vostrel-sim started as a process with a chosen standard input, environment, folder and
// descriptors, for tests of what only a real process shows (signals, terminals, closed input).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace clitest {

namespace fs = std::filesystem;

struct Result {
    int code = -1; // exit status, or 128 + the signal that ended the process
    std::string out, err;
};

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Launch {
    std::vector<std::string> args;
    std::string input;
    bool closeStdin = false;
    std::string cwd;                   // empty: the test's own
    std::vector<std::string> env;      // "NAME=VALUE" set on top of the test's environment
    std::string stderrPath;            // empty: captured into Result::err
    std::string stdoutPath;            // empty: captured into Result::out
    std::string program = VOSTREL_SIM; // args follow it
};

inline int StatusCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& x : extra) {
            replaced =
                replaced || entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1);
        }
        if (!replaced) {
            all.push_back(entry);
        }
    }
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) {
        p.push_back(s.data());
    }
    p.push_back(nullptr);
    return p;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// Starts the program; stdoutFd >= 0 is given as its standard output instead of a file.
inline pid_t Start(const Launch& l, const fs::path& scratch, int stdoutFd = -1) {
    const fs::path in = scratch / ".in", out = scratch / ".out", err = scratch / ".err";
    WriteFile(in, l.input);
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    if (l.closeStdin) {
        posix_spawn_file_actions_addclose(&a, 0);
    } else {
        posix_spawn_file_actions_addopen(&a, 0, in.c_str(), O_RDONLY, 0);
    }
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&a, stdoutFd, 1);
    } else {
        const std::string o = l.stdoutPath.empty() ? out.string() : l.stdoutPath;
        posix_spawn_file_actions_addopen(&a, 1, o.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const std::string e = l.stderrPath.empty() ? err.string() : l.stderrPath;
    posix_spawn_file_actions_addopen(&a, 2, e.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!l.cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&a, l.cwd.c_str());
    }
    std::vector<std::string> args = {l.program};
    args.insert(args.end(), l.args.begin(), l.args.end());
    std::vector<std::string> env = Environment(l.env);
    pid_t pid = -1;
    if (posix_spawn(&pid, l.program.c_str(), &a, nullptr, Pointers(args).data(),
                    Pointers(env).data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&a);
    return pid;
}

// Runs the program to its end. scratch holds the captured files; they are removed again.
inline Result Run(const Launch& l, const fs::path& scratch) {
    Result r;
    const pid_t pid = Start(l, scratch);
    if (pid < 0) {
        return r;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = StatusCode(status);
    r.out = l.stdoutPath.empty() ? ReadFile(scratch / ".out") : "";
    r.err = l.stderrPath.empty() ? ReadFile(scratch / ".err") : "";
    for (const char* f : {".in", ".out", ".err"}) {
        fs::remove(scratch / f);
    }
    return r;
}

// A test with a folder of its own for the files a run reads and writes, and a scratch folder
// beside it for the captured standard streams.
class CliFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vostrel-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        scratch_ = dir_.string() + ".scratch";
        fs::create_directory(scratch_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        fs::remove_all(scratch_);
    }
    // Runs vostrel-sim with args, input as its standard input.
    Result Run(const std::vector<std::string>& args, const std::string& input = "") {
        Launch l;
        l.args = args;
        l.input = input;
        return Run(l);
    }
    Result Run(const Launch& l) { return clitest::Run(l, scratch_); }
    // Runs a shell command line in the test's folder, vostrel-sim found on the PATH.
    Result Shell(const std::string& command) {
        const std::string bin = fs::path(VOSTREL_SIM).parent_path().string();
        Launch l;
        l.program = "/bin/sh";
        l.args = {"-c", "cd '" + dir_.string() + "' && PATH='" + bin + "':\"$PATH\" && " + command};
        return Run(l);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // The names in the test's folder, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_, scratch_;
};

} // namespace clitest
