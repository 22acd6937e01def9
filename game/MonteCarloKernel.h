// SPDX-License-Identifier: MIT
#pragma once
// The Monte Carlo game kernel: the engine's game for drawn numbers, reduced to the figures of a
// GameOutcome, played for several games side by side in the lanes of the widest vector unit the
// processor offers. Every path gives the same figures as the engine; tests hold them to it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "GameState.h"
#include "MonteCarloGame.h"

namespace vostrel::kernel {

// Ways of playing the lanes. Plain plays one game at a time in ordinary integer arithmetic and
// runs anywhere; the others use a vector unit of 128, 256 or 512 bits (4, 8 or 16 games in 32-bit
// lanes, and on the two wider units 16 or 32 games with small stakes in 16-bit lanes) and run only
// where the processor has it. docs/kernel.md lists every way a run can take.
enum class Path { Plain, Sse42, Avx2, Avx512 };

inline constexpr Path kAllPaths[] = {Path::Plain, Path::Sse42, Path::Avx2, Path::Avx512};

const char* PathName(Path p);
bool PathSupported(Path p);
// The fastest supported path.
Path BestPath();
// The path named as PathName names it, or none.
std::optional<Path> PathNamed(std::string_view name);
// The path that PlayGames and PlaySettings play: BestPath(), unless UsePath chose another.
Path ChosenPath();
// Makes p (which must be supported) the path of every later run, so that paths can be compared
// on the same runs.
void UsePath(Path p);
// The games a path plays in one group of lanes with these settings: twice as many where their
// stakes are small enough for 16-bit lanes. Two groups play side by side where there are games
// enough.
unsigned GroupLanes(Path p, const Settings& settings);

// The spins of a run in 16-bit lanes for these settings (16 to 32, the more the smaller their
// stakes), or 0 where they play only in 32-bit lanes.
std::uint64_t NarrowRun(const Settings& settings);

namespace testing {
// Games in 16-bit lanes fall back to wider lanes once a repetition grows longer than some 32,700
// spins, which no test could wait for: this lowers that length (0 or less restores it), and
// NarrowFallbacks counts the fallbacks taken since the program started.
void SetNarrowRepetitionLimit(std::int64_t longest);
std::uint64_t NarrowFallbacks();
// Whether games with small stakes may play in 16-bit lanes (by default they do): off, every
// game plays in 32-bit lanes, so that the two can be compared on the same games.
void UseNarrowLanes(bool on);
} // namespace testing

// Longest game the kernel plays: up to here no counter of the engine wraps and no count cell
// overflows, so the engine's game reduces exactly to the kernel's arithmetic; and every spin
// stays below the lanes' mark of no breakdown yet.
inline constexpr std::uint64_t kMaxKernelSpins = 0x7FFFFFFEu;
inline constexpr std::int64_t kMaxLimit = 1'000'000'000'000;

// Plays count games of spins numbers each (spins <= kMaxKernelSpins): game i with settings[i]
// and numbers drawn from seeds[i], its figures into out[i]. p must be supported. The limits'
// bankroll and target are at most kMaxLimit. The spins played go to report as they are played.
// A game without others beside it plays on the plain path, which is fastest for one game.
void PlayLanes(Path p, const Settings* settings, const std::uint64_t* seeds, std::size_t count,
               std::uint64_t spins, GameOutcome* out, const SessionLimits& limits = {},
               SpinReport* report = nullptr);

// The draw of PlayLanes alone, in the same lanes: the floor of its speed. sums[i] is the sum of
// the numbers drawn for game i, the same on every path.
void DrawLanes(Path p, const std::uint64_t* seeds, std::size_t count, std::uint64_t spins,
               std::uint64_t* sums);

} // namespace vostrel::kernel
