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
// when the run has enough of them. In the coverage study (bench/coverage) runs that averaged
// at least 30 such games were covered in 93-95% of runs in every setting, runs of 5 to 12 in
// 90-93%, and runs of fewer than 3 in 56-83%.
inline constexpr std::uint64_t kMinRareGames = 30;

// Whether the normal 95% interval of the mean final win may be trusted for a run of games of
// which gamesWithBreakdown had a breakdown.
bool MeanIntervalTrusted(std::uint64_t games, std::uint64_t gamesWithBreakdown);

} // namespace vostrel::sim
