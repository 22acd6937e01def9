// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Engine.h"
#include "Play.h"

using namespace vostrel;
using vostrel::test::Labels;

namespace {
// Reset leaves a single saved state with 0 rounds, so n spins from here give n + 1 states until
// the ring is full. It also sets up the bet state, as BetKind is 0 before the first Reset.
Engine AfterReset() {
    Engine e({}, 3);
    e.Reset(Engine::Reseed::Keep);
    return e;
}
} // namespace

// With only one state saved, both directions land on that same state.
TEST(UndoRing, BeforeAnySpinBackAndForwardRestoreTheCurrentState) {
    Engine e;
    const auto before = Labels(e);
    e.Back();
    EXPECT_EQ(Labels(e), before);
    EXPECT_EQ(e.Highlighted(), -1);
    e.Forward();
    EXPECT_EQ(Labels(e), before);
    // SpinCount starts at 1, so it runs one ahead of the rounds label.
    EXPECT_EQ(e.State().SpinCount, 1u);
}

TEST(UndoRing, FiveBacksWalkToTheStartThenWrapToTheNewest) {
    Engine e = AfterReset();
    vostrel::test::Play(e, {17, 4, 0, 25, 9});
    const auto after5 = Labels(e);
    // Five spins and the start make six states. Five Backs reach the start, and the sixth wraps to
    // the newest.
    for (const char* rounds : {"4", "3", "2", "1", "0"}) {
        e.Back();
        EXPECT_EQ(e.LabelText(Label::rounds), rounds);
    }
    EXPECT_EQ(e.Highlighted(), -1);
    for (int r = 0; r < Board::kRows; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(e.Board().CellNumber(r, c), -1);
        }
    }
    // The counts are restored along with the labels and the board: 17 was spun once and is back at
    // zero.
    EXPECT_EQ(e.Counts().Text(CountRows::NumberCell(17)), "0");
    e.Back();
    EXPECT_EQ(Labels(e), after5);
    EXPECT_EQ(e.Highlighted(), 9);
}

TEST(UndoRing, ForwardAfterSpinsChangesNothingAndBackForwardReturns) {
    Engine e = AfterReset();
    vostrel::test::Play(e, {3, 3, 3, 20, 0, 14});
    const auto now = Labels(e);
    const Board board = e.Board();
    // While the ring isn't full, there is nothing after the newest state and Forward stays put,
    // unlike Back, which wraps from the oldest state.
    e.Forward();
    EXPECT_EQ(Labels(e), now);
    e.Back();
    EXPECT_EQ(e.LabelText(Label::rounds), "5");
    EXPECT_EQ(e.Highlighted(), 0);
    EXPECT_EQ(e.Board().CellText(0, 1), "  0");
    e.Forward();
    EXPECT_EQ(Labels(e), now);
    EXPECT_EQ(e.Highlighted(), 14);
    // Empty cells come back as single spaces, which show nothing.
    EXPECT_EQ(e.Board().CellText(0, 2), "14");
    EXPECT_EQ(e.Board().CellText(10, 0), " ");
    // Cell numbers are compared instead of texts because empty cells come back as spaces.
    for (int r = 0; r < Board::kRows; ++r) {
        EXPECT_EQ(e.Board().CellNumber(r, 0), board.CellNumber(r, 0));
    }
}

TEST(UndoRing, ThirtyTwoStatesFormACircle) {
    Engine e = AfterReset();
    // The start and 40 spins make 41 states, of which the ring keeps the last 32, those with 9 to
    // 40 rounds. The remainder by 37 keeps the numbers within 0 to 36.
    for (unsigned i = 0; i < 40; ++i) {
        e.SpinNumber(i % 37);
    }
    // Newest: after spin 40. Forward goes to the oldest saved state, 31 spins earlier.
    e.Forward();
    EXPECT_EQ(e.LabelText(Label::rounds), "9");
    e.Back();
    EXPECT_EQ(e.LabelText(Label::rounds), "40");
    // More than 32 Backs go round the circle.
    for (int i = 0; i < 32; ++i) {
        e.Back();
    }
    EXPECT_EQ(e.LabelText(Label::rounds), "40");
    // One full circle of 32 and one step more, hence 39.
    for (int i = 0; i < 33; ++i) {
        e.Back();
    }
    EXPECT_EQ(e.LabelText(Label::rounds), "39");
}

TEST(UndoRing, ASpinAfterBacksStartsANewLineButKeepsLaterSlots) {
    Engine e = AfterReset();
    for (unsigned n : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        e.SpinNumber(n);
    }
    // Back only moves the position, so the states after spins 8, 9 and 10 stay in their slots. The
    // next spin overwrites the slot of spin 8 alone.
    e.Back();
    e.Back();
    e.Back();
    EXPECT_EQ(e.LabelText(Label::rounds), "7");
    EXPECT_EQ(e.Highlighted(), 7);
    e.SpinNumber(30); // the new spin 8
    EXPECT_EQ(e.Highlighted(), 30);
    e.Forward();
    // The state after the old spin 9, saved before the Backs.
    EXPECT_EQ(e.LabelText(Label::rounds), "9");
    EXPECT_EQ(e.Highlighted(), 9);
    EXPECT_EQ(e.Board().CellText(0, 2), "  9");
}

