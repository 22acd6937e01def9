// SPDX-License-Identifier: MIT
#pragma once
// Monte Carlo: many independent games of drawn spins, spread over threads. Game i is seeded
// from the run's seed and i alone, and every figure is computed from the games in index order,
// so the result is the same for any number of threads.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "GameState.h"
#include "MonteCarloGame.h"
#include "Tally.h"

namespace vostrel::sim {

struct MonteCarloConfig {
    Settings settings;
    std::uint64_t games = 1;
    std::uint64_t spinsPerGame = 1;
    std::uint64_t seed = 0;
    unsigned threads = 1;
    SessionLimits limits; // --bankroll and --target; part of the run
};

// A game of a run picked out by one of its figures: the first in index order on a tie.
struct MarkedGame {
    bool any = false;
    std::uint64_t game = 0;
    std::int64_t value = 0;

    // Keeps the game whose value is lower (Low) or higher, the earlier one on a tie.
    template <bool Low> void Offer(std::uint64_t g, std::int64_t v) {
        if (!any || (Low ? v < value : v > value) || (v == value && g < game)) {
            any = true;
            game = g;
            value = v;
        }
    }
};

// What a run keeps of each game of one progression, as exact counts.
struct ProgressionCounts {
    Tally finalWin, topWin, bottom;
    Tally breakdowns;         // breakdowns per game
    Tally firstBreakdownSpin; // 1-based spin of a game's first breakdown, 0 for none
    Tally staked;             // every stake and hedge placed in a game
    // The final result with the stakes still on the table handed back, the stakes that were
    // settled, and the two added (what the settlements paid back).
    Tally settledWin, settledStaked, settledReturn;
    Tally limitedWin;           // the result under the session limits
    Tally ruinSpin, targetSpin; // spin on which the limits stopped a game, 0 for none
    MarkedGame lowestBottom, highestFinal;
};

// The pairs of progressions compared game by game: the first minus the second.
inline constexpr int kPairs = 3;
inline constexpr const char* kPairNames[kPairs] = {"modified_minus_martingale",
                                                   "martingale_minus_flat", "modified_minus_flat"};

// The counts of the games firstGame <= i < endGame of a run.
struct MonteCarloCounts {
    std::uint64_t firstGame = 0, endGame = 0;
    ProgressionCounts martingale, modified, flat;
    Tally difference[kPairs]; // of the final results, game by game, in the order of kPairNames
    std::uint64_t betsOpened = 0;
    std::int64_t maxRepetitions[3] = {0, 0, 0};
};

// A figure with its standard error and 95% confidence interval (for a mean, mean +- 1.96
// standard errors); below two games there is no error, and the interval is not reported.
struct Estimate {
    std::optional<double> standardError;
    double low = 0, high = 0;
    // Whether the interval rests on enough of what makes its figure's tail (games with a
    // breakdown, with a bet) to hold the true value in about 95% of runs; each figure's rule is
    // in Intervals.h. Never without an interval.
    bool trusted = false;
};

// A share of games with its exact (Clopper-Pearson) 95% interval, which holds the true share in
// at least 95% of runs whatever the share and the number of games: trusted whenever there is a
// game.
struct Share {
    std::uint64_t count = 0, games = 0;
    double value = 0; // count / games; 0 without games
    double low = 0, high = 1;
    bool trusted = false;
};

// count of games out of games as a share with its interval.
Share ShareOf(std::uint64_t count, std::uint64_t games);

// What a player asks of a system, in the order a headline answers: how likely an evening ends
// ahead, even or behind, what it costs on average (per game, per 100 spins), how likely a
// bankroll is lost, and which bankroll would have held. Read from the counts only.
struct Headline {
    // Whether the shares and the loss are those of the result under the session limits (with
    // --bankroll or --target) rather than of the settled result.
    bool underLimits = false;
    Share ahead, even, behind; // results above, at and below 0
    // The mean loss of a game (negative: a mean win), with its interval and trust.
    double meanLoss = 0;
    Estimate meanLossEstimate;
    // The same per 100 spins of a game, interval and trust alike.
    double lossPer100Spins = 0;
    Estimate lossPer100SpinsEstimate;
    std::optional<Share> ruined; // with a bankroll
    std::int64_t bankroll95 = 0; // the bankroll that held in 95% of games
    double stakedMean = 0;       // what a game staked, for the cost of every chip
    std::optional<double> edgePaid;

    // The loss per hour at spinsPerHour spins an hour: a scale of the loss per 100 spins.
    double LossPerHour(std::uint64_t spinsPerHour) const {
        return lossPer100Spins * static_cast<double>(spinsPerHour) / 100;
    }
};

struct ProgressionFigures {
    double mean = 0;   // of the final actual win
    double median = 0; // the middle value; the mean of the two middle values for an even count
    std::int64_t p5 = 0, p95 = 0; // nearest-rank percentiles
    std::uint64_t gamesWithBreakdown = 0;
    std::uint64_t breakdowns = 0;
    double breakdownsPer1000Spins = 0;
    std::uint64_t betsOpened = 0;
    std::uint64_t gamesWithBet = 0; // games in which the progression placed any chip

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
    Share withoutBreakdown; // the same with its interval

