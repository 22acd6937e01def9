// SPDX-License-Identifier: MIT
#include "MonteCarlo.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>

#include "Intervals.h"
#include "MonteCarloGame.h"
#include "Output.h"
#include "Random.h"

namespace vostrel::sim {

std::uint64_t GameSeed(std::uint64_t seed, std::uint64_t index) {
    return SplitMix64(seed, index);
}

namespace {

// One thread's share of the counts of one progression, each figure by its name.
struct ProgressionCollector {
    TallyBuilder finalWin, topWin, bottom, breakdowns, firstBreakdownSpin, staked;
    TallyBuilder settledWin, settledStaked, settledReturn, limitedWin, ruinSpin, targetSpin;
    MarkedGame lowestBottom, highestFinal;

    // Every tally of a beside its namesake in b (another collector, or the finished counts).
    template <class A, class B, class F> static void EachTally(A& a, B& b, F f) {
        f(a.finalWin, b.finalWin);
        f(a.topWin, b.topWin);
        f(a.bottom, b.bottom);
        f(a.breakdowns, b.breakdowns);
        f(a.firstBreakdownSpin, b.firstBreakdownSpin);
        f(a.staked, b.staked);
        f(a.settledWin, b.settledWin);
        f(a.settledStaked, b.settledStaked);
        f(a.settledReturn, b.settledReturn);
        f(a.limitedWin, b.limitedWin);
        f(a.ruinSpin, b.ruinSpin);
        f(a.targetSpin, b.targetSpin);
    }

    void Add(const ProgressionOutcome& o, std::uint64_t game) {
        // Spins are at most 2^31 - 1, so a spin always fits.
        const auto spinOf = [&o](StopReason r) {
            return o.stop == r ? static_cast<std::int64_t>(o.stopSpin) : 0;
        };
        finalWin.Add(o.finalWin);
        topWin.Add(o.topWin);
        bottom.Add(o.bottom);
        breakdowns.Add(o.breakdowns);
        firstBreakdownSpin.Add(static_cast<std::int64_t>(o.firstBreakdownSpin));
        staked.Add(o.staked);
        settledWin.Add(o.SettledWin());
        settledStaked.Add(o.SettledStaked());
        settledReturn.Add(o.SettledWin() + o.SettledStaked());
        limitedWin.Add(o.limitedWin);
        ruinSpin.Add(spinOf(StopReason::Ruined));
        targetSpin.Add(spinOf(StopReason::Target));
        lowestBottom.Offer<true>(game, o.bottom);
        highestFinal.Offer<false>(game, o.finalWin);
    }
    void Merge(const ProgressionCollector& o) {
        EachTally(*this, o, [](TallyBuilder& t, const TallyBuilder& u) { t.Merge(u); });
        if (o.lowestBottom.any) {
            lowestBottom.Offer<true>(o.lowestBottom.game, o.lowestBottom.value);
        }
        if (o.highestFinal.any) {
            highestFinal.Offer<false>(o.highestFinal.game, o.highestFinal.value);
        }
    }
    ProgressionCounts Counts() const {
        ProgressionCounts c;
        EachTally(*this, c, [](const TallyBuilder& t, Tally& out) { out = Tally(t); });
        c.lowestBottom = lowestBottom;
        c.highestFinal = highestFinal;
        return c;
    }
};

// One thread's share of the counts.
struct Collector {
    ProgressionCollector martingale, modified, flat;
    TallyBuilder difference[kPairs];
    std::uint64_t betsOpened = 0;
    std::int64_t maxRep[3] = {0, 0, 0};