TEST(UndoRing, WithoutZeroDisplaysAreRecomputed) {
    Engine e = AfterReset();
    // 5, 7 and the later 9 are all low and odd, yet the count is 1 after the 9, because the zero
    // between them breaks the run.
    vostrel::test::Play(e, {5, 7, 0});
    const auto afterZero = Labels(e);
    EXPECT_EQ(afterZero.at("am2"), "0");
    e.SpinNumber(9);
    EXPECT_EQ(e.LabelText(Label::lowHighRepeatsNoZero), "1");
    e.Back();
    EXPECT_EQ(Labels(e), afterZero);
    // Going forward must bring back 1 and not leave the 0 shown for the restored zero.
    e.Forward();
    EXPECT_EQ(e.LabelText(Label::lowHighRepeatsNoZero), "1");
    EXPECT_EQ(e.LabelText(Label::evenOddRepeatsNoZero), "1");
}

TEST(UndoRing, RestoreShowsActualWinAgainstTheCurrentMaximum) {
    Engine e = AfterReset();
    vostrel::test::Play(e, {1, 3, 5, 7}); // High bet opened on spin 3, lost on 4
    EXPECT_EQ(e.LabelText(Label::martingaleActualWin), "-30");
    e.SetMaxBet(400);
    e.Back(); // the state after spin 3, saved with maximum 320
    // Stakes doubling from 10 up to a maximum M add up to 2M - 10. With 320 this gives 620 - 630 =
    // -10, and with 400 it gives 620 - 790 = -170, so this label is worked out anew while the next
    // one is restored as saved.
    EXPECT_EQ(e.LabelText(Label::martingaleActualWin), std::to_string(620 - (2 * 400 - 10)));
    EXPECT_EQ(e.LabelText(Label::martingaleBottom), "-10"); // saved text
    EXPECT_EQ(e.LabelText(Label::status), "High number Bet");
    EXPECT_EQ(e.LabelText(Label::martingaleBreakdowns), "0");
}

TEST(UndoRing, StateBeforeTheFirstResetShowsOutOfPlay) {
    Engine e; // BetKind 0 until the first Reset
    e.SpinNumber(4);
    // The state from construction is already in the ring, so Back reaches it without a Reset.
    e.Back();
    EXPECT_EQ(e.State().BetKind, 0);
    EXPECT_EQ(e.LabelText(Label::status), "Out of Play");
}

TEST(UndoRing, ResetEmptiesTheRing) {
    Engine e = AfterReset();
    vostrel::test::Play(e, {1, 2, 3});
    e.Reset(Engine::Reseed::Keep);
    EXPECT_EQ(e.Highlighted(), -1);
    e.Back();
    EXPECT_EQ(e.LabelText(Label::rounds), "0");
    EXPECT_EQ(e.State().SpinCount, 1u);
    EXPECT_EQ(e.Board().CellNumber(0, 2), -1);
}

TEST(UndoRing, BackThenForwardReturnsTheSameStateForAnyDepth) {
    Engine e({}, 99);
    for (int i = 0; i < 100; ++i) {
        e.SpinDrawn();
    }
    // 31 Backs are the most that fit in a ring of 32 without wrapping. The 100 spins before have
    // filled it.
    for (int k = 1; k <= 31; ++k) {
        // The copy is taken anew on each pass, as the reference for where the Forwards must end.
        Engine copy = e;
        for (int i = 0; i < k; ++i) {
            e.Back();
        }
        for (int i = 0; i < k; ++i) {
            e.Forward();
        }
        EXPECT_EQ(e.State(), copy.State()) << k;
        EXPECT_EQ(Labels(e), Labels(copy)) << k;
        EXPECT_EQ(e.Highlighted(), copy.Highlighted()) << k;
    }
}

TEST(UndoRing, ReplayOfTheSameNumbersGivesTheSameDisplays) {
    Engine a({}, 5);
    std::vector<unsigned> seen;
    for (int i = 0; i < 3000; ++i) {
        a.SpinDrawn();
        seen.push_back(a.State().CurrentNumber);
    }
    // Built with another number than the first engine and fed the recorded spins, so equal results
    // show that displays, state, counts and board follow from the numbers alone and not from how
    // they were drawn.
    Engine b({}, 1234);
    for (unsigned n : seen) {
        b.SpinNumber(n);
    }
    EXPECT_EQ(Labels(a), Labels(b));
    EXPECT_EQ(a.State(), b.State());
    EXPECT_EQ(a.Counts(), b.Counts());
    EXPECT_EQ(a.Board(), b.Board());
}