    // Money: what a game staked, its settled result, and the share of the settled stakes that
    // the settled results lost (the edge paid; none when nothing was settled).
    double stakedMean = 0, stakedMedian = 0;
    std::int64_t stakedP5 = 0, stakedP95 = 0;
    double settledMean = 0;
    Estimate settledEstimate;
    std::optional<double> edgePaid;
    // Its 95% interval rests on the normal approximation of a ratio of two sums (delta method);
    // none below two games.
    std::optional<double> edgeLow, edgeHigh;
    // None (the edge too) below kMinEdgeGames games with a settled stake; the interval's trust
    // follows the mean's rule.
    bool edgeTrusted = false;
    std::uint64_t gamesSettled = 0; // games with a settled stake
    double lossPerSpin = 0;         // -settledMean / spins per game

    // Survival: the share of games still without the event after n spins.
    struct Survival {
        // (n, games still without the event after n spins) at every spin where that changes;
        // before the first n all games are without it, and the last holds up to the end.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> curve;
        std::uint64_t games = 0;
        // The spins by which 10%, 50% and 90% of games had it; none when fewer did.
        std::optional<std::uint64_t> by[3];
        double ShareWithoutAfter(std::uint64_t n) const;
        // The same with its exact interval.
        Share WithoutAfter(std::uint64_t n) const;
        // The share of curve[i] with its exact interval.
        Share At(std::size_t i) const { return ShareOf(curve[i].second, games); }
    };
    Survival breakdownSurvival, ruinSurvival;

    // Under the session limits (all games still playing without them).
    double shareRuined = 0, shareLeftWinning = 0, shareStillPlaying = 1;
    Share ruined, leftWinning, stillPlaying; // the same with their intervals
    double limitedMean = 0, limitedMedian = 0;
    Estimate limitedEstimate;
    std::int64_t limitedP5 = 0, limitedP95 = 0;

    MarkedGame lowestBottom, highestFinal;

    Headline headline;
};

inline constexpr unsigned kSurvivalShares[3] = {10, 50, 90};
// What single-zero roulette keeps of every even-money chip: a zero loses it.
inline constexpr double kHouseEdge = 1.0 / 37;

// The final results of two progressions compared on the same games.
struct PairedFigures {
    double mean = 0; // of the first minus the second
    Estimate estimate;
    double shareFirstBetter = 0, shareSecondBetter = 0; // the rest are ties
    Share firstBetter, secondBetter;                    // the same with their intervals
};

inline constexpr unsigned kBankrollShares[4] = {50, 90, 95, 99};

struct MonteCarloResult {
    ProgressionFigures martingale, modified, flat;
    PairedFigures paired[kPairs];
    SessionLimits limits;
    MonteCarloCounts counts; // the largest repetitions among them
};

// The seed of game i of a run seeded with seed.
std::uint64_t GameSeed(std::uint64_t seed, std::uint64_t index);

// Plays the games firstGame <= i < endGame of the run. spinsDone, when given, counts the spins
// played so far (for a progress bar). Throws std::runtime_error when a game fails. When cancel
// is given and becomes true, every thread stops within a report of its games (kReportSpins
// spins of one game, or a block of spins of the games side by side) and RunCancelled is thrown.
MonteCarloCounts PlayMonteCarlo(const MonteCarloConfig& config, std::uint64_t firstGame,
                                std::uint64_t endGame,
                                std::atomic<std::uint64_t>* spinsDone = nullptr,
                                const std::atomic<bool>* cancel = nullptr);

// The games firstGame <= i < endGame of the run once for each of settings: counts[k] is what
// PlayMonteCarlo gives with config's settings replaced by settings[k]. Each game's numbers are
// drawn once for all of them.
std::vector<MonteCarloCounts>
PlayMonteCarloSettings(const MonteCarloConfig& config, std::span<const Settings> settings,
                       std::uint64_t firstGame, std::uint64_t endGame,
                       std::atomic<std::uint64_t>* spinsDone = nullptr);

// The figures of counts that cover all games of the run.
MonteCarloResult Summarize(const MonteCarloConfig& config, MonteCarloCounts counts);

// Plays every game of the run and summarizes them; cancel as for PlayMonteCarlo.
MonteCarloResult RunMonteCarlo(const MonteCarloConfig& config,
                               std::atomic<std::uint64_t>* spinsDone = nullptr,
                               const std::atomic<bool>* cancel = nullptr);

} // namespace vostrel::sim
