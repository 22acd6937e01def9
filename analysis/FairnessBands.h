// SPDX-License-Identifier: MIT
#pragma once
// The counts a fair single-zero wheel stays within: for each number and each chance, the band
// that holds its count in at least 95% of fair runs of as many spins, and the wider band that
// holds all 37 number counts at once in at least 95% of fair runs. Read beside the tests of
// Fairness.h: a count outside its own band happens to about one number in twenty on a fair
// wheel; one outside the band of all 37 is rare.

#include <array>
#include <cstdint>
#include <optional>

#include "Fairness.h"

namespace vostrel::sim {

struct CountBand {
    std::uint64_t low = 0, high = 0;
};

struct FairWheelBands {
    // Of one number's count: Binomial(spins, 1/37), 2.5% and 97.5% quantiles rounded outwards.
    CountBand number;
    // Of all 37 at once: each at the level 0.95^(1/37) (Sidak). The counts of a multinomial are
    // negatively associated, for which the product rule holds as a bound, so the band holds
    // all 37 in at least 95% of fair runs.
    CountBand allNumbers;
    // Of each chance: Binomial(the pair's count, 1/2); none for a pair without a count.
    std::array<std::optional<CountBand>, 6> chance;
};

// None without a spin.
std::optional<FairWheelBands> FairBands(const FairnessFigures& f);

} // namespace vostrel::sim
