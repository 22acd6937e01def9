// SPDX-License-Identifier: MIT
// The manual page of vostrel-sim is written by hand: every option that --help offers must be
// described in it, it must describe no option that the program does not have, and it must carry
// the version the program reports.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return out;
    }
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    *status = pclose(pipe);
    return out;
}

std::string ManPageText() {
    std::ifstream in(VOSTREL_SIM_MAN);
    std::stringstream text;
    text << in.rdbuf();
    // Undo roff's escapes for the minus sign and font changes: "\-\-max\-bet" -> "--max-bet".
    std::string s = std::regex_replace(text.str(), std::regex(R"(\\-)"), "-");
    return std::regex_replace(s, std::regex(R"(\\f[BIRP])"), "");
}

std::set<std::string> LongOptions(const std::string& text) {
    std::set<std::string> found;
    const std::regex option(R"((^|[^-\w])(--[a-z][a-z0-9-]*))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        found.insert((*it)[2].str());
    }
    return found;
}

TEST(ManPage, DescribesExactlyTheOptionsOfHelp) {
    int status = 0;
    const std::string help = RunCommand("'" VOSTREL_SIM "' --help", &status);
    ASSERT_EQ(status, 0);
    const std::set<std::string> offered = LongOptions(help);
    ASSERT_GE(offered.size(), 10u) << help;
    ASSERT_EQ(offered.count("--max-bet"), 1u);

    const std::string man = ManPageText();
    ASSERT_FALSE(man.empty());
    const std::set<std::string> described = LongOptions(man);
    for (const std::string& name : offered) {
        EXPECT_EQ(described.count(name), 1u) << name << " is missing from the manual page";
        // Described as an entry of its own (a .TP tag line), not only mentioned in passing.
        const bool entry = man.find(".TP\n.B " + name) != std::string::npos ||
                           man.find(".TP\n.BI " + name) != std::string::npos ||
                           man.find(".TP\n.BR " + name) != std::string::npos;
        EXPECT_TRUE(entry) << name << " has no entry of its own";
    }
    for (const std::string& name : described) {
        EXPECT_EQ(offered.count(name), 1u) << name << " is in the manual page but not in --help";
    }
}

TEST(ManPage, CarriesTheVersionTheProgramReports) {
    int status = 0;
    const std::string version = RunCommand("'" VOSTREL_SIM "' --version", &status);
    ASSERT_EQ(status, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(version, m, std::regex(R"(^vostrel-sim (\S+)\n$)"))) << version;
    const std::string man = ManPageText();
    EXPECT_NE(man.find("\"vostrel " + m[1].str() + "\""), std::string::npos)
        << "the manual page's title line does not name version " << m[1].str();
}

TEST(ManPage, ExamplesOfOneGameAndOfFairnessRun) {
    // The examples of --game, --counts and --fairness and the run they come from, run in a
    // folder of their own as a shell runs them there, after a session saved counts.rdat.
    const std::string man = ManPageText();
    const std::size_t from = man.find(".SH EXAMPLES\n");
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = man.find("\n.SH ", from);
    std::istringstream lines(man.substr(from, to - from));
    char dir[] = "/tmp/vostrel-man-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string sim = "'" VOSTREL_SIM "'";
    int status = 0;
    RunCommand("cd '" + std::string(dir) +
                   "' && printf 'spin 7\\nspin 0\\nsave counts.rdat\\n' | " + sim + " --script -",
               &status);
    EXPECT_EQ(status, 0);
    int ran = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("vostrel-sim ", 0) != 0 || (line.find("--game ") == std::string::npos &&
                                                   line.find("--games 20 ") == std::string::npos &&
                                                   line.find("--counts") == std::string::npos &&
                                                   line.find("--fairness") == std::string::npos)) {
            continue;
        }
        const std::string out = RunCommand(
            "cd '" + std::string(dir) + "' && " + sim + line.substr(11) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << line << "\n" << out;
        EXPECT_TRUE(!out.empty() || line.find(" > ") != std::string::npos) << line;
        ++ran;
    }
    EXPECT_EQ(ran, 4);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
