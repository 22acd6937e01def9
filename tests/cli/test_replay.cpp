// SPDX-License-Identifier: MIT
// One game of a Monte Carlo run played alone (--game): the program run as a process, held to
// the figures the kernel gives that game inside the run.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "MonteCarlo.h"
#include "MonteCarloGame.h"
#include "Options.h"

namespace {

using namespace clitest;
using vostrel::sim::GameSeed;

using Replay = CliFolder;

// The four displays of a progression in a JSON state: actual win, top win, bottom, breakdowns.
std::vector<std::int64_t> Displays(const std::string& json, const std::string& progression) {
    std::smatch m;
    // The opening quote before the name matters: a search for "martingale" cannot match inside
    // "modified_martingale", where an underscore stands in that place. The closing brace must
    // follow the breakdowns directly, so an added fifth figure would stop the match.
    const std::regex display("\"" + progression +
                             "\": \\{\"actual_win\": (-?[0-9]+), \"top_win\": (-?[0-9]+), "
                             "\"bottom\": (-?[0-9]+), \"breakdowns\": ([0-9]+)\\}");
    // No match gives an empty list. Compared with the four figures of an outcome it fails the
    // check, and the .at(3) used on trace lines throws instead of reading past the end.
    if (!std::regex_search(json, m, display)) {
        return {};
    }
    return {std::stoll(m[1]), std::stoll(m[2]), std::stoll(m[3]), std::stoll(m[4])};
}

// The order must stay that of Displays, since the two lists are compared position by position.
std::vector<std::int64_t> Figures(const vostrel::ProgressionOutcome& p) {
    return {p.finalWin, p.topWin, p.bottom, static_cast<std::int64_t>(p.breakdowns)};
}

// The value of a whole-number Tally that holds one game.
std::int64_t OnlyValue(const vostrel::sim::Tally& t) {
    // Ranks in a Tally start at 1, so with a count of 1 the value at rank 1 is the single one
    // held.
    EXPECT_EQ(t.Count(), 1u);
    return t.ValueAt(1);
}

} // namespace

