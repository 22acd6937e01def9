// SPDX-License-Identifier: MIT
#include "Random.h"

#include <chrono>
#include <random>

namespace vostrel {

std::uint64_t SplitMix64(std::uint64_t seed, std::uint64_t index) {
    // Jumps straight to the state after index + 1 steps; unsigned wrap-around is part of the
    // sequence.
    std::uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void Random::Seed(std::uint64_t seed) {
    // The mixing is one-to-one and the four inputs differ, so at most one word can be zero. An
    // all-zero state would make xoshiro return zeros forever.
    for (std::uint64_t i = 0; i < 4; ++i) {
        s_[i] = SplitMix64(seed, i);
    }
}

void Random::SeedFromClock() {
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::uint64_t extra = 0;
    try {
        std::random_device rd;
        extra = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    } catch (...) {
        // No entropy source: the clock alone still gives a new game each time.
    }
    Seed(ticks ^ extra ^ reinterpret_cast<std::uintptr_t>(this));
}

} // namespace vostrel
