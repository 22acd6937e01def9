// SPDX-License-Identifier: MIT
// The intervals of a Monte Carlo run: the exact Poisson interval of the breakdowns, the rule
// that says when the mean's normal interval is not to be trusted, and the bottom percentiles
// that the bankroll figures are read from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Intervals.h"
#include "MonteCarlo.h"
#include "MonteCarloGame.h"

using namespace vostrel::sim;

namespace {

// P(X <= k) of a Poisson variable with mean m, summed term by term.
double PoissonCdf(std::uint64_t k, double m) {
    double term = std::exp(-m), sum = term;
    for (std::uint64_t i = 1; i <= k; ++i) {
        term *= m / static_cast<double>(i);
        sum += term;
    }
    return sum;
}

// The value at nearest rank ceil(p/100 * n) of an ascending list.
std::int64_t RankOf(const std::vector<std::int64_t>& sorted, unsigned p) {
    const std::size_t n = sorted.size();
    const std::size_t rank = std::max<std::size_t>(1, (p * n + 99) / 100);
    return sorted[rank - 1];
}

} // namespace

TEST(PoissonInterval, IsTheExactIntervalOfTheCount) {
    // Published values of the exact 95% interval.
    struct Case {
        std::uint64_t count;
        double low, high;
    } cases[] = {
        {0, 0.0, 3.6889},     {1, 0.0253, 5.5716},   {2, 0.2422, 7.2247},
        {5, 1.6235, 11.6683}, {10, 4.7954, 18.3904},
    };
    for (const Case& c : cases) {
        const CountInterval i = PoissonInterval95(c.count);
        EXPECT_NEAR(i.low, c.low, 5e-4) << c.count;
        EXPECT_NEAR(i.high, c.high, 5e-4) << c.count;
    }
    // Each end leaves 2.5% on its side: P(X >= k | low) = P(X <= k | high) = 0.025.
    for (std::uint64_t k = 0; k <= 60; ++k) {
        const CountInterval i = PoissonInterval95(k);
        EXPECT_NEAR(PoissonCdf(k, i.high), 0.025, 1e-9) << k;
        if (k == 0) {
            EXPECT_EQ(i.low, 0.0);
        } else {
            EXPECT_NEAR(1 - PoissonCdf(k - 1, i.low), 0.025, 1e-9) << k;
            EXPECT_GT(i.low, 0.0) << k;
        }
    }
    // Huge counts (a long run can hold more breakdowns than the gamma series copes with): the
    // interval goes on smoothly across the change of method and is the normal one there.
    const CountInterval below = PoissonInterval95(1'000'000'000);
    const CountInterval above = PoissonInterval95(1'000'000'001);
    EXPECT_NEAR(above.low - below.low, 1.0, 1e-3);
    EXPECT_NEAR(above.high - below.high, 1.0, 1e-3);
    for (const double k : {1e9, 4e12, 1e18}) {
        const CountInterval i = PoissonInterval95(static_cast<std::uint64_t>(k));
        EXPECT_NEAR((i.high - i.low) / 2, 1.959964 * std::sqrt(k), 1 + 1e-5 * std::sqrt(k)) << k;
        EXPECT_LT(i.low, k);
        EXPECT_GT(i.high, k);
    }
}

TEST(MonteCarloIntervals, RateIntervalIsThePoissonIntervalAndNeverNegative) {
    // --games 5 --spins 100 --seed 3 gave -0.80 to 8.80 with mean +- 1.96 errors.
    struct Case {
        std::uint64_t games, spins, seed;
        std::int16_t maxBet;
        bool pairs;
    } cases[] = {
        {5, 100, 3, 320, true},
        {40, 700, 9, 160, true},
        {300, 50, 1, 32760, true},
        {12, 400, 4, 320, false}, // no bet opens: no breakdown
    };
    for (const Case& c : cases) {
        MonteCarloConfig cfg;
        cfg.games = c.games;
        cfg.spinsPerGame = c.spins;
        cfg.seed = c.seed;
        cfg.threads = 2;
        cfg.settings.MaxBet = c.maxBet;
        cfg.settings.LowHigh = cfg.settings.EvenOdd = cfg.settings.RedBlack = c.pairs;
        const MonteCarloResult r = RunMonteCarlo(cfg);
        for (const ProgressionFigures* f : {&r.martingale, &r.modified}) {
            const double per = 1000.0 / static_cast<double>(c.games * c.spins);
            const CountInterval want = PoissonInterval95(f->breakdowns);
            ASSERT_TRUE(f->ratePer1000Spins.standardError.has_value());
            EXPECT_NEAR(f->ratePer1000Spins.low, want.low * per, 1e-12) << c.seed;
            EXPECT_NEAR(f->ratePer1000Spins.high, want.high * per, 1e-12) << c.seed;
            EXPECT_GE(f->ratePer1000Spins.low, 0.0);
            EXPECT_LE(f->ratePer1000Spins.low, f->breakdownsPer1000Spins);
            EXPECT_GE(f->ratePer1000Spins.high, f->breakdownsPer1000Spins);
            if (f->breakdowns == 0) {
                EXPECT_EQ(f->ratePer1000Spins.low, 0.0);
                EXPECT_NEAR(f->ratePer1000Spins.high, 3.68888 * per, 1e-4 * per);
            }
        }
    }
}

TEST(MonteCarloIntervals, OneGameHasNoIntervalAndTheMeanIsTrustedOnlyOnEnoughBreakdowns) {
    MonteCarloConfig one;
    one.games = 1;
    one.spinsPerGame = 2000;
    one.seed = 8;
    const MonteCarloResult r1 = RunMonteCarlo(one);
    EXPECT_FALSE(r1.martingale.meanEstimate.standardError.has_value());
    EXPECT_FALSE(r1.martingale.ratePer1000Spins.standardError.has_value());
    EXPECT_FALSE(r1.martingale.meanIntervalTrusted);

    // The rule: games with a breakdown, at least kMinRareGames of them.
    struct Case {
        std::uint64_t games, withBreakdown;
        bool trusted;
    } cases[] = {
        {1, 1, false},  {2, 2, false},       {500, 0, false},     {500, 19, false}, {500, 20, true},
        {20, 20, true}, {10000, 9999, true}, {100000, 12, false}, {100, 100, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeanIntervalTrusted(c.games, c.withBreakdown), c.trusted)
            << c.games << " " << c.withBreakdown;
    }
    // A run's flag follows its own games with a breakdown.
    for (const std::uint64_t games : {15u, 400u}) {
        MonteCarloConfig cfg;
        cfg.games = games;
        cfg.spinsPerGame = 300;
        cfg.seed = 5;
        const MonteCarloResult r = RunMonteCarlo(cfg);
        for (const ProgressionFigures* f : {&r.martingale, &r.modified}) {
            EXPECT_EQ(f->meanIntervalTrusted, f->gamesWithBreakdown >= kMinRareGames) << games;
        }
        EXPECT_EQ(r.martingale.meanIntervalTrusted, games == 400)
            << r.martingale.gamesWithBreakdown;
    }
}

TEST(MonteCarloIntervals, BankrollNeededIsTheBottomPercentileNegated) {
    // 200 games: (100 - K)% of 200 is a whole rank, where counting from the best and from the
    // worst game would part. Every figure is held to the games played on the engine one by one,
    // for the default settings and for settings drawn at random.
    std::mt19937 draw(2026);
    std::vector<vostrel::Settings> settings(1);
    settings[0].MaxBet = 640;
    for (int i = 0; i < 3; ++i) {
        vostrel::Settings s;
        s.StartBet = static_cast<std::int16_t>(1 + draw() % 100);
        s.MaxBet = static_cast<std::int16_t>(2 + draw() % 32759);
        s.Repeats = static_cast<std::int16_t>(1 + draw() % 8);
        s.LowHigh = draw() % 2 == 0;
        s.EvenOdd = draw() % 2 == 0 || !s.LowHigh;
        settings.push_back(s);
    }
    int parted = 0;
    for (const vostrel::Settings& s : settings) {
        MonteCarloConfig cfg;
        cfg.games = 200;
        cfg.spinsPerGame = 250;
        cfg.seed = 31;
        cfg.threads = 3;
        cfg.settings = s;
        const MonteCarloResult r = RunMonteCarlo(cfg);
        std::vector<std::int64_t> bottom[2];
        for (std::uint64_t g = 0; g < cfg.games; ++g) {
            const vostrel::GameOutcome o =
                vostrel::PlayGameOnEngine(cfg.settings, GameSeed(cfg.seed, g), cfg.spinsPerGame);
            bottom[0].push_back(o.martingale.bottom);
            bottom[1].push_back(o.modified.bottom);
        }
        const ProgressionFigures* f[2] = {&r.martingale, &r.modified};
        for (int p = 0; p < 2; ++p) {
            std::sort(bottom[p].begin(), bottom[p].end());
            EXPECT_EQ(f[p]->bottomP1, RankOf(bottom[p], 1));
            EXPECT_EQ(f[p]->bottomP1, bottom[p][1]); // rank 2 of 200: the worst 1% is two games
            EXPECT_EQ(f[p]->bottomP5, RankOf(bottom[p], 5));
            EXPECT_EQ(f[p]->bottomP99, RankOf(bottom[p], 99));
            std::vector<std::int64_t> depth(bottom[p].rbegin(), bottom[p].rend());
            for (auto& d : depth) {
                d = -d;
            }
            for (int k = 0; k < 4; ++k) {
                const unsigned share = kBankrollShares[k];
                const std::int64_t b = f[p]->bankrollNeeded[k];
                EXPECT_EQ(b, -RankOf(bottom[p], 100 - share)) << share;
                // It held in at least that share of games.
                const auto held = std::count_if(bottom[p].begin(), bottom[p].end(),
                                                [&](std::int64_t v) { return v >= -b; });
                EXPECT_GE(static_cast<unsigned>(held) * 100, share * 200) << share;
                // Counting from the best game would have given the next shallower bottom here.
                parted += RankOf(depth, share) != b;
            }
            EXPECT_EQ(f[p]->bankrollNeeded[3], -f[p]->bottomP1);
            EXPECT_EQ(f[p]->bankrollNeeded[2], -f[p]->bottomP5);
        }
    }
    EXPECT_GT(parted, 0); // the fixture does tell the two directions apart
}
