// SPDX-License-Identifier: MIT
#include "MonteCarlo.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>

#include "Intervals.h"
#include "MonteCarloGame.h"
#include "Output.h"
#include "Random.h"

namespace vostrel::sim {

// Plays a range of games on several threads, counts their outcomes exactly, and turns the counts
// into figures and JSON text. PlayMonteCarlo hands out chunks of game indices through one atomic
// counter; a worker seeds and plays its chunk as a batch, counts the outcomes in a Collector of
// its own, and merges that into the shared totals under a mutex when it leaves. Summarize then
// needs only the counts and the configuration, and the Append functions write its result. A game's
// seed comes from the run's seed and its index, and merging uses sums and maxima, so neither chunk
// size nor thread order changes the figures.
std::uint64_t GameSeed(std::uint64_t seed, std::uint64_t index) {
    return SplitMix64(seed, index);
}

namespace {

// One thread's share of the counts.
struct Collector {
    // Position alone ties a tally to its meaning: the first index is 0 for the martingale and 1
    // for the modified one. Add and the copy at the end of PlayMonteCarlo must use the same order
    // for both indices.
    TallyBuilder tallies[2][5]; // per progression: final, top, bottom, breakdowns, first
    // One count serves both progressions; Summarize copies it into the figures of each.
    std::uint64_t betsOpened = 0;
    // Combined by maximum, not by sum. Starting at 0 lets a thread that played no game merge
    // without effect.
    std::int64_t maxRep[3] = {0, 0, 0};

    void Add(const GameOutcome& g) {
        const ProgressionOutcome* p[2] = {&g.martingale, &g.modified};
        for (int i = 0; i < 2; ++i) {
            tallies[i][0].Add(p[i]->finalWin);
            tallies[i][1].Add(p[i]->topWin);
            tallies[i][2].Add(p[i]->bottom);
            tallies[i][3].Add(p[i]->breakdowns);
            // Spins are at most 2^31 - 1, so the spin always fits.
            tallies[i][4].Add(static_cast<std::int64_t>(p[i]->firstBreakdownSpin));
        }
        betsOpened += g.betsOpened;
        for (int i = 0; i < 3; ++i) {
            maxRep[i] = std::max(maxRep[i], g.maxRepetitions[i]);
        }
    }
    // Sums and maxima do not depend on order, so threads may merge in whatever order they finish.
    void Merge(const Collector& o) {
        for (int i = 0; i < 2; ++i) {
            for (int k = 0; k < 5; ++k) {
                tallies[i][k].Merge(o.tallies[i][k]);
            }
        }
        betsOpened += o.betsOpened;
        for (int i = 0; i < 3; ++i) {
            maxRep[i] = std::max(maxRep[i], o.maxRep[i]);
        }
    }
};

// Adds up the tallied values, each times its count: 0 three times, 2 twice and 5 once give 0 + 4 +
// 5 = 9. The cast needs values that are not negative, as breakdowns per game are; a negative one
// would wrap.
std::uint64_t Sum(const Tally& t) {
    std::uint64_t s = 0;
    for (const auto& [v, c] : t.Sorted()) {
        s += static_cast<std::uint64_t>(v) * c;
    }
    return s;
}

// value arrives already in the unit of the result, while the tally is still per game, so scale
// applies to the error alone. With a deviation of 20 over 400 games and scale 1 the error is 20 /
// 20 = 1, and a value of -3 gets the interval -4.96 to -1.04. Without a deviation the error stays
// empty and both bounds equal value.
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

} // namespace

MonteCarloCounts PlayMonteCarlo(const MonteCarloConfig& cfg, std::uint64_t firstGame,
                                std::uint64_t endGame, std::atomic<std::uint64_t>* spinsDone) {
    // An empty or reversed range counts as 0 games; the plain subtraction would wrap to a huge
    // number.
    const std::uint64_t games = endGame > firstGame ? endGame - firstGame : 0;
    // No more threads than games, but at least one. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    const unsigned threads = static_cast<unsigned>(
        std::clamp<std::uint64_t>(cfg.threads, 1, std::max<std::uint64_t>(games, 1)));
    // Games are handed out in small chunks so that threads finish together, in whole groups of
    // 16 so that the kernel's widest lanes are full; with fewer games than 16 a thread, each
    // thread takes an even share instead.
    const std::uint64_t share = games / (static_cast<std::uint64_t>(threads) * 32);
    // About 32 chunks a thread, rounded up to a multiple of 16: 10000 games on 4 threads give a
    // share of 78 and a chunk of 80. 20 games on 4 threads are fewer than 64, so the chunk is 23 /
    // 4 = 5. No games give a chunk of 0, and the worker then leaves at its first test.
    const std::uint64_t chunk = games >= std::uint64_t{16} * threads
                                    ? (std::clamp<std::uint64_t>(share, 1, 256) + 15) / 16 * 16
                                    : (games + threads - 1) / threads;
    // Runs past endGame at the end, since a worker learns that nothing is left only by taking one
    // more chunk.
    std::atomic<std::uint64_t> next{firstGame};
    std::mutex mutex;
    Collector totals;
    // An exception that left a thread's function would end the program, so one thrown while
    // playing is kept here and rethrown by the calling thread after the joins.
    std::exception_ptr failure;
    std::atomic<bool> stop{false};

