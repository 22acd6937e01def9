// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "Engine.h"
#include "Play.h"

using namespace vostrel;
using vostrel::test::IsBetLetter;
using vostrel::test::OnlyPairs;

namespace {
// Plays chosen numbers into an Engine and checks the martingale and the modified martingale after
// them. The tests but the last start from OpenHighBet, which hands back an engine with a High bet
// already open, so the next number spun settles the first stake. A loss doubles the stake until it
// would pass the maximum; that counts as a breakdown and closes the bet. Results are read from the
// game state and from the labels, so the two have to agree. The last test holds a few invariants
// over many drawn spins instead.
struct Row {
    unsigned number;
    std::uint32_t stake;
    // Bankroll and win expected once the number is played, m for the martingale and mm for the
    // modified one. The win is the bankroll less the 630 both start with: 620 gives -10 and 615
    // gives -15.
    std::int64_t mBankroll, mWin, mmBankroll, mmWin;
    std::uint32_t breakdowns;
};

// A High bet opened on spin 1 with 7 (r = 1, only Low/High), then the losing numbers given.
Engine OpenHighBet(std::int16_t start, std::int16_t max) {
    Settings s = OnlyPairs(true, false, false, 1);
    s.StartBet = start;
    s.MaxBet = max;
    Engine e(s);
    e.Reset(Engine::Reseed::Keep);
    e.SpinNumber(7);
    // The last losing number would otherwise open the next High bet at once and cover up the state
    // the tests look at. The bet already open plays on with its pair switched off.
    e.Settings().LowHigh = false; // no new bet after a breakdown
    return e;
}
} // namespace

TEST(Progressions, WorkedLosingRunToABreakdown) {
    // The modified bankroll pays the stake plus a hedge of 5 and gets 10 back when a low number
    // wins the hedge: 615 + 10 - 20 - 5 = 600. On 0 the hedge is lost too: 565 - 80 - 5 = 480. The
    // last row places no new stake, so the hedge just lifts 10 to 20.
    const Row rows[] = {
        {7, 10, 620, -10, 615, -15, 0}, // the bet opened
        {7, 20, 600, -30, 600, -30, 0},   {7, 40, 560, -70, 565, -65, 0},
        {0, 80, 480, -150, 480, -150, 0}, {7, 160, 320, -310, 325, -305, 0},
        {7, 320, 0, -630, 10, -620, 0},   {7, 0, 0, -630, 20, -610, 1},
    };
    Engine e = OpenHighBet(10, 320);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // OpenHighBet has already played row 0; spinning it again would lose the first stake one
        // row early.
        if (i > 0) {
            e.SpinNumber(r.number);
        }
        EXPECT_EQ(e.State().MartingaleRecord(),
                  (ProgressionState{r.mBankroll, r.breakdowns, r.stake, 0}))
            << i;
        EXPECT_EQ(e.State().ModifiedMartingaleRecord(),
                  (ProgressionState{r.mmBankroll, r.breakdowns, r.stake, 5}))
            << i;
        EXPECT_EQ(e.LabelValue(Label::martingaleActualWin), r.mWin) << i;
        EXPECT_EQ(e.LabelValue(Label::modifiedActualWin), r.mmWin) << i;
        EXPECT_EQ(e.LabelValue(Label::martingaleBreakdowns), r.breakdowns) << i;
        EXPECT_EQ(e.LabelValue(Label::modifiedBreakdowns), r.breakdowns) << i;
        EXPECT_EQ(e.State().BetOpen, r.breakdowns == 0) << i;
    }
    EXPECT_EQ(e.LabelText(Label::status), "Out of Play");
    EXPECT_EQ(e.LabelText(Label::martingaleBreakdowns), "1");
    EXPECT_EQ(e.LabelText(Label::martingaleBottom), "-630");
    // The bottom is the lowest win reached, not the last: this one ended at -610 after touching
    // -620.
    EXPECT_EQ(e.LabelText(Label::modifiedBottom), "-620");
    EXPECT_EQ(e.LabelText(Label::modifiedTopWin), "0");
}

