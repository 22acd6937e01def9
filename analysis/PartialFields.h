// SPDX-License-Identifier: MIT
#pragma once
// The members of a partial file that its writer, its reader and the merge share: each tally's
// name and the values it may hold, the progressions and the games they mark.

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "Partial.h"
#include "RunSettings.h"

namespace vostrel::sim::partial {

// What one game of a run can give a tally: a result in money (any sign, at most what the spins
// can move), a top win or chips placed (not below 0), a bottom (not above 0), the chips that
// settlements paid back (at most twice those placed), a difference of two results, or a number
// of spins.
enum class ValueKind { Money, TopWin, Bottom, Returned, Difference, Spins };

// The tallies of a progression, in the order of the file: the one place that knows each
// tally's name and the values it may hold.
struct TallyField {
    const char* name;
    Tally ProgressionCounts::*tally;
    ValueKind kind;
};
inline constexpr TallyField kTallies[] = {
    {"final_win", &ProgressionCounts::finalWin, ValueKind::Money},
    {"top_win", &ProgressionCounts::topWin, ValueKind::TopWin},
    {"bottom", &ProgressionCounts::bottom, ValueKind::Bottom},
    {"breakdowns", &ProgressionCounts::breakdowns, ValueKind::Spins},
    {"first_breakdown_spin", &ProgressionCounts::firstBreakdownSpin, ValueKind::Spins},
    {"staked", &ProgressionCounts::staked, ValueKind::TopWin},
    {"settled_win", &ProgressionCounts::settledWin, ValueKind::Money},
    {"settled_staked", &ProgressionCounts::settledStaked, ValueKind::TopWin},
    {"settled_return", &ProgressionCounts::settledReturn, ValueKind::Returned},
    {"limited_win", &ProgressionCounts::limitedWin, ValueKind::Money},
    {"ruin_spin", &ProgressionCounts::ruinSpin, ValueKind::Spins},
    {"target_spin", &ProgressionCounts::targetSpin, ValueKind::Spins},
};
inline constexpr std::size_t kTallyCount = std::size(kTallies);

inline constexpr int kProgressionCount = 3;
inline constexpr const char* kProgressionNames[kProgressionCount] = {"martingale",
                                                                     "modified_martingale", "flat"};
inline constexpr ProgressionCounts MonteCarloCounts::*kProgressions[kProgressionCount] = {
    &MonteCarloCounts::martingale, &MonteCarloCounts::modified, &MonteCarloCounts::flat};
// The games a progression marks: its lowest bottom and its highest final result.
struct MarkField {
    const char* name;
    MarkedGame ProgressionCounts::*mark;
    ValueKind kind;
};
inline constexpr MarkField kMarks[] = {
    {"lowest_bottom_game", &ProgressionCounts::lowestBottom, ValueKind::Bottom},
    {"highest_final_game", &ProgressionCounts::highestFinal, ValueKind::Money},
};
inline constexpr const char* kRepetitionNames[3] = {
    kPairSettings[0].jsonName, kPairSettings[1].jsonName, kPairSettings[2].jsonName};

// money by less than four times the larger of the starting bet and the maximum plus twice the
// starting bet (the stake won or lost, the hedge, and a new bet's first stakes).
std::pair<std::int64_t, std::int64_t> ValueRange(ValueKind kind, const MonteCarloConfig& run);

// "%016llx" of v.
std::string Hex(std::uint64_t v);
// The FNV-1a hash (64 bits) of a partial file's body as this program writes it for p.
std::uint64_t BodyHash(const Partial& p);

} // namespace vostrel::sim::partial
