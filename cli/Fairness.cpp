// SPDX-License-Identifier: MIT
#include "Fairness.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <cstdio>

#include "Input.h"
#include "Json.h"
#include "Numbers.h"
#include "Output.h"

namespace vostrel::sim {

namespace {

// Tests counted roulette numbers and chances against a fair single-zero wheel and formats the
// result as text or JSON. FairnessOf validates the cells of a CountRows and hands plain arrays to
// Fairness, which computes both chi-square tests without any input or output. The two Append
// functions then only read the finished FairnessFigures, so text and JSON report the same figures.
// An absent p-value marks a test that could not be made.
const char* const kChanceNames[6] = {"Red", "Black", "Even", "Odd", "Low", "High"};
// Same order as kChanceNames and the chance counts: pair k holds entries 2k and 2k + 1, and
// FirstSide describes the entry at 2k.
const char* const kChanceKeys[6] = {"red", "black", "even", "odd", "low", "high"};

// Whether number n (1..36) is on the first side of pair k (Red, Even, Low).
bool FirstSide(int k, std::uint32_t n) {
    // Zero belongs to no side but would pass n < 19, so callers start their loops at 1.
    return k == 0 ? IsRed(n) : k == 1 ? !IsOdd(n) : n < 19;
}

// The correlation of the sides of pairs j and k over the 36 numbers that have a side: a side
// is +1 or -1, so this is the mean of their products. Red and Even are not independent on this
// wheel (8 of the 18 red numbers are even), the other pairs are.
double Correlation(int j, int k) {
    // Red and Even agree on 16 numbers (8 red even, 8 black odd) and differ on 20, so the sum is
    // -4 and the correlation -4/36, about -0.11. A pair with itself gives 1.
    int sum = 0;
    for (std::uint32_t n = 1; n <= 36; ++n) {
        sum += FirstSide(j, n) == FirstSide(k, n) ? 1 : -1;
    }
    return sum / 36.0;
}

// The complement asks for the upper tail directly. Taking 1 - cdf instead would lose the digits of
// very small p-values to rounding.
double PValue(double statistic, unsigned degrees) {
    const boost::math::chi_squared_distribution<double> d(degrees);
    return boost::math::cdf(boost::math::complement(d, statistic));
}

// Reads one cell as an unsigned count, or throws UsageError naming the source and the cell. The
// negative check has to come before the cast, which would turn -1 into a huge count.
std::uint64_t CellCount(const CountRows& rows, int cell, const std::string& what,
                        const std::string& name) {
    if (!rows.HoldsInteger(cell)) {
        throw UsageError(what + ": the count of " + name + " is not a whole number: '" +
                         Printable(rows.Text(cell)) + "'");
    }
    const std::int32_t v = rows.Value(cell);
    if (v < 0) {
        throw UsageError(what + ": the count of " + name + " is negative: " + std::to_string(v));
    }
    return static_cast<std::uint64_t>(v);
}

std::string Decimals(double v, int n) {
    return Fixed(v, n);
}

std::string PText(const ChiSquareTest& t) {
    if (!t.pValue) {
        return "no test (nothing counted)";
    }
    char p[32];
    // Four decimals would show a very small p as 0.0000, so these switch to an exponent: 0.00002
    // prints as 2.00e-05.
    if (*t.pValue < 0.0001) {
        std::snprintf(p, sizeof p, "%.2e", *t.pValue);
    } else {
        std::snprintf(p, sizeof p, "%.4f", *t.pValue);
    }
    return "chi-square " + Decimals(t.statistic, 2) + " with " +
           std::to_string(t.degreesOfFreedom) + " degrees of freedom, p = " + p;
}

// Adds its keys to the object the caller has open and leaves that object open, so the test's
// fields sit beside the counts.
void WriteTest(JsonWriter& w, const ChiSquareTest& t) {
    w.Key("chi_square").Double(t.statistic);
    w.Key("degrees_of_freedom").UInt(t.degreesOfFreedom);
    w.Key("p_value").Double(t.pValue);
    w.Key("smallest_expected").Double(t.smallestExpected);
    w.Key("expected_at_least_5").Bool(t.expectedAtLeast5);
}

} // namespace

// The spins are summed from the number counts alone, while each pair's total comes from the chance
// counts. The two sets may therefore disagree; that is reported in chancesMatchNumbers and stops
// neither test.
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
    // With no spins the expected count is 0 and the division below would give NaN; the statistic
    // then stays 0 and the p-value empty.
    if (f.spins != 0) {
        double x2 = 0;
        for (const std::uint64_t c : numbers) {
            const double d = static_cast<double>(c) - f.expectedNumber;
            // With 370 spins each number expects 10, so a count of 16 adds 36 / 10 = 3.6.
            x2 += d * d / f.expectedNumber;
        }
        f.numbersTest.statistic = x2;
        f.numbersTest.pValue = PValue(x2, 36);
    }

