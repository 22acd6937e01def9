// SPDX-License-Identifier: MIT
#pragma once
// The rules of a spin, stated once for every way of playing it: the engine's step and the
// kernel's plain path call them with one game's values (conditions are bool), the kernel's lanes
// with vectors of games (conditions are lanes of all ones or zero). The number properties they
// use are in Numbers.h; the words are in docs/rules.md, under the names cited.
//
// Each rule is a few operations that every value type has: + - & | ^, comparisons, and Pick.
// Values never overflow: the callers' types hold the settings' ranges (docs/kernel.md, "Bounds").

#include <cstdint>
#include <type_traits>

#include "Numbers.h"

namespace vostrel {

// Spins after a zero on which no bet opens (docs/rules.md, "The wait after a zero"): a bet may
// open on spin s after a zero on spin z only when s >= z + WaitAfterZero(repeats).
constexpr std::int64_t WaitAfterZero(std::int64_t repeats) {
    return repeats;
}

namespace rules {

// No limit: a target and chips beyond any result, and far from overflow.
inline constexpr std::int64_t kNoLimit = std::int64_t{1} << 62;

#include "Rules.inc"

// The truth tables of the rules, for one game.
namespace table {

constexpr bool RepetitionsFollowTheNumberTable() {
    for (std::uint32_t n = 0; n < kNumberCount; ++n) {
        for (std::uint32_t p = 0; p < kNumberCount; ++p) {
            // p is the latest non-zero number, or zero before any.
            const bool same[3] = {IsLowSide(n) == IsLowSide(p), IsOdd(n) == IsOdd(p),
                                  p != 0 && IsRed(n) == IsRed(p)};
            const std::uint32_t bits[3] = {kSideLow, kSideOdd, kSideColours};
            for (int k = 0; k < 3; ++k) {
                const bool goesOn = Continues(bits[k], std::uint32_t{kNumberInfo[n].sides},
                                              std::uint32_t{kNumberInfo[p].sides},
                                              std::uint32_t{kNumberInfo[n].compared});
                if (goesOn != (n == 0 || same[k]) || Repeated(goesOn, 5u) != (goesOn ? 6u : 1u)) {
                    return false;
                }
            }
        }
    }
    return true;
}
static_assert(RepetitionsFollowTheNumberTable());

constexpr bool BetsWinAsTheNumberTableSays() {
    const std::uint32_t pairs[3] = {kSideLow, kSideOdd, kSideRed};
    for (std::uint32_t n = 0; n < kNumberCount; ++n) {
        const NumberInfo& info = kNumberInfo[n];
        const char bets[3] = {info.betLowHigh, info.betEvenOdd, info.betRedBlack};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t want = Want(pairs[k], std::uint32_t{info.sides});
            for (std::uint32_t m = 0; m < kNumberCount; ++m) {
                if (Wins(Looked(pairs[k]), want, std::uint32_t{kNumberInfo[m].sides}) !=
                    (((WinMask(bets[k]) >> m) & 1u) != 0)) {
                    return false;
                }
            }
        }
    }
    return true;
}
static_assert(BetsWinAsTheNumberTableSays());
static_assert(WaitIsOver(3, 3) && !WaitIsOver(2, 3));

// Ticked pairs (L, E, R), the three lengths, repeats, whether a bet may open, and the pair that
// opens: 'L', 'E', 'R' or '-'.
struct OpenRow {
    const char* ticked;
    std::int64_t lowHigh, evenOdd, redBlack, repeats;
    bool mayOpen;
    char opens;
};
constexpr OpenRow kOpenRows[] = {
    {"LER", 3, 3, 3, 3, true, 'L'},  // equal counts: Low/High
    {"LER", 3, 3, 3, 3, false, '-'}, // a bet open, or the wait after a zero
    {"LER", 2, 3, 1, 3, true, 'E'},  // Low/High shorter than a later pair
    {"LER", 2, 2, 3, 3, true, 'R'},  {"LER", 4, 1, 1, 5, true, '-'}, // too short
    {"-ER", 5, 3, 3, 3, true, 'E'}, // Low/High unticked: the next in order
    {"L-R", 3, 5, 1, 3, true, '-'}, // an unticked longer pair still blocks Low/High
    {"L-R", 3, 5, 4, 3, true, 'R'}, // and Red/Black opens on its own
    {"LE-", 1, 3, 4, 3, true, '-'}, // an unticked Red/Black blocks both
    {"--R", 9, 9, 3, 3, true, 'R'}, // Red/Black alone never waits for the others
    {"---", 9, 9, 9, 1, true, '-'}, // nothing ticked
    {"L--", 1, 1, 1, 1, true, 'L'}, // spin 1 with repeats 1
    {"-E-", 7, 4, 4, 4, true, 'E'}, // a tie with Red/Black goes to Even/Odd
    {"-E-", 7, 4, 5, 4, true, '-'},
};
constexpr bool PairsOpenAsTheTableSays() {
    for (const OpenRow& r : kOpenRows) {
        const auto ticked = [&r](int k, char c) { return r.ticked[k] == c; };
        const PairToOpen<bool> p =
            OpenPair(r.mayOpen, ticked(0, 'L'), ticked(1, 'E'), ticked(2, 'R'), r.lowHigh,
                     r.evenOdd, r.redBlack, r.repeats);
        if ((p.open ? OfPair(p, 'L', 'E', 'R') : '-') != r.opens) {
            return false;
        }
    }
    return true;
}
static_assert(PairsOpenAsTheTableSays());

// An open bet (or none), won or lost, on zero or not, with its stake, hedge and maximum: what
// the spin pays, the stake after it, and whether it broke down or goes on.
// The starting bet is 10 but in the row of a start above the maximum.
struct SettleRow {
    bool open, won, nonZero;
    std::int64_t stake, hedge, maxBet;
    std::int64_t paid, paidHedge, paidFlat, stakeAfter;
    bool breaks, goesOn;
};
constexpr SettleRow kSettleRows[] = {
    {true, true, true, 40, 5, 320, 80, 0, 20, 40, false, false},  // a win pays the stake double
    {true, false, true, 40, 5, 320, 0, 10, 0, 80, false, true},   // a loss doubles, pays the hedge
    {true, false, false, 40, 5, 320, 0, 0, 0, 80, false, true},   // a zero takes the hedge too
    {true, false, true, 160, 5, 320, 0, 10, 0, 320, false, true}, // the maximum is still placed
    {true, false, true, 320, 5, 320, 0, 10, 0, 0, true, false},   // above it: a breakdown
    {true, false, false, 320, 5, 310, 0, 0, 0, 0, true, false},   // on a zero, no hedge paid
    {true, false, true, 100, 50, 50, 0, 100, 0, 0, true, false},  // a start above the maximum
    {true, false, true, 0, 0, 310, 0, 0, 0, 0, false, true},      // after a new maximum
    {false, false, true, 40, 5, 320, 0, 0, 0, 40, false, false},  // no bet: nothing happens
    {false, true, true, 40, 5, 320, 0, 0, 0, 40, false, false},
};
constexpr bool BetsSettleAsTheTableSays() {
    for (const SettleRow& r : kSettleRows) {
        const std::int64_t start = r.hedge == 50 ? 100 : 10;
        const Settled<bool, std::int64_t> s =
            Settle(r.open, r.won, r.nonZero, r.stake, r.hedge, r.maxBet, start);
        if (s.paid != r.paid || s.paidHedge != r.paidHedge || s.paidFlat != r.paidFlat ||
            s.stake != r.stakeAfter || s.breaks != r.breaks || s.goesOn != r.goesOn) {
            return false;
        }
    }
    return HedgeOf(10) == 5 && HedgeOf(15) == 7 && HedgeOf(1) == 0;
}
static_assert(BetsSettleAsTheTableSays());

// Whether it plays and places, the settled result, the placement, target and chips: how it
// stops ('T' target, 'R' ruined, '-' plays on).
struct StopRow {
    bool playing, placing;
    std::int64_t settled, place, target, chips;
    char stops;
};
constexpr std::int64_t kNone = kNoLimit;
constexpr StopRow kStopRows[] = {
    {true, true, 10, 10, 10, kNone, 'T'}, // the target reached exactly
    {true, true, 9, 10, 10, kNone, '-'},
    {true, true, -30, 40, kNone, 70, '-'}, // 70 chips cover 10 + 20 + 40 exactly
    {true, true, -30, 40, kNone, 69, 'R'}, // the 39 left cannot cover 40
    {true, false, -30, 0, kNone, 1, '-'},  // placing nothing ruins no one
    {true, true, 10, 40, 10, 1, 'T'},      // the target first
    {false, true, 10, 40, 10, 1, '-'},     // stopped already
};
constexpr bool LimitsStopAsTheTableSays() {
    for (const StopRow& r : kStopRows) {
        const Stop<bool> s = StopAfter(r.playing, r.placing, r.settled, r.place, r.target, r.chips);
        if ((s.target ? 'T' : s.ruined ? 'R' : '-') != r.stops || (s.target && s.ruined)) {
            return false;
        }
    }
    return true;
}
static_assert(LimitsStopAsTheTableSays());

} // namespace table

} // namespace rules

} // namespace vostrel
