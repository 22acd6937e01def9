// SPDX-License-Identifier: MIT
#include "FairnessText.h"

#include <cmath>
#include <cstdio>

#include "Json.h"
#include "Output.h"

namespace vostrel::sim {

namespace {

// Entry k names the same chance as f.chances[k] and f.expectedChance[k], so the order must not
// change. The two sides of a pair sit together, at 0-1, 2-3 and 4-5.
const char* const kChanceKeys[6] = {"red", "black", "even", "odd", "low", "high"};

std::string Decimals(double v, int n) {
    return Fixed(v, n);
}

// A test without a p-value has counted nothing, so its statistic and degrees of freedom are left
// out too.
std::string PText(const ChiSquareTest& t) {
    if (!t.pValue) {
        return "no test (nothing counted)";
    }
    char p[32];
    // Four decimals would show a tiny p as 0.0000, so 0.00001234 is written as 1.23e-05; 0.0001
    // itself still prints as 0.0001.
    if (*t.pValue < 0.0001) {
        std::snprintf(p, sizeof p, "%.2e", *t.pValue);
    } else {
        std::snprintf(p, sizeof p, "%.4f", *t.pValue);
    }
    return "chi-square " + Decimals(t.statistic, 2) + " with " +
           std::to_string(t.degreesOfFreedom) + " degrees of freedom, p = " + p;
}

// Adds its five keys to the object the caller has open, and leaves closing it to the caller. The
// p-value is passed on still optional.
void WriteTest(JsonWriter& w, const ChiSquareTest& t) {
    w.Key("chi_square").Double(t.statistic);
    w.Key("degrees_of_freedom").UInt(t.degreesOfFreedom);
    w.Key("p_value").Double(t.pValue);
    w.Key("smallest_expected").Double(t.smallestExpected);
    w.Key("expected_at_least_5").Bool(t.expectedAtLeast5);
}

} // namespace

void AppendFairnessText(std::string& out, const FairnessFigures& f) {
    out +=
        "Fairness of " + std::to_string(f.spins) + " numbers against a fair single-zero wheel\n\n";
    out += "Numbers (each expects " + Decimals(f.expectedNumber, 2) + "):";
    // Holds the row being built; it goes to out only when the next row starts. At n = 0 it is
    // still empty, so only the line break after the heading is written.
    std::string line;
    for (std::uint32_t n = 0; n < 37; ++n) {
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
    // The row of 30 to 36 has no following row to flush it.
    out += line;
    // The three numbers farthest from the expected count, the first of equals first.
    std::array<std::uint32_t, 37> order{};
    for (std::uint32_t n = 0; n < 37; ++n) {
        order[n] = n;
    }
    // Distance without sign: with 10 expected, a count of 4 (off by 6) ranks before one of 15 (off
    // by 5). The sign returns in the printed difference, here -6.00.
    const auto off = [&](std::uint32_t n) {
        return std::fabs(static_cast<double>(f.numbers[n]) - f.expectedNumber);
    };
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
        // The string from Decimals lives until the end of this full expression, so its c_str()
        // stays valid during the call.
        std::snprintf(cell, sizeof cell, "  %-5s %-10llu %-5s %-10llu expected %s each\n",
                      kChanceNames[k], static_cast<unsigned long long>(f.chances[k]),
                      kChanceNames[k + 1], static_cast<unsigned long long>(f.chances[k + 1]),
                      Decimals(f.expectedChance[k], 1).c_str());
        out += cell;
    }
    out += "  " + PText(f.chancesTest) + '\n';
    std::string without;
    for (int k = 0; k < 6; k += 2) {
        // The sum must be zero: a pair of 0 and 12 is lopsided, not empty, and is not listed.
        if (f.chances[k] + f.chances[k + 1] == 0) {
            without += std::string(without.empty() ? "" : ", ") + kChanceNames[k] + "/" +
                       kChanceNames[k + 1];
        }
    }
    // With no p-value at all, PText has already said that nothing was counted.
    if (!without.empty() && f.chancesTest.pValue) {
        out += "  Left out of the test, with no count: " + without + ".\n";
    }
    if (!f.chancesMatchNumbers) {
        out += "  The chance counts are not the sums of their numbers' counts.\n";
    }
    const bool n5 = f.numbersTest.expectedAtLeast5, c5 = f.chancesTest.expectedAtLeast5;
    out += "\nA chi-square test means something only when every expected count is at least 5\n"
           "(185 numbers for the numbers, 10 spins without zero for the chances): ";
    // 185 / 37 and 10 / 2 both give 5. The case for both comes first, so the later branches mean
    // that one condition holds alone.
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
    // Unlike the numbers, which share one expected value, each chance gets its own under the same
    // key as its count.
    w.Key("chances").BeginObject().Key("counts").BeginObject();
    for (int k = 0; k < 6; ++k) {
        w.Key(kChanceKeys[k]).UInt(f.chances[k]);
    }
    w.EndObject().Key("expected").BeginObject();
    for (int k = 0; k < 6; ++k) {
        w.Key(kChanceKeys[k]).Double(f.expectedChance[k]);
    }
    w.EndObject();
    // Called after "expected" is closed, so the test's keys land directly in "chances".
    WriteTest(w, f.chancesTest);
    w.Key("match_numbers").Bool(f.chancesMatchNumbers);
    w.EndObject().EndObject();
}

} // namespace vostrel::sim