    // Chances: three pairs. A pair's two counts add up to the spins without zero, so given
    // those, a pair has one degree of freedom: z = (first - second) / sqrt(total) is about
    // standard normal. The three z are not independent (Red and Even are correlated), so the
    // statistic is z' C^-1 z with C their correlations, chi-square with 3 degrees.
    double z[3] = {0, 0, 0};
    bool tested = true;
    f.chancesTest.degreesOfFreedom = 3;
    // -1 means no pair seen yet; a half is never negative, so the first pair always replaces it.
    f.chancesTest.smallestExpected = -1;
    for (int k = 0; k < 3; ++k) {
        const std::uint64_t total = chances[2 * k] + chances[2 * k + 1];
        const double half = static_cast<double>(total) / 2;
        f.expectedChance[2 * k] = f.expectedChance[2 * k + 1] = half;
        if (f.chancesTest.smallestExpected < 0 || half < f.chancesTest.smallestExpected) {
            f.chancesTest.smallestExpected = half;
        }
        // One pair without counts cancels the whole chances test, since its z would divide by zero
        // and the statistic needs all three.
        if (total == 0) {
            tested = false;
        } else {
            // Both counts become double before the subtraction, as an unsigned difference would
            // wrap when the second side leads. Counts of 60 and 40 give 20 / 10 = 2.
            z[k] = (static_cast<double>(chances[2 * k]) - static_cast<double>(chances[2 * k + 1])) /
                   std::sqrt(static_cast<double>(total));
        }
    }
    f.chancesTest.expectedAtLeast5 = f.chancesTest.smallestExpected >= 5;
    if (tested) {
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
                // Taking the indices cyclically builds the cofactor's sign into the order of the
                // products, so no separate factor of -1 is needed. Rows come from k and columns
                // from j, which is the transpose an inverse calls for.
                const int j1 = (k + 1) % 3, j2 = (k + 2) % 3, k1 = (j + 1) % 3, k2 = (j + 2) % 3;
                inv[j][k] = (c[j1][k1] * c[j2][k2] - c[j1][k2] * c[j2][k1]) / det;
            }
        }
        // For z = (1, 1, 0) this gives 2.25 rather than the 2 of a plain sum of squares, because
        // Red and Even lean against each other and a joint surplus is less likely.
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
            // An even k adds the numbers on the pair's first side, an odd k those on the other.
            // For k = 3 (Odd) these are the numbers where FirstSide(1, n) is false.
            sum += (k % 2 == 0) == first ? numbers[n] : 0;
        }
        f.chancesMatchNumbers = f.chancesMatchNumbers && sum == chances[k];
    }
    return f;
}

// Cells 0 to 5 hold the chances in the order of kChanceNames. The first bad cell throws, so a bad
// chance is reported before a bad number.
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

