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

#define VOSTREL_RULE [[gnu::always_inline]] constexpr

namespace vostrel {

// Spins after a zero on which no bet opens (docs/rules.md, "The wait after a zero"): a bet may
// open on spin s after a zero on spin z only when s >= z + WaitAfterZero(repeats).
constexpr std::int64_t WaitAfterZero(std::int64_t repeats) {
    return repeats;
}

namespace rules {

// The kernel's lanes pass vectors to these rules, which are always inlined into code compiled for
// the lanes' unit: no vector crosses a real call, so the ABI note about wide vectors does not
// apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Conditions: c ? a : b, not, and, or, for bool and for lanes alike.
template <class M, class V> VOSTREL_RULE V Pick(M c, V a, V b) {
    return c ? a : b;
}
template <class M> VOSTREL_RULE M Not(M c) {
    if constexpr (std::is_same_v<M, bool>) {
        return !c;
    } else {
        return ~c;
    }
}
template <class M> VOSTREL_RULE M And(M a, M b) {
    return static_cast<M>(a & b);
}
template <class M> VOSTREL_RULE M Or(M a, M b) {
    return static_cast<M>(a | b);
}

// Repetitions ("Repetitions"): a pair's repetition goes on when the number is on the same side of
// the pair as the latest non-zero number before it; a zero, compared on no side, continues all
// three. pairBits are kSideLow, kSideOdd or kSideColours; compared is NumberInfo::compared.
template <class V> VOSTREL_RULE auto Continues(V pairBits, V sides, V previous, V compared) {
    return ((sides ^ previous) & compared & pairBits) == V{};
}
// The repetition after the spin: one more, or a new one of 1.
template <class M, class V> VOSTREL_RULE V Repeated(M continues, V count) {
    return Pick(continues, count, V{}) + 1;
}

// The wait after a zero ("The wait after a zero").
template <class V> VOSTREL_RULE auto WaitIsOver(V sinceZero, V wait) {
    return sinceZero >= wait;
}

// The pair a bet opens on ("Opening a bet", "The order of the pairs"): Low/High before Even/Odd
// before Red/Black, a pair only when it is ticked, has repeated at least `repeats` times and no
// pair after it in that order, ticked or not, is longer. The first ticked pair that no later one
// is longer than is the only one that can open: where it is too short, so is every pair after it.
// The pair is Low/High where lowHigh holds, else Even/Odd where evenOdd, else Red/Black.
template <class M> struct PairToOpen { M open, lowHigh, evenOdd; };
template <class M, class V>
VOSTREL_RULE PairToOpen<M> OpenPair(M mayOpen, M tickedLowHigh, M tickedEvenOdd, M tickedRedBlack,
                                    V lowHigh, V evenOdd, V redBlack, V repeats) {
    const M firstLowHigh =
        And(tickedLowHigh, Not(static_cast<M>(Or<M>(evenOdd > lowHigh, redBlack > lowHigh))));
    const M firstEvenOdd = And(tickedEvenOdd, Not(static_cast<M>(redBlack > evenOdd)));
    const V length = Pick(firstLowHigh, lowHigh, Pick(firstEvenOdd, evenOdd, redBlack));
    const M any = Or(firstLowHigh, Or(firstEvenOdd, tickedRedBlack));
    return {And(mayOpen, And(any, static_cast<M>(length >= repeats))), firstLowHigh, firstEvenOdd};
}
// Of three values, one for each pair, that of the pair chosen.
template <class M, class V>
VOSTREL_RULE V OfPair(const PairToOpen<M>& p, V lowHigh, V evenOdd, V redBlack) {
    return Pick(p.lowHigh, lowHigh, Pick(p.evenOdd, evenOdd, redBlack));
}

// A bet on a pair (kSideLow, kSideOdd or kSideRed) opened against a number of these sides needs
// the other side's bit; it looks at the pair's bit and at zero's own, so that zero never wins;
// a number wins it when the bits it looks at are those it needs ("Opening a bet", "Settlement").
template <class V> VOSTREL_RULE V Want(V pair, V sides) {
    return pair & ~sides;
}
template <class V> VOSTREL_RULE V Looked(V pair) {
    return pair | kSideColourless;
}
template <class V> VOSTREL_RULE auto Wins(V looked, V want, V sides) {
    return (sides & looked) == want;
}

// The hedge of the modified Martingale: half the starting bet, rounded down ("The modified
// Martingale").
template <class V> VOSTREL_RULE V HedgeOf(V start) {
    return start >> 1;
}

// Settlement of an open bet by a spin ("Settlement", "The Martingale", "The modified Martingale",
// "Breakdowns"): a win pays the stake double to both systems; a loss doubles the stake and pays
// the hedge on the other side double unless the number is zero; a doubled stake above the
// maximum breaks down, and nothing more is placed. stake after the spin: doubled, 0 on a
// breakdown, as it was on a win.
// The flat bet stakes the starting bet on every spin of the bet and is paid double on a win.
template <class M, class V> struct Settled {
    V paid;      // to each system's stake
    V paidHedge; // to the modified system's hedge
    V paidFlat;  // to the flat bet
    V stake;
    M breaks, goesOn;
};
template <class M, class V>
VOSTREL_RULE Settled<M, V> Settle(M open, M won, M nonZero, V stake, V hedge, V maxBet, V start) {
    const M wins = And(open, won);
    const M lost = And(open, Not(won));
    const V twice = stake + stake;
    const M breaks = And(lost, static_cast<M>(twice > maxBet));
    return {Pick(wins, twice, V{}),
            Pick(And(lost, nonZero), hedge + hedge, V{}),
            Pick(wins, start + start, V{}),
            Pick(lost, Pick(breaks, V{}, twice), stake),
            breaks,
            And(lost, Not(breaks))};
}

// Session limits (docs/rules.md, "Session limits and the flat bet"): once a spin is settled at
// `settled`, a progression still playing stops, left winning, when that reaches its target, or
// ruined when it is about to place `place` (placing) and its chips cannot cover it. Without a
// limit, callers pass a target and chips beyond any result.
inline constexpr std::int64_t kNoLimit = std::int64_t{1} << 62;
template <class M> struct Stop { M target, ruined; };
template <class M, class V>
VOSTREL_RULE Stop<M> StopAfter(M playing, M placing, V settled, V place, V target, V chips) {
    const M hit = And(playing, static_cast<M>(settled >= target));
    return {hit,
            And(And(playing, Not(hit)), And(placing, static_cast<M>(place - chips > settled)))};
}

#pragma GCC diagnostic pop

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
