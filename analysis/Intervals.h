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

} // namespace vostrel::sim
