// SPDX-License-Identifier: MIT
// The fairness of counted numbers: the chi-square tests held to closed forms and to fair and
// loaded wheels drawn here, and --counts and --fairness through the real executable.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "Fairness.h"
#include "Numbers.h"

namespace {

using namespace clitest;
using namespace vostrel::sim;

// P(X > x) of chi-square with 36 degrees (even: a Poisson sum) and with 3 (by the normal).
double Tail36(double x) {
    // The sum runs over (x/2)^i / i! for i = 0 to 17, half the degrees, times exp(-x/2). Each term
    // is made from the one before it, so no power or factorial is ever formed. At x = 0 only the
    // first term is left and the result is 1.
    double term = std::exp(-x / 2), sum = term;
    for (int i = 1; i < 18; ++i) {
        term *= x / 2 / i;
        sum += term;
    }
    return sum;
}
double Tail3(double x) {
    return std::erfc(std::sqrt(x / 2)) + std::sqrt(2 * x / M_PI) * std::exp(-x / 2);
}

// The order of chances is red, black, even, odd, low, high, so that pair k sits at 2k and 2k + 1,
// as the tests below read it. After Add alone, the two sides of each pair sum to the spins without
// zero.
struct Counts {
    std::array<std::uint64_t, 37> numbers{};
    std::array<std::uint64_t, 6> chances{};
    // n must be 0 to 36, since it indexes the array unchecked. A 2 adds to numbers[2] and to three
    // chances: black, even and low.
    void Add(std::uint32_t n) {
        ++numbers[n];
        if (n == 0) {
            return; // zero counts towards no chance
        }
        ++chances[vostrel::IsRed(n) ? 0 : 1];
        ++chances[vostrel::IsOdd(n) ? 3 : 2];
        ++chances[n < 19 ? 4 : 5];
    }
};

// Counts of spins drawn from a wheel whose number n has weight weights[n].
Counts Draw(std::mt19937_64& g, const std::vector<double>& weights, int spins) {
    // The weights are divided by their sum, so they need not add up to 1, and the index drawn is
    // the number itself. The generator comes by reference: each call goes on in the same stream,
    // where a copy would draw the same sample again.
    std::discrete_distribution<std::uint32_t> wheel(weights.begin(), weights.end());
    Counts c;
    for (int i = 0; i < spins; ++i) {
        c.Add(wheel(g));
    }
    return c;
}

// One weight for each number from 0 to 36; the loaded wheels below start as copies of it.
const std::vector<double> kFair(37, 1.0);

} // namespace

TEST(Fairness, StatisticsAndPValuesAreThoseOfTheClosedForms) {
    std::mt19937_64 g(20);
    for (const int spins : {37, 200, 1000, 5000}) {
        const Counts c = Draw(g, kFair, spins);
        const FairnessFigures f = Fairness(c.numbers, c.chances);
        EXPECT_EQ(f.spins, static_cast<std::uint64_t>(spins));
        EXPECT_TRUE(f.chancesMatchNumbers);
        // The plain sum of (count - e)^2 / e over all 37 numbers. With 37 spins e is 1, so a
        // number that came three times adds 4 and one that never came adds 1.
        double x2 = 0;
        const double e = spins / 37.0;
        for (const std::uint64_t n : c.numbers) {
            x2 += (static_cast<double>(n) - e) * (static_cast<double>(n) - e) / e;
        }
        EXPECT_NEAR(f.numbersTest.statistic, x2, 1e-9 * x2);
        EXPECT_EQ(f.numbersTest.degreesOfFreedom, 36u);
        // Asserted and not just expected, because the next line dereferences it. A p-value is due
        // even at 37 spins, where only one hit per number is expected.
        ASSERT_TRUE(f.numbersTest.pValue.has_value());
        EXPECT_NEAR(*f.numbersTest.pValue, Tail36(x2), 1e-10);
        // The pairs: z per pair given its count; Red and Even correlate by -1/9 over the 36
        // numbers with a side (8 red evens, 8 black odds, 10 red odds, 10 black evens).
        double z[3];
        for (int k = 0; k < 3; ++k) {
            const double a = static_cast<double>(c.chances[2 * k]),
                         b = static_cast<double>(c.chances[2 * k + 1]);
            // Given a + b spins on a fair pair, a - b has variance a + b, so z has variance 1: 60
            // red against 40 black gives 20 / 10 = 2.
            z[k] = (a - b) / std::sqrt(a + b);
            EXPECT_EQ(f.expectedChance[2 * k], (a + b) / 2);
        }
        // The quadratic form of the inverse correlation matrix: 81/80 is 1 / (1 - 1/81), and the
        // cross term is -2 times -1/9. With z of 2 for both Red and Even it gives 9, and with 2
        // and -2 it gives 7.2, where a plain sum of squares would give 8 both times. Low against
        // High correlates with neither pair, so its square is simply added.
        const double chance =
            81.0 / 80 * (z[0] * z[0] + 2.0 / 9 * z[0] * z[1] + z[1] * z[1]) + z[2] * z[2];
        // The 1 in the tolerance keeps it from shrinking to nothing when the pairs are almost even
        // and the statistic is close to 0.
        EXPECT_NEAR(f.chancesTest.statistic, chance, 1e-9 * (1 + chance)) << spins;
        EXPECT_EQ(f.chancesTest.degreesOfFreedom, 3u);
        EXPECT_NEAR(*f.chancesTest.pValue, Tail3(chance), 1e-10);
    }
    // The 5% points of the two distributions.
    EXPECT_NEAR(Tail36(50.998), 0.05, 1e-4);
    EXPECT_NEAR(Tail3(7.8147), 0.05, 1e-5);
}

