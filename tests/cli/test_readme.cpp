// SPDX-License-Identifier: MIT
// The README's part about vostrel-sim, run as a reader would run it: from a folder laid out like
// the project's root after the build (its example files, and build/release/bin holding the
// vostrel-sim under test), with the README's own line putting that folder on the search path.
// Every indented block is of one of the kinds below and is run or compared; a block of any
// other kind fails, so that no example goes untried.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "CliProcess.h"

namespace {

using namespace clitest;

// The indented code blocks of the README's part about vostrel-sim.
std::vector<std::vector<std::string>> ReadmeBlocks() {
    const std::string text = ReadFile(VOSTREL_README);
    const std::size_t from = text.find("## vostrel-sim");
    const std::size_t to = text.find("\n## ", from + 1);
    std::istringstream in(text.substr(from, to - from));
    std::vector<std::vector<std::string>> blocks;
    bool open = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("    ", 0) == 0) {
            if (!open) {
                blocks.emplace_back();
                open = true;
            }
            blocks.back().push_back(line.substr(4));
        } else {
            open = false;
        }
    }
    return blocks;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) {
        all += l + "\n";
    }
    return all;
}

class Readme : public CliFolder {
  protected:
    void SetUp() override {
        CliFolder::SetUp();
        // The project's root as the README's reader has it after the build.
        fs::copy(VOSTREL_EXAMPLES, dir_ / "examples", fs::copy_options::recursive);
        fs::create_directories(dir_ / "build" / "release");
        fs::create_directory_symlink(fs::path(VOSTREL_SIM).parent_path(),
                                     dir_ / "build" / "release" / "bin");
        blocks_ = ReadmeBlocks();
    }
    // A command line of the README run by the shell in the project's root, after the README's
    // line that puts vostrel-sim on the search path. The PATH it starts from has no other one.
    Result RunLine(const std::string& line, const std::vector<std::string>& env = {}) {
        Launch l;
        l.program = "/bin/sh";
        l.args = {"-c", pathLine_ + " && " + line};
        l.cwd = dir_.string();
        l.env = env;
        l.env.push_back("PATH=/usr/bin:/bin");
        return Run(l);
    }
    // vostrel-sim itself in the project's root, with these arguments.
    Result RunHere(std::vector<std::string> args) {
        Launch l;
        l.args = std::move(args);
        l.cwd = dir_.string();
        return Run(l);
    }
    std::vector<std::vector<std::string>> blocks_;
    std::string pathLine_;
};

bool HasParallel() {
    return ::access("/usr/bin/parallel", X_OK) == 0;
}

TEST_F(Readme, EveryExampleRunsAsWritten) {
    ASSERT_FALSE(blocks_.empty());
    ASSERT_EQ(blocks_[0], std::vector<std::string>{"export PATH=\"$PWD/build/release/bin:$PATH\""});
    pathLine_ = blocks_[0][0];
    int commands = 0, scripts = 0;
    const std::regex seqParallel(R"(seq ([0-9]+) ([0-9]+) \| parallel (.*))");
    for (std::size_t b = 1; b < blocks_.size(); ++b) {
        const std::vector<std::string>& block = blocks_[b];
        const std::string& first = block.front();
        if (first.rfind("vostrel-sim ", 0) == 0 || first.rfind("seq ", 0) == 0) {
            for (const std::string& line : block) {
                std::smatch m;
                if (std::regex_match(line, m, seqParallel) && !HasParallel()) {
                    // Without GNU parallel each job runs in turn, {} being its index.
                    for (int k = std::stoi(m[1]); k <= std::stoi(m[2]); ++k) {
                        const std::string job =
                            std::regex_replace(m[3].str(), std::regex("\\{\\}"), std::to_string(k));
                        const Result r = RunLine(job);
                        EXPECT_EQ(r.code, 0) << job << "\n" << r.err;
                    }
                    ++commands;
                    continue;
                }
                ASSERT_EQ(line.rfind("vostrel-sim ", 0), 0u) << line;
                const bool plot = line.find("--plot ") != std::string::npos;
                ++commands;
                if (plot && !VOSTREL_SIM_PLOTS) {
                    continue; // a build without Qt refuses pictures (tested on its own)
                }
                const Result r = RunLine(line);
                EXPECT_EQ(r.code, 0) << line << "\n" << r.err;
                // A seed taken from the clock is reported where no summary shows it.
                EXPECT_TRUE(
                    std::regex_match(r.err, std::regex("(vostrel-sim: seed [0-9]+ \\(repeat "
                                                       "the run with --seed [0-9]+\\)\n)?")))
                    << line << "\n"
                    << r.err;
                std::smatch to;
                if (std::regex_search(line, to, std::regex(" > ([^ ]+)"))) {
                    EXPECT_EQ(r.out, "") << line;
                    EXPECT_FALSE(ReadFile(dir_ / to[1].str()).empty()) << line;
                } else {
                    EXPECT_FALSE(r.out.empty()) << line;
                }
                std::smatch picture;
                if (std::regex_search(line, picture, std::regex("--plot ([^ ]+)"))) {
                    // The format the name asks for.
                    const std::string file = picture[1].str();
                    std::string ext = file.substr(file.rfind('.') + 1);
                    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
                        return static_cast<char>(std::tolower(c));
                    });
                    const std::string magic = ext == "svg"   ? "<?xml"
                                              : ext == "pdf" ? "%PDF-"
                                                             : "\x89PNG";
                    EXPECT_EQ(ReadFile(dir_ / file).substr(0, magic.size()), magic) << line;
                }
            }
        } else if (first.rfind("{", 0) == 0) {
            continue; // a trace line: compared below
        } else if (first.rfind("$ vostrel-sim ", 0) == 0) {
            continue; // a worked example with its output: run below
        } else {
            // A script: the example file the commands play.
            EXPECT_EQ(Joined(block), ReadFile(dir_ / "examples" / "session.txt"));
            ++scripts;
        }
    }
    EXPECT_GE(commands, 17);
    EXPECT_EQ(scripts, 1);
}

