// SPDX-License-Identifier: MIT
#pragma once
// Rules of the game that both ways of playing it (the engine and the Monte Carlo kernel) apply,
// stated once; the number properties they use are in Numbers.h.

#include <cstdint>

namespace vostrel {

// Spins after a zero on which no bet opens (docs/rules.md, "The wait after a zero"): a bet may
// open on spin s after a zero on spin z only when s >= z + WaitAfterZero(repeats).
constexpr std::int64_t WaitAfterZero(std::int64_t repeats) {
    return repeats;
}

} // namespace vostrel