TEST(Fairness, AFairWheelIsRejectedOneTimeInTwentyAndALoadedOneIsFound) {
    // The approximation behind the p-values, measured: 4,000 fair samples of 300 spins (every
    // expected count above 5) are rejected at p < 0.05 about 5% of the time (one standard
    // error of the share is 0.34%).
    std::mt19937_64 g(7);
    // Index 0 is the test of the numbers and index 1 that of the chances, as in p below.
    int rejected[2] = {0, 0}, below1[2] = {0, 0};
    constexpr int kSamples = 4000;
    for (int i = 0; i < kSamples; ++i) {
        const Counts c = Draw(g, kFair, 300);
        const FairnessFigures f = Fairness(c.numbers, c.chances);
        // 300 spins expect 300 / 37 = 8.1 hits per number, so the condition holds for each sample;
        // without it the rejection shares would say nothing about the approximation.
        ASSERT_TRUE(f.numbersTest.expectedAtLeast5 && f.chancesTest.expectedAtLeast5);
        const double p[2] = {*f.numbersTest.pValue, *f.chancesTest.pValue};
        for (int k = 0; k < 2; ++k) {
            rejected[k] += p[k] < 0.05;
            below1[k] += p[k] < 0.01;
        }
    }
    for (int k = 0; k < 2; ++k) {
        // The margin is about 3.5 standard errors, which also leaves room for the error of the
        // approximation itself: 152 to 248 rejections in 4,000 samples pass. For the 1% level
        // below, 16 to 64 pass.
        EXPECT_NEAR(rejected[k] / double(kSamples), 0.05, 0.012) << k;
        EXPECT_NEAR(below1[k] / double(kSamples), 0.01, 0.006) << k;
    }
    // A wheel where 17 comes half as often again, and one that favours red a little.
    std::vector<double> seventeen = kFair, red = kFair;
    // Weight 1.5 of a total of 37.5 makes 17 come in 4% of the spins: about 800 times in 20,000
    // where 540 are expected. That number alone adds some 125 to the statistic, whose 5% point is
    // 51.
    seventeen[17] = 1.5;
    for (std::uint32_t n = 1; n <= 36; ++n) {
        // Red gets 19.8 of the 37.8 weight outside zero, or 52.4%. The lean is spread thinly over
        // 18 numbers, so it is looked for in the chances, where it gathers in one pair.
        red[n] = vostrel::IsRed(n) ? 1.1 : 1.0;
    }
    const Counts a = Draw(g, seventeen, 20000);
    const FairnessFigures fa = Fairness(a.numbers, a.chances);
    EXPECT_LT(*fa.numbersTest.pValue, 1e-6);
    const Counts b = Draw(g, red, 20000);
    EXPECT_LT(*Fairness(b.numbers, b.chances).chancesTest.pValue, 1e-6);
}

