// SPDX-License-Identifier: MIT
#include "FairnessBands.h"

#include <boost/math/distributions/binomial.hpp>
#include <cmath>

namespace vostrel::sim {

namespace {

// The band of Binomial(n, p) with mass at most (1 - level) / 2 outside it on either side; the
// quantiles are rounded outwards, so it holds the count in at least level of runs.
CountBand Band(std::uint64_t n, double p, double level) {
    const boost::math::binomial_distribution<double> d(static_cast<double>(n), p);
    const double tail = (1 - level) / 2;
    const double low = boost::math::quantile(d, tail);
    const double high = boost::math::quantile(boost::math::complement(d, tail));
    return CountBand{static_cast<std::uint64_t>(std::max(0.0, std::floor(low))),
                     static_cast<std::uint64_t>(std::ceil(high))};
}

} // namespace

std::optional<FairWheelBands> FairBands(const FairnessFigures& f) {
    if (f.spins == 0) {
        return std::nullopt;
    }
    FairWheelBands b;
    b.number = Band(f.spins, 1.0 / 37, 0.95);
    b.allNumbers = Band(f.spins, 1.0 / 37, std::pow(0.95, 1.0 / 37));
    for (int k = 0; k < 6; ++k) {
        const std::uint64_t pair = f.chances[k - k % 2] + f.chances[k - k % 2 + 1];
        if (pair != 0) {
            b.chance[static_cast<std::size_t>(k)] = Band(pair, 0.5, 0.95);
        }
    }
    return b;
}

} // namespace vostrel::sim