    void Add(const GameOutcome& g, std::uint64_t game) {
        martingale.Add(g.martingale, game);
        modified.Add(g.modified, game);
        flat.Add(g.flat, game);
        difference[0].Add(g.modified.finalWin - g.martingale.finalWin);
        difference[1].Add(g.martingale.finalWin - g.flat.finalWin);
        difference[2].Add(g.modified.finalWin - g.flat.finalWin);
        betsOpened += g.betsOpened;
        for (int i = 0; i < 3; ++i) {
            maxRep[i] = std::max(maxRep[i], g.maxRepetitions[i]);
        }
    }
    void Merge(const Collector& o) {
        martingale.Merge(o.martingale);
        modified.Merge(o.modified);
        flat.Merge(o.flat);
        for (int k = 0; k < kPairs; ++k) {
            difference[k].Merge(o.difference[k]);
        }
        betsOpened += o.betsOpened;
        for (int i = 0; i < 3; ++i) {
            maxRep[i] = std::max(maxRep[i], o.maxRep[i]);
        }
    }
};

// The finished counts of the games firstGame <= i < endGame.
MonteCarloCounts CountsOf(const Collector& totals, std::uint64_t firstGame, std::uint64_t endGame);

std::uint64_t Sum(const Tally& t) {
    std::uint64_t s = 0;
    for (const auto& [v, c] : t.Sorted()) {
        s += static_cast<std::uint64_t>(v) * c;
    }
    return s;
}

Estimate Estimated(const Tally& t, double value, double scale) {
    Estimate e;
    e.low = e.high = value;
    if (const std::optional<double> sd = t.SampleStdDev()) {
        const double se = *sd * scale / std::sqrt(static_cast<double>(t.Count()));
        e.standardError = se;
        e.low = value - 1.96 * se;
        e.high = value + 1.96 * se;
    }
    return e;
}

// The sum of the values; exact, as no run's sum reaches 2^64.
long double SumOf(const Tally& t) {
    long double sum = 0;
    for (const auto& [v, c] : t.Sorted()) {
        sum += static_cast<long double>(v) * static_cast<long double>(c);
    }
    return sum;
}

double Variance(const Tally& t) {
    const std::optional<double> sd = t.SampleStdDev();
    return sd ? *sd * *sd : 0.0;
}

// The survival of an event whose spin (0: never) each game of games counted.
ProgressionFigures::Survival SurvivalOf(const Tally& spins, std::uint64_t games) {
    ProgressionFigures::Survival s;
    s.games = games;
    std::uint64_t had = 0;
    int next = 0;
    for (const auto& [v, c] : spins.Sorted()) {
        if (v == 0) {
            continue;
        }
        had += c;
        const auto n = static_cast<std::uint64_t>(v);
        s.curve.emplace_back(n, games - had);
        // had / games reached the share: compared in whole numbers.
        while (next < 3 && had * 100 >= kSurvivalShares[next] * games) {
            s.by[next++] = n;
        }
    }
    return s;
}

// The edge paid, -(sum of settled results) / (sum of settled stakes), with its interval.
void SetEdge(ProgressionFigures& f, const ProgressionCounts& c) {
    const long double staked = SumOf(c.settledStaked);
    f.gamesSettled = c.settledStaked.Count() - c.settledStaked.CountOf(0);
    if (staked <= 0 || f.gamesSettled < kMinEdgeGames) {
        return;
    }
    const double ratio = static_cast<double>(SumOf(c.settledWin) / staked);
    f.edgePaid = -ratio;
    const std::uint64_t n = c.settledWin.Count();
    if (n < 2) {
        return;
    }
    // The residuals y - ratio x of the results y on the stakes x; their covariance from the
    // spread of the returns x + y.
    const double vx = Variance(c.settledStaked), vy = Variance(c.settledWin);
    const double cov = (Variance(c.settledReturn) - vx - vy) / 2;
    const double residual = std::max(0.0, vy - 2 * ratio * cov + ratio * ratio * vx);
    const double meanStaked = static_cast<double>(staked / static_cast<long double>(n));
    const double se = std::sqrt(residual / static_cast<double>(n)) / meanStaked;
    f.edgeLow = -ratio - 1.96 * se;
    f.edgeHigh = -ratio + 1.96 * se;
}

// The headline of a progression whose other figures f holds.
Headline HeadlineOf(const ProgressionFigures& f, const ProgressionCounts& c,
                    const MonteCarloConfig& cfg) {
    Headline h;
    h.underLimits = cfg.limits.Any();
    const Tally& result = h.underLimits ? c.limitedWin : c.settledWin;
    std::uint64_t below = 0;
    for (const auto& [v, n] : result.Sorted()) {
        below += v < 0 ? n : 0;
    }
    const std::uint64_t games = result.Count(), zero = result.CountOf(0);
    h.ahead = ShareOf(games - zero - below, games);
    h.even = ShareOf(zero, games);
    h.behind = ShareOf(below, games);
    const Estimate& mean = h.underLimits ? f.limitedEstimate : f.settledEstimate;
    h.meanLoss = -(h.underLimits ? f.limitedMean : f.settledMean);
    // A loss is a negated result: its interval is the result's, mirrored.
    h.meanLossEstimate = mean;
    h.meanLossEstimate.low = -mean.high;
    h.meanLossEstimate.high = -mean.low;
    const double per100 =
        cfg.spinsPerGame != 0 ? 100.0 / static_cast<double>(cfg.spinsPerGame) : 0.0;
    h.lossPer100Spins = h.meanLoss * per100;
    h.lossPer100SpinsEstimate = h.meanLossEstimate;
    if (mean.standardError) {
        h.lossPer100SpinsEstimate.standardError = *mean.standardError * per100;
    }
    h.lossPer100SpinsEstimate.low = h.meanLossEstimate.low * per100;
    h.lossPer100SpinsEstimate.high = h.meanLossEstimate.high * per100;
    if (cfg.limits.bankroll != 0) {
        h.ruined = f.ruined;
    }
    h.bankroll95 = f.bankrollNeeded[2];
    h.stakedMean = f.stakedMean;
    h.edgePaid = f.edgePaid;
    return h;
}

// A thread's report of the spins it played, when the run counts them (for a progress bar) or
// may be cancelled (the report is where the games learn it).
class ThreadReport {
  public:
    explicit ThreadReport(std::atomic<std::uint64_t>* spins,
                          const std::atomic<bool>* cancel = nullptr) {
        if (spins != nullptr || cancel != nullptr) {
            report_.emplace(spins != nullptr ? *spins : uncounted_, cancel);
        }
    }
    ThreadReport(const ThreadReport&) = delete;
    ThreadReport& operator=(const ThreadReport&) = delete;
    SpinReport* Get() { return report_ ? &*report_ : nullptr; }

