// SPDX-License-Identifier: MIT
// The Monte Carlo kernel plays the engine's game: the same drawn numbers give the same figures,
// on every path the processor offers, for any settings the window allows.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "KernelCheck.h"
#include "MonteCarloGame.h"
#include "MonteCarloKernel.h"
#include "Random.h"

namespace {

using namespace vostrel;
using namespace vostrel::kernel_check;

TEST(MonteCarloKernel, EveryPathPlaysTheEnginesGame) {
    // Over twelve million engine spins in groups of 1 to 40 games (full and part-filled lane
    // groups, groups played side by side), each game with settings of its own; every eighth group
    // plays games longer than the kernel's 32-bit money blocks.
    Random r(20261218);
    std::uint64_t engineSpins = 0;
    std::uint64_t stops[3] = {0, 0, 0}; // by StopReason, over all three progressions
    for (unsigned group = 0; engineSpins < 12'000'000; ++group) {
        const std::size_t games = 1 + r.Below(40);
        std::uint64_t spins = r.Below(3000);
        if (group % 8 == 7) {
            spins = 32000 + r.Below(50000);
        } else if (group % 16 == 5) {
            spins = r.Below(4); // no spin, the first spin alone, the first comparisons
        }
        std::vector<Settings> settings;
        std::vector<std::uint64_t> seeds;
        for (std::size_t g = 0; g < games; ++g) {
            settings.push_back(RandomSettings(r, (group + static_cast<unsigned>(g)) % 8));
            seeds.push_back((static_cast<std::uint64_t>(r.Next()) << 1) ^ group);
        }
        const SessionLimits limits = RandomLimits(r, group % 4);
        const std::vector<GameOutcome> got = ExpectSameAsEngine(settings, seeds, spins, limits);
        for (std::size_t g = 0; g < games && limits.Any(); ++g) {
            // The limits change no other figure of the game.
            GameOutcome free = PlayGameOnEngine(settings[g], seeds[g], spins);
            GameOutcome limited = got[g];
            for (auto [a, b] : {std::pair{&free.martingale, &limited.martingale},
                                std::pair{&free.modified, &limited.modified},
                                std::pair{&free.flat, &limited.flat}}) {
                ++stops[static_cast<int>(b->stop)];
                a->limitedWin = b->limitedWin;
                a->stopSpin = b->stopSpin;
                a->stop = b->stop;
            }
            EXPECT_EQ(limited, free) << Describe(settings[g], seeds[g], spins);
        }
        engineSpins += games * spins;
        if (HasFailure()) {
            return; // one failing group says enough
        }
    }
    // Both ways of stopping came often, and many games played to the end.
    EXPECT_GT(stops[static_cast<int>(StopReason::Ruined)], 200u);
    EXPECT_GT(stops[static_cast<int>(StopReason::Target)], 200u);
    EXPECT_GT(stops[static_cast<int>(StopReason::None)], 200u);
}

TEST(MonteCarloKernel, GamesOfOneDrawPlayTheEnginesGame) {
    // Games that all play one seed's numbers draw them once for the whole group: in groups of
    // 1 to 40 settings (full and part-filled lanes, more than one group), with random limits,
    // some games longer than a money block.
    Random r(20261219);
    std::uint64_t engineSpins = 0;
    for (unsigned group = 0; engineSpins < 6'000'000; ++group) {
        const std::size_t games = 1 + r.Below(40);
        std::uint64_t spins = r.Below(2500);
        if (group % 8 == 3) {
            spins = 32000 + r.Below(40000);
        } else if (group % 16 == 9) {
            spins = r.Below(4);
        }
        std::vector<Settings> settings;
        for (std::size_t g = 0; g < games; ++g) {
            settings.push_back(RandomSettings(r, (group + static_cast<unsigned>(g)) % 8));
        }
        const std::vector<std::uint64_t> seeds(games, r.Next());
        ExpectSameAsEngine(settings, seeds, spins, RandomLimits(r, group % 4));
        engineSpins += games * spins;
        if (HasFailure()) {
            return;
        }
    }
}

TEST(MonteCarloKernel, StopsOnTheSpinOfEveryTargetAndBankroll) {
    // Every target and bankroll over the range a game's results cover, so that some stop on
    // exactly the spin a win reaches the target as the next bet is placed, or a placement
    // takes the last chip. The second lane never bets, so it never makes the kernel check a
    // run that the first would not.
    Settings game;
    game.StartBet = 10;
    game.MaxBet = 320;
    game.Repeats = 2;
    Settings idle = game;
    idle.LowHigh = idle.EvenOdd = idle.RedBlack = false;
    const std::vector<Settings> settings = {game, idle};
    std::uint64_t stops[3] = {0, 0, 0};
    for (const std::uint64_t seed : {std::uint64_t{4}, std::uint64_t{31}}) {
        const std::vector<std::uint64_t> seeds = {seed, seed + 1};
        for (std::int64_t chips = 1; chips <= 400; ++chips) {
            for (const SessionLimits limits : {SessionLimits{0, chips}, SessionLimits{chips, 0}}) {
                const GameOutcome o = ExpectSameAsEngine(settings, seeds, 1500, limits)[0];
                for (const ProgressionOutcome* p : {&o.martingale, &o.modified, &o.flat}) {
                    ++stops[static_cast<int>(p->stop)];
                }
            }
            if (HasFailure()) {
                return;
            }
        }
    }
    EXPECT_GT(stops[static_cast<int>(StopReason::Ruined)], 500u);
    EXPECT_GT(stops[static_cast<int>(StopReason::Target)], 500u);
}

TEST(MoneyWatch, StopsWhenRuinedOrLeftWinning) {
    // The Martingale of the worked run (start 10, maximum 320): after each spin what it placed
    // and its actual win. A bet opened, lost twice, then won: placements 10, 20, 40, then none.
    struct Step {
        std::int64_t placed, win;
    };
    const std::vector<Step> run = {{10, -10}, {20, -30}, {40, -70}, {0, 10}};
    struct Case {
        SessionLimits limits;
        StopReason stop;
        std::uint64_t spin;
        std::int64_t limited;
    };
    const Case cases[] = {
        {{}, StopReason::None, 0, 10},
        {{70, 0}, StopReason::None, 0, 10},     // 70 chips cover 10 + 20 + 40 exactly
        {{69, 0}, StopReason::Ruined, 3, -30},  // the 39 left cannot cover 40
        {{9, 0}, StopReason::Ruined, 1, 0},     // not even the first stake
        {{0, 10}, StopReason::Target, 4, 10},   // the win settles at +10
        {{0, 11}, StopReason::None, 0, 10},     // never reached
        {{69, 10}, StopReason::Ruined, 3, -30}, // ruined before the win
    };
    for (const Case& c : cases) {
        MoneyWatch w(c.limits);
        for (std::size_t i = 0; i < run.size(); ++i) {
            w.AfterSpin(i + 1, run[i].placed, run[i].win);
        }
        ProgressionOutcome o;
        o.finalWin = 10;
        w.Fill(o);
        const std::string what = "bankroll " + std::to_string(c.limits.bankroll) + ", target " +
                                 std::to_string(c.limits.target);
        EXPECT_EQ(o.stop, c.stop) << what;
        EXPECT_EQ(o.stopSpin, c.spin) << what;
        EXPECT_EQ(o.limitedWin, c.limited) << what;
        // Money staked and settled do not depend on the limits.
        EXPECT_EQ(o.staked, 70) << what;
        EXPECT_EQ(o.onTable, 0) << what;
        EXPECT_EQ(o.SettledWin(), 10) << what;
    }
    MoneyWatch open({});
    open.AfterSpin(1, 10, -10);
    ProgressionOutcome o;
    o.finalWin = -10;
    open.Fill(o);
    EXPECT_EQ(o.onTable, 10);
    EXPECT_EQ(o.SettledWin(), 0);    // the stake still on the table is handed back
    EXPECT_EQ(o.SettledStaked(), 0); // and was never settled
}

TEST(MonteCarloKernel, FlatBaselineAndMoneyAgreeWithTheGamesBets) {
    // Plain checks of each game: the flat baseline wins or loses one starting bet on every
    // settled spin of a bet, so its settled result and settled stakes are whole multiples of
    // it; stakes on the table after the last spin are what each progression places, or none.
    Random r(77);
    for (int g = 0; g < 300; ++g) {
        const Settings s = RandomSettings(r, 1 + static_cast<unsigned>(g) % 7);
        const std::uint64_t spins = 1 + r.Below(2000);
        const GameOutcome o = PlayGame(s, static_cast<std::uint64_t>(g), spins);
        const std::int64_t start = s.StartBet, hedge = start / 2;
        const std::string what = Describe(s, static_cast<std::uint64_t>(g), spins);
        EXPECT_EQ(o.flat.SettledWin() % start, 0) << what;
        EXPECT_EQ(o.flat.SettledStaked() % start, 0) << what;
        EXPECT_LE(std::abs(o.flat.SettledWin()), o.flat.SettledStaked()) << what;
        EXPECT_EQ(o.flat.breakdowns, 0u) << what;
        EXPECT_TRUE(o.flat.onTable == 0 || o.flat.onTable == start) << what;
        const bool open = o.flat.onTable != 0;
        EXPECT_EQ(o.martingale.onTable == 0, !open) << what;
        EXPECT_EQ(o.modified.onTable, open ? o.martingale.onTable + hedge : 0) << what;
        // Every bet placed its first stake; the modified system places the hedge beside each.
        EXPECT_GE(o.martingale.staked, start * static_cast<std::int64_t>(o.betsOpened)) << what;
        EXPECT_EQ(o.flat.staked % start, 0) << what;
        EXPECT_EQ(o.modified.staked, o.martingale.staked + hedge * (o.flat.staked / start)) << what;
        EXPECT_EQ(o.flat.limitedWin, o.flat.finalWin) << what;
        EXPECT_EQ(o.martingale.stop, StopReason::None) << what;
    }
}

TEST(MonteCarloKernel, LanesSurviveALongLosingGame) {
    // The largest stakes that the window allows, and a maximum of 32760 with the starting bet 1
    // and 100: results swing by tens of thousands a spin, far past 32 bits over the game.
    std::vector<Settings> settings;
    std::vector<std::uint64_t> seeds;
    for (int i = 0; i < 8; ++i) {
        Settings s;
        s.StartBet = static_cast<std::int16_t>(i % 2 == 0 ? 100 : 1);
        s.MaxBet = 32760;
        s.Repeats = static_cast<std::int16_t>(1 + i);
        settings.push_back(s);
        seeds.push_back(1000 + static_cast<std::uint64_t>(i));
    }
    ExpectSameAsEngine(settings, seeds, 200'000);
    // Limits far beyond one money block's reach, and within it, over many blocks.
    ExpectSameAsEngine(settings, seeds, 200'000, {900'000'000'000, 0});
    ExpectSameAsEngine(settings, seeds, 200'000, {0, 40'000'000});
    ExpectSameAsEngine(settings, seeds, 200'000, {3'000'000, 2'500'000});
}

// Seeds whose generator gives, at the draw named, an output that the unbiased draw rejects.
struct RejectingSeed {
    std::uint64_t seed;
    int draw;
};
constexpr RejectingSeed kRejectingSeeds[] = {{809520, 78}, {908165, 565}, {219048, 878}};

TEST(MonteCarloKernel, ARejectedDrawIsDrawnAgainInAnyLane) {
    for (const RejectingSeed& rs : kRejectingSeeds) {
        // The seed's draw is indeed one to reject: its product's low half is below 2^32 mod 37.
        Random raw(rs.seed);
        for (int k = 1; k < rs.draw; ++k) {
            const std::uint64_t m = (raw.Next() >> 32) * 37;
            ASSERT_GE(static_cast<std::uint32_t>(m), 7u) << rs.seed << " rejects earlier, at " << k;
        }
        ASSERT_LT(static_cast<std::uint32_t>((raw.Next() >> 32) * 37), 7u) << rs.seed;

        // In every lane position of two of the widest groups played side by side, beside games
        // that draw on undisturbed.
        for (std::size_t lane = 0; lane < 32; ++lane) {
            std::vector<Settings> settings(32);
            std::vector<std::uint64_t> seeds;
            for (std::size_t i = 0; i < 32; ++i) {
                settings[i].Repeats = static_cast<std::int16_t>(1 + i % 3);
                seeds.push_back(i == lane ? rs.seed : 77 + i);
            }
            ExpectSameAsEngine(settings, seeds, 1200);
        }
    }
}

TEST(MonteCarloKernel, GamesOfSmallStakesPlayTheEnginesGame) {
    // Games whose stakes keep the money of a short run small play twice as many to a vector
    // where the processor has the lanes for it: batches of 32 to 100 such games (one or two
    // groups side by side, the rest in wider lanes; every fourth batch on one seed's draw,
    // from 17 games), with stakes up to the largest that fit runs of 32, 20 and 16 spins (twice
    // the larger of maximum and starting bet, plus a starting bet, at most 1007, 1612 and
    // 2015), some games longer than a money block, some with a draw to reject, with random
    // session limits.
    Random r(20270102);
    std::uint64_t engineSpins = 0;
    std::uint64_t stops[3] = {0, 0, 0}; // by StopReason, over all three progressions
    for (unsigned group = 0; engineSpins < 8'000'000; ++group) {
        const bool oneSeed = group % 4 == 1;
        const std::size_t games = oneSeed ? 17 + r.Below(84) : 32 + r.Below(69);
        std::uint64_t spins = r.Below(3000);
        if (group % 8 == 3) {
            spins = 32000 + r.Below(40000);
        } else if (group % 16 == 9) {
            spins = r.Below(4);
        }
        constexpr std::int32_t kLargestMove[3] = {1007, 1612, 2015};
        std::vector<Settings> settings;
        std::vector<std::uint64_t> seeds;
        for (std::size_t g = 0; g < games; ++g) {
            Settings s = RandomSettings(r, (group + static_cast<unsigned>(g)) % 8);
            const auto largest =
                static_cast<std::uint32_t>((kLargestMove[group % 3] - s.StartBet) / 2);
            s.MaxBet = static_cast<std::int16_t>(
                g % 5 == 0 ? largest
                           : 2 + r.Below(std::min<std::uint32_t>(largest - 1, 8u * s.StartBet)));
            settings.push_back(s);
            seeds.push_back((static_cast<std::uint64_t>(r.Next()) << 1) ^ group);
        }
        if (oneSeed) {
            seeds.assign(games, group % 8 == 1 ? kRejectingSeeds[group % 3].seed : seeds[0]);
        } else if (group % 3 == 0) {
            seeds[r.Below(static_cast<std::uint32_t>(games))] = kRejectingSeeds[group % 9 / 3].seed;
        }
        const SessionLimits limits = RandomLimits(r, group % 4);
        for (const GameOutcome& o : ExpectSameAsEngine(settings, seeds, spins, limits)) {
            for (const ProgressionOutcome* p : {&o.martingale, &o.modified, &o.flat}) {
                ++stops[static_cast<int>(p->stop)];
            }
        }
        engineSpins += games * spins;
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(stops[static_cast<int>(StopReason::Ruined)], 100u);
    EXPECT_GT(stops[static_cast<int>(StopReason::Target)], 100u);
}

// The benchmarks' floor: the kernel's draw alone gives each game the engine's numbers, rejected
// draws drawn again, in any lane and with lanes left over.
TEST(MonteCarloKernel, TheDrawAloneDrawsTheEnginesNumbers) {
    constexpr std::uint64_t kSpins = 1000;
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t i = 0; i < 37; ++i) {
        seeds.push_back(i < 3 ? kRejectingSeeds[i].seed : 1000 + i);
    }
    std::swap(seeds[1], seeds[21]); // a rejecting seed in an odd lane of the second group
    std::vector<std::uint64_t> want;
    for (std::uint64_t seed : seeds) {
        Random r(seed);
        std::uint64_t sum = 0;
        for (std::uint64_t k = 0; k < kSpins; ++k) {
            sum += r.DrawNumber();
        }
        want.push_back(sum);
    }
    for (kernel::Path p : SupportedPaths()) {
        std::vector<std::uint64_t> got(seeds.size(), 0);
        kernel::DrawLanes(p, seeds.data(), seeds.size(), kSpins, got.data());
        EXPECT_EQ(got, want) << kernel::PathName(p);
    }
}

TEST(MonteCarloKernel, APathChosenByNameIsThePathRunsPlay) {
    for (kernel::Path p : kernel::kAllPaths) {
        EXPECT_EQ(kernel::PathNamed(kernel::PathName(p)), p);
    }
    EXPECT_EQ(kernel::PathNamed("AVX2"), std::nullopt);
    EXPECT_EQ(kernel::PathNamed(""), std::nullopt);
    EXPECT_EQ(kernel::ChosenPath(), kernel::BestPath());
    Settings s;
    s.Repeats = 2;
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t i = 0; i < 21; ++i) {
        seeds.push_back(500 + i);
    }
    for (kernel::Path p : SupportedPaths()) {
        kernel::UsePath(p);
        EXPECT_EQ(kernel::ChosenPath(), p);
        std::vector<GameOutcome> games(seeds.size());
        PlayGames(s, seeds, 400, games);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            EXPECT_EQ(games[i], PlayGameOnEngine(s, seeds[i], 400))
                << kernel::PathName(p) << ", game " << i;
        }
    }
    kernel::UsePath(kernel::BestPath());
}

TEST(MonteCarloKernel, PlayGamesAndPlaySettingsGiveEachGameItsOwnFigures) {
    Settings s;
    s.StartBet = 5;
    s.MaxBet = 60;
    s.Repeats = 2;
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t i = 0; i < 203; ++i) {
        seeds.push_back(i * 0x9E3779B97F4A7C15ull);
    }
    std::vector<GameOutcome> games(seeds.size());
    PlayGames(s, seeds, 700, games);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        EXPECT_EQ(games[i], PlayGameOnEngine(s, seeds[i], 700)) << "game " << i;
        EXPECT_EQ(PlayGame(s, seeds[i], 700), games[i]) << "game " << i;
    }

    // One game's numbers under many settings, among them some the window does not allow, which
    // go through the engine and still land in their own places.
    Random r(5);
    std::vector<Settings> sweep;
    for (unsigned i = 0; i < 150; ++i) {
        sweep.push_back(RandomSettings(r, i % 8));
    }
    sweep[3].StartBet = 0;
    sweep[40].StartBet = 250;
    sweep[77].MaxBet = 1;
    sweep[78].MaxBet = -5;
    sweep[100].Repeats = 0;
    sweep[149].Repeats = 40;
    std::vector<GameOutcome> swept(sweep.size());
    PlaySettings(sweep, 99, 900, swept);
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        EXPECT_EQ(swept[i], PlayGameOnEngine(sweep[i], 99, 900)) << Describe(sweep[i], 99, 900);
    }
    // With limits too, and with limits beyond the kernel's, which the engine plays.
    for (const SessionLimits limits :
         {SessionLimits{300, 80}, SessionLimits{kernel::kMaxLimit + 1, 50}}) {
        PlaySettings(sweep, 99, 900, swept, limits);
        for (std::size_t i = 0; i < sweep.size(); ++i) {
            EXPECT_EQ(swept[i], PlayGameOnEngine(sweep[i], 99, 900, limits))
                << Describe(sweep[i], 99, 900) << ", bankroll " << limits.bankroll;
        }
        PlayGames(s, seeds, 700, games, limits);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            EXPECT_EQ(games[i], PlayGameOnEngine(s, seeds[i], 700, limits)) << "game " << i;
        }
    }
}

