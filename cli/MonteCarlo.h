#pragma once
// Monte Carlo: many independent games of drawn spins, spread over threads. Game i is seeded
// from the run's seed and i alone, and every figure is computed from the games in index order,
// so the result is the same for any number of threads.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "GameState.h"

namespace vostrel::sim {

struct MonteCarloConfig {
    Settings settings;
    std::uint64_t games = 1;
    std::uint64_t spinsPerGame = 1;
    std::uint64_t seed = 0;
    unsigned threads = 1;
};

struct ProgressionFigures {
    double mean = 0;   // of the final actual win
    double median = 0; // the middle value; the mean of the two middle values for an even count
    std::int64_t p5 = 0, p95 = 0; // nearest-rank percentiles
    std::uint64_t gamesWithBreakdown = 0;
    std::uint64_t breakdowns = 0;
    double breakdownsPer1000Spins = 0;
    std::uint64_t betsOpened = 0;
};

struct MonteCarloResult {
    ProgressionFigures martingale, modified;
    std::int64_t maxRepetitions[3] = {0, 0, 0}; // Low/High, Even/Odd, Red/Black, with zero
    // Final actual win of every game, sorted ascending.
    std::vector<std::int64_t> finalMartingale, finalModified;
};

// The seed of game i of a run seeded with seed.
std::uint64_t GameSeed(std::uint64_t seed, std::uint64_t index);

// Nearest-rank percentile p (0 < p <= 100) of sorted values: the smallest value with at least
// p% of all values at or below it.
std::int64_t NearestRank(const std::vector<std::int64_t>& sorted, unsigned p);

// Runs the games. spinsDone, when given, counts the spins played so far (for a progress bar).
// Throws std::runtime_error when a game fails.
MonteCarloResult RunMonteCarlo(const MonteCarloConfig& config,
                               std::atomic<std::uint64_t>* spinsDone = nullptr);

// The result as one JSON object.
void AppendMonteCarloJson(std::string& out, const MonteCarloConfig& config,
                          const MonteCarloResult& result);

} // namespace vostrel::sim
