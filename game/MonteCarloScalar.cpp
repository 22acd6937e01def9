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
    // win is net of the money still on the table, since Place deducts a stake as soon as it is
    // laid.
    std::int64_t win = 0, top = 0, bottom = 0, staked = 0, frozen = 0;
    // 0 means not stopped, which is unambiguous because spins count from 1.
    std::uint64_t stopSpin = 0;
    StopReason stop = StopReason::None;

    // After a spin's settlement, before placing: a progression that stops keeps the settled
    // result.
    void Limit(const SessionLimits& limits, std::int64_t place, std::uint64_t spin) {
        // The first stop is final; later spins must not overwrite its reason, spin or result.
        if (stop != StopReason::None) {
            return;
        }
        stop = StopAfter(limits, win, place);
        if (stop != StopReason::None) {
            // Only a copy is frozen. The progression plays on in win, so finalWin tells how the
            // game ended without limits and limitedWin how it ended with them.
            frozen = win;
            stopSpin = spin;
        }
    }
    void Place(std::int64_t place) {
        win -= place;
        staked += place;
        // Extremes are taken after the new stake is deducted. Place is called on spins without a
        // bet too, with 0, so that a settled win still reaches top.
        top = std::max(top, win);
        bottom = std::min(bottom, win);
    }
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

