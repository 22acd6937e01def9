// SPDX-License-Identifier: MIT
// The README's examples of vostrel-sim, run as they are written: every command line, the
// script, and the trace line it shows. An example that stops working fails here.

#include <gtest/gtest.h>

#include <regex>

#include "CliProcess.h"

namespace {

using namespace clitest;

struct Block {
    std::vector<std::string> lines;
};

// The indented code blocks of the part of the README about vostrel-sim, up to its shards:
// those need a shell and a scheduler's index and are run by the Monte Carlo tests.
std::vector<Block> ReadmeBlocks() {
    const std::string text = ReadFile(VOSTREL_README);
    const std::size_t from = text.find("## vostrel-sim");
    const std::size_t to = std::min(text.find("\n## ", from + 1), text.find("\n### Shards", from));
    std::istringstream in(text.substr(from, to - from));
    std::vector<Block> blocks;
    std::string line;
    bool open = false;
    while (std::getline(in, line)) {
        if (line.rfind("    ", 0) == 0) {
            if (!open) {
                blocks.emplace_back();
                open = true;
            }
            blocks.back().lines.push_back(line.substr(4));
        } else {
            open = false;
        }
    }
    return blocks;
}

// The words of a command line as a shell splits them (double quotes, a trailing # comment).
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && c == '#' && !inWord) {
            break;
        } else if (!quoted && c == ' ') {
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

class Readme : public CliFolder {
  protected:
    void SetUp() override {
        CliFolder::SetUp();
        for (const Block& b : ReadmeBlocks()) {
            const std::string& first = b.lines.front();
            if (first.rfind("vostrel-sim ", 0) == 0) {
                commands_.insert(commands_.end(), b.lines.begin(), b.lines.end());
            } else if (first.rfind("{", 0) == 0) {
                for (const auto& l : b.lines) {
                    traceLine_ += l + "\n";
                }
            } else {
                for (const auto& l : b.lines) {
                    script_ += l + "\n";
                }
            }
        }
    }
    // Runs vostrel-sim in the test's folder, as the README's commands are typed there.
    Result RunHere(std::vector<std::string> args, const std::string& stdoutFile = "") {
        Launch l;
        l.args = std::move(args);
        l.cwd = dir_.string();
        l.stdoutPath = stdoutFile.empty() ? "" : (dir_ / stdoutFile).string();
        return Run(l);
    }
    std::vector<std::string> commands_;
    std::string script_, traceLine_;
};

TEST_F(Readme, EveryCommandLineRuns) {
    ASSERT_GE(commands_.size(), 7u);
    WriteFile(dir_ / "spins.txt", "17, 0 32 5\n19\n");
    WriteFile(dir_ / "session.txt", script_);
    for (const std::string& line : commands_) {
        std::vector<std::string> words = Words(line);
        ASSERT_EQ(words.front(), "vostrel-sim") << line;
        words.erase(words.begin());
        std::string redirect;
        const auto gt = std::find(words.begin(), words.end(), ">");
        if (gt != words.end()) {
            ASSERT_EQ(gt + 2, words.end()) << line;
            redirect = *(gt + 1);
            words.erase(gt, words.end());
        }
        const auto plot = std::find(words.begin(), words.end(), "--plot");
        if (plot != words.end() && !VOSTREL_SIM_PLOTS) {
            continue; // a build without Qt refuses pictures (tested on its own)
        }
        const Result r = RunHere(words, redirect);
        EXPECT_EQ(r.code, 0) << line << "\n" << r.err;
        if (redirect.empty()) {
            EXPECT_FALSE(r.out.empty()) << line;
        } else {
            EXPECT_FALSE(ReadFile(dir_ / redirect).empty()) << line;
        }
        if (plot != words.end()) {
            EXPECT_EQ(ReadFile(dir_ / *(plot + 1)).substr(0, 4), "\x89PNG") << line;
        }
    }
}

TEST_F(Readme, TheScriptRunsAndTheTraceLineIsWhatItGives) {
    ASSERT_NE(script_.find("spin 7"), std::string::npos);
    WriteFile(dir_ / "session.txt", script_);
    const Result r = RunHere({"--script", "session.txt", "--trace", "jsonl", "--seed", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string spin7;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("{\"event\": \"spin 7\"", 0) == 0) {
            spin7 = line;
        }
    }
    ASSERT_FALSE(spin7.empty()) << r.out;
    // Every key with a written-out value in the README's line has that value in the real one.
    ASSERT_FALSE(traceLine_.empty());
    const std::regex pair(R"re("([a-z_]+)": ("[^"]*"|[0-9]+))re");
    int checked = 0;
    for (auto it = std::sregex_iterator(traceLine_.begin(), traceLine_.end(), pair);
         it != std::sregex_iterator(); ++it) {
        EXPECT_NE(spin7.find((*it)[0].str()), std::string::npos) << (*it)[0].str();
        ++checked;
    }
    EXPECT_GE(checked, 8);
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
        ASSERT_TRUE(
            std::regex_search(one.out, m,
                              std::regex("\"martingale\": \\{\"actual_win\": \"-?[0-9]+\", "
                                         "\"top_win\": \"[0-9]+\", \"bottom\": \"(-?[0-9]+)\"")))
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