    auto worker = [&] {
        Collector local;
        std::vector<std::uint64_t> seeds(chunk);
        std::vector<GameOutcome> outcomes(chunk);
        try {
            for (;;) {
                // The atomic addition gives an index to one worker only. Relaxed order is enough
                // because the results themselves pass between threads under the mutex.
                const std::uint64_t start = next.fetch_add(chunk, std::memory_order_relaxed);
                if (start >= endGame || stop.load(std::memory_order_relaxed)) {
                    break;
                }
                // The last chunk may be short: games 0 to 100 in chunks of 16 end with 96 to 100,
                // so n is 4.
                const std::uint64_t end = std::min(endGame, start + chunk);
                for (std::uint64_t i = start; i < end; ++i) {
                    // The seed uses the index within the run, not within the chunk or range, so
                    // playing 0 to 500 and 500 to 1000 separately draws the same games as playing
                    // 0 to 1000.
                    seeds[i - start] = GameSeed(cfg.seed, i);
                }
                const std::size_t n = static_cast<std::size_t>(end - start);
                // The buffers are reused from chunk to chunk. Past n they may still hold an
                // earlier chunk's data, so both the spans and the counting loop stop at n.
                PlayGames(cfg.settings, std::span(seeds.data(), n), cfg.spinsPerGame,
                          std::span(outcomes.data(), n));
                if (spinsDone != nullptr) {
                    spinsDone->fetch_add(n * cfg.spinsPerGame, std::memory_order_relaxed);
                }
                for (std::size_t i = 0; i < n; ++i) {
                    local.Add(outcomes[i]);
                }
            }
        } catch (...) {
            // The other workers see this before they start another chunk; a chunk already being
            // played is finished first.
            stop = true;
            const std::lock_guard<std::mutex> lock(mutex);
            // Only the first failure is kept, as only one can be rethrown.
            if (!failure) {
                failure = std::current_exception();
            }
        }
        // The lock taken in the handler ended with its block; holding it here too would lock the
        // same mutex twice from one thread. After a failure this merges partial counts, which the
        // rethrow below discards.
        const std::lock_guard<std::mutex> lock(mutex);
        totals.Merge(local);
    };

    if (threads == 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back(worker);
        }
        // The workers hold references to this function's locals, so all must end before it returns
        // or throws. After the joins, totals and failure can be read without the lock.
        for (std::thread& t : pool) {
            t.join();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }

    MonteCarloCounts counts;
    counts.firstGame = firstGame;
    // A reversed range is stored as an empty one, so that Summarize's endGame - firstGame gives 0
    // instead of wrapping.
    counts.endGame = std::max(firstGame, endGame);
    ProgressionCounts* prog[2] = {&counts.martingale, &counts.modified};
    for (int i = 0; i < 2; ++i) {
        prog[i]->finalWin = Tally(totals.tallies[i][0]);
        prog[i]->topWin = Tally(totals.tallies[i][1]);
        prog[i]->bottom = Tally(totals.tallies[i][2]);
        prog[i]->breakdowns = Tally(totals.tallies[i][3]);
        prog[i]->firstBreakdownSpin = Tally(totals.tallies[i][4]);
    }
    counts.betsOpened = totals.betsOpened;
    for (int i = 0; i < 3; ++i) {
        counts.maxRepetitions[i] = totals.maxRep[i];
    }
    return counts;
}

