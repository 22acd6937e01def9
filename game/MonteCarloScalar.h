// SPDX-License-Identifier: MIT
#pragma once
// The kernel's game for one game at a time in ordinary 64-bit arithmetic: the plain path, and
// the path of a game that has its lanes to itself.

#include <cstdint>

#include "GameState.h"
#include "MonteCarloGame.h"

namespace vostrel::kernel {

// Plays one game of spins numbers drawn from seed, as the lanes play it; every
// kReportSpins spins (and at the end) the spins played go to report, when there is one.
void PlayScalarGame(const Settings& settings, std::uint64_t seed, std::uint64_t spins,
                    GameOutcome& out, const SessionLimits& limits, SpinReport* report);

} // namespace vostrel::kernel
