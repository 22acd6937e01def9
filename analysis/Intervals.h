// SPDX-License-Identifier: MIT
#pragma once
// Confidence intervals that do not rest on the normal approximation where it is known to fail.

#include <cstdint>

namespace vostrel::sim {

struct CountInterval {
    double low = 0, high = 0;
};

// The exact (Garwood) 95% interval of the mean of a Poisson count from one observed count:
// never below 0, and from 0 to about 3.69 for a count of 0. It covers the true mean in at
// least 95% of runs for every mean, at the price of being a little wide.
CountInterval PoissonInterval95(std::uint64_t count);

// The mean final win of a run is pulled down by a few games with a breakdown, each far below
// the others; the normal interval of the mean holds the true mean about 95% of the time only
// when the run has enough of them. In the coverage study (bench/coverage, 38 settings of 1,000
// runs each) runs with at least 20 such games held it in 95.1% of cases, and trusted intervals
// of every money figure (final and settled mean, edge paid, paired differences) in at least
// 93.3% for every progression of every setting with 100 such runs; the others in 69-78%, and
// settings that averaged fewer than 3 such games a run in only 15-80%.
inline constexpr std::uint64_t kMinRareGames = 20;

// Whether the normal 95% interval of the mean final win may be trusted for a run of games of
// which gamesWithBreakdown had a breakdown.
bool MeanIntervalTrusted(std::uint64_t games, std::uint64_t gamesWithBreakdown);

// The rule for every normal interval of a Martingale's money (final and settled mean, the edge
// paid, a paired difference): its tail is the games with a breakdown, so it is the rule above.
// The flat bet never breaks down, but a bet's result is its length in lost starting bets, a
// skewed (geometric) tail of its own: with few games with a bet its normal interval sits too
// high. In a study of runs of 2,000 to 40,000 games with rare bets (repeats 12 to 18), runs with
// 20 to 50 games with a bet held the true settled mean in 86-92% of cases, with 50 to 100 in
// 93-95%, and with at least 100 in 94-98% in every setting; so the flat bet's rule (and that of
// the two Martingales' difference, made of hedges with the same tail) counts games with a bet.
inline constexpr std::uint64_t kMinFlatGames = 100;
inline bool FlatIntervalTrusted(std::uint64_t games, std::uint64_t gamesWithBet) {
    return games >= 2 && gamesWithBet >= kMinFlatGames;
}

// An edge paid (settled loss per settled chip) from fewer games with a settled bet than this is
// no figure at all: from one lost bet it would read -100%.
inline constexpr std::uint64_t kMinEdgeGames = kMinRareGames;

// The exact (Clopper-Pearson) 95% interval of a share from count of games out of games: it
// covers the true share in at least 95% of runs for every share and any number of games. Without
// games it is 0 to 1.
CountInterval ShareInterval95(std::uint64_t count, std::uint64_t games);

} // namespace vostrel::sim