// Each case gets its figures from the kernel (PlayGames over the whole run), from PlayMonteCarlo
// over the half-open range [game, game + 1), and from the program run as a process with --game.
// The kernel's outcome is the reference for the other two.
TEST_F(Replay, GameIOfARunIsTheGameTheKernelPlayedInTheRun) {
    struct Case {
        std::vector<std::string> settings;
        std::uint64_t seed, games, game, spins;
    } cases[] = {
        {{}, 7, 40, 0, 1000},
        {{}, 7, 40, 37, 1000}, // in the last, partly filled group of lanes
        {{"--max-bet", "160", "--repeats", "2"}, 18446744073709551615ull, 100, 63, 700},
        {{"--start-bet", "1", "--max-bet", "32760", "--repeats", "5", "--pairs", "low-high"},
         3,
         17,
         16,
         2500},
        {{"--start-bet", "3", "--max-bet", "17", "--repeats", "1"}, 0, 5, 2, 300},
    };
    for (const Case& c : cases) {
        vostrel::sim::MonteCarloConfig cfg;
        {
            // The settings as the command line reads them.
            std::vector<const char*> argv = {"vostrel-sim", "--games", "1", "--spins", "1"};
            for (const std::string& s : c.settings) {
                argv.push_back(s.c_str());
            }
            // Just the settings are taken from the parsed options. The --games 1 and --spins 1
            // above are placeholders for the parse; the case's own figures are put into cfg below.
            cfg.settings =
                vostrel::sim::ParseOptions(static_cast<int>(argv.size()), argv.data()).settings;
        }
        cfg.games = c.games;
        cfg.spinsPerGame = c.spins;
        cfg.seed = c.seed;
        cfg.threads = 3;
        // Every game of the run side by side in the kernel's lanes, as the run plays them.
        std::vector<std::uint64_t> seeds;
        // The seeds go in by game index, so outcomes[c.game] is the outcome of the game that
        // --game c.game names.
        for (std::uint64_t i = 0; i < c.games; ++i) {
            seeds.push_back(GameSeed(c.seed, i));
        }
        std::vector<vostrel::GameOutcome> outcomes(c.games);
        vostrel::PlayGames(cfg.settings, seeds, c.spins, outcomes);
        const vostrel::GameOutcome& want = outcomes[c.game];
        // And the run's own counts of that game.
        const vostrel::sim::MonteCarloCounts counts =
            vostrel::sim::PlayMonteCarlo(cfg, c.game, c.game + 1);

        // The number of games is left out here and added for the summary further down, so the
        // replay is checked both with and without it.
        std::vector<std::string> args = {
            "--game", std::to_string(c.game), "--spins", std::to_string(c.spins),
            "--seed", std::to_string(c.seed), "--json"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const Result r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string label = std::to_string(c.seed) + " game " + std::to_string(c.game);
        EXPECT_EQ(Displays(r.out, "martingale"), Figures(want.martingale)) << label;
        EXPECT_EQ(Displays(r.out, "modified_martingale"), Figures(want.modified)) << label;
        EXPECT_EQ(OnlyValue(counts.martingale.finalWin), want.martingale.finalWin) << label;
        EXPECT_EQ(OnlyValue(counts.modified.bottom), want.modified.bottom) << label;
        EXPECT_NE(r.out.find("\"game\": " + std::to_string(c.game) +
                             ", \"run_seed\": " + std::to_string(c.seed)),
                  std::string::npos)
            << r.out;
        // This is the seed derived for the one game, not the run's seed checked above. The closing
        // brace in the pattern keeps a longer number that merely starts with these digits from
        // matching.
        EXPECT_NE(r.out.find("\"seed\": " + std::to_string(GameSeed(c.seed, c.game)) + "}"),
                  std::string::npos);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m,
                                      std::regex("\"max_repetitions\": \\{\"low_high\": ([0-9]+), "
                                                 "\"even_odd\": ([0-9]+), \"red_black\": "
                                                 "([0-9]+)\\}")));
        // Group 0 is the whole match, so groups 1 to 3 line up with maxRepetitions 0 to 2 in the
        // order low-high, even-odd, red-black.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(std::stoll(m[k + 1]), want.maxRepetitions[k]) << label << " pair " << k;
        }

        // The summary names the game and counts the run's bets; the trace shows the first
        // breakdown on the spin the kernel counted.
        std::vector<std::string> text(args.begin(), args.end() - 1 - c.settings.size());
        // The copy above stops before --json and the settings that follow it. With four setting
        // words args holds 11 entries, and 11 - 1 - 4 leaves the first 6; the settings are then
        // put back without --json.
        text.insert(text.end(), c.settings.begin(), c.settings.end());
        text.insert(text.end(), {"--games", std::to_string(c.games)});
        const Result summary = Run(text);
        ASSERT_EQ(summary.code, 0) << summary.err;
        // Searching backwards from position 0 can match at the very start alone, so this checks
        // that the heading opens the output.
        EXPECT_EQ(summary.out.rfind("Game " + std::to_string(c.game) +
                                        " of the Monte Carlo run with seed " +
                                        std::to_string(c.seed) + "\n",
                                    0),
                  0u)
            << summary.out;
        EXPECT_NE(summary.out.find("Bets opened: " + std::to_string(want.betsOpened) + " "),
                  std::string::npos)
            << summary.out;
        text.insert(text.end(), {"--trace", "jsonl"});
        const Result trace = Run(text);
        ASSERT_EQ(trace.code, 0) << trace.err;
        const std::vector<std::string> lines = Lines(trace.out);
        ASSERT_EQ(lines.size(), c.spins);
        std::uint64_t first = 0;
        // Spins count from 1, hence i + 1. If no line shows a breakdown, first stays 0, which is
        // also what the kernel's firstBreakdownSpin must hold for such a game.
        for (std::size_t i = 0; i < lines.size() && first == 0; ++i) {
            if (Displays(lines[i], "martingale").at(3) != 0) {
                first = i + 1;
            }
        }
        EXPECT_EQ(first, want.martingale.firstBreakdownSpin) << label;
    }
}

// A refused command line must end with code 2, leave standard output empty and put one message on
// standard error. An empty message in a case means that just the start of the error text is
// checked.
TEST_F(Replay, GameOptionsAreCheckedBeforeAnythingIsPlayed) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--game", "3", "--spins", "100"}, "--game needs --seed S, the seed of the run"},
        {{"--game", "3", "--seed", "1"},
         "--game needs --spins N, the number of spins of each game of the run"},
        {{"--game", "20", "--games", "20", "--spins", "100", "--seed", "3"},
         "--game: a run of 20 games has games 0 to 19, not 20"},
        {{"--game", "1", "--numbers", "5", "--seed", "3"},
         "--game plays drawn spins; it cannot be combined with --numbers"},
        {{"--game", "1", "--spins", "5", "--seed", "3", "--sweep", "repeats=1..2"},
         "--sweep is for Monte Carlo runs; --game plays one game"},
        {{"--game", "x", "--spins", "5", "--seed", "3"}, ""},
        {{"--gam", "1", "--spins", "5", "--seed", "3"},
         "option '--gam' is ambiguous: --games or --game?"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, 2) << c.args[0] << c.args[1];
        EXPECT_EQ(r.out, "");
        if (!c.message.empty()) {
            EXPECT_EQ(r.err, "vostrel-sim: " + c.message + "\n");
        } else {
            EXPECT_EQ(r.err.rfind("vostrel-sim: --game", 0), 0u) << r.err;
        }
    }
    // The run's other options may stay: --threads changes nothing of a game.
    const Result a = Run({"--game", "5", "--games", "9", "--spins", "300", "--seed", "2",
                          "--threads", "4", "--json"});
    const Result b = Run({"--game", "5", "--spins", "300", "--seed", "2", "--json"});
    EXPECT_EQ(a.code, 0) << a.err;
    // The two outputs must be equal byte for byte, so neither the size of the run nor the thread
    // count may show up in the JSON.
    EXPECT_EQ(a.out, b.out);
}
