// SPDX-License-Identifier: MIT
#include "MonteCarloGame.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "Engine.h"
#include "Limits.h"
#include "MonteCarloKernel.h"
#include "Numbers.h"

namespace vostrel {

namespace {

// The settings the window's controls allow; the kernel's arithmetic is exact for these. Any
// other settings or limits, or a game longer than the kernel plays, go through the engine.
bool KernelPlays(const Settings& s, std::uint64_t spins, const SessionLimits& limits) {
    // Both ends count as inside: a start bet of 1 or 100 still plays in the kernel, 0 or 101 goes
    // to the engine.
    const auto within = [](std::int16_t v, SettingRange r) { return v >= r.min && v <= r.max; };
    // A limit of 0, which means none, passes; a negative one does not, so it is left to the
    // engine.
    const auto limit = [](std::int64_t v) { return v >= 0 && v <= kernel::kMaxLimit; };
    return spins <= kernel::kMaxKernelSpins && within(s.StartBet, kStartBetRange) &&
           within(s.MaxBet, kMaxBetRange) && within(s.Repeats, kRepeatsRange) &&
           limit(limits.bankroll) && limit(limits.target);
}

// Lanes are filled from small batches so that no game needs memory of its own.
constexpr std::size_t kBatch = 64;

} // namespace

// Staked chips and chips on the table go on being followed after a stop, because the game itself
// plays on; only the limited result and its spin freeze. That is why the two sums are updated
// before the early return.
void MoneyWatch::AfterSpin(std::uint64_t spin, std::int64_t placed, std::int64_t win) {
    staked_ += placed;
    onTable_ = placed;
    if (stop_ != StopReason::None) {
        return;
    }
    // What the progression holds once the spin is settled, before it places anything anew.
    const std::int64_t settled = win + placed;
    // The stop is judged on the result before the new placement. With a win of 6 after placing 4,
    // the settled result is 10, so a target of 10 is reached although the display shows 6. If
    // target and ruin both hold, StopAfter answers Target.
    stop_ = StopAfter(limits_, settled, placed);
    if (stop_ != StopReason::None) {
        limited_ = settled;
        stopSpin_ = spin;
    }
}

// Reads o.finalWin for a progression that never stopped, so the caller writes that field first.
void MoneyWatch::Fill(ProgressionOutcome& o) const {
    o.staked = staked_;
    o.onTable = onTable_;
    o.limitedWin = stop_ == StopReason::None ? o.finalWin : limited_;
    o.stopSpin = stopSpin_;
    o.stop = stop_;
}

// Each of the three watches gets its own copy of the limits, so one progression's stop leaves the
// others playing. The stake is widened through 32 unsigned bits: a start bet of -1 becomes
// 4294967295, not -1.
WatchedGame::WatchedGame(const Settings& settings, std::uint64_t seed, const SessionLimits& limits)
    : engine_(settings, seed), watch_{MoneyWatch(limits), MoneyWatch(limits), MoneyWatch(limits)},
      // The flat stake is the first stake of every bet, as the progressions place it.
      flatStake_(static_cast<std::int64_t>(
          static_cast<std::uint32_t>(static_cast<std::int32_t>(settings.StartBet)))) {
    // Nothing in this class steps a game back, so the undo ring would be filled for no use.
    engine_.SetUndoEnabled(false);
}

// Lets the engine play the spin, then works out the flat bet beside it from the engine's state and
// hands each progression's placement and result to its watch.
void WatchedGame::Spin(std::optional<std::uint32_t> number) {
    // Copied before the spin, which may settle this bet and open another: the flat win must be
    // judged by the bet that lay on the table when the number fell.
    const bool wasOpen = engine_.State().BetOpen;
    const char kind = engine_.State().BetKind;
    if (number) {
        engine_.SpinNumber(*number);
    } else {
        engine_.SpinDrawn();
    }
    // Counted from 1, which leaves 0 free to mean that no breakdown has happened yet.
    const std::uint64_t s = ++spins_;
    const GameState& st = engine_.State();
    if (firstBreakdown_ == 0 && st.Bet.Breakdowns != 0) {
        firstBreakdown_ = s;
    }
    const std::uint32_t n = st.CurrentNumber;
    // Bit n of a kind's mask tells whether number n wins for it; number 7 is looked up in bit 7.
    if (wasOpen && ((kWinMaskByKind.mask[static_cast<unsigned char>(kind)] >> n) & 1u) != 0) {
        // The stake was taken off when it was placed, so a win returns it doubled: with a stake of
        // 5, -5 and then +10 leave +5.
        flat_ += 2 * flatStake_;
    }
    // Placed anew on every spin that ends with a bet open, whether that bet goes on or has just
    // opened.
    const std::int64_t flatPlaced = st.BetOpen ? flatStake_ : 0;
    flat_ -= flatPlaced;
    // Top and bottom are taken after the placement and start from 0, so the top is never negative
    // and the bottom never positive.
    flatTop_ = std::max(flatTop_, flat_);
    flatBottom_ = std::min(flatBottom_, flat_);
    const std::int64_t placedD = st.BetOpen ? st.MartingaleRecord().Placed() : 0;
    const std::int64_t placedR = st.BetOpen ? st.ModifiedMartingaleRecord().Placed() : 0;
    // The watches come last, since they need the results with this spin's placements already taken
    // off.
    watch_[0].AfterSpin(s, placedD, engine_.LabelValue(Label::martingaleActualWin));
    watch_[1].AfterSpin(s, placedR, engine_.LabelValue(Label::modifiedActualWin));
    watch_[2].AfterSpin(s, flatPlaced, flat_);
}

// Changes nothing, so it may be asked between spins as well as at the end.
GameOutcome WatchedGame::Outcome() const {
    GameOutcome g;
    const Label labels[2][3] = {
        {Label::martingaleActualWin, Label::martingaleTopWin, Label::martingaleBottom},
        {Label::modifiedActualWin, Label::modifiedTopWin, Label::modifiedBottom}};
    ProgressionOutcome* p[2] = {&g.martingale, &g.modified};
    for (int i = 0; i < 2; ++i) {
        p[i]->finalWin = engine_.LabelValue(labels[i][0]);
        p[i]->topWin = engine_.LabelValue(labels[i][1]);
        p[i]->bottom = engine_.LabelValue(labels[i][2]);
        // Both progressions follow the same bet and so share its breakdown figures; the flat bet
        // keeps the zeros it starts with.
        p[i]->breakdowns = engine_.State().Bet.Breakdowns;
        p[i]->firstBreakdownSpin = firstBreakdown_;
    }
    g.flat.finalWin = flat_;
    g.flat.topWin = flatTop_;
    g.flat.bottom = flatBottom_;
    // Fill has to follow the loop and the flat figures above, because it may copy finalWin into
    // limitedWin.
    watch_[0].Fill(g.martingale);
    watch_[1].Fill(g.modified);
    watch_[2].Fill(g.flat);
    g.betsOpened = engine_.BetsOpened();
    const Label maxima[3] = {Label::maxLowHighRepeats, Label::maxEvenOddRepeats,
                             Label::maxRedBlackRepeats};
    for (int i = 0; i < 3; ++i) {
        g.maxRepetitions[i] = engine_.LabelValue(maxima[i]);
    }
    return g;
}

GameOutcome PlayGameOnEngine(const Settings& settings, std::uint64_t seed, std::uint64_t spins,
                             const SessionLimits& limits) {
    WatchedGame game(settings, seed, limits);
    for (std::uint64_t s = 0; s < spins; ++s) {
        game.Spin();
    }
    return game.Outcome();
}

GameOutcome PlayGame(const Settings& settings, std::uint64_t seed, std::uint64_t spins,
                     const SessionLimits& limits) {
    if (!KernelPlays(settings, spins, limits)) {
        return PlayGameOnEngine(settings, seed, spins, limits);
    }
    GameOutcome g;
    kernel::PlayLanes(kernel::Path::Plain, &settings, &seed, 1, spins, &g, limits);
    return g;
}

void PlayGames(const Settings& settings, std::span<const std::uint64_t> seeds, std::uint64_t spins,
               std::span<GameOutcome> out, const SessionLimits& limits, SpinReport* report) {
    if (!KernelPlays(settings, spins, limits)) {
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            out[i] = PlayGameOnEngine(settings, seeds[i], spins, limits);
            // Add may throw RunCancelled; the entries of out after this game are then left
            // unwritten.
            if (report != nullptr) {
                report->Add(spins);
            }
        }
        return;
    }
    // The kernel wants settings for every lane, so one filled array serves all batches.
    std::array<Settings, kBatch> same;
    same.fill(settings);
    for (std::size_t i = 0; i < seeds.size(); i += kBatch) {
        // The last batch takes what is left: 150 seeds play as 64, 64 and 22.
        const std::size_t n = std::min(kBatch, seeds.size() - i);
        kernel::PlayLanes(kernel::ChosenPath(), same.data(), seeds.data() + i, n, spins,
                          out.data() + i, limits, report);
    }
}

