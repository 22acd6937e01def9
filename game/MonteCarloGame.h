// SPDX-License-Identifier: MIT
#pragma once
// One Monte Carlo game: drawn numbers played with the settings, keeping only the figures a
// Monte Carlo result reports. The games are played by the kernel of MonteCarloKernel.h, several
// side by side; settings outside the window's ranges go through the engine.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>

#include "Engine.h"
#include "GameState.h"
#include "Rules.h"

namespace vostrel {

// A player's session limits, applied to each progression on its own while the game itself plays
// on unchanged; 0 means no limit.
struct SessionLimits {
    // Chips a progression may lose: it is ruined, and stops, when what is left of them cannot
    // cover its next placement (the stake, and the hedge for the modified system).
    std::int64_t bankroll = 0;
    // A progression stops, left winning, once its settled result after a spin reaches this.
    std::int64_t target = 0;

    bool Any() const { return bankroll != 0 || target != 0; }
    bool operator==(const SessionLimits&) const = default;
};

// Thrown out of a run whose cancel flag was raised: nothing of its games is kept.
class RunCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "the run was cancelled"; }
};

// Where games report the spins they have played while they play, for a progress display: each
// game at least every kReportSpins of its spins, so that one long game moves it too. One report
// per thread; many may add to the same counter. A report is also where a run learns that it is
// to stop: the games check no flag of their own, so cancelling costs their loops nothing.
inline constexpr std::uint64_t kReportSpins = std::uint64_t{1} << 16;
class SpinReport {
  public:
    explicit SpinReport(std::atomic<std::uint64_t>& spins,
                        const std::atomic<bool>* cancel = nullptr)
        : spins_(spins), cancel_(cancel) {}
    // Throws RunCancelled once the cancel flag is up.
    void Add(std::uint64_t spins) {
        spins_.fetch_add(spins, std::memory_order_relaxed);
        ++reports_;
        if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
            throw RunCancelled();
        }
    }
    // How many times spins were added.
    std::uint64_t Reports() const { return reports_; }

  private:
    std::atomic<std::uint64_t>& spins_;
    const std::atomic<bool>* cancel_;
    std::uint64_t reports_ = 0;
};

enum class StopReason : std::uint8_t { None, Ruined, Target };

struct ProgressionOutcome {
    std::int64_t finalWin = 0; // the actual win after the last spin ("ap" display)
    std::int64_t topWin = 0;   // the top win display ("csp")
    std::int64_t bottom = 0;   // the bottom display ("mp")
    std::uint32_t breakdowns = 0;
    std::uint64_t firstBreakdownSpin = 0; // 1-based spin of the first breakdown, 0 for none
    std::int64_t staked = 0;              // every stake and hedge placed
    std::int64_t onTable = 0; // of those, what is still on the table after the last spin
    // Under the session limits: the result, frozen when the progression stopped.
    std::int64_t limitedWin = 0;
    std::uint64_t stopSpin = 0; // 1-based spin on which it stopped, 0 while playing
    StopReason stop = StopReason::None;

    // The final result with the stakes still on the table handed back.
    std::int64_t SettledWin() const { return finalWin + onTable; }
    std::int64_t SettledStaked() const { return staked - onTable; }

    bool operator==(const ProgressionOutcome&) const = default;
};

struct GameOutcome {
    ProgressionOutcome martingale, modified;
    // The same bets on the same spins with the starting bet every spin: no doubling, no hedge,
    // no breakdown of its own (a bet that breaks down still ends).
    ProgressionOutcome flat;
    std::uint64_t betsOpened = 0;
    std::int64_t maxRepetitions[3] = {0, 0, 0}; // Low/High, Even/Odd, Red/Black, with zero

    bool operator==(const GameOutcome&) const = default;
};

// Plays one game of `spins` numbers drawn by a generator seeded with seed, from the state of a
// program start.
GameOutcome PlayGame(const Settings& settings, std::uint64_t seed, std::uint64_t spins,
                     const SessionLimits& limits = {});