TEST(MonteCarloKernel, ReportsSpinsWithinALongGame) {
    // One game alone (the plain path of a game with its lanes to itself), a part-filled group and
    // more than a full one: every game reports at least every kReportSpins of its spins, the
    // reports add up to every spin played, and reporting changes no figure.
    constexpr std::uint64_t kSpins = 3 * kReportSpins + 7;
    for (kernel::Path p : SupportedPaths()) {
        for (const std::size_t games : {std::size_t{1}, std::size_t{3}, std::size_t{17}}) {
            const std::vector<Settings> settings(games);
            std::vector<std::uint64_t> seeds;
            for (std::size_t i = 0; i < games; ++i) {
                seeds.push_back(1000 + i);
            }
            std::vector<GameOutcome> quiet(games), reported(games);
            kernel::PlayLanes(p, settings.data(), seeds.data(), games, kSpins, quiet.data());
            std::atomic<std::uint64_t> spins{0};
            SpinReport report(spins);
            kernel::PlayLanes(p, settings.data(), seeds.data(), games, kSpins, reported.data(), {},
                              &report);
            const std::string what =
                std::string(kernel::PathName(p)) + ", " + std::to_string(games) + " games";
            EXPECT_EQ(spins.load(), games * kSpins) << what;
            EXPECT_GE(report.Reports(), kSpins / kReportSpins + 1) << what;
            EXPECT_EQ(reported, quiet) << what;
        }
    }
    // Through PlayGames, as a run plays, and on the engine for settings beyond the kernel's.
    for (const std::int16_t start : {std::int16_t{10}, std::int16_t{250}}) {
        Settings s;
        s.StartBet = start;
        const std::uint64_t seed = 5;
        GameOutcome out;
        std::atomic<std::uint64_t> spins{0};
        SpinReport report(spins);
        const std::uint64_t n = start == 10 ? kSpins : 1000;
        PlayGames(s, std::span(&seed, 1), n, std::span(&out, 1), {}, &report);
        EXPECT_EQ(spins.load(), n) << "start " << start;
        EXPECT_EQ(out, PlayGameOnEngine(s, seed, n)) << "start " << start;
    }
}

