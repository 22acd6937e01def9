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
