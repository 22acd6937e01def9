// SPDX-License-Identifier: MIT
#pragma once
// The state that the spin step carries from one spin to the next (with the bet the two
// progressions share and each progression's own money), and the settings the game reads from
// the window.

#include <cstdint>

namespace vostrel {

// What the two progressions share: they play the same stakes on the one open bet and break down
// together, so stake and breakdowns are held once.
struct BetRecord {
    std::uint32_t Stake = 0;      // on the chance of the open bet for the coming spin
    std::uint32_t Breakdowns = 0; // since the last reset

    bool operator==(const BetRecord&) const = default;
};

// The plain Martingale's own: its money. Money is held in 64 bits so that a long run of
// breakdowns shows its true result instead of wrapping.
struct MartingaleState {
    std::int64_t Bankroll = 0;

    bool operator==(const MartingaleState&) const = default;
};

// The modified Martingale's own: its money and its hedge on the opposite chance.
struct ModifiedMartingaleState {
    std::int64_t Bankroll = 0;
    std::uint32_t Hedge = 0;

    bool operator==(const ModifiedMartingaleState&) const = default;
};

// One progression's record read whole: the shared bet with the progression's own money and
// hedge (the plain Martingale's hedge is 0). A value, for reports and comparisons.
struct ProgressionState {
    std::int64_t Bankroll = 0;
    std::uint32_t Breakdowns = 0;
    std::uint32_t Stake = 0;
    std::uint32_t Hedge = 0;

    // On the table for the coming spin while a bet is open.
    std::int64_t Placed() const { return std::int64_t{Stake} + Hedge; }

    bool operator==(const ProgressionState&) const = default;
};

struct GameState {
    std::uint32_t SpinCount = 1;
    std::uint32_t CurrentNumber = 0;
    std::uint32_t PreviousNumber = 0;
    std::uint32_t LowHighRepeats = 1;
    std::uint32_t EvenOddRepeats = 1;
    std::uint32_t RedBlackRepeats = 1;
    std::uint32_t LastZeroSpin = 0;
    bool BetOpen = false;
    // 'l', 'h', 'e', 'o', 'r', 'b' for an open bet, '_' for none; 0 from program start until the
    // first Reset.
    char BetKind = 0;
    BetRecord Bet;
    MartingaleState Martingale;
    ModifiedMartingaleState ModifiedMartingale;

    ProgressionState MartingaleRecord() const {
        return {Martingale.Bankroll, Bet.Breakdowns, Bet.Stake, 0};
    }
    ProgressionState ModifiedMartingaleRecord() const {
        return {ModifiedMartingale.Bankroll, Bet.Breakdowns, Bet.Stake, ModifiedMartingale.Hedge};
    }

    bool operator==(const GameState&) const = default;
};

// The settings as the window's controls hold them (up-down positions are signed 16-bit).
struct Settings {
    std::int16_t StartBet = 10; // beszp, 1..100
    std::int16_t MaxBet = 320;  // maxp, 2..32760
    std::int16_t Repeats = 3;   // ismbe, 1..20
    bool LowHigh = true;        // CheckBox3
    bool EvenOdd = true;        // CheckBox2
    bool RedBlack = true;       // CheckBox1

    bool operator==(const Settings&) const = default;
};

// Status text of a bet kind; anything but the six bet letters is "Out of Play".
const char* StatusText(char betKind);

} // namespace vostrel