MonteCarloResult Summarize(const MonteCarloConfig& cfg, MonteCarloCounts counts) {
    MonteCarloResult result;
    const std::uint64_t games = counts.endGame - counts.firstGame;
    // Multiplied as floating point, since the product of two 64-bit counts could wrap.
    const long double spins =
        static_cast<long double>(games) * static_cast<long double>(cfg.spinsPerGame);
    ProgressionFigures* figs[2] = {&result.martingale, &result.modified};
    const ProgressionCounts* prog[2] = {&counts.martingale, &counts.modified};
    for (int p = 0; p < 2; ++p) {
        ProgressionFigures& f = *figs[p];
        const ProgressionCounts& c = *prog[p];
        f.mean = c.finalWin.Mean();
        f.median = c.finalWin.Median();
        f.p5 = c.finalWin.NearestRank(5);
        f.p95 = c.finalWin.NearestRank(95);
        // The games left after those with 0 breakdowns: 1000 games, 940 of them without any, give
        // 60.
        f.gamesWithBreakdown = c.breakdowns.Count() - c.breakdowns.CountOf(0);
        f.breakdowns = Sum(c.breakdowns);
        // 60 breakdowns in 1000 games of 200 spins are 60 * 1000 / 200000 = 0.3.
        f.breakdownsPer1000Spins =
            spins > 0 ? static_cast<double>(static_cast<long double>(f.breakdowns) * 1000 / spins)
                      : 0.0;
        f.betsOpened = counts.betsOpened;

        f.meanEstimate = Estimated(c.finalWin, f.mean, 1.0);
        // The tally counts breakdowns per game, so its error is scaled to 1000 spins: by 5 for
        // games of 200 spins.
        f.ratePer1000Spins =
            Estimated(c.breakdowns, f.breakdownsPer1000Spins,
                      cfg.spinsPerGame != 0 ? 1000.0 / static_cast<double>(cfg.spinsPerGame) : 0);
        if (f.ratePer1000Spins.standardError && spins > 0) {
            // mean +- 1.96 errors would go below 0 for few breakdowns.
            const CountInterval count = PoissonInterval95(f.breakdowns);
            // Turns a bound on the number of breakdowns into a rate: over 200000 spins a bound of
            // 8 becomes 8 * 0.005 = 0.04. The standard error from Estimated stays as it was.
            const long double per = 1000 / spins;
            f.ratePer1000Spins.low = static_cast<double>(count.low * per);
            f.ratePer1000Spins.high = static_cast<double>(count.high * per);
        }
        f.meanIntervalTrusted = f.meanEstimate.standardError.has_value() &&
                                MeanIntervalTrusted(games, f.gamesWithBreakdown);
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
        // A 0 stands for a game without a breakdown and would pull the figures down: of 0, 0, 0,
        // 40 and 60 the median would be 0, while the two games that had one give 50.
        const Tally first = c.firstBreakdownSpin.Without(0);
        if (!first.Empty()) {
            f.firstBreakdownMedian = first.Median();
            f.firstBreakdownP95 = first.NearestRank(95);
        }
        // Taken over all games, including those dropped just above: three zeros in five games give
        // 0.6.
        f.shareWithoutBreakdown =
            games != 0
                ? static_cast<double>(c.firstBreakdownSpin.CountOf(0)) / static_cast<double>(games)
                : 0.0;
    }
    // Must come last, because the loop reads counts through the pointers in prog.
    result.counts = std::move(counts);
    return result;
}

MonteCarloResult RunMonteCarlo(const MonteCarloConfig& cfg, std::atomic<std::uint64_t>* spinsDone) {
    return Summarize(cfg, PlayMonteCarlo(cfg, 0, cfg.games, spinsDone));
}

