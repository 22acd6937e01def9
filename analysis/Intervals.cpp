// SPDX-License-Identifier: MIT
#include "Intervals.h"

#include <algorithm>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>

namespace vostrel::sim {

namespace {

// Above this count the gamma quantiles' series would need too many terms; there the
// Wilson-Hilferty form of the same quantile agrees with them to ten digits and more.
constexpr std::uint64_t kLargeCount = 1'000'000'000;

// The p quantile of gamma(a) by Wilson-Hilferty, for large a.
double LargeGammaQuantile(double a, double p) {
    const double z = boost::math::quantile(boost::math::normal(), p);
    const double c = 1 / (9 * a);
    const double t = 1 - c + z * std::sqrt(c);
    return a * t * t * t;
}

} // namespace

CountInterval PoissonInterval95(std::uint64_t count) {
    // The chi-square quantiles of the exact interval, written as gamma quantiles: half the
    // 2.5% quantile of chi-square with 2k degrees of freedom is the 2.5% quantile of gamma(k).
    const double k = static_cast<double>(count);
    CountInterval i;
    if (count > kLargeCount) {
        i.low = LargeGammaQuantile(k, 0.025);
        i.high = LargeGammaQuantile(k + 1, 0.975);
    } else {
        i.low = count == 0 ? 0.0 : boost::math::gamma_p_inv(k, 0.025);
        i.high = boost::math::gamma_p_inv(k + 1, 0.975);
    }
    i.low = std::max(i.low, 0.0);
    return i;
}

bool MeanIntervalTrusted(std::uint64_t games, std::uint64_t gamesWithBreakdown) {
    return games >= 2 && gamesWithBreakdown >= kMinRareGames;
}

CountInterval ShareInterval95(std::uint64_t count, std::uint64_t games) {
    using Binomial = boost::math::binomial_distribution<double>;
    CountInterval i{0, 1};
    if (games == 0) {
        return i;
    }
    const double n = static_cast<double>(games), k = static_cast<double>(count);
    // Boost's bounds are one-sided: 2.5% on each side makes the two-sided 95% interval. The
    // ends are exact where nothing or everything was counted.
    if (count != 0) {
        i.low =
            Binomial::find_lower_bound_on_p(n, k, 0.025, Binomial::clopper_pearson_exact_interval);
    }
    if (count < games) {
        i.high =
            Binomial::find_upper_bound_on_p(n, k, 0.025, Binomial::clopper_pearson_exact_interval);
    }
    return i;
}

} // namespace vostrel::sim
