// SPDX-License-Identifier: MIT
#include "MonteCarloScalar.h"

#include <algorithm>

#include "Numbers.h"
#include "Random.h"
#include "Rules.h"

namespace vostrel::kernel {

namespace {

// One progression's money, in 64 bits from the start (no blocks to carry), and where its
// session limits stopped it.
struct ScalarMoney {
    // win has every placement already taken off; frozen means something only once stop is set.
    std::int64_t win = 0, top = 0, bottom = 0, staked = 0, frozen = 0;
    std::uint64_t stopSpin = 0;
    StopReason stop = StopReason::None;

    // After a spin's settlement, before placing: a progression that stops keeps the settled
    // result.
    void Limit(const SessionLimits& limits, std::int64_t place, std::uint64_t spin) {
        // The first stop is final, so a later recovery or a deeper loss leaves frozen and stopSpin
        // alone.
        if (stop != StopReason::None) {
            return;
        }
        stop = StopAfter(limits, win, place);
        if (stop != StopReason::None) {
            frozen = win;
            stopSpin = spin;
        }
    }
    // Also called with 0 when no bet is open, so that top and bottom still see the settled result.
    // With a win of 10 and a placement of 4, the top is compared with 6, not 10.
    void Place(std::int64_t place) {
        win -= place;
        staked += place;
        top = std::max(top, win);
        bottom = std::min(bottom, win);
    }
    // What lies on the table is not kept here, so the caller passes it in.
    void Fill(ProgressionOutcome& o, std::int64_t onTable) const {
        o.finalWin = win;
        o.topWin = top;
        o.bottom = bottom;
        o.staked = staked;
        o.onTable = onTable;
        o.limitedWin = stop != StopReason::None ? frozen : win;
        o.stopSpin = stopSpin;
        o.stop = stop;
    }
};

// Limits is fixed at compile time so that a game without limits has no stop checks in its loop;
// every stop then stays None and limitedWin equals the final win.
template <bool Limits>
void Play(const Settings& settings, std::uint64_t seed, std::uint64_t spins, GameOutcome& out,
          const SessionLimits& limits, SpinReport* report) {
    // The hedge is worked out once from the starting bet and does not change as the stake does.
    const std::int64_t start = settings.StartBet, hedge = rules::HedgeOf(start);
    const std::int64_t maxBet = settings.MaxBet;
    const std::int64_t repeats = settings.Repeats, wait = WaitAfterZero(repeats);
    Random rng(seed);
    // The side bits of docs/rules.md's number table; the pair a bet looks at is one of them.
    std::uint32_t previousSides = kNumberInfo[0].sides;
    // Repetitions begin at 1 and their maxima at 0, so the first spin already lifts each maximum
    // to 1. With lastZero at 0, the distance to the last zero on spin 5 is 5 if none has fallen.
    std::int64_t lowHigh = 1, evenOdd = 1, redBlack = 1, lastZero = 0;
    std::int64_t maxLowHigh = 0, maxEvenOdd = 0, maxRedBlack = 0;
    bool open = false;
    // The bet's sides and its stake hold meaning only while open is true.
    std::uint32_t betLooked = 0, betWant = 0;
    std::int64_t stake = 0;
    std::uint32_t breakdowns = 0;
    std::uint64_t firstBreakdown = 0, opened = 0;
    ScalarMoney d, r, f;
    // Spins count from 1, so 0 can stand for no breakdown and no stop.
    for (std::uint64_t spin = 1; spin <= spins; ++spin) {
        if (report != nullptr && spin % kReportSpins == 0) {
            // Add may throw RunCancelled. out is written only after the loop, so a cancelled game
            // leaves it untouched.
            report->Add(kReportSpins);
        }
        const std::uint32_t n = rng.DrawNumber();
        const std::uint32_t sides = kNumberInfo[n].sides, compared = kNumberInfo[n].compared;
        const bool nonZero = n != 0;

        // Repetitions; spin 1 leaves them as they are.
        if (spin > 1) {
            // Compares with the sides of the number before, so all three counts must be brought up
            // to date before previousSides is replaced.
            lowHigh = rules::Repeated(rules::Continues(kSideLow, sides, previousSides, compared),
                                      lowHigh);
            evenOdd = rules::Repeated(rules::Continues(kSideOdd, sides, previousSides, compared),
                                      evenOdd);
            redBlack = rules::Repeated(
                rules::Continues(kSideColours, sides, previousSides, compared), redBlack);
            // Skipped on spin 1 like the counts: a zero there leaves lastZero at 0.
            lastZero = nonZero ? lastZero : static_cast<std::int64_t>(spin);
        }
        // A zero does not replace the remembered sides: after 7, 0, 9, the 9 is compared with the
        // 7.
        previousSides = nonZero ? sides : previousSides;

        // Settlement, where a bet is open: a branch that rarely goes the other way.
        if (open) {
            // Settles the bet placed on an earlier spin, before a new one may open, so that no bet
            // is settled by the number it was opened on.
            const rules::Settled<bool, std::int64_t> s = rules::Settle<bool, std::int64_t>(
                true, rules::Wins(betLooked, betWant, sides), nonZero, stake, hedge, maxBet, start);
            // Stakes and hedge were taken off in Place, so what is paid is added whole. The
            // modified system gets the hedge's payment on top of the same stake's.
            d.win += s.paid;
            r.win += s.paid + s.paidHedge;
            f.win += s.paidFlat;
            stake = s.stake;
            // A bet that ends here clears open, which lets a new one open on this same spin.
            open = s.goesOn;
            if (s.breaks) {
                ++breakdowns;
                // Only the first breakdown's spin is kept; later ones just raise the count.
                firstBreakdown = firstBreakdown != 0 ? firstBreakdown : spin;
            }
        }

        // A new bet, where one may open: the pair is only worked out then, and only where a
        // repetition is long enough, as the pair's must be.
        const bool mayOpen = !open &&
                             rules::WaitIsOver(static_cast<std::int64_t>(spin) - lastZero, wait) &&
                             std::max({lowHigh, evenOdd, redBlack}) >= repeats;
        const rules::PairToOpen<bool> pair =
            mayOpen ? rules::OpenPair<bool, std::int64_t>(true, settings.LowHigh, settings.EvenOdd,
                                                          settings.RedBlack, lowHigh, evenOdd,
                                                          redBlack, repeats)
                    : rules::PairToOpen<bool>{false, false, false};
        if (pair.open) {
            // Picks the side bit that belongs to the one pair chosen.
            const std::uint32_t bet = rules::OfPair(pair, kSideLow, kSideOdd, kSideRed);
            betLooked = rules::Looked(bet);
            // Worked out from the number just drawn and then kept, so later spins are judged by
            // the same wanted side until the bet ends.
            betWant = rules::Want(bet, sides);
            stake = start;
            open = true;
            ++opened;
        }

        // Covers a bet that goes on as well as one just opened. With a start bet of 5 and a stake
        // grown to 20, the Martingale places 20, the modified system 20 plus the hedge, and the
        // flat bet 5.
        const bool placed = open;
        const std::int64_t placeD = placed ? stake : 0, placeF = placed ? start : 0;
        const std::int64_t placeR = placeD + (placed ? hedge : 0);
        if constexpr (Limits) {
            // Must run before Place, while win is still the settled result; afterwards the new
            // placement would count as lost already.
            d.Limit(limits, placeD, spin);
            r.Limit(limits, placeR, spin);
            f.Limit(limits, placeF, spin);
        }
        d.Place(placeD);
        r.Place(placeR);
        f.Place(placeF);
        // Repetitions are recorded on every spin, whether or not a bet is open.
        maxLowHigh = std::max(maxLowHigh, lowHigh);
        maxEvenOdd = std::max(maxEvenOdd, evenOdd);
        maxRedBlack = std::max(maxRedBlack, redBlack);
    }
    // Reports the rest that the loop did not: of 100000 spins, 65536 were added inside and 34464
    // are added here.
    if (report != nullptr && spins % kReportSpins != 0) {
        report->Add(spins % kReportSpins);
    }
    // Nothing has changed stake or open since the last placement, so they still tell what lies on
    // the table. A game of 0 spins has no bet open and gives 0.
    d.Fill(out.martingale, open ? stake : 0);
    r.Fill(out.modified, open ? stake + hedge : 0);
    f.Fill(out.flat, open ? start : 0);
    out.martingale.breakdowns = out.modified.breakdowns = breakdowns;
    out.martingale.firstBreakdownSpin = out.modified.firstBreakdownSpin = firstBreakdown;
    // Written out, since the caller's outcome may still hold the figures of an earlier game.
    out.flat.breakdowns = 0;
    out.flat.firstBreakdownSpin = 0;
    out.betsOpened = opened;
    out.maxRepetitions[0] = maxLowHigh;
    out.maxRepetitions[1] = maxEvenOdd;
    out.maxRepetitions[2] = maxRedBlack;
}

} // namespace

void PlayScalarGame(const Settings& settings, std::uint64_t seed, std::uint64_t spins,
                    GameOutcome& out, const SessionLimits& limits, SpinReport* report) {
    // Either limit alone is enough to need the checking loop; both loops play the same game.
    if (limits.Any()) {
        Play<true>(settings, seed, spins, out, limits, report);
    } else {
        Play<false>(settings, seed, spins, out, limits, report);
    }
}

} // namespace vostrel::kernel