namespace {
// The key opens with a comma, so another member must already stand in the object.
void AppendEstimate(std::string& out, const char* name, const Estimate& e) {
    const std::string key = std::string(", \"") + name;
    out += key + "_standard_error\": ";
    if (e.standardError) {
        AppendDouble(out, *e.standardError);
    } else {
        out += "null";
    }
    // No interval without an error: a single game gives none, as the text says "n/a".
    out += key + "_ci95_low\": ";
    if (e.standardError) {
        AppendDouble(out, e.low);
    } else {
        out += "null";
    }
    out += key + "_ci95_high\": ";
    if (e.standardError) {
        AppendDouble(out, e.high);
    } else {
        out += "null";
    }
}

void AppendFigures(std::string& out, const ProgressionFigures& f) {
    out += "{\"mean\": ";
    AppendDouble(out, f.mean);
    out += ", \"median\": ";
    AppendDouble(out, f.median);
    out += ", \"p5\": ";
    AppendInt(out, f.p5);
    out += ", \"p95\": ";
    AppendInt(out, f.p95);
    out += ", \"games_with_breakdown\": ";
    AppendUInt(out, f.gamesWithBreakdown);
    out += ", \"breakdowns\": ";
    AppendUInt(out, f.breakdowns);
    out += ", \"breakdowns_per_1000_spins\": ";
    AppendDouble(out, f.breakdownsPer1000Spins);
    out += ", \"bets_opened\": ";
    AppendUInt(out, f.betsOpened);
    AppendEstimate(out, "mean", f.meanEstimate);
    out +=
        f.meanIntervalTrusted ? ", \"mean_ci95_trusted\": true" : ", \"mean_ci95_trusted\": false";
    AppendEstimate(out, "breakdowns_per_1000_spins", f.ratePer1000Spins);
    out += ", \"top_win\": {\"mean\": ";
    AppendDouble(out, f.topMean);
    out += ", \"median\": ";
    AppendDouble(out, f.topMedian);
    out += ", \"p95\": ";
    AppendInt(out, f.topP95);
    out += "}, \"bottom\": {\"mean\": ";
    AppendDouble(out, f.bottomMean);
    out += ", \"median\": ";
    AppendDouble(out, f.bottomMedian);
    out += ", \"p1\": ";
    AppendInt(out, f.bottomP1);
    out += ", \"p5\": ";
    AppendInt(out, f.bottomP5);
    out += ", \"p95\": ";
    AppendInt(out, f.bottomP95);
    out += ", \"p99\": ";
    AppendInt(out, f.bottomP99);
    out += "}, \"bankroll_needed\": {";
    for (int k = 0; k < 4; ++k) {
        out += k == 0 ? "\"p" : ", \"p";
        AppendUInt(out, kBankrollShares[k]);
        out += "\": ";
        AppendInt(out, f.bankrollNeeded[k]);
    }
    out += "}, \"first_breakdown_spin\": {\"median\": ";
    // null tells "no game had a breakdown" apart from a real spin number.
    if (f.firstBreakdownMedian) {
        AppendDouble(out, *f.firstBreakdownMedian);
    } else {
        out += "null";
    }
    out += ", \"p95\": ";
    if (f.firstBreakdownP95) {
        AppendInt(out, *f.firstBreakdownP95);
    } else {
        out += "null";
    }
    out += ", \"share_of_games_without\": ";
    AppendDouble(out, f.shareWithoutBreakdown);
    out += "}}";
}
} // namespace

// Writes members without the braces around them, so the caller opens and closes the object and
// puts the comma before them.
void AppendResultFigures(std::string& out, const MonteCarloResult& r) {
    out += "\"martingale\": ";
    AppendFigures(out, r.martingale);
    out += ", \"modified_martingale\": ";
    AppendFigures(out, r.modified);
    out += ", \"max_repetitions\": {\"low_high\": ";
    AppendInt(out, r.counts.maxRepetitions[0]);
    out += ", \"even_odd\": ";
    AppendInt(out, r.counts.maxRepetitions[1]);
    out += ", \"red_black\": ";
    AppendInt(out, r.counts.maxRepetitions[2]);
    out += '}';
}

void AppendMonteCarloJson(std::string& out, const MonteCarloConfig& cfg,
                          const MonteCarloResult& r) {
    out += "{\"games\": ";
    AppendUInt(out, cfg.games);
    out += ", \"spins_per_game\": ";
    AppendUInt(out, cfg.spinsPerGame);
    out += ", \"seed\": ";
    AppendUInt(out, cfg.seed);
    out += ", \"threads\": ";
    AppendUInt(out, cfg.threads);
    out += ", ";
    AppendResultFigures(out, r);
    out += '}';
}

} // namespace vostrel::sim
