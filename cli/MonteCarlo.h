// SPDX-License-Identifier: MIT
#pragma once
// Monte Carlo: many independent games of drawn spins, spread over threads. Game i is seeded
// from the run's seed and i alone, and every figure is computed from the games in index order,
// so the result is the same for any number of threads.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "GameState.h"
#include "Tally.h"

namespace vostrel::sim {

struct MonteCarloConfig {
    Settings settings;
    std::uint64_t games = 1;
    std::uint64_t spinsPerGame = 1;
    std::uint64_t seed = 0;
    unsigned threads = 1;
};

// What a run keeps of each game of one progression, as exact counts.
struct ProgressionCounts {
    Tally finalWin, topWin, bottom;
    Tally breakdowns;         // breakdowns per game
    Tally firstBreakdownSpin; // 1-based spin of a game's first breakdown, 0 for none
};

// The counts of the games firstGame <= i < endGame of a run.
struct MonteCarloCounts {
    std::uint64_t firstGame = 0, endGame = 0;
    ProgressionCounts martingale, modified;
    std::uint64_t betsOpened = 0;
    std::int64_t maxRepetitions[3] = {0, 0, 0};
};

// A figure with its standard error and 95% confidence interval (for a mean, mean +- 1.96
// standard errors); below two games there is no error, and the interval is not reported.
struct Estimate {
    std::optional<double> standardError;
    double low = 0, high = 0;
};

struct ProgressionFigures {
    double mean = 0;   // of the final actual win
    double median = 0; // the middle value; the mean of the two middle values for an even count
    std::int64_t p5 = 0, p95 = 0; // nearest-rank percentiles
    std::uint64_t gamesWithBreakdown = 0;
    std::uint64_t breakdowns = 0;
    double breakdownsPer1000Spins = 0;
    std::uint64_t betsOpened = 0;

    // The rate's interval is the exact Poisson interval of the breakdowns of all games.
    Estimate meanEstimate, ratePer1000Spins;
    // Whether the mean's interval rests on enough games with a breakdown to hold the true mean
    // about 95% of the time (see MeanIntervalTrusted).
    bool meanIntervalTrusted = false;
    double topMean = 0, topMedian = 0;
    std::int64_t topP95 = 0;
    // "Bottom:" of each game: the largest fall below the start, 0 or negative.
    double bottomMean = 0, bottomMedian = 0;
    std::int64_t bottomP1 = 0, bottomP5 = 0, bottomP95 = 0, bottomP99 = 0;
    // A bankroll that the bottom never went below in at least 50, 90, 95 and 99% of games: the
    // depth of the bottom's nearest-rank percentile 50, 10, 5 and 1, so that the two read alike
    // (the bankroll for 99% of games is -bottomP1).
    std::int64_t bankrollNeeded[4] = {0, 0, 0, 0};
    // Spin of the first breakdown, over the games that had one; none when no game had one.
    std::optional<double> firstBreakdownMedian;
    std::optional<std::int64_t> firstBreakdownP95;
    double shareWithoutBreakdown = 0;
};

inline constexpr unsigned kBankrollShares[4] = {50, 90, 95, 99};

struct MonteCarloResult {
    ProgressionFigures martingale, modified;
    MonteCarloCounts counts; // the largest repetitions among them
};

// The seed of game i of a run seeded with seed.
std::uint64_t GameSeed(std::uint64_t seed, std::uint64_t index);

// Plays the games firstGame <= i < endGame of the run. spinsDone, when given, counts the spins
// played so far (for a progress bar). Throws std::runtime_error when a game fails.
MonteCarloCounts PlayMonteCarlo(const MonteCarloConfig& config, std::uint64_t firstGame,
                                std::uint64_t endGame,
                                std::atomic<std::uint64_t>* spinsDone = nullptr);

// The figures of counts that cover all games of the run.
MonteCarloResult Summarize(const MonteCarloConfig& config, MonteCarloCounts counts);

// Plays every game of the run and summarizes them.
MonteCarloResult RunMonteCarlo(const MonteCarloConfig& config,
                               std::atomic<std::uint64_t>* spinsDone = nullptr);

// "martingale": {...}, "modified_martingale": {...}, "max_repetitions": {...} of a result.
void AppendResultFigures(std::string& out, const MonteCarloResult& r);

// The result as one JSON object.
void AppendMonteCarloJson(std::string& out, const MonteCarloConfig& config,
                          const MonteCarloResult& result);

} // namespace vostrel::sim
