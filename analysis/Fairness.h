// SPDX-License-Identifier: MIT
#pragma once
// Whether numbers noted at a wheel look like those of a fair single-zero wheel: the counts of
// the 37 numbers and of the six chances against the counts a fair wheel leads one to expect,
// each set with a chi-square test.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "CountRows.h"

namespace vostrel::sim {

// Pearson's chi-square test of a set of counts. Its p-value comes from the chi-square
// distribution, which the statistic follows only roughly for small counts: the test means
// something when every expected count is at least 5.
struct ChiSquareTest {
    double statistic = 0;
    unsigned degreesOfFreedom = 0;
    std::optional<double> pValue; // none when there is nothing to test
    double smallestExpected = 0;
    bool expectedAtLeast5 = false;
};

struct FairnessFigures {
    std::array<std::uint64_t, 37> numbers{};
    std::array<std::uint64_t, 6> chances{}; // Red, Black, Even, Odd, Low, High
    std::uint64_t spins = 0;                // the numbers counted
    double expectedNumber = 0;              // spins / 37
    // Each chance of a pair expects half the pair's count: zero counts towards no chance, so
    // the spins without zero are split between the two sides.
    std::array<double, 6> expectedChance{};
    ChiSquareTest numbersTest; // 36 degrees of freedom
    ChiSquareTest chancesTest; // 3: one per pair
    // Whether each chance count is the sum of its numbers' counts, as in every count the
    // program keeps.
    bool chancesMatchNumbers = false;
};

// The chances in the order of FairnessFigures::chances.
extern const char* const kChanceNames[6];

FairnessFigures Fairness(const std::array<std::uint64_t, 37>& numbers,
                         const std::array<std::uint64_t, 6>& chances);

// The figures of the counts of a game or a statistics file. Throws UsageError, prefixed with
// what, when a count is not a whole number of 0 or more.
FairnessFigures FairnessOf(const CountRows& rows, const std::string& what);

} // namespace vostrel::sim