TEST_F(Readme, TheExampleFilesAreTheOnesTheCommandsName) {
    const std::string all = ReadFile(VOSTREL_README);
    for (const char* use : {"--numbers @examples/spins.txt", "--script examples/session.txt"}) {
        EXPECT_NE(all.find("    vostrel-sim " + std::string(use)), std::string::npos) << use;
        const std::string file = std::string(use).substr(std::string(use).find("examples/"));
        EXPECT_TRUE(fs::is_regular_file(dir_ / file)) << file;
    }
    // Every example file the text names, the cluster jobs' too.
    const std::regex named(R"(examples/[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*[A-Za-z0-9_-])");
    int files = 0;
    for (std::sregex_iterator m(all.begin(), all.end(), named), end; m != end; ++m, ++files) {
        EXPECT_TRUE(fs::is_regular_file(dir_ / m->str())) << m->str();
    }
    EXPECT_GE(files, 5);
}

TEST_F(Readme, WorkedExamplesPrintWhatTheyShow) {
    // "$ vostrel-sim ..." and below it lines of its output, each a whole line of what it
    // prints, in that order.
    ASSERT_FALSE(blocks_.empty());
    pathLine_ = blocks_[0][0];
    int sessions = 0;
    for (const std::vector<std::string>& block : blocks_) {
        if (block.front().rfind("$ vostrel-sim ", 0) != 0) {
            continue;
        }
        ++sessions;
        const Result r = RunLine(block.front().substr(2));
        ASSERT_EQ(r.code, 0) << block.front() << "\n" << r.err;
        const std::string out = "\n" + r.out;
        std::size_t at = 0;
        for (std::size_t i = 1; i < block.size(); ++i) {
            const std::size_t found = out.find("\n" + block[i] + "\n", at);
            EXPECT_NE(found, std::string::npos) << block.front() << ": " << block[i];
            if (found != std::string::npos) {
                at = found + 1;
            }
        }
    }
    EXPECT_GE(sessions, 2);
}

TEST_F(Readme, TheScriptRunsAndTheTraceLineIsWhatItGives) {
    std::string traceLine;
    for (const auto& block : blocks_) {
        if (block.front().rfind("{", 0) == 0) {
            traceLine += Joined(block);
        }
    }
    Launch l;
    l.args = {"--script", "examples/session.txt", "--trace", "jsonl", "--seed", "1"};
    l.cwd = dir_.string();
    const Result r = Run(l);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string spin7;
    for (const std::string& line : Lines(r.out)) {
        if (line.rfind("{\"event\": \"spin 7\"", 0) == 0) {
            spin7 = line;
        }
    }
    ASSERT_FALSE(spin7.empty()) << r.out;
    // Every key with a written-out value in the README's line has that value in the real one.
    ASSERT_FALSE(traceLine.empty());
    const std::regex pair(R"re("([a-z_]+)": ("[^"]*"|-?[0-9]+|null)[,}])re");
    int checked = 0;
    for (auto it = std::sregex_iterator(traceLine.begin(), traceLine.end(), pair);
         it != std::sregex_iterator(); ++it) {
        EXPECT_NE(spin7.find((*it)[0].str()), std::string::npos) << (*it)[0].str();
        ++checked;
    }
    EXPECT_GE(checked, 8);
    EXPECT_NE(spin7.find("\"board\": [[null, null, 7], "), std::string::npos) << spin7;
}

} // namespace

