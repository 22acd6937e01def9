// SPDX-License-Identifier: MIT
#pragma once
// Partial results: the exact counts of one share of a Monte Carlo run's games, written by
// --shard K/N --partial FILE and combined by --merge into the result of the whole run.
//
// The file is one JSON object (version 2):
//   {"format": "vostrel-sim partial result", "version": 2,
//    "games": M, "spins_per_game": N, "seed": S,
//    "settings": {"start_bet": B, "max_bet": X, "repeats": R, "pairs": "low-high,even-odd"},
//    "limits": {"bankroll": B, "target": W},
//    ["sweep": ["repeats=1,2,3", "bankroll=500,1000"],]
//    "shard": K, "shards": N, "first_game": A, "end_game": E,
//    "bets_opened": O, "max_repetitions": {"low_high": L, "even_odd": E, "red_black": R},
//    "martingale": {"final_win": [[value, count], ...], "top_win": [...], "bottom": [...],
//                   "breakdowns": [...], "first_breakdown_spin": [...], "staked": [...],
//                   "settled_win": [...], "settled_staked": [...], "settled_return": [...],
//                   "limited_win": [...], "ruin_spin": [...], "target_spin": [...],
//                   "lowest_bottom_game": {"game": G, "value": V},
//                   "highest_final_game": {"game": G, "value": V}},
//    "modified_martingale": {...}, "flat": {...},
//    "paired": {"modified_minus_martingale": [[value, count], ...],
//               "martingale_minus_flat": [...], "modified_minus_flat": [...]},
//    "checksum": "fnv1a64:<16 hex digits>"}
// It covers the games A <= i < E. Counts are listed ascending by value; "breakdowns" counts
// games by their number of breakdowns, "first_breakdown_spin" by the spin of their first
// breakdown (0 for none), "ruin_spin" and "target_spin" by the spin on which the limits (0 for
// none) stopped them. A shard of a sweep writes one such object for each combination, one after
// the other, each with the sweep's axes in "sweep" and its own settings and limits. Version 1
// had no money figures, so its files cannot be merged into them.
// The checksum is FNV-1a (64 bits) of the file's content: of the bytes before `, "checksum"` as
// this program writes them for the values the file holds. So a cut or edited file is found,
// and one laid out anew by a JSON tool still reads. Nothing may follow the checksum. A file
// holds at most kMaxPartialValues distinct values in all.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ByteReader.h"
#include "MonteCarlo.h"
#include "RunSettings.h"

namespace vostrel::sim {

inline constexpr int kPartialVersion = 2;
// The most [value, count] pairs a partial file may hold, over all its lists: memory for reading
// one is about 16 bytes each.
inline constexpr std::uint64_t kMaxPartialValues = std::uint64_t{1} << 24;

struct Partial {
    MonteCarloConfig run; // settings, games, spins, seed (threads are not part of a run)
    std::uint64_t shard = 0, shards = 1;
    MonteCarloCounts counts;
    // For a combination of a sweep: every axis of the sweep, as SweepAxis::Text writes it.
    std::vector<std::string> sweep;
};

// The games of shard k (0-based) of n: [first, end).
std::pair<std::uint64_t, std::uint64_t> ShardGames(std::uint64_t games, std::uint64_t k,
                                                   std::uint64_t n);

std::string PartialJson(const Partial& p);
// A partial file's body (all up to its checksum) with the checksum and the end that close it.
std::string WithChecksum(std::string_view body);

// Reads a partial file; name is used in messages. Throws UsageError when the bytes are not a
// whole partial result of a supported version, or hold figures that no run of its settings,
// spins and games can give, alone or together (PartialConsistency.h).
// At most maxValues [value, count] pairs are read.
Partial ReadPartial(ByteReader& in, const std::string& name,
                    std::uint64_t maxValues = kMaxPartialValues);
// Reads a file of one partial result or of a sweep's combinations (one object each, with the
// same "sweep"), with at most maxValues pairs in all.
std::vector<Partial> ReadPartials(ByteReader& in, const std::string& name,
                                  std::uint64_t maxValues = kMaxPartialValues);
Partial ReadPartial(std::string_view bytes, const std::string& name,
                    std::uint64_t maxValues = kMaxPartialValues);

// Combines partials of one run that together cover each of its games exactly once. Throws
// UsageError naming the files at fault otherwise.
Partial MergePartials(const std::vector<Partial>& parts, const std::vector<std::string>& names);

} // namespace vostrel::sim
