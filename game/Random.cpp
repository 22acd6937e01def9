#include "Random.h"

#include <chrono>
#include <random>

namespace vostrel {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void Random::Seed(std::uint64_t seed) {
    for (auto& s : s_) {
        s = SplitMix(seed);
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