// Plays games side by side: out[i] is PlayGame(settings, seeds[i], spins).
// Adds the spins played to report, when there is one, as they are played.
void PlayGames(const Settings& settings, std::span<const std::uint64_t> seeds, std::uint64_t spins,
               std::span<GameOutcome> out, const SessionLimits& limits = {},
               SpinReport* report = nullptr);

// How many games PlayGames plays in one group of lanes on this processor with these settings: a
// thread with fewer games than this leaves lanes empty, and one with twice as many plays two
// groups side by side.
std::size_t GamesSideBySide(const Settings& settings);

// Plays one game's numbers with several settings: out[i] is PlayGame(settings[i], seed, spins).
// The numbers are drawn once for all settings side by side.
void PlaySettings(std::span<const Settings> settings, std::uint64_t seed, std::uint64_t spins,
                  std::span<GameOutcome> out, const SessionLimits& limits = {},
                  SpinReport* report = nullptr);

// The same game played through the whole engine, as the windows play it; the reference that the
// faster play above is held to.
GameOutcome PlayGameOnEngine(const Settings& settings, std::uint64_t seed, std::uint64_t spins,
                             const SessionLimits& limits = {});

// Why a progression stops once a spin is settled at settled, before it places place anew
// (docs/rules.md, "Session limits and the flat bet"): it reached its target, or cannot cover
// the placement; None when it plays on.
constexpr StopReason StopAfter(const SessionLimits& limits, std::int64_t settled,
                               std::int64_t place) {
    // No result comes near 2^62, so a limit held within it means the same and cannot overflow.
    const auto held = [](std::int64_t v) {
        return v == 0 ? rules::kNoLimit : std::clamp(v, -rules::kNoLimit, rules::kNoLimit);
    };
    const rules::Stop<bool> s = rules::StopAfter(true, place > 0, settled, place,
                                                 held(limits.target), held(limits.bankroll));
    return s.target ? StopReason::Target : s.ruined ? StopReason::Ruined : StopReason::None;
}

// Follows one progression's money and its session limits from what the game does, spin by
// spin: the reference for the kernel, and the limits of single games.
class MoneyWatch {
  public:
    explicit MoneyWatch(const SessionLimits& limits) : limits_(limits) {}
    // After a spin: placed is what the progression put on the table in it (every earlier
    // placement was settled by it), win its actual win after the spin.
    void AfterSpin(std::uint64_t spin, std::int64_t placed, std::int64_t win);
    // Into o: staked, onTable, limitedWin, stopSpin and stop, with o.finalWin already set.
    void Fill(ProgressionOutcome& o) const;
    bool Playing() const { return stop_ == StopReason::None; }
    StopReason Stop() const { return stop_; }
    std::uint64_t StopSpin() const { return stopSpin_; }
    std::int64_t LimitedWin() const { return limited_; }

  private:
    SessionLimits limits_;
    std::int64_t staked_ = 0, onTable_ = 0, limited_ = 0;
    std::uint64_t stopSpin_ = 0;
    StopReason stop_ = StopReason::None;
};

// A game on the engine with its session limits and the flat bet followed spin by spin, from the
// state of a program start: PlayGameOnEngine's game, and the rule book's worked examples.
class WatchedGame {
  public:
    WatchedGame(const Settings& settings, std::uint64_t seed, const SessionLimits& limits = {});
    // One spin: the number given, or a drawn one.
    void Spin(std::optional<std::uint32_t> number = std::nullopt);
    Engine& Game() { return engine_; }
    const Engine& Game() const { return engine_; }
    // The figures so far.
    GameOutcome Outcome() const;

  private:
    Engine engine_;
    MoneyWatch watch_[3]; // Martingale, modified, flat
    std::int64_t flatStake_;
    std::int64_t flat_ = 0, flatTop_ = 0, flatBottom_ = 0;
    std::uint64_t spins_ = 0, firstBreakdown_ = 0;
};

} // namespace vostrel
