// SPDX-License-Identifier: MIT
#include "MonteCarloKernel.h"

// The lanes are GCC vector types; a vector passed between the inlined helpers below never crosses
// a real call, so the ABI note about wide vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "Limits.h"
#include "MonteCarloScalar.h"
#include "Numbers.h"
#include "Random.h"
#include "Rules.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// Defined as 1 or 0 rather than left undefined, so the plain #if tests below work on every
// platform.
#define VOSTREL_KERNEL_X86 1
#else
#define VOSTREL_KERNEL_X86 0
#endif

// Forced, not just suggested: a helper left as a real call would pass wide vectors across it,
// which the ignored ABI warning relies on not happening.
#define VOSTREL_LANE_INLINE [[gnu::always_inline]] inline
#define VOSTREL_LANE_CONSTEXPR [[gnu::always_inline]] constexpr

// Code between these compiles for the instruction set named.
#if defined(__clang__)
#define VOSTREL_LANES_FOR(isa)                                                                     \
    _Pragma(VOSTREL_LANES_STRING(                                                                  \
        clang attribute push(__attribute__((target(isa))), apply_to = function)))
#define VOSTREL_LANES_END _Pragma("clang attribute pop")
#else
// The options are pushed first so that VOSTREL_LANES_END can restore exactly what was in force
// before.
#define VOSTREL_LANES_FOR(isa)                                                                     \
    _Pragma("GCC push_options") _Pragma(VOSTREL_LANES_STRING(GCC target(isa)))
#define VOSTREL_LANES_END _Pragma("GCC pop_options")
#endif
// _Pragma takes a string literal, so the text is quoted here, after isa has been filled in: "avx2"
// ends up as _Pragma("GCC target(\"avx2\")").
#define VOSTREL_LANES_STRING(x) #x

