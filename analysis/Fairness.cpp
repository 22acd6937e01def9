// SPDX-License-Identifier: MIT
#include "Fairness.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <cstdio>

#include "Numbers.h"
#include "Output.h"
#include "RunSettings.h"

namespace vostrel::sim {

const char* const kChanceNames[6] = {"Red", "Black", "Even", "Odd", "Low", "High"};

namespace {

// Whether number n (1..36) is on the first side of pair k (Red, Even, Low).
bool FirstSide(int k, std::uint32_t n) {
    return k == 0 ? IsRed(n) : k == 1 ? !IsOdd(n) : n < 19;
}

// The correlation of the sides of pairs j and k over the 36 numbers that have a side: a side
// is +1 or -1, so this is the mean of their products. Red and Even are not independent on this
// wheel (8 of the 18 red numbers are even), the other pairs are.
double Correlation(int j, int k) {
    int sum = 0;
    for (std::uint32_t n = 1; n <= 36; ++n) {
        sum += FirstSide(j, n) == FirstSide(k, n) ? 1 : -1;
    }
    return sum / 36.0;
}

double PValue(double statistic, unsigned degrees) {
    const boost::math::chi_squared_distribution<double> d(degrees);
    return boost::math::cdf(boost::math::complement(d, statistic));
}

std::uint64_t CellCount(const CountRows& rows, int cell, const std::string& what,
                        const std::string& name) {
    if (!rows.HoldsInteger(cell)) {
        const std::string text = rows.Text(cell);
        const std::size_t digits = text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0);
        if (!text.empty() && text != "-" && digits == std::string::npos) {
            // A whole number all the same, past what a count cell converts.
            throw UsageError(what + ": the count of " + name + ", " + Printable(text) +
                             ", is beyond the counts a statistics file holds (-2147483648 to "
                             "2147483647)");
        }
        throw UsageError(what + ": the count of " + name + " is not a whole number: '" +
                         Printable(text) + "'");
    }
    const std::int32_t v = rows.Value(cell);
    if (v < 0) {
        throw UsageError(what + ": the count of " + name + " is negative: " + std::to_string(v));
    }
    return static_cast<std::uint64_t>(v);
}

} // namespace

FairnessFigures Fairness(const std::array<std::uint64_t, 37>& numbers,
                         const std::array<std::uint64_t, 6>& chances) {
    FairnessFigures f;
    f.numbers = numbers;
    f.chances = chances;
    for (const std::uint64_t c : numbers) {
        f.spins += c;
    }

    // Numbers: 37 cells of equal chance, whose counts add up to the spins: 36 degrees.
    f.expectedNumber = static_cast<double>(f.spins) / 37;
    f.numbersTest.degreesOfFreedom = 36;
    f.numbersTest.smallestExpected = f.expectedNumber;
    f.numbersTest.expectedAtLeast5 = f.expectedNumber >= 5;
    if (f.spins != 0) {
        double x2 = 0;
        for (const std::uint64_t c : numbers) {
            const double d = static_cast<double>(c) - f.expectedNumber;
            x2 += d * d / f.expectedNumber;
        }
        f.numbersTest.statistic = x2;
        f.numbersTest.pValue = PValue(x2, 36);
    }

    // Chances: three pairs. A pair's two counts add up to the spins without zero, so given
    // those, a pair has one degree of freedom: z = (first - second) / sqrt(total) is about
    // standard normal. The three z are not independent (Red and Even are correlated), so the
    // statistic is z' C^-1 z with C their correlations, chi-square with 3 degrees.
    // A pair without a count (counts loaded from a file need not add up) is left out, and the
    // others are tested with one degree each.
    double z[3] = {0, 0, 0};
    int tested[3];
    unsigned pairs = 0;
    f.chancesTest.smallestExpected = -1;
    for (int k = 0; k < 3; ++k) {
        const std::uint64_t total = chances[2 * k] + chances[2 * k + 1];
        const double half = static_cast<double>(total) / 2;
        f.expectedChance[2 * k] = f.expectedChance[2 * k + 1] = half;
        if (total != 0) {
            if (f.chancesTest.smallestExpected < 0 || half < f.chancesTest.smallestExpected) {
                f.chancesTest.smallestExpected = half;
            }
            z[k] = (static_cast<double>(chances[2 * k]) - static_cast<double>(chances[2 * k + 1])) /
                   std::sqrt(static_cast<double>(total));
            tested[pairs++] = k;
        }
    }
    f.chancesTest.degreesOfFreedom = pairs == 0 ? 3 : pairs;
    f.chancesTest.smallestExpected = std::max(f.chancesTest.smallestExpected, 0.0);
    f.chancesTest.expectedAtLeast5 = pairs != 0 && f.chancesTest.smallestExpected >= 5;
    if (pairs == 1 || pairs == 2) {
        // z' C^-1 z over the pairs tested: 1 x 1 or 2 x 2.
        const int a = tested[0], b = tested[pairs - 1];
        double x2 = z[a] * z[a];
        if (pairs == 2) {
            const double r = Correlation(a, b);
            x2 = (z[a] * z[a] - 2 * r * z[a] * z[b] + z[b] * z[b]) / (1 - r * r);
        }
        f.chancesTest.statistic = x2;
        f.chancesTest.pValue = PValue(x2, pairs);
    }
    if (pairs == 3) {
        double c[3][3];
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                c[j][k] = Correlation(j, k);
            }
        }
        // The inverse of C by its cofactors (C is symmetric and far from singular).
        const double det = c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                           c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
                           c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
        double inv[3][3];
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                const int j1 = (k + 1) % 3, j2 = (k + 2) % 3, k1 = (j + 1) % 3, k2 = (j + 2) % 3;
                inv[j][k] = (c[j1][k1] * c[j2][k2] - c[j1][k2] * c[j2][k1]) / det;
            }
        }
        double x2 = 0;
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                x2 += z[j] * inv[j][k] * z[k];
            }
        }
        f.chancesTest.statistic = x2;
        f.chancesTest.pValue = PValue(x2, 3);
    }

    f.chancesMatchNumbers = true;
    for (int k = 0; k < 6; ++k) {
        std::uint64_t sum = 0;
        for (std::uint32_t n = 1; n <= 36; ++n) {
            const bool first = FirstSide(k / 2, n);
            sum += (k % 2 == 0) == first ? numbers[n] : 0;
        }
        f.chancesMatchNumbers = f.chancesMatchNumbers && sum == chances[k];
    }
    return f;
}

FairnessFigures FairnessOf(const CountRows& rows, const std::string& what) {
    std::array<std::uint64_t, 37> numbers{};
    std::array<std::uint64_t, 6> chances{};
    for (int k = 0; k < 6; ++k) {
        chances[k] = CellCount(rows, k, what, kChanceNames[k]);
    }
    for (std::uint32_t n = 0; n < 37; ++n) {
        numbers[n] = CellCount(rows, CountRows::NumberCell(n), what, "number " + std::to_string(n));
    }
    return Fairness(numbers, chances);
}

} // namespace vostrel::sim