std::size_t GamesSideBySide(const Settings& settings) {
    return kernel::GroupLanes(kernel::ChosenPath(), settings);
}

void PlaySettings(std::span<const Settings> settings, std::uint64_t seed, std::uint64_t spins,
                  std::span<GameOutcome> out, const SessionLimits& limits, SpinReport* report) {
    // Every lane gets the same seed, so all settings meet the same numbers.
    std::array<std::uint64_t, kBatch> seeds;
    seeds.fill(seed);
    std::array<Settings, kBatch> batch;
    std::array<std::size_t, kBatch> where{};
    std::array<GameOutcome, kBatch> results;
    // The outer loop has no step of its own: the inner one moves i on by at least one each time,
    // as n starts at 0.
    for (std::size_t i = 0; i < settings.size();) {
        std::size_t n = 0;
        for (; i < settings.size() && n < kBatch; ++i) {
            if (KernelPlays(settings[i], spins, limits)) {
                // Only kernel games take a slot, and where remembers their places. If settings 0
                // and 2 suit the kernel and 1 does not, batch holds 0 and 2, where starts with 0,
                // 2, and out[1] is written by the engine at once.
                batch[n] = settings[i];
                where[n++] = i;
            } else {
                out[i] = PlayGameOnEngine(settings[i], seed, spins, limits);
                if (report != nullptr) {
                    report->Add(spins);
                }
            }
        }
        // A stretch whose settings all went to the engine leaves the batch empty.
        if (n > 0) {
            kernel::PlayLanes(kernel::ChosenPath(), batch.data(), seeds.data(), n, spins,
                              results.data(), limits, report);
            for (std::size_t k = 0; k < n; ++k) {
                out[where[k]] = results[k];
            }
        }
    }
}

} // namespace vostrel