namespace {

// The number after "key": in the first object named name of a JSON text.
std::string FigureOf(const std::string& json, const std::string& name, const std::string& key) {
    const std::size_t at = json.find("\"" + name + "\": {");
    if (at == std::string::npos) {
        return "";
    }
    std::smatch m;
    const std::string rest = json.substr(at);
    if (!std::regex_search(rest, m, std::regex("\"" + key + "\": (-?[0-9.]+|true|false|null)"))) {
        return "";
    }
    return m[1].str();
}

} // namespace

TEST_F(Readme, TheWorkedExampleOfBottomAndBankrollIsWhatTheRunGives) {
    const std::string readme = ReadFile(VOSTREL_README);
    for (const char* claim :
         {"−830 (game 4) and −810 (game 6)", "`bottom.p5` is −830 and `bankroll_needed.p95` is 830",
          "`bankroll_needed.p90` is 810, which held\n  in 19 games", "13.29 to 250.71, rests on 4",
          "    vostrel-sim --games 20 --spins 100 --seed 3 --json\n"}) {
        EXPECT_NE(readme.find(claim), std::string::npos) << claim;
    }
    const Result run = RunHere({"--games", "20", "--spins", "100", "--seed", "3", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(FigureOf(run.out, "bottom", "p1"), "-830");
    EXPECT_EQ(FigureOf(run.out, "bottom", "p5"), "-830");
    EXPECT_EQ(FigureOf(run.out, "bankroll_needed", "p95"), "830");
    EXPECT_EQ(FigureOf(run.out, "bankroll_needed", "p90"), "810");
    EXPECT_EQ(FigureOf(run.out, "martingale", "games_with_breakdown"), "4");
    EXPECT_EQ(FigureOf(run.out, "martingale", "mean_ci95_trusted"), "false");
    EXPECT_EQ(FigureOf(run.out, "martingale", "mean_ci95_low").substr(0, 5), "13.29");
    EXPECT_EQ(FigureOf(run.out, "martingale", "mean_ci95_high").substr(0, 6), "250.70");
    // The games alone: 4 and 6 are the two worst, and 19 of 20 stayed at or above -810.
    int heldAt810 = 0;
    for (int g = 0; g < 20; ++g) {
        const Result one =
            RunHere({"--game", std::to_string(g), "--spins", "100", "--seed", "3", "--json"});
        ASSERT_EQ(one.code, 0) << one.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(one.out, m,
                                      std::regex("\"martingale\": \\{\"actual_win\": -?[0-9]+, "
                                                 "\"top_win\": [0-9]+, \"bottom\": (-?[0-9]+)")))
            << one.out;
        const int b = std::stoi(m[1]);
        EXPECT_EQ(b == -830, g == 4) << g;
        EXPECT_EQ(b == -810, g == 6) << g;
        heldAt810 += b >= -810;
    }
    EXPECT_EQ(heldAt810, 19);
}

TEST_F(Readme, TheWorkedExampleOfFairnessIsWhatTheRunGives) {
    const std::string readme = ReadFile(VOSTREL_README);
    const Result run = RunHere({"--spins", "3700", "--seed", "1", "--fairness"});
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* claim : {"chi-square 24.70 with 36 degrees of freedom, p = 0.9226",
                              "chi-square 0.59 with 3 degrees of freedom, p = 0.8997"}) {
        EXPECT_NE(run.out.find(claim), std::string::npos) << claim << "\n" << run.out;
    }
    EXPECT_NE(run.out.find(" 21:122 "), std::string::npos);
    EXPECT_NE(run.out.find("Red   1801       Black 1801 "), std::string::npos);
    for (const char* claim : {"give chi-square 24.70 with 36 degrees of freedom,\np = 0.9226",
                              "(21 came 122 times against 100 expected) and 0.59 with 3\ndegrees "
                              "of freedom, p = 0.8997, for the chances (Red 1801, Black 1801)",
                              "    vostrel-sim --spins 3700 --seed 1 --fairness\n"}) {
        EXPECT_NE(readme.find(claim), std::string::npos) << claim;
    }
}