template <bool Limits>
void Play(const Settings& settings, std::uint64_t seed, std::uint64_t spins, GameOutcome& out,
          const SessionLimits& limits, SpinReport* report) {
    // The hedge is half the start bet rounded down, so 5 gives 2. Unlike the stake it is never
    // doubled.
    const std::int64_t start = settings.StartBet, hedge = start >> 1, maxBet = settings.MaxBet;
    const std::int64_t repeats = settings.Repeats, wait = WaitAfterZero(repeats);
    Random rng(seed);
    // The side bits of docs/rules.md's number table; the pair a bet looks at is one of them.
    std::uint32_t previousSides = kNumberInfo[0].sides;
    std::int64_t lowHigh = 1, evenOdd = 1, redBlack = 1, lastZero = 0;
    std::int64_t maxLowHigh = 0, maxEvenOdd = 0, maxRedBlack = 0;
    std::uint32_t betPair = 0, betWant = 0;
    std::int64_t stake = 0;
    std::uint32_t breakdowns = 0;
    std::uint64_t firstBreakdown = 0, opened = 0;
    ScalarMoney d, r, f;
    for (std::uint64_t spin = 1; spin <= spins; ++spin) {
        if (report != nullptr && spin % kReportSpins == 0) {
            report->Add(kReportSpins);
        }
        const std::uint32_t n = rng.DrawNumber();
        const std::uint32_t sides = kNumberInfo[n].sides;
        const bool nonZero = n != 0;

        // Repetitions (docs/rules.md, "Repetitions"): zero continues all three.
        if (spin > 1) {
            // The XOR leaves the bits in which the two numbers differ. For 3 (red, odd, low: 7)
            // followed by 12 (red, even, low: 6) that is 1, so evenOdd restarts at 1 and the other
            // two counts grow.
            const std::uint32_t differ = (sides ^ previousSides) & kNumberInfo[n].compared;
            lowHigh = (differ & kSideLow) != 0 ? 1 : lowHigh + 1;
            evenOdd = (differ & kSideOdd) != 0 ? 1 : evenOdd + 1;
            redBlack = (differ & kSideColours) != 0 ? 1 : redBlack + 1;
            lastZero = nonZero ? lastZero : static_cast<std::int64_t>(spin);
        }
        // Zero is not remembered, so the number after it is compared with the last one before it.
        previousSides = nonZero ? sides : previousSides;

        // Settlement ("Settlement", "The Martingale", "The modified Martingale", "Breakdowns").
        if (betPair != 0) {
            // Wins when the number's bit of the bet pair equals the wanted one. Zero needs its own
            // test, because its side bits include low and would otherwise win a bet on low.
            if (nonZero && ((sides ^ betWant) & betPair) == 0) {
                // Place has already deducted the stake, so paying it twice leaves a gain of one
                // stake.
                d.win += 2 * stake;
                r.win += 2 * stake;
                f.win += 2 * start;
                betPair = 0;
            } else {
                // The hedge lies on the opposite side and wins when the main bet loses, except on
                // zero, where both lose. With a start bet of 10, the first spin of a bet nets the
                // modified progression +5, -5, or -15 on zero.
                r.win += nonZero ? 2 * hedge : 0;
                stake *= 2;
                // With a start bet of 10 and a maximum of 100 the stakes run 10, 20, 40, 80; the
                // fourth loss would need 160 and is a breakdown. Clearing betPair lets a new bet
                // open on this same spin.
                if (stake > maxBet) {
                    stake = 0;
                    betPair = 0;
                    ++breakdowns;
                    firstBreakdown = firstBreakdown != 0 ? firstBreakdown : spin;
                }
            }
        }

        // A new bet ("Opening a bet", "The order of the pairs", "The wait after a zero").
        if (betPair == 0 && static_cast<std::int64_t>(spin) >= lastZero + wait) {
            // The longest run decides, and ties go to the earlier pair: counts 5, 5, 4 open
            // low/high. Counts of pairs switched off still take part in the comparisons.
            if (settings.LowHigh && lowHigh >= repeats && lowHigh >= evenOdd &&
                lowHigh >= redBlack) {
                betPair = kSideLow;
            } else if (settings.EvenOdd && evenOdd >= repeats && evenOdd >= redBlack) {
                betPair = kSideOdd;
            } else if (settings.RedBlack && redBlack >= repeats) {
                betPair = kSideRed;
            }
            if (betPair != 0) {
                // The bet goes against the run: after a low number the low bit is wanted clear, so
                // a high number wins.
                betWant = ~sides & betPair;
                stake = start;
                ++opened;
            }
        }

        // A lost bet that did not break down is still open here, so its doubled stake is placed
        // again.
        const bool placed = betPair != 0;
        const std::int64_t placeD = placed ? stake : 0, placeF = placed ? start : 0;
        const std::int64_t placeR = placeD + (placed ? hedge : 0);
        // Must run between settlement and Place, so that the limits see the settled win and the
        // stake about to be laid. The progressions share one bet but stop independently.
        if constexpr (Limits) {
            d.Limit(limits, placeD, spin);
            r.Limit(limits, placeR, spin);
            f.Limit(limits, placeF, spin);
        }
        d.Place(placeD);
        r.Place(placeR);
        f.Place(placeF);
        maxLowHigh = std::max(maxLowHigh, lowHigh);
        maxEvenOdd = std::max(maxEvenOdd, evenOdd);
        maxRedBlack = std::max(maxRedBlack, redBlack);
    }
    // The loop reports whole blocks only; this remainder brings the total to exactly spins.
    if (report != nullptr && spins % kReportSpins != 0) {
        report->Add(spins % kReportSpins);
    }
    const bool open = betPair != 0;
    d.Fill(out.martingale, open ? stake : 0);
    r.Fill(out.modified, open ? stake + hedge : 0);
    f.Fill(out.flat, open ? start : 0);
    // Both progressions follow the same doubling stake and so break down together; the flat bet
    // never doubles.
    out.martingale.breakdowns = out.modified.breakdowns = breakdowns;
    out.martingale.firstBreakdownSpin = out.modified.firstBreakdownSpin = firstBreakdown;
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
    // Choosing once here keeps the limit checks out of the loop of a game without limits.
    if (limits.Any()) {
        Play<true>(settings, seed, spins, out, limits, report);
    } else {
        Play<false>(settings, seed, spins, out, limits, report);
    }
}

} // namespace vostrel::kernel
