// SPDX-License-Identifier: MIT
#pragma once
// A Monte Carlo result as its JSON writes it.

#include <cstdint>
#include <string>

#include "MonteCarlo.h"

namespace vostrel::sim {

// "martingale": {...}, "modified_martingale": {...}, "max_repetitions": {...}, "flat": {...},
// "paired": {...} of a result; without curves the survival curves are left out. Each
// progression's "headline" adds the loss per hour when spinsPerHour is not 0.
void AppendResultFigures(std::string& out, const MonteCarloResult& r, bool curves = true,
                         std::uint64_t spinsPerHour = 0);

// The result as one JSON object.
class JsonWriter;
// "games", "spins_per_game", "seed", "threads", with settings the "settings" object (as a
// partial file holds it), and the limits when given: the keys that say which run a JSON result
// is of.
void AppendRunKeys(JsonWriter& w, const MonteCarloConfig& config, bool settings = true);
// {"start_bet": B, "max_bet": X, "repeats": R, "pairs": "low-high,even-odd,red-black"}
void AppendSettings(JsonWriter& w, const Settings& s);

void AppendMonteCarloJson(std::string& out, const MonteCarloConfig& config,
                          const MonteCarloResult& result, std::uint64_t spinsPerHour = 0);

} // namespace vostrel::sim