TEST(Progressions, BreakdownLimitsAndOddStakes) {
    const struct {
        const char* name;
        // A doubled stake equal to the maximum is still played: from 10, the fifth loss asks for
        // 320, which a maximum of 320 allows and 310 does not.
        std::int16_t start, max;
        std::vector<unsigned> losses;
        unsigned lossesToBreakdown; // 0: no breakdown within the losses
        std::uint32_t hedge;
        std::int64_t mmBankrollAtEnd; // -1: not checked
    } cases[] = {
        {"sixth loss breaks down at 320", 10, 320, {7, 7, 7, 7, 7, 7}, 6, 5, 30},
        {"fifth loss at 310", 10, 310, {7, 7, 7, 7, 7}, 5, 5, -1},
        {"breakdown on a zero keeps no hedge", 10, 320, {7, 7, 0, 7, 7, 0}, 6, 5, 10},
        {"start above maximum breaks at once", 100, 2, {7}, 1, 50, -1},
        {"odd start: hedge is the whole half", 15, 320, {7}, 0, 7, -1},
        {"start 1: no hedge", 1, 320, {7, 7}, 0, 0, -1},
    };
    for (const auto& c : cases) {
        Engine e = OpenHighBet(c.start, c.max);
        EXPECT_EQ(e.State().Bet.Stake, static_cast<std::uint32_t>(c.start)) << c.name;
        EXPECT_EQ(e.State().ModifiedMartingale.Hedge, c.hedge) << c.name;
        for (std::size_t i = 0; i < c.losses.size(); ++i) {
            e.SpinNumber(c.losses[i]);
            // Losses count from 1 and i from 0, so a limit of 6 is reached at i = 5.
            const bool broken = c.lossesToBreakdown != 0 && i + 1 >= c.lossesToBreakdown;
            EXPECT_EQ(e.State().Bet.Breakdowns, broken ? 1u : 0u) << c.name << " loss " << i;
            if (broken) {
                break;
            }
        }
        // Six losses on 7 leave 30. With two of them on 0 only 10 is left, since each zero costs
        // the 10 the hedge would have paid back.
        if (c.mmBankrollAtEnd >= 0) {
            EXPECT_EQ(e.State().ModifiedMartingale.Bankroll, c.mmBankrollAtEnd) << c.name;
        }
        if (c.hedge == 0) {
            EXPECT_EQ(e.State().Martingale.Bankroll, e.State().ModifiedMartingale.Bankroll);
        }
    }
}

TEST(Progressions, ShortRunsFromAReset) {
    // Opened and won at once: +10 and +5. Lost once, then won: +10 both.
    Engine a = OpenHighBet(10, 320);
    // The stake of 10 comes back as 20: 620 + 20 is 10 above 630, while 615 + 20 is only 5 above
    // it because the hedge is lost.
    a.SpinNumber(20);
    EXPECT_EQ(a.LabelText(Label::martingaleActualWin), "10");
    EXPECT_EQ(a.LabelText(Label::modifiedActualWin), "5");
    Engine b = OpenHighBet(10, 320);
    b.SpinNumber(7);
    b.SpinNumber(20);
    EXPECT_EQ(b.LabelText(Label::martingaleActualWin), "10");
    EXPECT_EQ(b.LabelText(Label::modifiedActualWin), "10");
    EXPECT_EQ(b.LabelText(Label::martingaleTopWin), "10");
    EXPECT_EQ(b.LabelText(Label::martingaleBottom), "-30");
}

TEST(Progressions, StartingBetChangeWaitsForTheNextBet) {
    Engine e = OpenHighBet(10, 320);
    e.Settings().StartBet = 50;
    e.SpinNumber(7);
    // Doubled from the 10 the bet opened with. The hedge also stays at half of that 10, where a
    // starting bet of 50 would give 25.
    EXPECT_EQ(e.State().Bet.Stake, 20u);
    EXPECT_EQ(e.State().ModifiedMartingale.Hedge, 5u);
}

