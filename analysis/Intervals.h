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
// when the run has enough of them. In the coverage study (bench/coverage, 29 settings of 1,000
// runs each) runs with at least 20 such games held it in 95.1% of cases, and in at least 93.8%
// in every setting; the others in 80.5%, and settings that averaged fewer than 3 such games a
// run in only 56-80%.
inline constexpr std::uint64_t kMinRareGames = 20;

// Whether the normal 95% interval of the mean final win may be trusted for a run of games of
// which gamesWithBreakdown had a breakdown.
bool MeanIntervalTrusted(std::uint64_t games, std::uint64_t gamesWithBreakdown);

// The rule for every normal interval of a Martingale's money (final and settled mean, the edge
// paid, a paired difference): its tail is the games with a breakdown, so it is the rule above.
// The flat bet never breaks down; its results are sums of a few starting bets, and its tail is
// the games in which it placed any bet at all, mostly a handful when bets are rare: its rule
// counts those games instead (the same number of them).
inline bool FlatIntervalTrusted(std::uint64_t games, std::uint64_t gamesWithBet) {
    return games >= 2 && gamesWithBet >= kMinRareGames;
}

// An edge paid (settled loss per settled chip) from fewer games with a settled bet than this is
// no figure at all: from one lost bet it would read -100%.
inline constexpr std::uint64_t kMinEdgeGames = kMinRareGames;

// The exact (Clopper-Pearson) 95% interval of a share from count of games out of games: it
// covers the true share in at least 95% of runs for every share and any number of games. Without
// games it is 0 to 1.
CountInterval ShareInterval95(std::uint64_t count, std::uint64_t games);

} // namespace vostrel::sim
