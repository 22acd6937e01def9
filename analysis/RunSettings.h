// SPDX-License-Identifier: MIT
#pragma once
// The settings of a run by name, their ranges and texts, and the largest runs accepted.

#include <cstdint>
#include <string>
#include <string_view>

#include "GameState.h"
#include "Limits.h"
#include "MonteCarloGame.h"
#include "UsageError.h"

namespace vostrel::sim {

// The settings of a run, the one place that names them: in options (--start-bet), scripts
// (set start-bet) and sweeps by name, in JSON and partial files by jsonName, in titles and
// messages by text. A number sets the first three within their ranges; the pairs of chances
// are on or off.
struct NumericSetting {
    const char* name;
    const char* jsonName;
    const char* text;
    SettingRange range;
    std::int16_t Settings::*field;
};
inline constexpr NumericSetting kNumericSettings[] = {
    {"start-bet", "start_bet", "start bet", kStartBetRange, &Settings::StartBet},
    {"max-bet", "max_bet", "maximum", kMaxBetRange, &Settings::MaxBet},
    {"repeats", "repeats", "repeats", kRepeatsRange, &Settings::Repeats}};
struct PairSetting {
    const char* name;
    const char* jsonName; // also the key of the pair's repetitions
    bool Settings::*field;
};
// In the order of SetPair's value.
inline constexpr PairSetting kPairSettings[] = {{"low-high", "low_high", &Settings::LowHigh},
                                                {"even-odd", "even_odd", &Settings::EvenOdd},
                                                {"red-black", "red_black", &Settings::RedBlack}};
// The numeric setting called name, or nullptr.
inline const NumericSetting* FindNumericSetting(std::string_view name) {
    for (const NumericSetting& n : kNumericSettings) {
        if (name == n.name) {
            return &n;
        }
    }
    return nullptr;
}

// A decimal option value within lo..hi; throws UsageError naming the option.
std::uint64_t ParseUnsigned(std::string_view text, std::uint64_t lo, std::uint64_t hi,
                            const std::string& what);

// Largest values accepted, so that no count of a game can overflow and the Monte Carlo results
// fit in memory (they are counts per distinct value, whatever the number of games). 10^12 games
// are days of a large machine, and their index, seed and counts fit 64 bits with room.
inline constexpr std::uint64_t kMaxSpins = 2147483647;
inline constexpr std::uint64_t kMaxGames = 1000000000000;
inline constexpr unsigned kMaxThreads = 1024;
// --spins-per-hour: far above any wheel's pace, and small enough that an hour's loss stays exact.
inline constexpr std::uint64_t kMaxSpinsPerHour = 1000000;
// Largest --bankroll and --target.
inline constexpr std::int64_t kMaxLimit = 1'000'000'000'000;
// The most spins (games x spins x combinations) a Monte Carlo run plays without --yes: about
// ten minutes of a fast machine's cores.
inline constexpr std::uint64_t kMaxSpinsUnasked = 1000000000000;

// "start bet 10, maximum 320, repeats 3": the settings as titles and messages name them.
std::string SettingsText(const Settings& s);
// The pairs of settings as --pairs takes them: "low-high,even-odd,red-black" or "none".
std::string PairsText(const Settings& s);
// The limits as a summary names them: "bankroll 500, target 100".
std::string LimitsText(const SessionLimits& l);

} // namespace vostrel::sim
