// SPDX-License-Identifier: MIT
#pragma once
// One Monte Carlo game: drawn numbers played with the settings, keeping only the figures a
// Monte Carlo result reports. The games are played by the kernel of MonteCarloKernel.h, several
// side by side; settings outside the window's ranges go through the engine.

#include <cstddef>
#include <cstdint>
#include <span>

#include "GameState.h"

namespace vostrel {

struct ProgressionOutcome {
    std::int64_t finalWin = 0; // the actual win after the last spin ("ap" display)
    std::int64_t topWin = 0;   // the top win display ("csp")
    std::int64_t bottom = 0;   // the bottom display ("mp")
    std::uint32_t breakdowns = 0;
    std::uint64_t firstBreakdownSpin = 0; // 1-based spin of the first breakdown, 0 for none

    bool operator==(const ProgressionOutcome&) const = default;
};

struct GameOutcome {
    ProgressionOutcome martingale, modified;
    std::uint64_t betsOpened = 0;
    std::int64_t maxRepetitions[3] = {0, 0, 0}; // Low/High, Even/Odd, Red/Black, with zero

    bool operator==(const GameOutcome&) const = default;
};

// Plays one game of `spins` numbers drawn by a generator seeded with seed, from the state of a
// program start.
GameOutcome PlayGame(const Settings& settings, std::uint64_t seed, std::uint64_t spins);

// Plays games side by side: out[i] is PlayGame(settings, seeds[i], spins).
void PlayGames(const Settings& settings, std::span<const std::uint64_t> seeds, std::uint64_t spins,
               std::span<GameOutcome> out);

// How many games PlayGames plays side by side on this processor: a thread with fewer games
// than this leaves lanes empty.
std::size_t GamesSideBySide();

// Plays one game's numbers with several settings: out[i] is PlayGame(settings[i], seed, spins).
void PlaySettings(std::span<const Settings> settings, std::uint64_t seed, std::uint64_t spins,
                  std::span<GameOutcome> out);

// The same game played through the whole engine, as the windows play it; the reference that the
// faster play above is held to.
GameOutcome PlayGameOnEngine(const Settings& settings, std::uint64_t seed, std::uint64_t spins);

} // namespace vostrel
