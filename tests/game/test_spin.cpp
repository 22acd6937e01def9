// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Engine.h"
#include "Errors.h"
#include "Play.h"
#include "SameDisplay.h"

using namespace vostrel;
using vostrel::test::Labels;
using vostrel::test::OnlyPairs;

namespace {

struct Step {
    // Before the numbers: optional settings change.
    std::vector<unsigned> numbers;
    std::map<std::string, std::string> expect; // labels checked afterwards (others free)
};

struct Scenario {
    const char* name;
    Settings settings;
    std::vector<Step> steps;
};

std::map<std::string, std::string>
All(std::initializer_list<std::pair<const std::string, std::string>> l) {
    return l;
}

} // namespace

// Scripted sessions checked display by display, values worked out by hand.
TEST(SpinStep, ScriptedSessionsShowTheExpectedDisplays) {
    const Scenario scenarios[] = {
        {"streak of three opens against it, won at once",
         Settings{},
         {{{1, 3},
           All({{"porsz", "2"},
                {"status", "Out of Play"},
                {"am", "2"},
                {"pp", "2"},
                {"pf", "2"},
                {"maxam", "2"},
                {"ap_d", "0"},
                {"ap_r", "0"}})},
          {{5},
           All({{"porsz", "3"},
                {"status", "High number Bet"},
                {"am", "3"},
                {"pp", "3"},
                {"pf", "3"},
                {"ap_d", "-10"},
                {"csp_d", "0"},
                {"mp_d", "-10"},
                {"ap_r", "-15"},
                {"csp_r", "0"},
                {"mp_r", "-15"}})},
          {{20},
           All({{"status", "Out of Play"},
                {"porsz", "4"},
                {"am", "1"},
                {"pp", "1"},
                {"pf", "1"},
                {"am2", "1"},
                {"pp2", "1"},
                {"pf2", "1"},
                {"maxam", "3"},
                {"maxpp", "3"},
                {"maxpf", "3"},
                {"maxam2", "3"},
                {"maxpp2", "3"},
                {"maxpf2", "3"},
                {"ap_d", "10"},
                {"csp_d", "10"},
                {"mp_d", "-10"},
                {"buk_d", "0"},
                {"ap_r", "5"},
                {"csp_r", "5"},
                {"mp_r", "-15"},
                {"buk_r", "0"}})}}},
        {"zeros on spin 1 and later",
         Settings{},
         {{{0}, All({{"porsz", "1"}, {"am", "1"}, {"am2", "1"}, {"maxam2", "1"}})},
          {{2}, All({{"am", "2"}, {"pp", "2"}, {"pf", "1"}, {"am2", "2"}, {"pf2", "1"}})},
          {{0},
           All({{"am", "3"},
                {"pp", "3"},
                {"pf", "2"},
                {"am2", "0"},
                {"pp2", "0"},
                {"pf2", "0"},
                {"maxam", "3"},
                {"maxpf", "2"},
                {"maxam2", "2"},
                {"maxpp2", "2"},
                {"maxpf2", "1"},
                {"status", "Out of Play"}})},
          {{4}, All({{"am", "4"}, {"pf", "3"}, {"am2", "1"}, {"pf2", "1"}, {"maxam2", "2"}})},
          {{6},
           All({{"am", "5"},
                {"pf", "4"},
                {"am2", "2"},
                {"maxpf2", "2"},
                {"status", "Out of Play"}})},
          // Spin 6 = LastZeroSpin 3 + r: the first spin a bet may open again.
          {{8},
           All({{"status", "High number Bet"},
                {"am", "6"},
                {"pf", "5"},
                {"am2", "3"},
                {"ap_d", "-10"},
                {"ap_r", "-15"}})},
          {{10}, All({{"porsz", "7"},  {"status", "High number Bet"},
                      {"am", "7"},     {"pp", "7"},
                      {"pf", "6"},     {"am2", "4"},
                      {"pp2", "4"},    {"pf2", "4"},
                      {"maxam", "7"},  {"maxpp", "7"},
                      {"maxpf", "6"},  {"maxam2", "4"},
                      {"maxpp2", "4"}, {"maxpf2", "4"},
                      {"ap_d", "-30"}, {"csp_d", "0"},
                      {"mp_d", "-30"}, {"buk_d", "0"},
                      {"ap_r", "-30"}, {"csp_r", "0"},
                      {"mp_r", "-30"}, {"buk_r", "0"}})}}},
        {"won then a new bet on the same spin",
         OnlyPairs(true, true, true, 1),
         // Spin 1: all counts 1, r = 1: Low/High takes the tie, against 7: High.
         {{{7}, All({{"status", "High number Bet"}, {"ap_d", "-10"}})},
          // 25 wins the High bet and a new bet opens on the same spin.
          // Low/High restarts at 1 and Even/Odd (2) is longer, so Even/Odd opens: Even.
          {{25},
           All({{"status", "Even number Bet"}, {"ap_d", "0"}, {"csp_d", "0"}, {"ap_r", "-10"}})}}},
    };
    for (const auto& sc : scenarios) {
        Engine e(sc.settings);
        int stepNo = 0;
        for (const auto& st : sc.steps) {
            ++stepNo;
            for (unsigned n : st.numbers) {
                e.SpinNumber(n);
            }
            const auto labels = Labels(e);
            for (const auto& [name, text] : st.expect) {
                EXPECT_EQ(labels.at(name), text) << sc.name << ", step " << stepNo << ", " << name;
            }
        }
    }
}