void AppendFairnessText(std::string& out, const FairnessFigures& f) {
    out +=
        "Fairness of " + std::to_string(f.spins) + " numbers against a fair single-zero wheel\n\n";
    out += "Numbers (each expects " + Decimals(f.expectedNumber, 2) + "):";
    std::string line;
    for (std::uint32_t n = 0; n < 37; ++n) {
        // Every tenth number flushes the finished row and begins a new one. At 0 the row is still
        // empty, and the last row, 30 to 36, is appended after the loop.
        if (n % 10 == 0) {
            out += line + "\n ";
            line.clear();
        } else {
            line.resize(10 * (n % 10), ' ');
        }
        char cell[32];
        std::snprintf(cell, sizeof cell, " %2u:%llu", n,
                      static_cast<unsigned long long>(f.numbers[n]));
        line += cell;
    }
    out += line;
    // The three numbers farthest from the expected count, the first of equals first.
    std::array<std::uint32_t, 37> order{};
    for (std::uint32_t n = 0; n < 37; ++n) {
        order[n] = n;
    }
    // The distance is absolute, so a number that came too rarely ranks like one that came too
    // often; the signed difference is printed below.
    const auto off = [&](std::uint32_t n) {
        return std::fabs(static_cast<double>(f.numbers[n]) - f.expectedNumber);
    };
    // Stability keeps equal distances in ascending order of number. With nothing counted all
    // distances are 0 and the list is 0, 1, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return off(a) > off(b); });
    out += "\n  farthest from expected:";
    for (int i = 0; i < 3; ++i) {
        char cell[48];
        std::snprintf(cell, sizeof cell, "%s %u (%+.2f)", i == 0 ? "" : ",", order[i],
                      static_cast<double>(f.numbers[order[i]]) - f.expectedNumber);
        out += cell;
    }
    out += "\n  " + PText(f.numbersTest) + '\n';
    out += "Chances (each side of a pair expects half the pair's count; zero counts for none):\n";
    for (int k = 0; k < 6; k += 2) {
        char cell[96];
        std::snprintf(cell, sizeof cell, "  %-5s %-10llu %-5s %-10llu expected %s each\n",
                      kChanceNames[k], static_cast<unsigned long long>(f.chances[k]),
                      kChanceNames[k + 1], static_cast<unsigned long long>(f.chances[k + 1]),
                      Decimals(f.expectedChance[k], 1).c_str());
        out += cell;
    }
    out += "  " + PText(f.chancesTest) + '\n';
    if (!f.chancesMatchNumbers) {
        out += "  The chance counts are not the sums of their numbers' counts.\n";
    }
    // The chances' flag rests on the smallest of the three pairs, so one thin pair is enough to
    // fail it.
    const bool n5 = f.numbersTest.expectedAtLeast5, c5 = f.chancesTest.expectedAtLeast5;
    out += "\nA chi-square test means something only when every expected count is at least 5\n"
           "(185 numbers for the numbers, 10 spins without zero for the chances): ";
    out += n5 && c5 ? "met for both.\n"
           : n5     ? "met for the numbers only.\n"
           : c5     ? "met for the chances only.\n"
                    : "not met.\n";
    out += "The six chances are three pairs, and the two counts of a pair add up to the spins\n"
           "without zero: 3 degrees of freedom. The test allows for Red and Even being related\n"
           "(8 of the 18 red numbers are even). A p below 0.05 says that counts this far from\n"
           "the expected ones come in fewer than 1 in 20 runs of a fair wheel; a larger p does\n"
           "not prove a wheel fair.\n";
}

// Appends to out without clearing it. Counts and expected values of the chances share the keys of
// kChanceKeys, so a reader can match them by name.
void AppendFairnessJson(std::string& out, const FairnessFigures& f) {
    JsonWriter w(out);
    w.BeginObject().Key("spins").UInt(f.spins);
    w.Key("numbers").BeginObject().Key("counts").BeginArray();
    for (const std::uint64_t c : f.numbers) {
        w.UInt(c);
    }
    w.EndArray().Key("expected").Double(f.expectedNumber);
    WriteTest(w, f.numbersTest);
    w.EndObject();
    w.Key("chances").BeginObject().Key("counts").BeginObject();
    for (int k = 0; k < 6; ++k) {
        w.Key(kChanceKeys[k]).UInt(f.chances[k]);
    }
    w.EndObject().Key("expected").BeginObject();
    for (int k = 0; k < 6; ++k) {
        w.Key(kChanceKeys[k]).Double(f.expectedChance[k]);
    }
    w.EndObject();
    WriteTest(w, f.chancesTest);
    w.Key("match_numbers").Bool(f.chancesMatchNumbers);
    w.EndObject().EndObject();
}

} // namespace vostrel::sim
