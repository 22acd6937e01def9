// SPDX-License-Identifier: MIT
#pragma once
// The state that the spin step carries from one spin to the next, the two progression records,
// and the settings the game reads from the window.

#include <cstdint>

namespace vostrel {

// One progression. Money is held in 64 bits so that a long run of breakdowns shows its true
// result instead of wrapping.
struct ProgressionState {
    std::int64_t Bankroll = 0;
    std::uint32_t Breakdowns = 0;
    std::uint32_t Stake = 0;
    std::uint32_t Hedge = 0;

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
    ProgressionState Martingale;
    ProgressionState ModifiedMartingale;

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
// True for the six bet letters.
bool IsBetLetter(char betKind);

} // namespace vostrel