  private:
    std::atomic<std::uint64_t> uncounted_{0};
    std::optional<SpinReport> report_;
};

// Plays the games firstGame <= i < endGame on threads threads (on this one when it is one),
// chunk by chunk: each thread makes its own state with local(), plays chunks [start, end) with
// play(state, start, end) and hands its state to done() under a lock. The first failure stops
// every thread and is thrown again once all have ended.
template <class Local, class Play, class Done>
void PlayInChunks(unsigned threads, std::uint64_t firstGame, std::uint64_t endGame,
                  std::uint64_t chunk, const std::atomic<bool>* cancel, Local local, Play play,
                  Done done) {
    std::atomic<std::uint64_t> next{firstGame};
    std::mutex mutex;
    std::exception_ptr failure;
    std::atomic<bool> stop{false};
    const auto worker = [&] {
        auto state = local();
        try {
            for (;;) {
                const std::uint64_t start = next.fetch_add(chunk, std::memory_order_relaxed);
                if (start >= endGame || stop.load(std::memory_order_relaxed)) {
                    break;
                }
                if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
                    throw RunCancelled();
                }
                play(state, start, std::min(endGame, start + chunk));
            }
        } catch (...) {
            stop = true;
            const std::lock_guard<std::mutex> lock(mutex);
            if (!failure) {
                failure = std::current_exception();
            }
        }
        const std::lock_guard<std::mutex> lock(mutex);
        done(state);
    };
    if (threads == 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back(worker);
        }
        for (std::thread& t : pool) {
            t.join();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

Share ShareOf(std::uint64_t count, std::uint64_t games) {
    Share s;
    s.count = count;
    s.games = games;
    s.value = games != 0 ? static_cast<double>(count) / static_cast<double>(games) : 0.0;
    const CountInterval i = ShareInterval95(count, games);
    s.low = i.low;
    s.high = i.high;
    s.trusted = games != 0;
    return s;
}

Share ProgressionFigures::Survival::WithoutAfter(std::uint64_t n) const {
    std::uint64_t without = games;
    for (const auto& [spin, left] : curve) {
        if (spin > n) {
            break;
        }
        without = left;
    }
    return ShareOf(without, games);
}

double ProgressionFigures::Survival::ShareWithoutAfter(std::uint64_t n) const {
    if (games == 0) {
        return 1;
    }
    std::uint64_t without = games;
    for (const auto& [spin, left] : curve) {
        if (spin > n) {
            break;
        }
        without = left;
    }
    return static_cast<double>(without) / static_cast<double>(games);
}

MonteCarloCounts PlayMonteCarlo(const MonteCarloConfig& cfg, std::uint64_t firstGame,
                                std::uint64_t endGame, std::atomic<std::uint64_t>* spinsDone,
                                const std::atomic<bool>* cancel) {
    const std::uint64_t games = endGame > firstGame ? endGame - firstGame : 0;
    // Every thread given plays, up to one a game: a few long games are shared out among them,
    // each thread's share in the narrowest lanes that hold it, so that they end sooner even
    // where each thread's lanes are less full than one thread's would be.
    const std::uint64_t lanes = GamesSideBySide(cfg.settings);
    const unsigned threads = static_cast<unsigned>(
        std::clamp<std::uint64_t>(cfg.threads, 1, std::max<std::uint64_t>(games, 1)));
    // Games are handed out in small chunks so that threads finish together, in whole groups of
    // the kernel's lanes so that they are full (in pairs of groups, which play side by side,
    // where there are games enough); with fewer games than a group a thread, each thread takes
    // an even share instead.
    const std::uint64_t share = games / (static_cast<std::uint64_t>(threads) * 32);
    const std::uint64_t unit = games >= 2 * lanes * threads ? 2 * lanes : lanes;
    const std::uint64_t chunk =
        games >= lanes * threads
            ? (std::clamp<std::uint64_t>(share, 1, 256) + unit - 1) / unit * unit
            : (games + threads - 1) / threads;
    struct Local {
        Collector collector;
        ThreadReport report;
        std::vector<std::uint64_t> seeds;
        std::vector<GameOutcome> outcomes;
    };
    Collector totals;
    PlayInChunks(
        threads, firstGame, endGame, chunk, cancel,
        [&] {
            return Local{{},
                         ThreadReport(spinsDone, cancel),
                         std::vector<std::uint64_t>(chunk),
                         std::vector<GameOutcome>(chunk)};
        },
        [&](Local& l, std::uint64_t start, std::uint64_t end) {
            for (std::uint64_t i = start; i < end; ++i) {
                l.seeds[i - start] = GameSeed(cfg.seed, i);
            }
            const std::size_t n = static_cast<std::size_t>(end - start);
            PlayGames(cfg.settings, std::span(l.seeds.data(), n), cfg.spinsPerGame,
                      std::span(l.outcomes.data(), n), cfg.limits, l.report.Get());
            for (std::size_t i = 0; i < n; ++i) {
                l.collector.Add(l.outcomes[i], start + i);
            }
        },
        [&](const Local& l) { totals.Merge(l.collector); });
    return CountsOf(totals, firstGame, endGame);
}

std::vector<MonteCarloCounts> PlayMonteCarloSettings(const MonteCarloConfig& cfg,
                                                     std::span<const Settings> settings,
                                                     std::uint64_t firstGame, std::uint64_t endGame,
                                                     std::atomic<std::uint64_t>* spinsDone) {
    const std::uint64_t games = endGame > firstGame ? endGame - firstGame : 0;
    // The lanes are filled with the settings, so every thread with a game keeps them full.
    const unsigned threads = static_cast<unsigned>(
        std::clamp<std::uint64_t>(cfg.threads, 1, std::max<std::uint64_t>(games, 1)));
    const std::uint64_t chunk =
        std::clamp<std::uint64_t>(games / (static_cast<std::uint64_t>(threads) * 32), 1, 256);
    struct Local {
        std::vector<Collector> collectors;
        ThreadReport report;
        std::vector<GameOutcome> outcomes;
    };
    std::vector<Collector> totals(settings.size());
    PlayInChunks(
        threads, firstGame, endGame, chunk, nullptr,
        [&] {
            return Local{std::vector<Collector>(settings.size()), ThreadReport(spinsDone),
                         std::vector<GameOutcome>(settings.size())};
        },
        [&](Local& l, std::uint64_t start, std::uint64_t end) {
            for (std::uint64_t i = start; i < end; ++i) {
                PlaySettings(settings, GameSeed(cfg.seed, i), cfg.spinsPerGame, l.outcomes,
                             cfg.limits, l.report.Get());
                for (std::size_t k = 0; k < settings.size(); ++k) {
                    l.collectors[k].Add(l.outcomes[k], i);
                }
            }
        },
        [&](const Local& l) {
            for (std::size_t k = 0; k < settings.size(); ++k) {
                totals[k].Merge(l.collectors[k]);
            }
        });
    std::vector<MonteCarloCounts> counts;
    for (const Collector& c : totals) {
        counts.push_back(CountsOf(c, firstGame, endGame));
    }
    return counts;
}

namespace {

MonteCarloCounts CountsOf(const Collector& totals, std::uint64_t firstGame, std::uint64_t endGame) {
    MonteCarloCounts counts;
    counts.firstGame = firstGame;
    counts.endGame = std::max(firstGame, endGame);
    counts.martingale = totals.martingale.Counts();
    counts.modified = totals.modified.Counts();
    counts.flat = totals.flat.Counts();
    for (int k = 0; k < kPairs; ++k) {
        counts.difference[k] = Tally(totals.difference[k]);
    }
    counts.betsOpened = totals.betsOpened;
    for (int i = 0; i < 3; ++i) {
        counts.maxRepetitions[i] = totals.maxRep[i];
    }
    return counts;
}

} // namespace

MonteCarloResult Summarize(const MonteCarloConfig& cfg, MonteCarloCounts counts) {
    MonteCarloResult result;
    const std::uint64_t games = counts.endGame - counts.firstGame;
    const long double spins =
        static_cast<long double>(games) * static_cast<long double>(cfg.spinsPerGame);
    ProgressionFigures* figs[3] = {&result.martingale, &result.modified, &result.flat};
    const ProgressionCounts* prog[3] = {&counts.martingale, &counts.modified, &counts.flat};
    for (int p = 0; p < 3; ++p) {
        ProgressionFigures& f = *figs[p];
        const ProgressionCounts& c = *prog[p];
        f.mean = c.finalWin.Mean();
        f.median = c.finalWin.Median();
        f.p5 = c.finalWin.NearestRank(5);
        f.p95 = c.finalWin.NearestRank(95);
        f.gamesWithBreakdown = c.breakdowns.Count() - c.breakdowns.CountOf(0);
        f.breakdowns = Sum(c.breakdowns);
        f.breakdownsPer1000Spins =
            spins > 0 ? static_cast<double>(static_cast<long double>(f.breakdowns) * 1000 / spins)
                      : 0.0;
        f.betsOpened = counts.betsOpened;

        f.meanEstimate = Estimated(c.finalWin, f.mean, 1.0);
        f.ratePer1000Spins =
            Estimated(c.breakdowns, f.breakdownsPer1000Spins,
                      cfg.spinsPerGame != 0 ? 1000.0 / static_cast<double>(cfg.spinsPerGame) : 0);
        if (f.ratePer1000Spins.standardError && spins > 0) {
            // mean +- 1.96 errors would go below 0 for few breakdowns.
            const CountInterval count = PoissonInterval95(f.breakdowns);
            const long double per = 1000 / spins;
            f.ratePer1000Spins.low = static_cast<double>(count.low * per);
            f.ratePer1000Spins.high = static_cast<double>(count.high * per);
        }
        f.gamesWithBet = c.staked.Count() - c.staked.CountOf(0);
        // The flat bet never breaks down: its tail is the games with a bet at all.
        const bool tailTrusted = p == 2 ? FlatIntervalTrusted(games, f.gamesWithBet)
                                        : MeanIntervalTrusted(games, f.gamesWithBreakdown);
        f.meanEstimate.trusted = f.meanEstimate.standardError.has_value() && tailTrusted;
        f.meanIntervalTrusted = f.meanEstimate.trusted;
        // The exact interval of a Poisson count, without a tail to wait for.
        f.ratePer1000Spins.trusted = f.ratePer1000Spins.standardError.has_value();
        f.topMean = c.topWin.Mean();
        f.topMedian = c.topWin.Median();
        f.topP95 = c.topWin.NearestRank(95);
        f.bottomMean = c.bottom.Mean();
        f.bottomMedian = c.bottom.Median();
        f.bottomP1 = c.bottom.NearestRank(1);
        f.bottomP5 = c.bottom.NearestRank(5);
        f.bottomP95 = c.bottom.NearestRank(95);
        f.bottomP99 = c.bottom.NearestRank(99);
        for (int k = 0; k < 4; ++k) {
            // Bottoms stay far above the most negative value, whose negation would overflow.
            f.bankrollNeeded[k] = -c.bottom.NearestRank(100 - kBankrollShares[k]);
        }
        const Tally first = c.firstBreakdownSpin.Without(0);
        if (!first.Empty()) {
            f.firstBreakdownMedian = first.Median();
            f.firstBreakdownP95 = first.NearestRank(95);
        }
        f.withoutBreakdown = ShareOf(c.firstBreakdownSpin.CountOf(0), games);
        f.shareWithoutBreakdown = f.withoutBreakdown.value;

        f.stakedMean = c.staked.Mean();
        f.stakedMedian = c.staked.Median();
        f.stakedP5 = c.staked.NearestRank(5);
        f.stakedP95 = c.staked.NearestRank(95);
        f.settledMean = c.settledWin.Mean();
        f.settledEstimate = Estimated(c.settledWin, f.settledMean, 1.0);
        f.settledEstimate.trusted = f.settledEstimate.standardError.has_value() && tailTrusted;
        SetEdge(f, c);
        f.edgeTrusted = f.edgeLow.has_value() && tailTrusted;
        f.lossPerSpin =
            cfg.spinsPerGame != 0 ? -f.settledMean / static_cast<double>(cfg.spinsPerGame) : 0;
        f.breakdownSurvival = SurvivalOf(c.firstBreakdownSpin, games);
        f.ruinSurvival = SurvivalOf(c.ruinSpin, games);
        const std::uint64_t ruined = games - c.ruinSpin.CountOf(0);
        const std::uint64_t left = games - c.targetSpin.CountOf(0);
        f.ruined = ShareOf(ruined, games);
        f.leftWinning = ShareOf(left, games);
        f.stillPlaying = ShareOf(games - ruined - left, games);
        if (games != 0) {
            f.shareRuined = f.ruined.value;
            f.shareLeftWinning = f.leftWinning.value;
            f.shareStillPlaying = f.stillPlaying.value;
        }
        f.limitedMean = c.limitedWin.Mean();
        f.limitedMedian = c.limitedWin.Median();
        f.limitedEstimate = Estimated(c.limitedWin, f.limitedMean, 1.0);
        // Under a bankroll a ruined game is the tail as much as one with a breakdown.
        f.limitedEstimate.trusted = f.limitedEstimate.standardError.has_value() &&
                                    (tailTrusted || (p != 2 && MeanIntervalTrusted(games, ruined)));
        f.limitedP5 = c.limitedWin.NearestRank(5);
        f.limitedP95 = c.limitedWin.NearestRank(95);
        f.lowestBottom = c.lowestBottom;
        f.highestFinal = c.highestFinal;
        f.headline = HeadlineOf(f, c, cfg);
    }
    // A difference with a Martingale has its tail; the two Martingales differ only by the
    // hedges, a few chips a bet, so their difference has the flat bet's.
    const bool pairTrusted[kPairs] = {
        FlatIntervalTrusted(games, result.flat.gamesWithBet),
        MeanIntervalTrusted(games, result.martingale.gamesWithBreakdown),
        MeanIntervalTrusted(games, result.modified.gamesWithBreakdown)};
    for (int k = 0; k < kPairs; ++k) {
        const Tally& d = counts.difference[k];
        PairedFigures& pf = result.paired[k];
        pf.mean = d.Mean();
        pf.estimate = Estimated(d, pf.mean, 1.0);
        pf.estimate.trusted = pf.estimate.standardError.has_value() && pairTrusted[k];
        const std::uint64_t ties = d.CountOf(0);
        std::uint64_t below = 0;
        for (const auto& [v, c] : d.Sorted()) {
            below += v < 0 ? c : 0;
        }
        pf.firstBetter = ShareOf(d.Count() - ties - below, d.Count());
        pf.secondBetter = ShareOf(below, d.Count());
        pf.shareFirstBetter = pf.firstBetter.value;
        pf.shareSecondBetter = pf.secondBetter.value;
    }
    result.limits = cfg.limits;
    result.counts = std::move(counts);
    return result;
}

MonteCarloResult RunMonteCarlo(const MonteCarloConfig& cfg, std::atomic<std::uint64_t>* spinsDone,
                               const std::atomic<bool>* cancel) {
    return Summarize(cfg, PlayMonteCarlo(cfg, 0, cfg.games, spinsDone, cancel));
}

} // namespace vostrel::sim
