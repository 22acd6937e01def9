// SPDX-License-Identifier: MIT
#pragma once
// Short human-readable reports of a finished run.

#include <cstdint>
#include <optional>
#include <string>

#include "Engine.h"
#include "MonteCarlo.h"
#include "Session.h"

namespace vostrel::sim {

// The final state of a single game. seed is shown when numbers were drawn.
void AppendGameSummary(std::string& out, const Engine& e, const SingleRunResult& run,
                       std::optional<std::uint64_t> seed);

// The table of figures of both progressions.
void AppendMonteCarloFigures(std::string& out, const MonteCarloResult& r,
                             std::uint64_t spinsPerGame);

// What the intervals rest on, and a warning when a mean's interval is not to be trusted.
void AppendIntervalNotes(std::string& out, const MonteCarloResult& r);

// What a player asks first, one line per system, and what every chip staked costs; the loss
// per hour too when spinsPerHour is not 0.
void AppendHeadline(std::string& out, const MonteCarloResult& r, std::uint64_t spinsPerHour = 0);

// The headline, then every figure.
void AppendMonteCarloSummary(std::string& out, const MonteCarloConfig& cfg,
                             const MonteCarloResult& r, std::uint64_t spinsPerHour = 0);

} // namespace vostrel::sim
