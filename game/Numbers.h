#pragma once
// Roulette numbers 0..36 and the six even-money chances.

#include <cstdint>

namespace vostrel {

inline constexpr std::uint32_t kNumberCount = 37;

// Bit n set when number n is red (resp. black); zero is neither.
inline constexpr std::uint64_t kRedMask =
    (1ull << 1) | (1ull << 3) | (1ull << 5) | (1ull << 7) | (1ull << 9) | (1ull << 12) |
    (1ull << 14) | (1ull << 16) | (1ull << 18) | (1ull << 19) | (1ull << 21) | (1ull << 23) |
    (1ull << 25) | (1ull << 27) | (1ull << 30) | (1ull << 32) | (1ull << 34) | (1ull << 36);
inline constexpr std::uint64_t kBlackMask = ((1ull << 37) - 2) & ~kRedMask;

constexpr bool IsRed(std::uint32_t n) {
    return n < 64 && ((kRedMask >> n) & 1u) != 0;
}
constexpr bool IsBlack(std::uint32_t n) {
    return n < 64 && ((kBlackMask >> n) & 1u) != 0;
}
constexpr bool IsOdd(std::uint32_t n) {
    return (n & 1u) != 0;
}
constexpr bool IsLowSide(std::uint32_t n) {
    return n < 19;
} // zero counts as low here

} // namespace vostrel
