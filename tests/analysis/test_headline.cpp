// SPDX-License-Identifier: MIT
// What a player reads first: the shares of games ahead, even and behind with their exact
// intervals, the mean loss, the share ruined and the bankroll that held, each held to the games
// played one by one on the engine; and the rules that say which interval may be trusted.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Intervals.h"
#include "MonteCarlo.h"
#include "MonteCarloGame.h"
#include "Output.h"

using namespace vostrel::sim;

namespace {

// P(X = k) of a binomial variable, from logarithms so that large n stay finite.
double BinomialPmf(std::uint64_t n, std::uint64_t k, double p) {
    const auto N = static_cast<double>(n), K = static_cast<double>(k);
    return std::exp(std::lgamma(N + 1) - std::lgamma(K + 1) - std::lgamma(N - K + 1) +
                    K * std::log(p) + (N - K) * std::log1p(-p));
}

} // namespace

TEST(ShareInterval, IsTheExactClopperPearsonInterval) {
    // Known ends: nothing or everything counted gives (alpha/2)^(1/n) ends, and 5 of 10 the
    // textbook 0.1871 to 0.8129.
    struct Case {
        std::uint64_t count, games;
        double low, high;
    } cases[] = {
        {0, 10, 0.0, 1 - std::pow(0.025, 0.1)},
        {10, 10, std::pow(0.025, 0.1), 1.0},
        {5, 10, 0.187086, 0.812914},
        {1, 1, 0.025, 1.0},
        {0, 0, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        const CountInterval i = ShareInterval95(c.count, c.games);
        EXPECT_NEAR(i.low, c.low, 1e-6) << c.count << "/" << c.games;
        EXPECT_NEAR(i.high, c.high, 1e-6) << c.count << "/" << c.games;
    }
    // Its defining property: for every true share the interval holds it with probability at
    // least 95%, summed exactly over the binomial counts.
    for (const std::uint64_t n : {7u, 50u, 400u}) {
        for (const double p : {0.001, 0.03, 0.3, 0.5, 0.8, 0.999}) {
            double covered = 0;
            for (std::uint64_t k = 0; k <= n; ++k) {
                const CountInterval i = ShareInterval95(k, n);
                covered += i.low <= p && p <= i.high ? BinomialPmf(n, k, p) : 0.0;
            }
            EXPECT_GE(covered, 0.95 - 1e-9) << n << " " << p;
        }
    }
    // Very large runs stay finite and narrow around the share.
    const CountInterval big = ShareInterval95(400'000'000'000ULL, 1'000'000'000'000ULL);
    EXPECT_LT(big.low, 0.4);
    EXPECT_GT(big.high, 0.4);
    EXPECT_LT(big.high - big.low, 1e-5);
}

TEST(Headline, EveryFigureIsThatOfThePlainGames) {
    // Without limits the settled results decide; with them the results under the limits.
    struct Case {
        vostrel::SessionLimits limits;
        std::uint64_t seed;
    } cases[] = {{{}, 3}, {{2000, 0}, 4}, {{300, 150}, 5}};
    for (const Case& c : cases) {
        MonteCarloConfig cfg;
        cfg.games = 300;
        cfg.spinsPerGame = 300;
        cfg.seed = c.seed;
        cfg.threads = 2;
        cfg.limits = c.limits;
        const MonteCarloResult r = RunMonteCarlo(cfg);
        std::vector<vostrel::GameOutcome> games;
        for (std::uint64_t i = 0; i < cfg.games; ++i) {
            games.push_back(vostrel::PlayGameOnEngine(cfg.settings, GameSeed(cfg.seed, i),
                                                      cfg.spinsPerGame, cfg.limits));
        }
        using Outcome = vostrel::ProgressionOutcome;
        const std::pair<const ProgressionFigures*, Outcome vostrel::GameOutcome::*> all[] = {
            {&r.martingale, &vostrel::GameOutcome::martingale},
            {&r.modified, &vostrel::GameOutcome::modified},
            {&r.flat, &vostrel::GameOutcome::flat}};
        for (const auto& [f, member] : all) {
            const Headline& h = f->headline;
            std::uint64_t ahead = 0, even = 0, behind = 0, ruined = 0;
            long double sum = 0;
            for (const auto& g : games) {
                const Outcome& o = g.*member;
                const std::int64_t v = c.limits.Any() ? o.limitedWin : o.SettledWin();
                ahead += v > 0;
                even += v == 0;
                behind += v < 0;
                ruined += o.stop == vostrel::StopReason::Ruined;
                sum += v;
            }
            EXPECT_EQ(h.underLimits, c.limits.Any());
            EXPECT_EQ(h.ahead.count, ahead);
            EXPECT_EQ(h.even.count, even);
            EXPECT_EQ(h.behind.count, behind);
            for (const Share* s : {&h.ahead, &h.even, &h.behind}) {
                EXPECT_EQ(s->games, cfg.games);
                EXPECT_DOUBLE_EQ(s->value, static_cast<double>(s->count) / 300);
                const CountInterval i = ShareInterval95(s->count, s->games);
                EXPECT_EQ(s->low, i.low);
                EXPECT_EQ(s->high, i.high);
                EXPECT_TRUE(s->trusted);
            }
            const double mean = static_cast<double>(sum / 300);
            EXPECT_NEAR(h.meanLoss, -mean, 1e-9);
            const Estimate& e = c.limits.Any() ? f->limitedEstimate : f->settledEstimate;
            EXPECT_NEAR(h.meanLossEstimate.low, -e.high, 1e-9);
            EXPECT_NEAR(h.meanLossEstimate.high, -e.low, 1e-9);
            EXPECT_EQ(h.meanLossEstimate.trusted, e.trusted);
            EXPECT_NEAR(h.lossPer100Spins, -mean / 3, 1e-9);
            EXPECT_NEAR(h.lossPer100SpinsEstimate.low, -e.high / 3, 1e-9);
            EXPECT_NEAR(h.LossPerHour(600), -mean * 2, 1e-9);
            EXPECT_EQ(h.ruined.has_value(), c.limits.bankroll != 0);
            if (h.ruined) {
                EXPECT_EQ(h.ruined->count, ruined);
            }
            EXPECT_EQ(h.bankroll95, f->bankrollNeeded[2]);
            EXPECT_EQ(h.edgePaid, f->edgePaid);
        }
    }
}

TEST(Trust, EachIntervalFollowsTheTailOfItsFigure) {
    // Repeats 20: a bet is rare, a breakdown rarer. Few games with a bet leave the flat bet's
    // mean untrusted and the edge paid no figure at all, where it would read -100% from one
    // lost bet.
    MonteCarloConfig rare;
    rare.settings.Repeats = 20;
    rare.games = 200;
    rare.spinsPerGame = 300;
    rare.seed = 1;
    const MonteCarloResult r = RunMonteCarlo(rare);
    for (const ProgressionFigures* f : {&r.martingale, &r.modified, &r.flat}) {
        ASSERT_LT(f->gamesSettled, kMinEdgeGames);
        EXPECT_FALSE(f->edgePaid.has_value());
        EXPECT_FALSE(f->edgeLow.has_value());
        EXPECT_FALSE(f->edgeTrusted);
        EXPECT_FALSE(f->headline.edgePaid.has_value());
        EXPECT_FALSE(f->meanEstimate.trusted);
        EXPECT_FALSE(f->settledEstimate.trusted);
        // The shares are exact whatever the run.
        EXPECT_TRUE(f->headline.ahead.trusted);
        EXPECT_TRUE(f->withoutBreakdown.trusted);
        EXPECT_TRUE(f->ratePer1000Spins.trusted);
    }
    EXPECT_LT(r.flat.gamesWithBet, kMinFlatGames);
    for (const PairedFigures& p : r.paired) {
        EXPECT_FALSE(p.estimate.trusted);
        EXPECT_TRUE(p.firstBetter.trusted);
    }

    // The defaults over 2000 spins: breakdowns in most games, so every rule trusts.
    MonteCarloConfig common;
    common.games = 100;
    common.spinsPerGame = 2000;
    common.seed = 2;
    const MonteCarloResult c = RunMonteCarlo(common);
    for (const ProgressionFigures* f : {&c.martingale, &c.modified, &c.flat}) {
        EXPECT_TRUE(f->meanEstimate.trusted);
        EXPECT_EQ(f->meanIntervalTrusted, f->meanEstimate.trusted);
        EXPECT_TRUE(f->settledEstimate.trusted);
        EXPECT_TRUE(f->edgeTrusted);
        EXPECT_TRUE(f->headline.meanLossEstimate.trusted);
    }
    for (const PairedFigures& p : c.paired) {
        EXPECT_TRUE(p.estimate.trusted);
    }

    // Breakdowns rare but bets common: the flat bet, and the Martingales' difference made of
    // hedges alone, are trusted while every figure with a Martingale's tail is not.
    MonteCarloConfig mixed;
    mixed.settings.StartBet = 1;
    mixed.settings.MaxBet = 32760;
    mixed.settings.Repeats = 5;
    mixed.games = 400;
    mixed.spinsPerGame = 300;
    mixed.seed = 3;
    const MonteCarloResult m = RunMonteCarlo(mixed);
    ASSERT_LT(m.martingale.gamesWithBreakdown, kMinRareGames);
    ASSERT_GE(m.flat.gamesWithBet, kMinFlatGames);
    EXPECT_FALSE(m.martingale.settledEstimate.trusted);
    EXPECT_FALSE(m.martingale.edgeTrusted);
    EXPECT_TRUE(m.martingale.edgePaid.has_value());
    EXPECT_TRUE(m.flat.settledEstimate.trusted);
    EXPECT_TRUE(m.flat.edgeTrusted);
    EXPECT_TRUE(m.paired[0].estimate.trusted);
    EXPECT_FALSE(m.paired[1].estimate.trusted);
    EXPECT_FALSE(m.paired[2].estimate.trusted);

    // One game: no interval, so nothing to trust.
    MonteCarloConfig one;
    one.spinsPerGame = 500;
    const MonteCarloResult o = RunMonteCarlo(one);
    EXPECT_FALSE(o.martingale.meanEstimate.trusted);
    EXPECT_FALSE(o.martingale.ratePer1000Spins.trusted);
    EXPECT_FALSE(o.paired[0].estimate.trusted);
}

TEST(Survival, SharesCarryTheirExactIntervals) {
    MonteCarloConfig cfg;
    cfg.games = 150;
    cfg.spinsPerGame = 1000;
    cfg.seed = 6;
    cfg.limits.bankroll = 700;
    const MonteCarloResult r = RunMonteCarlo(cfg);
    for (const ProgressionFigures::Survival* s :
         {&r.martingale.breakdownSurvival, &r.martingale.ruinSurvival}) {
        ASSERT_FALSE(s->curve.empty());
        for (std::size_t i = 0; i < s->curve.size(); ++i) {
            const Share at = s->At(i);
            EXPECT_EQ(at.count, s->curve[i].second);
            EXPECT_DOUBLE_EQ(at.value, s->ShareWithoutAfter(s->curve[i].first));
            EXPECT_EQ(s->WithoutAfter(s->curve[i].first).low, at.low);
            EXPECT_LE(at.low, at.value);
            EXPECT_GE(at.high, at.value);
        }
        EXPECT_EQ(s->WithoutAfter(0).count, cfg.games);
    }
    EXPECT_EQ(r.martingale.ruined.count, cfg.games - r.martingale.ruinSurvival.curve.back().second);
}

TEST(Fixed, NeverWritesANegativeZero) {
    // A loss that rounds to nothing must not read as "-0.00", a loss all the same.
    struct Case {
        double v;
        int decimals;
        const char* text;
    } cases[] = {
        {-0.001, 2, "0.00"}, {-0.0, 2, "0.00"},        {0.004, 2, "0.00"}, {-0.006, 2, "-0.01"},
        {-1.5, 2, "-1.50"},  {-0.4, 0, "0"},           {-0.6, 0, "-1"},    {-0.00004, 4, "0.0000"},
        {-10.0, 1, "-10.0"}, {-100.004, 2, "-100.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fixed(c.v, c.decimals), c.text) << c.v;
    }
}