TEST(Fairness, TheConditionOfTheTestAndZeroCountingForNoChance) {
    // eachNumber is how often each of 1 to 36 comes, and zeros how often 0 does. The row with 5
    // and 5 expects exactly 5 per number, which pins the limit as "at least 5" and not "more than
    // 5".
    struct Case {
        std::uint64_t eachNumber, zeros;
        bool numbers5, chances5;
    } cases[] = {
        {0, 0, false, false},
        {4, 4, false, true},   // 148 spins: 4 expected per number, 72 per chance
        {5, 5, true, true},    // 185 spins
        {0, 300, true, false}, // zeros only: no chance counted
    };
    for (const Case& c : cases) {
        Counts k;
        for (std::uint32_t n = 1; n <= 36; ++n) {
            for (std::uint64_t i = 0; i < c.eachNumber; ++i) {
                k.Add(n);
            }
        }
        for (std::uint64_t i = 0; i < c.zeros; ++i) {
            k.Add(0);
        }
        const FairnessFigures f = Fairness(k.numbers, k.chances);
        EXPECT_EQ(f.numbersTest.expectedAtLeast5, c.numbers5) << c.eachNumber << " " << c.zeros;
        EXPECT_EQ(f.chancesTest.expectedAtLeast5, c.chances5) << c.eachNumber << " " << c.zeros;
        EXPECT_EQ(f.numbersTest.pValue.has_value(), f.spins != 0);
        // A run of zeros has spins, and so a p-value for the numbers, but its chances have nothing
        // to test.
        EXPECT_EQ(f.chancesTest.pValue.has_value(), c.eachNumber != 0);
        // Equal counts make both statistics 0 and so both p-values 1. The first condition keeps
        // out the empty case, which has no p-value to dereference.
        if (c.eachNumber != 0 && c.zeros == c.eachNumber) {
            EXPECT_NEAR(*f.numbersTest.pValue, 1.0, 1e-12); // exactly as expected
            EXPECT_NEAR(*f.chancesTest.pValue, 1.0, 1e-12);
        }
    }
    // The six-chance expected counts halve the spins without zero, pair by pair.
    Counts k;
    // Two of the six spins are zeros, and the other four split 3 to 1 in every pair, yet each side
    // expects 4 / 2 = 2.
    for (const std::uint32_t n : {0u, 0u, 1u, 2u, 3u, 19u}) {
        k.Add(n);
    }
    const FairnessFigures f = Fairness(k.numbers, k.chances);
    for (const double e : f.expectedChance) {
        EXPECT_EQ(e, 2.0);
    }
    k.chances[0] += 1; // a hand-edited file
    EXPECT_FALSE(Fairness(k.numbers, k.chances).chancesMatchNumbers);
}

// Counts loaded from a file need not add up: a pair without a count is left out of the
// chances' test and the others are tested, one degree each, with their correlation.
TEST(Fairness, PairsWithoutACountAreLeftOutOfTheChancesTest) {
    const std::array<std::uint64_t, 37> none{};
    const FairnessFigures red = Fairness(none, {30, 0, 0, 0, 0, 0});
    ASSERT_TRUE(red.chancesTest.pValue.has_value());
    EXPECT_EQ(red.chancesTest.degreesOfFreedom, 1u);
    EXPECT_NEAR(red.chancesTest.statistic, 30.0, 1e-12); // z = 30 / sqrt(30)
    EXPECT_NEAR(*red.chancesTest.pValue, std::erfc(std::sqrt(30.0 / 2)), 1e-15);
    EXPECT_EQ(red.chancesTest.smallestExpected, 15.0);
    // Red and Even: z' C^-1 z with their correlation; Low/High left out.
    const FairnessFigures two = Fairness(none, {60, 40, 45, 55, 0, 0});
    EXPECT_EQ(two.chancesTest.degreesOfFreedom, 2u);
    const double za = 20 / 10.0, zb = -10 / 10.0, r = -1.0 / 9; // 16 of 36 agree
    EXPECT_NEAR(two.chancesTest.statistic, (za * za - 2 * r * za * zb + zb * zb) / (1 - r * r),
                1e-12);
    EXPECT_NEAR(*two.chancesTest.pValue, std::exp(-two.chancesTest.statistic / 2), 1e-12);
    // Nothing to test: no p.
    EXPECT_FALSE(Fairness(none, {0, 0, 0, 0, 0, 0}).chancesTest.pValue.has_value());
}

namespace {

using Counting = CliFolder;

// One block of a statistics file.
std::string Block(const std::string& text) {
    // A block is its length in one byte, three zero bytes, the length again and the text. This
    // works only for texts under 256 bytes; the longest here, 19 rows of "0", has 57.
    const auto l = static_cast<char>(text.size());
    return std::string{l, 0, 0, 0, l} + text;
}

std::string Rows(const std::vector<std::string>& cells) {
    std::string t;
    for (const std::string& c : cells) {
        t += c + "\r\n";
    }
    return t;
}

} // namespace