namespace vostrel::kernel {

namespace {

// Runs in 16-bit lanes are at most this long (see MonteCarloLanes.inc).
constexpr std::uint64_t kNarrowRunSpins = 32;
// Leaves room for two whole runs below the 16-bit maximum: 32767 - 2 * 32 = 32703.
constexpr std::int64_t kNarrowLongestRepetition = INT16_MAX - 2 * kNarrowRunSpins;

// The test seam of testing::SetNarrowRepetitionLimit; read once a run, where it costs nothing
// beside the run's spins.
std::atomic<std::int64_t> g_longestNarrowRepetition{kNarrowLongestRepetition};
// Counts for the whole process and is never reset, so a comparison needs the difference of two
// readings.
std::atomic<std::uint64_t> g_narrowFallbacks{0};
std::atomic<bool> g_narrowLanes{true};

bool NarrowLanesAllowed() {
    // Relaxed order is enough for these switches and counters, as no other data is published
    // through them.
    return g_narrowLanes.load(std::memory_order_relaxed);
}

std::int64_t LongestNarrowRepetition() {
    return g_longestNarrowRepetition.load(std::memory_order_relaxed);
}
void NoteNarrowFallback() {
    // One atomic addition, so threads that fall back at the same moment are both counted.
    g_narrowFallbacks.fetch_add(1, std::memory_order_relaxed);
}

namespace plain {
// Each inclusion builds the same set of functions for the lane type defined just before it. The
// namespace around it keeps the sets apart, so the switches below can name plain::Play or
// avx2::Play.
#define VOSTREL_LANES_TYPE std::int64_t
#include "MonteCarloLanes.inc"
#undef VOSTREL_LANES_TYPE
} // namespace plain

#if VOSTREL_KERNEL_X86
// Ordinary headers belong above this point: an inline function of theirs compiled in here could
// use these instructions and then be shared with code that runs on any processor.
VOSTREL_LANES_FOR("sse4.2")
namespace sse42 {
#define VOSTREL_LANES_TYPE G4
#include "MonteCarloLanes.inc"
#undef VOSTREL_LANES_TYPE
} // namespace sse42
// Without this end, everything that follows, the path choice included, would be compiled for the
// vector unit too and could fail where it is missing.
VOSTREL_LANES_END

VOSTREL_LANES_FOR("avx2")
namespace avx2 {
#define VOSTREL_LANES_TYPE G8
#include "MonteCarloLanes.inc"
#undef VOSTREL_LANES_TYPE
} // namespace avx2
VOSTREL_LANES_END

VOSTREL_LANES_FOR("avx512f,avx512dq,avx512bw,avx512vl")
namespace avx512 {
#define VOSTREL_LANES_TYPE G16
#include "MonteCarloLanes.inc"
#undef VOSTREL_LANES_TYPE
} // namespace avx512
VOSTREL_LANES_END
#endif

} // namespace

const char* PathName(Path p) {
    // Indexed by the enum's value, so the names must keep the order of Path: Path::Avx2 is 2 and
    // gives "avx2".
    constexpr const char* kNames[] = {"plain", "sse4.2", "avx2", "avx512"};
    return kNames[static_cast<int>(p)];
}

// The width is asked of code compiled for the path itself, so p should be one the processor
// supports.
unsigned GroupLanes(Path p, const Settings& settings) {
    switch (p) {
#if VOSTREL_KERNEL_X86
    case Path::Sse42:
        return sse42::GroupWidth(settings);
    case Path::Avx2:
        return avx2::GroupWidth(settings);
    case Path::Avx512:
        return avx512::GroupWidth(settings);
#endif
    default:
        return plain::GroupWidth(settings);
    }
}

bool PathSupported(Path p) {
    switch (p) {
    case Path::Plain:
        return true;
#if VOSTREL_KERNEL_X86
    case Path::Sse42:
        return __builtin_cpu_supports("sse4.2");
    case Path::Avx2:
        return __builtin_cpu_supports("avx2");
    case Path::Avx512:
        // These are the four sets that the avx512 region is compiled for; the two lists must
        // change together, or BestPath could choose instructions the processor lacks.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#else
    default:
        return false;
#endif
    }
    // On x86 only a value outside the enum gets here.
    return false;
}

Path BestPath() {
    // Worked out once, on the first call; the language makes that first call safe among threads.
    // The order of the list is the preference, widest first.
    static const Path best = [] {
        for (Path p : {Path::Avx512, Path::Avx2, Path::Sse42}) {
            if (PathSupported(p)) {
                return p;
            }
        }
        // Plain needs no test, which is why it is not in the list.
        return Path::Plain;
    }();
    return best;
}

// The match is exact, capitals included: "avx2" is found, "AVX2" is not.
std::optional<Path> PathNamed(std::string_view name) {
    for (Path p : kAllPaths) {
        if (name == PathName(p)) {
            return p;
        }
    }
    return std::nullopt;
}

namespace {
// -1 until UsePath; read by every worker thread, set before they start.
std::atomic<int> g_chosen{-1};
} // namespace

Path ChosenPath() {
    const int chosen = g_chosen.load(std::memory_order_relaxed);
    // Path values start at 0, so a negative number can only mean that nothing was chosen.
    return chosen < 0 ? BestPath() : static_cast<Path>(chosen);
}

void UsePath(Path p) {
    g_chosen.store(static_cast<int>(p), std::memory_order_relaxed);
}

std::uint64_t NarrowRun(const Settings& settings) {
    // Asked of the plain copy, which runs on every processor, so no path has to be supported for
    // it.
    return plain::NarrowRunSpins(settings);
}

namespace testing {

void SetNarrowRepetitionLimit(std::int64_t longest) {
    // The limit can only be lowered: 100 is taken as it is, 50000 becomes 32703, and 0 or less
    // also gives 32703.
    g_longestNarrowRepetition.store(longest > 0 ? std::min(longest, kNarrowLongestRepetition)
                                                : kNarrowLongestRepetition,
                                    std::memory_order_relaxed);
}

void UseNarrowLanes(bool on) {
    g_narrowLanes.store(on, std::memory_order_relaxed);
}

std::uint64_t NarrowFallbacks() {
    return g_narrowFallbacks.load(std::memory_order_relaxed);
}

} // namespace testing

// Sends the whole call to the chosen path's copy of Play. Where the vector paths are not built,
// every value of p ends in the plain one.
void PlayLanes(Path p, const Settings* settings, const std::uint64_t* seeds, std::size_t count,
               std::uint64_t spins, GameOutcome* out, const SessionLimits& limits,
               SpinReport* report) {
    switch (p) {
#if VOSTREL_KERNEL_X86
    case Path::Sse42:
        sse42::Play(settings, seeds, count, spins, out, limits, report);
        return;
    case Path::Avx2:
        avx2::Play(settings, seeds, count, spins, out, limits, report);
        return;
    case Path::Avx512:
        avx512::Play(settings, seeds, count, spins, out, limits, report);
        return;
#endif
    default:
        plain::Play(settings, seeds, count, spins, out, limits, report);
        return;
    }
}

void DrawLanes(Path p, const std::uint64_t* seeds, std::size_t count, std::uint64_t spins,
               std::uint64_t* sums) {
    switch (p) {
#if VOSTREL_KERNEL_X86
    case Path::Sse42:
        sse42::DrawOnly(seeds, count, spins, sums);
        return;
    case Path::Avx2:
        avx2::DrawOnly(seeds, count, spins, sums);
        return;
    case Path::Avx512:
        avx512::DrawOnly(seeds, count, spins, sums);
        return;
#endif
    // As in PlayLanes, plain also stands in for paths that this build does not have.
    default:
        plain::DrawOnly(seeds, count, spins, sums);
        return;
    }
}

} // namespace vostrel::kernel