TEST(Progressions, MaximumChangeMidBetResetsOnlyTheProgressions) {
    Engine e = OpenHighBet(10, 320);
    e.SpinNumber(7); // stake 20
    const auto spinCount = e.State().SpinCount;
    const auto am = e.LabelText(Label::lowHighRepeats);
    EXPECT_FALSE(e.SetMaxBet(320)); // the same maximum again: nothing starts again
    EXPECT_EQ(e.State().Bet.Stake, 20u);
    EXPECT_TRUE(e.SetMaxBet(500));
    EXPECT_EQ(e.Settings().MaxBet, 500);
    EXPECT_TRUE(e.State().BetOpen);
    EXPECT_EQ(e.State().BetKind, 'h');
    // The progressions start over from 990, the bankroll at which the win labels below read 0. The
    // stake is 0 although the bet stays open.
    EXPECT_EQ(e.State().MartingaleRecord(), (ProgressionState{990, 0, 0, 0}));
    EXPECT_EQ(e.State().ModifiedMartingaleRecord(), (ProgressionState{990, 0, 0, 0}));
    for (Label l : {Label::martingaleActualWin, Label::martingaleTopWin, Label::martingaleBottom,
                    Label::martingaleBreakdowns, Label::modifiedActualWin, Label::modifiedTopWin,
                    Label::modifiedBottom, Label::modifiedBreakdowns}) {
        EXPECT_EQ(e.LabelText(l), "0") << LabelName(l);
    }
    EXPECT_EQ(e.State().SpinCount, spinCount);
    EXPECT_EQ(e.LabelText(Label::lowHighRepeats), am);
    EXPECT_EQ(e.LabelText(Label::status), "High number Bet");
    // Its losses take and pay nothing and cannot break down; a win closes it with nothing paid.
    for (int i = 0; i < 20; ++i) {
        e.SpinNumber(7);
    }
    // Doubling a stake of 0 gives 0, which cannot pass the maximum. A stake of 10 would have
    // passed 500 on the sixth loss.
    EXPECT_EQ(e.State().Bet.Breakdowns, 0u);
    EXPECT_EQ(e.State().Martingale.Bankroll, 990);
    EXPECT_EQ(e.State().ModifiedMartingale.Bankroll, 990);
    e.SpinNumber(20);
    EXPECT_FALSE(e.State().BetOpen);
    EXPECT_EQ(e.LabelText(Label::martingaleActualWin), "0");
}

TEST(Progressions, BetStateAndStakesStayInStep) {
    // Invariants over a long drawn session with setting changes between spins.
    Engine e({}, 7);
    std::uint64_t x = 1;
    for (int i = 0; i < 200'000; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        if ((x >> 60) == 0) {
            e.Settings().Repeats = static_cast<std::int16_t>(1 + (x >> 20) % 20);
            e.Settings().StartBet = static_cast<std::int16_t>(1 + (x >> 30) % 100);
        }
        // The top six bits must read 000001, about once in 64 steps. The condition above then
        // holds as well, so the pair is switched only together with new repeats and a new starting
        // bet.
        if ((x >> 58) == 1) {
            e.Settings().LowHigh = !e.Settings().LowHigh;
        }
        const auto before = e.State().SpinCount;
        e.SpinDrawn();
        const auto& s = e.State();
        ASSERT_EQ(s.SpinCount, before + 1);
        ASSERT_EQ(s.BetOpen, IsBetLetter(s.BetKind));
        if (s.BetOpen) {
            // A stake above the maximum would have broken down; the hedge is half the first.
            ASSERT_GE(s.Bet.Stake, 1u);
            ASSERT_LE(s.Bet.Stake, static_cast<std::uint32_t>(e.Settings().MaxBet));
            ASSERT_LE(2 * s.ModifiedMartingale.Hedge, s.Bet.Stake);
        }
        // Both extremes take in the 0 a progression starts from, so neither can end up on the
        // other side of it.
        ASSERT_LE(e.LabelValue(Label::martingaleBottom), 0);
        ASSERT_GE(e.LabelValue(Label::martingaleTopWin), 0);
    }
}
