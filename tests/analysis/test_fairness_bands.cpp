// SPDX-License-Identifier: MIT
// The bands a fair wheel stays in: their coverage measured on fair wheels of a fixed seed.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "FairnessBands.h"
#include "Numbers.h"

using namespace vostrel::sim;

namespace {

// The counts of a fair wheel's spins.
FairnessFigures FairRun(std::mt19937_64& rng, std::uint64_t spins) {
    std::array<std::uint64_t, 37> numbers{};
    std::uniform_int_distribution<std::uint32_t> wheel(0, 36);
    for (std::uint64_t i = 0; i < spins; ++i) {
        ++numbers[wheel(rng)];
    }
    std::array<std::uint64_t, 6> chances{};
    for (std::uint32_t n = 1; n <= 36; ++n) {
        chances[vostrel::IsRed(n) ? 0 : 1] += numbers[n];
        chances[n % 2 == 0 ? 2 : 3] += numbers[n];
        chances[n < 19 ? 4 : 5] += numbers[n];
    }
    return Fairness(numbers, chances);
}

} // namespace

TEST(FairnessBands, FairWheelsStayInTheirBandsAtLeastAsOftenAsTheySay) {
    // 2,000 fair runs of each length: a band's coverage is measured to about +-1 point (a
    // binomial share near 95% over 2,000 runs has a standard error of 0.5 points).
    for (const std::uint64_t spins : {37u, 370u, 3700u}) {
        std::mt19937_64 rng(20270103 + spins);
        const int runs = 2000;
        std::uint64_t numberIn = 0, numbersSeen = 0, allIn = 0, chanceIn = 0, chancesSeen = 0;
        for (int r = 0; r < runs; ++r) {
            const FairnessFigures f = FairRun(rng, spins);
            const std::optional<FairWheelBands> b = FairBands(f);
            ASSERT_TRUE(b);
            bool all = true;
            for (const std::uint64_t c : f.numbers) {
                numberIn += c >= b->number.low && c <= b->number.high;
                all = all && c >= b->allNumbers.low && c <= b->allNumbers.high;
                ++numbersSeen;
            }
            allIn += all;
            for (std::size_t k = 0; k < 6; ++k) {
                ASSERT_TRUE(b->chance[k]);
                chanceIn += f.chances[k] >= b->chance[k]->low && f.chances[k] <= b->chance[k]->high;
                ++chancesSeen;
            }
            EXPECT_LE(b->allNumbers.low, b->number.low);
            EXPECT_GE(b->allNumbers.high, b->number.high);
        }
        const double one = static_cast<double>(numberIn) / static_cast<double>(numbersSeen);
        const double all = static_cast<double>(allIn) / runs;
        const double chance = static_cast<double>(chanceIn) / static_cast<double>(chancesSeen);
        EXPECT_GE(one, 0.94) << spins << " spins";
        EXPECT_GE(all, 0.94) << spins << " spins";
        EXPECT_GE(chance, 0.94) << spins << " spins";
        std::printf("%llu spins: one number %.3f, all 37 %.3f, a chance %.3f\n",
                    static_cast<unsigned long long>(spins), one, all, chance);
    }
    EXPECT_FALSE(FairBands(Fairness({}, {})));
}
