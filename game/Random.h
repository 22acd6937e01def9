// SPDX-License-Identifier: MIT
#pragma once
// The engine's random draw: xoshiro256** seeded through splitmix64, so the same seed gives the
// same numbers on every machine and build, and an unbiased draw of 0..36.

#include <array>
#include <cstdint>

namespace vostrel {

// The index-th output (from 0) of the splitmix64 sequence started at seed.
std::uint64_t SplitMix64(std::uint64_t seed, std::uint64_t index);

class Random {
  public:
    explicit Random(std::uint64_t seed = 0) { Seed(seed); }

    void Seed(std::uint64_t seed);
    // Seeds from the clock and an address, for the windows' "new game" draws.
    void SeedFromClock();

    std::uint64_t Next() {
        const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }

    // Uniform integer 0..bound-1 without modulo bias (multiply-and-reject).
    std::uint32_t Below(std::uint32_t bound) {
        std::uint64_t m =
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(Next() >> 32)) * bound;
        auto low = static_cast<std::uint32_t>(m);
        if (low < bound) {
            const std::uint32_t threshold = (0u - bound) % bound;
            while (low < threshold) {
                m = static_cast<std::uint64_t>(static_cast<std::uint32_t>(Next() >> 32)) * bound;
                low = static_cast<std::uint32_t>(m);
            }
        }
        return static_cast<std::uint32_t>(m >> 32);
    }

    std::uint32_t DrawNumber() { return Below(37); }

    // The generator's four state words, for code that plays the same draws in its own loop.
    std::array<std::uint64_t, 4> StateWords() const { return {s_[0], s_[1], s_[2], s_[3]}; }

  private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4];
};

} // namespace vostrel
