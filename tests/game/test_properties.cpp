// SPDX-License-Identifier: MIT
// Invariants of the engine over long random sessions (fixed seed, bounded length).

#include <gtest/gtest.h>

#include <vector>

#include "Engine.h"
#include "Play.h"
#include "SameDisplay.h"

using namespace vostrel;
using vostrel::test::IsBetLetter;

namespace {

// What a window shows, where an empty cell and a single space both show nothing.
::testing::AssertionResult ShowsTheSame(const Engine& a, const Engine& b) {
    // State goes first, then labels, count cells, board cells and the highlighted number; the
    // first difference ends the comparison and names its place. Only count cells pass through the
    // blank rule, so labels have to match to the letter.
    if (!(a.State() == b.State())) {
        return ::testing::AssertionFailure()
               << "game state differs at spin " << a.State().SpinCount;
    }
    for (int i = 0; i < kLabelCount; ++i) {
        const auto l = static_cast<Label>(i);
        if (a.LabelText(l) != b.LabelText(l)) {
            return ::testing::AssertionFailure()
                   << LabelName(l) << ": " << a.LabelText(l) << " vs " << b.LabelText(l);
        }
    }
    auto blank = [](const std::string& s) { return s == " " ? std::string() : s; };
    for (int c = 0; c < CountRows::kCells; ++c) {
        if (blank(a.Counts().Text(c)) != blank(b.Counts().Text(c))) {
            return ::testing::AssertionFailure() << "count cell " << c;
        }
    }
    for (int r = 0; r < Board::kRows; ++r) {
        for (int c = 0; c < Board::kCols; ++c) {
            if (a.Board().CellNumber(r, c) != b.Board().CellNumber(r, c)) {
                return ::testing::AssertionFailure() << "board cell " << r << "," << c;
            }
        }
    }
    if (a.Highlighted() != b.Highlighted()) {
        return ::testing::AssertionFailure()
               << "highlight " << a.Highlighted() << " vs " << b.Highlighted();
    }
    return ::testing::AssertionSuccess();
}

// One step of a session, logged so that Replay can repeat it. A Spin uses only number, a MaxChange
// only settings.MaxBet, a Settings event the whole struct, and a Reset neither field.
struct Event {
    enum Kind { Spin, Settings, MaxChange, Reset } kind;
    std::uint32_t number = 0;
    // The enumerator Settings hides the type of that name inside Event, so the type needs its
    // namespace here.
    vostrel::Settings settings;
};

class Lcg {
  public:
    explicit Lcg(std::uint64_t s) : x_(s) {}
    // Gives 0 to n - 1; n must not be 0. The shift keeps the upper 31 bits, because the low bits
    // of a generator that wraps at 2^64 repeat after short periods.
    std::uint32_t Below(std::uint32_t n) {
        x_ = x_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((x_ >> 33) % n);
    }

  private:
    std::uint64_t x_;
};

void Replay(Engine& e, const std::vector<Event>& log) {
    for (const Event& ev : log) {
        switch (ev.kind) {
        case Event::Spin:
            e.SpinNumber(ev.number);
            break;
        case Event::Settings:
            e.Settings() = ev.settings;
            break;
        case Event::MaxChange:
            // Goes through SetMaxBet as the recorded session did, because a changed maximum also
            // starts the progressions again.
            e.SetMaxBet(ev.settings.MaxBet);
            break;
        case Event::Reset:
            e.Reset(Engine::Reseed::Keep);
            break;
        }
    }
}

} // namespace

TEST(EngineProperties, LongRandomSessionsKeepTheirInvariants) {
    Lcg rnd(20261218);
    Engine e({}, 77);
    std::vector<Event> log;
    std::int16_t lastStart = -1; // starting bet of the latest OpenBet; -1 after a reset
    int navigations = 0, replays = 0;
    for (int segment = 0; segment < 400; ++segment) {
        const std::uint32_t spins = rnd.Below(120);
        for (std::uint32_t i = 0; i < spins; ++i) {
            // Between spins the user may change any setting, the maximum only now and then.
            const std::uint32_t what = rnd.Below(100);
            Settings s = e.Settings();
            if (what < 4) {
                s.Repeats = static_cast<std::int16_t>(1 + rnd.Below(20));
                s.StartBet = static_cast<std::int16_t>(1 + rnd.Below(100));
                s.LowHigh = rnd.Below(4) != 0;
                s.EvenOdd = rnd.Below(4) != 0;
                s.RedBlack = rnd.Below(4) != 0;
                e.Settings() = s;
                log.push_back({Event::Settings, 0, s});
            } else if (what == 4) {
                // Draws 2 to 32760, which fits the 16-bit field.
                s.MaxBet = static_cast<std::int16_t>(2 + rnd.Below(32759));
                // The same maximum again changes nothing.
                const Engine before = e;
                if (e.SetMaxBet(s.MaxBet)) {
                    // Starting the progressions again leaves the hedge at 0 until the next bet
                    // opens.
                    lastStart = -1;
                } else {
                    EXPECT_TRUE(test::SameDisplay(e, before));
                    EXPECT_EQ(e.State(), before.State());
                }
                log.push_back({Event::MaxChange, 0, s});
            } else if (what == 5 && rnd.Below(10) == 0) {
                e.Reset(Engine::Reseed::Keep);
                lastStart = -1;
                log.push_back({Event::Reset, 0, s});
            }
            const auto before = e.State().SpinCount;
            const auto betsBefore = e.BetsOpened();
            // Read before the spin, since a bet opened by that spin takes its hedge from the
            // starting bet in force now. A changed BetsOpened is how the test notices the opening.
            const std::int16_t startNow = e.Settings().StartBet;
            const std::uint32_t n = rnd.Below(37);
            e.SpinNumber(n);
            log.push_back({Event::Spin, n, {}});
            if (e.BetsOpened() != betsBefore) {
                lastStart = startNow;
            }
            const GameState& st = e.State();
            ASSERT_EQ(st.SpinCount, before + 1);
            ASSERT_EQ(st.BetOpen, IsBetLetter(st.BetKind));
            // The hedge outlives its bet: it stays at half the starting bet of the latest one
            // opened, 15 giving 7, until another opens or the progressions start again.
            ASSERT_EQ(st.ModifiedMartingale.Hedge,
                      lastStart < 0 ? 0u : static_cast<std::uint32_t>(lastStart) >> 1);
            ASSERT_EQ(e.Highlighted(), static_cast<int>(n));
        }
        if (rnd.Below(3) == 0) {
            // A fresh replay of the same events shows the same.
            Engine fresh({}, 1);
            // The log reaches back to the start, so the whole session is played again. The
            // different seed must not matter because the log gives the number of each spin. Back
            // and Forward are not logged because they must leave no trace.
            Replay(fresh, log);
            ASSERT_TRUE(ShowsTheSame(e, fresh)) << "segment " << segment;
            ++replays;
        }
        if (rnd.Below(2) == 0) {
            // Back k times then Forward k times returns to the same state.
            const int k = 1 + static_cast<int>(rnd.Below(31));
            const Engine copy = e;
            // k runs from 1 to 31 without regard to how many steps there are to take back.
            for (int i = 0; i < k; ++i) {
                e.Back();
            }
            for (int i = 0; i < k; ++i) {
                e.Forward();
            }
            ASSERT_TRUE(ShowsTheSame(e, copy)) << "k = " << k << ", segment " << segment;
            ++navigations;
        }
    }
    // Guards against draws that leave the checks out: of 400 segments, about 133 should replay and
    // about 200 navigate.
    EXPECT_GT(replays, 50);
    EXPECT_GT(navigations, 100);
}
