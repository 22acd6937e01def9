// SPDX-License-Identifier: MIT
// The README's examples of vostrel-sim, run as they are written: every command line, the
// script, and the trace line it shows. An example that stops working fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
            // The format the name asks for.
            const std::string file = *(plot + 1);
            std::string ext = file.substr(file.rfind('.') + 1);
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const std::string magic = ext == "svg" ? "<?xml" : ext == "pdf" ? "%PDF-" : "\x89PNG";
            EXPECT_EQ(ReadFile(dir_ / file).substr(0, magic.size()), magic) << line;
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