TEST(SpinStep, BetOpeningFollowsTheTicksAndTheOrderOfPairs) {
    const struct {
        const char* name;
        Settings settings;
        std::vector<unsigned> numbers;
        char kind; // BetKind afterwards, 0 for none
    } cases[] = {
        {"r=1 spin 1 goes against the number", OnlyPairs(true, true, true, 1), {7}, 'h'},
        {"r=1 zero on spin 1 bets High", OnlyPairs(true, true, true, 1), {0}, 'h'},
        {"r=1 Low/High unticked: Even/Odd, Odd after 0", OnlyPairs(false, true, true, 1), {0}, 'o'},
        {"r=1 only Red/Black: Red after 0", OnlyPairs(false, false, true, 1), {0}, 'r'},
        {"r=1 only Red/Black: Black after red", OnlyPairs(false, false, true, 1), {3}, 'b'},
        {"r=1 even number: Odd", OnlyPairs(false, true, false, 1), {4}, 'o'},
        {"r=1 odd number: Even", OnlyPairs(false, true, false, 1), {5}, 'e'},
        {"high number: Low", OnlyPairs(true, false, false, 1), {30}, 'l'},
        {"equal counts: Low/High first", Settings{}, {1, 3, 5}, 'h'},
        // 2, 4, 6: Even/Odd 3, Low/High 3, Red/Black 3 (all black): tie goes to Low/High.
        {"all black evens low", Settings{}, {2, 4, 6}, 'h'},
        // 1, 21, 3: LH 1, EO 3, RB 3 (red odd): LH fails; EO 3 >= 3, RB 3 <= 3: Even bet.
        {"Even/Odd when Low/High is short", Settings{}, {1, 21, 3}, 'e'},
        {"no bet before the streak", Settings{}, {1, 3}, 0},
        {"nothing ticked", OnlyPairs(false, false, false, 1), {1, 3, 5, 7}, 0},
    };
    for (const auto& c : cases) {
        Engine e(c.settings);
        for (unsigned n : c.numbers) {
            e.SpinNumber(n);
        }
        EXPECT_EQ(e.State().BetKind, c.kind) << c.name;
        EXPECT_EQ(e.State().BetOpen, c.kind != 0) << c.name;
    }
}

TEST(SpinStep, LongerUntickedPairKeepsLowHighOut) {
    // Odd red numbers alternating low and high keep Low/High at 1 while Even/Odd grows;
    // then 5, 7, 9 bring Low/High to 3 with Even/Odd at 7.
    Engine e(OnlyPairs(true, false, false, 3));
    for (unsigned n : {1u, 21u, 3u, 23u, 5u, 7u, 9u}) {
        e.SpinNumber(n);
    }
    EXPECT_EQ(e.State().LowHighRepeats, 3u);
    EXPECT_EQ(e.State().EvenOddRepeats, 7u);
    EXPECT_FALSE(e.State().BetOpen);
    // With Red/Black ticked it qualifies on its own.
    e.Settings().RedBlack = true;
    e.SpinNumber(1);
    EXPECT_EQ(e.State().BetKind, 'b');
}

TEST(SpinStep, ZeroGapHoldsBetsBackForRepeatsSpins) {
    Engine e(OnlyPairs(true, true, true, 2));
    // A long Low streak, then a zero on spin 5: no bet on spins 5 and 6, one on 7.
    e.SpinNumber(1);
    e.SpinNumber(3); // spin 2: LH 2 -> bet
    ASSERT_TRUE(e.State().BetOpen);
    e.Settings().LowHigh = e.Settings().EvenOdd = e.Settings().RedBlack = false;
    e.SpinNumber(20); // High wins
    e.SpinNumber(22);
    e.Settings().LowHigh = e.Settings().EvenOdd = e.Settings().RedBlack = true;
    e.SpinNumber(0); // spin 5
    EXPECT_EQ(e.State().LastZeroSpin, 5u);
    EXPECT_FALSE(e.State().BetOpen);
    e.SpinNumber(24); // spin 6 < 5 + 2
    EXPECT_FALSE(e.State().BetOpen);
    e.SpinNumber(26); // spin 7
    EXPECT_TRUE(e.State().BetOpen);
    EXPECT_EQ(e.State().BetKind, 'l');
}