TEST(MonteCarloKernel, StopsAtTheFirstReportOnceCancelled) {
    // A raised flag stops every path at its next report, long before the game's end, and a flag
    // that stays down changes no figure.
    constexpr std::uint64_t kSpins = 20 * kReportSpins;
    for (kernel::Path p : SupportedPaths()) {
        for (const std::size_t games : {std::size_t{1}, std::size_t{17}}) {
            const std::vector<Settings> settings(games);
            std::vector<std::uint64_t> seeds;
            for (std::size_t i = 0; i < games; ++i) {
                seeds.push_back(77 + i);
            }
            const std::string what =
                std::string(kernel::PathName(p)) + ", " + std::to_string(games) + " games";
            std::vector<GameOutcome> out(games), quiet(games);
            std::atomic<std::uint64_t> spins{0};
            const std::atomic<bool> cancel{true};
            SpinReport report(spins, &cancel);
            EXPECT_THROW(kernel::PlayLanes(p, settings.data(), seeds.data(), games, kSpins,
                                           out.data(), {}, &report),
                         RunCancelled)
                << what;
            EXPECT_EQ(report.Reports(), 1u) << what;
            EXPECT_LT(spins.load(), games * kSpins / 4) << what;

            const std::atomic<bool> down{false};
            SpinReport watched(spins, &down);
            kernel::PlayLanes(p, settings.data(), seeds.data(), games, kSpins, out.data(), {},
                              &watched);
            kernel::PlayLanes(p, settings.data(), seeds.data(), games, kSpins, quiet.data());
            EXPECT_EQ(out, quiet) << what;
        }
    }
}

} // namespace