TEST_F(Counting, CountsOfAFileAreThoseOfTheGameThatSavedIt) {
    const std::string numbers = "17 0 32 5 17 36 1 2 3 0 19 21 17 8";
    std::string script = "set repeats 1\n";
    for (std::size_t i = 0; i < numbers.size();) {
        // The last number has no space after it, so find returns npos. Without the min, end + 1
        // would wrap round to 0 and the loop would start over without end.
        const std::size_t end = std::min(numbers.find(' ', i), numbers.size());
        script += "spin " + numbers.substr(i, end - i) + "\n";
        i = end + 1;
    }
    script += "save " + Path("c.rdat") + "\n";
    ASSERT_EQ(Run({"--script", "-"}, script).code, 0);
    const Result file = Run({"--counts", Path("c.rdat"), "--json"});
    ASSERT_EQ(file.code, 0) << file.err;
    const Result game = Run({"--numbers", numbers, "--fairness", "--json"});
    ASSERT_EQ(game.code, 0) << game.err;
    // The file's JSON has to stand word for word inside the game's; its last character is cut off
    // so that the comma can follow directly.
    EXPECT_NE(game.out.find(", \"fairness\": " + file.out.substr(0, file.out.size() - 1) + ","),
              std::string::npos)
        << file.out << "\n"
        << game.out;
    EXPECT_NE(file.out.find("\"counts\": {\"red\": 7, \"black\": 5, \"even\": 4, \"odd\": 8, "
                            "\"low\": 8, \"high\": 4}"),
              std::string::npos)
        << file.out;
    EXPECT_NE(file.out.find("\"spins\": 14, \"numbers\": {\"counts\": [2, 1, 1, 1, 0, 1,"),
              std::string::npos);
    const Result text = Run({"--counts", Path("c.rdat")});
    EXPECT_EQ(text.out.rfind("Fairness of 14 numbers against a fair single-zero wheel\n", 0), 0u);
    EXPECT_NE(text.out.find("17:3 "), std::string::npos) << text.out;
    // 14 numbers expect 14 / 37 = 0.4 per number, but the 12 that are not zero expect 6 per
    // chance.
    EXPECT_NE(text.out.find("): met for the chances only.\n"), std::string::npos);
    const Result summary = Run({"--numbers", numbers, "--fairness"});
    EXPECT_NE(summary.out.find("\n\n" + text.out), std::string::npos) << summary.out;
}

TEST_F(Counting, BadFilesAndOptionsAreRefused) {
    const std::string zeros6 = Rows(std::vector<std::string>(6, "0"));
    const std::string low = Rows(std::vector<std::string>(19, "0"));
    const std::string high = Rows(std::vector<std::string>(18, "0"));
    WriteFile(Path("text.rdat"), Block(zeros6) +
                                     Block(Rows({"0", "0", "0", "0", "0", "0", "0", "abc"})) +
                                     Block(high));
    WriteFile(Path("negative.rdat"),
              Block(Rows({"0", "-3", "0", "0", "0", "0"})) + Block(low) + Block(high));
    WriteFile(Path("short.rdat"), Block(zeros6) + Block(low));
    WriteFile(Path("damaged.rdat"), std::string{5, 0, 0, 0, 9} + "0\r\n0\r");
    WriteFile(Path("fresh.rdat"), Block(zeros6) + Block(low) + Block(high));
    WriteFile(Path("large.rdat"),
              Block(Rows({"2147483648", "0", "0", "0", "0", "0"})) + Block(low) + Block(high));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--counts", Path("text.rdat")},
         "--counts: '" + Path("text.rdat") +
             "': the count of number 7 is not a whole number: 'abc'"},
        {{"--counts", Path("large.rdat")},
         "--counts: '" + Path("large.rdat") +
             "': the count of Red, 2147483648, is beyond the counts a statistics file holds "
             "(-2147483648 to 2147483647)"},
        {{"--counts", Path("negative.rdat")},
         "--counts: '" + Path("negative.rdat") + "': the count of Black is negative: -3"},
        {{"--counts", Path("short.rdat")},
         "--counts: cannot read '" + Path("short.rdat") + "': Read beyond end of file"},
        {{"--counts", Path("damaged.rdat")},
         "--counts: cannot read '" + Path("damaged.rdat") + "': Damaged statistics file"},
        {{"--counts", Path("none.rdat")},
         "--counts: cannot read '" + Path("none.rdat") + "': File not found"},
        {{"--counts", Path("fresh.rdat"), "--seed", "1"},
         "--counts reads the counts of a statistics file; --seed cannot be given with it "
         "(allowed: --json, --plot, --plot-size)"},
        {{"--script", Path("s.txt"), "--fairness"},
         "--fairness is for the numbers of one game (--numbers or --spins); use --counts FILE "
         "for a statistics file"},
        {{"--spins", "5", "--fairness", "--trace", "csv"},
         "--fairness adds to the summary or to --json; it cannot be combined with --trace"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vostrel-sim: " + c.message + "\n");
    }
    // A fresh window's file: nothing counted, so no test.
    const Result fresh = Run({"--counts", Path("fresh.rdat"), "--json"});
    EXPECT_EQ(fresh.code, 0);
    EXPECT_NE(fresh.out.find("\"p_value\": null"), std::string::npos) << fresh.out;
}
