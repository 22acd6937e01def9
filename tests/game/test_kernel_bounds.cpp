// SPDX-License-Identifier: MIT
// The kernel at the edges its faster lanes rest on: long games on one draw whose waits after a
// zero are long, runs of 16-bit lanes at every length their stakes allow, and the fall back to
// wider lanes of a repetition too long for 16 bits. One test per path, so that a machine's
// report names each path it could not run.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "KernelCheck.h"
#include "MonteCarloGame.h"
#include "MonteCarloKernel.h"
#include "Random.h"

namespace {

using namespace vostrel;
using namespace vostrel::kernel_check;

class KernelPath : public ::testing::TestWithParam<kernel::Path> {
  protected:
    void SetUp() override {
        if (!kernel::PathSupported(GetParam())) {
            GTEST_SKIP() << "this processor cannot run the " << kernel::PathName(GetParam())
                         << " path: it is not tested here";
        }
    }
    std::vector<kernel::Path> Path() const { return {GetParam()}; }
    // Whether the path plays these settings in 16-bit lanes: more games to a group than it
    // plays with the largest stakes.
    bool Narrow(const Settings& s) const {
        const Settings largest{100, 32760, 3, true, true, true};
        return kernel::GroupLanes(GetParam(), s) > kernel::GroupLanes(GetParam(), largest);
    }
};

std::uint64_t BetsOpened(const std::vector<GameOutcome>& games) {
    std::uint64_t n = 0;
    for (const GameOutcome& o : games) {
        n += o.betsOpened;
    }
    return n;
}

TEST_P(KernelPath, LongGamesWaitAfterEveryZeroOnOneDrawAndOnTheirOwn) {
    // 40 games of 20,000 spins with 12 to 20 repeats: a bet opens only long after a zero, so the
    // spins since the latest zero, which the lanes hold in few bits, decide many bets. Small
    // stakes play in 16-bit lanes, large ones in 32-bit lanes; on one seed's draw and on their
    // own; with and without limits.
    struct Case {
        bool oneSeed, smallStakes;
        SessionLimits limits;
    };
    const Case cases[] = {
        {true, true, {}},          {true, false, {}},
        {false, true, {}},         {false, false, {}},
        {true, true, {900, 400}},  {false, true, {3000, 0}},
        {true, false, {0, 20000}}, {false, false, {50000, 9000}},
    };
    std::uint64_t bets = 0;
    for (const Case& c : cases) {
        std::vector<Settings> settings;
        std::vector<std::uint64_t> seeds;
        for (std::size_t i = 0; i < 40; ++i) {
            Settings s;
            s.Repeats = static_cast<std::int16_t>(12 + i % 9);
            s.StartBet = static_cast<std::int16_t>(1 + i % 10);
            s.MaxBet = static_cast<std::int16_t>(c.smallStakes ? 20 + 37 * (i % 8) : 5000 + 97 * i);
            s.LowHigh = i % 7 != 1;
            s.EvenOdd = i % 5 != 2;
            s.RedBlack = i % 3 != 0 || i % 7 == 1;
            settings.push_back(s);
            seeds.push_back(c.oneSeed ? 20270103 : 4000 + i);
        }
        EXPECT_EQ(Narrow(settings[0]), c.smallStakes && Narrow(Settings{}));
        bets += BetsOpened(ExpectSameAsEngine(settings, seeds, 20000, c.limits, Path()));
        if (HasFailure()) {
            return;
        }
    }
    // Waits this long leave few bets, but enough to decide: more than one a game.
    EXPECT_GT(bets, 8u * 40u);
}

TEST_P(KernelPath, RunsEndAtEverySixteenBitBound) {
    // For every run length that stakes allow in 16-bit lanes (16 to 32 spins), the largest
    // maximum with that length for starting bets of 1, 55 and 100, whose results swing the most
    // a run can hold; games of a whole number of runs, one spin more and one less; and the
    // first maxima past the shortest run, which play in 32-bit lanes beside the last ones that
    // play in 16. Limits near the largest a run's lanes hold, and small ones.
    std::vector<std::vector<Settings>> byRun(33);
    std::vector<Settings> pastShortest;
    for (const std::int16_t start : {std::int16_t{1}, std::int16_t{55}, std::int16_t{100}}) {
        for (std::int32_t max = 2; max <= 32760; ++max) {
            Settings s;
            s.StartBet = start;
            s.MaxBet = static_cast<std::int16_t>(max);
            Settings next = s;
            next.MaxBet = static_cast<std::int16_t>(std::min(max + 1, 32760));
            const std::uint64_t run = kernel::NarrowRun(s), nextRun = kernel::NarrowRun(next);
            if (run > 0 && (nextRun != run || max == 32760)) {
                byRun[run].push_back(s);
            }
            if (run > 0 && nextRun == 0) {
                pastShortest.push_back(s);
                pastShortest.push_back(next);
            }
        }
    }
    EXPECT_EQ(kernel::NarrowRun(Settings{}), 32u);
    EXPECT_EQ(pastShortest.size(), 6u);
    const SessionLimits limits[] = {{}, {32000, 0}, {0, 32500}, {40000, 33000}, {300, 200}};
    Random r(20270104);
    unsigned batch = 0;
    const auto play = [&](const std::vector<Settings>& chosen, std::uint64_t spins) {
        std::vector<Settings> settings;
        std::vector<std::uint64_t> seeds;
        const bool oneSeed = batch % 2 == 0;
        for (std::size_t i = 0; i < 40; ++i) {
            Settings s = chosen[i % chosen.size()];
            s.Repeats = static_cast<std::int16_t>(1 + i % 3);
            settings.push_back(s);
            seeds.push_back(oneSeed ? 77 + batch : r.Next());
        }
        ExpectSameAsEngine(settings, seeds, spins, limits[batch % 5], Path());
        ++batch;
    };
    EXPECT_TRUE(byRun[15].empty()) << "runs of 15 spins, shorter than any the lanes play";
    for (std::uint64_t run = 16; run <= 32; ++run) {
        ASSERT_FALSE(byRun[run].empty()) << "no stakes give runs of " << run;
        for (std::uint64_t spins : {1 + 60 * run, 60 * run, 2 + 60 * run}) {
            play(byRun[run], spins);
        }
        if (HasFailure()) {
            return;
        }
    }
    play(pastShortest, 3000);
}

// Lowers the repetition at which 16-bit lanes fall back for the test's length.
class LongRepetitions {
  public:
    explicit LongRepetitions(std::int64_t longest) {
        kernel::testing::SetNarrowRepetitionLimit(longest);
    }
    ~LongRepetitions() { kernel::testing::SetNarrowRepetitionLimit(0); }
    LongRepetitions(const LongRepetitions&) = delete;
    LongRepetitions& operator=(const LongRepetitions&) = delete;
};

TEST_P(KernelPath, ALongRepetitionFallsBackToWiderLanes) {
    // With the fall back lowered to repetitions of 9, games in 16-bit lanes fall back often:
    // they still play the engine's game, report every spin once and stop where the engine
    // stops. 70 games: two groups of 16-bit lanes and the rest in wider ones, or one draw for
    // all; one game alone too.
    const LongRepetitions lowered(9);
    const bool narrow = Narrow(Settings{});
    struct Case {
        bool oneSeed;
        std::size_t games;
        SessionLimits limits;
    };
    const Case cases[] = {
        {false, 70, {}},      {true, 70, {}}, {false, 70, {400, 300}},
        {true, 70, {0, 150}}, {false, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<Settings> settings;
        std::vector<std::uint64_t> seeds;
        for (std::size_t i = 0; i < c.games; ++i) {
            Settings s;
            s.Repeats = static_cast<std::int16_t>(1 + i % 5);
            s.MaxBet = static_cast<std::int16_t>(40 + 10 * (i % 30));
            settings.push_back(s);
            seeds.push_back(c.oneSeed ? 606 : 900 + i);
        }
        const std::uint64_t before = kernel::testing::NarrowFallbacks();
        const std::vector<GameOutcome> want =
            ExpectSameAsEngine(settings, seeds, 2500, c.limits, Path());
        const std::uint64_t fallbacks = kernel::testing::NarrowFallbacks() - before;
        EXPECT_EQ(fallbacks > 0, narrow && c.games > 1)
            << fallbacks << " fallbacks of " << c.games << " games";

        std::atomic<std::uint64_t> spins{0};
        SpinReport report(spins);
        std::vector<GameOutcome> got(c.games);
        kernel::PlayLanes(GetParam(), settings.data(), seeds.data(), c.games, 2500, got.data(),
                          c.limits, &report);
        EXPECT_EQ(spins.load(), c.games * 2500);
        EXPECT_EQ(got, want);
    }
}

std::string PathTestName(const ::testing::TestParamInfo<kernel::Path>& info) {
    std::string name = kernel::PathName(info.param);
    name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPath, KernelPath, ::testing::ValuesIn(kernel::kAllPaths),
                         PathTestName);

} // namespace