namespace {

// The (value, count) pairs of the tally key of the progression name in a partial file.
std::vector<std::pair<long long, unsigned long long>>
TallyOf(const std::string& partial, const std::string& name, const std::string& key) {
    std::vector<std::pair<long long, unsigned long long>> pairs;
    const std::size_t at = partial.find("\"" + name + "\": {");
    const std::size_t from = partial.find("\"" + key + "\": [", at);
    if (at == std::string::npos || from == std::string::npos) {
        return pairs;
    }
    const std::string list = partial.substr(from, partial.find("]]", from) - from + 2);
    const std::regex pair(R"(\[(-?[0-9]+), ([0-9]+)\])");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), pair);
         it != std::sregex_iterator(); ++it) {
        pairs.emplace_back(std::stoll((*it)[1]), std::stoull((*it)[2]));
    }
    return pairs;
}

// 100 * count / games with two decimals, as the summary writes a share.
std::string PercentText(unsigned long long count, unsigned long long games) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f",
                  100.0 * static_cast<double>(count) / static_cast<double>(games));
    return text;
}

} // namespace

TEST_F(Readme, TheEveningsHeadlineIsWhatThePartialFileCounts) {
    // The README's evening, its headline's first lines the three answers a player asks for,
    // and each share the count of the same run's games in its partial file.
    const std::string command =
        "vostrel-sim --games 10000 --spins 300 --seed 7 --bankroll 2000 --threads 4";
    const std::string readme = ReadFile(VOSTREL_README);
    ASSERT_NE(readme.find("    $ " + command + "\n"), std::string::npos);
    pathLine_ = blocks_[0][0];
    const Result text = RunLine(command);
    ASSERT_EQ(text.code, 0) << text.err;
    const Result partial = RunLine(command + " --partial -");
    ASSERT_EQ(partial.code, 0) << partial.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[2], "In short, the result of a game with a bankroll of 2000:");
    const std::pair<const char*, const char*> systems[] = {
        {"Martingale", "martingale"},
        {"Modified Martingale", "modified_martingale"},
        {"Flat bet", "flat"}};
    for (std::size_t s = 0; s < 3; ++s) {
        const auto& [shown, key] = systems[s];
        const std::string& line = lines[3 + s];
        ASSERT_EQ(line.rfind(std::string(shown) + ": ", 0), 0u) << line;
        unsigned long long ahead = 0, even = 0, behind = 0, games = 0, ruined = 0;
        for (const auto& [v, c] : TallyOf(partial.out, key, "limited_win")) {
            (v > 0 ? ahead : v == 0 ? even : behind) += c;
            games += c;
        }
        for (const auto& [spin, c] : TallyOf(partial.out, key, "ruin_spin")) {
            ruined += spin != 0 ? c : 0;
        }
        ASSERT_EQ(games, 10000u) << key;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            line, m,
            std::regex("^[A-Za-z ]+: ahead in ([0-9.]+)% of games \\([0-9.]+ to [0-9.]+\\), even "
                       "in ([0-9.]+)% \\([0-9.]+ to [0-9.]+\\), behind in ([0-9.]+)% \\([0-9.]+ "
                       "to [0-9.]+\\); a game loses [0-9.]+ chips on average \\([0-9.]+ to "
                       "[0-9.]+\\), [0-9.]+ per 100 spins; ruined in ([0-9.]+)% ")))
            << line;
        EXPECT_EQ(m[1].str(), PercentText(ahead, games)) << key;
        EXPECT_EQ(m[2].str(), PercentText(even, games)) << key;
        EXPECT_EQ(m[3].str(), PercentText(behind, games)) << key;
        EXPECT_EQ(m[4].str(), PercentText(ruined, games)) << key;
        // The README shows the same line.
        EXPECT_NE(readme.find("    " + line + "\n"), std::string::npos) << line;
    }
    // The JSON's headline holds the same counts.
    const Result json = RunLine(command + " --json");
    ASSERT_EQ(json.code, 0) << json.err;
    for (const auto& [shown, key] : systems) {
        unsigned long long ahead = 0;
        for (const auto& [v, c] : TallyOf(partial.out, key, "limited_win")) {
            ahead += v > 0 ? c : 0;
        }
        const std::size_t at = json.out.find("\"" + std::string(key) + "\": {");
        const std::string counted = "\"headline\": {\"result\": \"under_limits\", \"ahead\": "
                                    "{\"count\": " +
                                    std::to_string(ahead) + ", ";
        const std::size_t headline = json.out.find("\"headline\": {", at);
        ASSERT_NE(headline, std::string::npos) << key;
        EXPECT_EQ(json.out.substr(headline, counted.size()), counted) << key;
    }
}