TEST(SpinStep, ZeroOnSpinOneLeavesRepetitionsAndLastZeroSpin) {
    Engine e;
    e.SpinNumber(0);
    EXPECT_EQ(e.State().LastZeroSpin, 0u);
    EXPECT_EQ(e.State().LowHighRepeats, 1u);
    EXPECT_EQ(e.State().PreviousNumber, 0u);
    // Only zeros so far: the next number compares with 0 as low, even, colourless.
    e.SpinNumber(4);
    EXPECT_EQ(e.State().LowHighRepeats, 2u);
    EXPECT_EQ(e.State().EvenOddRepeats, 2u);
    EXPECT_EQ(e.State().RedBlackRepeats, 1u);
    // PreviousNumber skips zeros: 5, 0, 8 compares 8 with 5.
    e.SpinNumber(5);
    e.SpinNumber(0);
    e.SpinNumber(8);
    EXPECT_EQ(e.State().PreviousNumber, 5u);
    EXPECT_EQ(e.State().EvenOddRepeats, 1u);
}

TEST(SpinStep, CountsFollowTheNumberAndItsChances) {
    const struct {
        unsigned n;
        std::vector<Chance> chances;
    } cases[] = {{0, {}},
                 {18, {kLow, kEven, kRed}},
                 {19, {kHigh, kOdd, kRed}},
                 {10, {kLow, kEven, kBlack}},
                 {29, {kHigh, kOdd, kBlack}}};
    for (const auto& c : cases) {
        Engine e;
        e.SpinNumber(c.n);
        for (unsigned m = 0; m < 37; ++m) {
            EXPECT_EQ(e.Counts().Text(CountRows::NumberCell(m)), m == c.n ? "1" : "0") << c.n;
        }
        for (int ch = 0; ch < 6; ++ch) {
            const bool hit = std::find(c.chances.begin(), c.chances.end(), ch) != c.chances.end();
            EXPECT_EQ(e.Counts().Text(ch), hit ? "1" : "0") << c.n << " chance " << ch;
        }
    }
}

TEST(SpinStep, AFailingCountStopsTheStepWhereItIs) {
    Engine e;
    e.SpinNumber(1);
    // "High" holds foreign text: a spin of 19 adds to the 19 cell, then stops at "High".
    e.SetCountRowText(CountGrid::Chances, "1\r\n0\r\n0\r\n1\r\n1\r\nlots\r\n");
    const auto before = Labels(e);
    try {
        e.SpinNumber(19);
        FAIL() << "no error";
    } catch (const ConversionError& err) {
        EXPECT_STREQ(err.what(), "'lots' is not a valid integer value");
    }
    EXPECT_EQ(e.Counts().Text(CountRows::NumberCell(19)), "1"); // done before the failure
    EXPECT_EQ(e.Counts().Text(kOdd), "1");                      // not reached
    EXPECT_EQ(e.State().CurrentNumber, 19u);
    EXPECT_EQ(e.State().PreviousNumber, 1u);
    EXPECT_EQ(e.Highlighted(), 19);
    EXPECT_EQ(e.State().SpinCount, 2u); // not counted
    EXPECT_EQ(Labels(e), before);       // no display rewritten
    // The board keeps the empty top row that the shift left.
    EXPECT_EQ(e.Board().CellText(0, 2), "");
    EXPECT_EQ(e.Board().CellText(1, 2), "  1");
    // Every later spin that reaches the cell stops there too; one that does not goes through.
    EXPECT_THROW(e.SpinNumber(20), ConversionError);
    e.SpinNumber(0);
    EXPECT_EQ(e.State().SpinCount, 3u);
}

TEST(SpinStep, MoneyNeverWrapsOverManyBreakdowns) {
    // Start 1, maximum 32760: every bet loses 1 + 2 + ... + 16384 = 32767 and breaks down.
    Settings s = OnlyPairs(false, false, true, 1);
    s.StartBet = 1;
    s.MaxBet = 32760;
    Engine e(s);
    e.SetUndoEnabled(false);
    const std::uint32_t spins = 1'200'000;
    for (std::uint32_t i = 0; i < spins; ++i) {
        e.SpinNumber(1); // red forever: each Black bet loses
    }
    const BetRecord& bet = e.State().Bet;
    ASSERT_GT(bet.Breakdowns, 65536u);
    const std::int64_t open = e.State().BetOpen ? 2 * static_cast<std::int64_t>(bet.Stake) - 1 : 0;
    const std::int64_t expected = -32767 * static_cast<std::int64_t>(bet.Breakdowns) - open;
    EXPECT_LT(expected, INT32_MIN);
    EXPECT_EQ(e.LabelValue(Label::martingaleActualWin), expected);
    EXPECT_EQ(e.LabelText(Label::martingaleActualWin), std::to_string(expected));
    EXPECT_EQ(e.LabelValue(Label::martingaleBottom), expected);
    EXPECT_EQ(e.LabelText(Label::martingaleBreakdowns), std::to_string(bet.Breakdowns));
}

TEST(SpinStep, DrawnSpinsAreReproducibleFromTheSeed) {
    Engine a({}, 42), b({}, 42);
    for (int i = 0; i < 500; ++i) {
        a.SpinDrawn();
        b.SpinDrawn();
    }
    EXPECT_TRUE(test::SameDisplay(a, b));
    EXPECT_EQ(a.State().SpinCount, 501u);
}
