// SPDX-License-Identifier: MIT
#pragma once
// The game without windows: state, spin step, progressions, board, statistics counts, display
// values and the undo ring. An ordinary object; the main window owns one, scripts and traces play
// one, and the Monte Carlo kernel is held to it.

#include <cstdint>
#include <string>
#include <string_view>

#include "Board.h"
#include "CountRows.h"
#include "GameState.h"
#include "Labels.h"
#include "Random.h"
#include "UndoRing.h"

namespace vostrel {

class FileSystem;

class Engine {
  public:
    // The state of a program start, after the main window's creation: both bankrolls at
    // BankrollBase, the generator seeded with seed.
    explicit Engine(const vostrel::Settings& settings = {}, std::uint64_t seed = 0);

    // Settings are read at the moment of use; the window keeps them current.
    vostrel::Settings& Settings() { return settings_; }
    const vostrel::Settings& Settings() const { return settings_; }

    Random& Rng() { return rng_; }

    // --- Spins -----------------------------------------------------------------------------
    // One spin with a drawn number (the spin timer's tick).
    void SpinDrawn() { SpinStep(rng_.DrawNumber()); }
    // One spin with a given number 0..36 (a click on the table); other values are refused
    // with std::invalid_argument.
    void SpinNumber(std::uint32_t n);
    // Whether every spin first saves the state into the undo ring (the windows); a Monte Carlo
    // run turns it off.
    void SetUndoEnabled(bool on) { undoEnabled_ = on; }

    // --- Handlers' engine halves -------------------------------------------------------------
    enum class Reseed { FromClock, Keep };
    // Reset: reseed, no highlight, counts "0", ring emptied, board emptied, ResetGameState,
    // ResetProgressions.
    void Reset(Reseed reseed = Reseed::FromClock);
    // A new maximum bet: when it differs from the current one, both progressions start again
    // (nothing else changes). Returns whether they did.
    bool SetMaxBet(std::int16_t max);
    // "Back" (back = true) and "Forward".
    void Navigate(bool back);
    void Back() { Navigate(true); }
    void Forward() { Navigate(false); }

    // --- Operations by name ------------------------------------------------------------------
    void ResetGameState();
    void ResetProgressions();
    void SaveSnapshot();
    void RestoreSnapshot(std::uint32_t slot);
    // Where each bankroll starts (docs/rules.md, "Money").
    std::int64_t BankrollBase() const {
        return 2 * static_cast<std::int64_t>(settings_.MaxBet) - 10;
    }

    // --- Views -------------------------------------------------------------------------------
    const GameState& State() const { return state_; }
    const CountRows& Counts() const { return counts_; }
    const vostrel::Board& Board() const { return board_; }

    std::int64_t LabelValue(Label l) const { return labels_[static_cast<int>(l)]; }
    // The caption a label shows.
    std::string LabelText(Label l) const;
    // The bet kind whose text `status` shows.
    char StatusKind() const { return statusKind_; }

    // The number highlighted on the table, or -1 for none.
    int Highlighted() const { return highlighted_; }

    // Writes a row text into a count row (a loaded file).
    void SetCountRowText(CountGrid g, std::string_view text);
    // The statistics file's Load and Save through a file interface.
    void LoadStatistics(FileSystem& fs, const std::string& path);
    void SaveStatistics(FileSystem& fs, const std::string& path) const;

    // Bets opened since the engine was made or last Reset (for summaries).
    std::uint64_t BetsOpened() const { return betsOpened_; }

    // Goes up with every change of anything shown, so a window can refresh lazily.
    std::uint64_t Generation() const { return generation_; }

  private:
    // The whole spin step with number n (0..36). Throws ConversionError / CountOverflowError from
    // the counts; earlier steps then stay done and nothing later happens.
    void SpinStep(std::uint32_t n);

    std::int64_t& L(Label l) { return labels_[static_cast<int>(l)]; }

    vostrel::Settings settings_;
    Random rng_;
    GameState state_;
    CountRows counts_;
    vostrel::Board board_;
    UndoRing ring_;
    std::int64_t labels_[kLabelCount] = {};
    char statusKind_ = 0;
    int highlighted_ = -1;
    bool undoEnabled_ = true;
    std::uint64_t betsOpened_ = 0;
    std::uint64_t generation_ = 0;
};

} // namespace vostrel
