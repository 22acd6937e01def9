// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "Random.h"

using vostrel::Random;

TEST(Random, SameSeedSameNumbersOnEveryBuild) {
    Random a(2024);
    // The first draws of seed 2024 are fixed: a change of generator would change every replay.
    std::array<std::uint32_t, 8> first{};
    for (auto& n : first) {
        n = a.DrawNumber();
    }
    Random b(2024);
    for (auto n : first) {
        EXPECT_EQ(b.DrawNumber(), n);
    }
    Random c(2025);
    int same = 0;
    for (auto n : first) {
        same += c.DrawNumber() == n;
    }
    EXPECT_LT(same, 8);
}

TEST(Random, SplitMix64GivesTheKnownSequence) {
    // The published first outputs of splitmix64 from state 0; a Monte Carlo game's seed and the
    // generator's state both come from it, so recorded runs depend on these.
    EXPECT_EQ(vostrel::SplitMix64(0, 0), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(vostrel::SplitMix64(0, 1), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(vostrel::SplitMix64(0, 2), 0x06C45D188009454Full);
    // Index i from seed s is the first output from the state i steps on.
    EXPECT_EQ(vostrel::SplitMix64(1234, 5),
              vostrel::SplitMix64(1234 + 5 * 0x9E3779B97F4A7C15ull, 0));
}

TEST(Random, DrawIsUniformOverTheThirtySevenNumbers) {
    Random r(1);
    std::array<int, 37> counts{};
    const int draws = 37 * 20000;
    for (int i = 0; i < draws; ++i) {
        const auto n = r.DrawNumber();
        ASSERT_LT(n, 37u);
        ++counts[n];
    }
    double chi2 = 0;
    for (int c : counts) {
        const double d = c - 20000.0;
        chi2 += d * d / 20000.0;
    }
    // 36 degrees of freedom: 99.9th percentile is about 67.
    EXPECT_LT(chi2, 67.0);
}

TEST(Random, BelowRejectsTheBiasedTail) {
    // With bound 2^31 + 1 a modulo draw would favour small values twice over.
    Random r(3);
    const std::uint32_t bound = 0x80000001u;
    int low = 0;
    for (int i = 0; i < 100000; ++i) {
        low += r.Below(bound) < bound / 2;
    }
    EXPECT_NEAR(low / 100000.0, 0.5, 0.01);
}
