// SPDX-License-Identifier: MIT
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

namespace vostrel {

// What the spin step needs to know of a number, looked up once per spin.
struct NumberInfo {
    // Count cells to add one to, in the order the step adds them; kNoCell where a chance does not
    // apply (zero, or a colourless number).
    std::uint8_t cells[4];
    std::uint64_t cellMask; // bits of the real cells among them
    // Side bits for the repetition counts: odd 1, low 2, red 4, colourless 8. Two numbers stay
    // on the same side of a pair when their bits of that pair agree.
    std::uint8_t sides;
    // Sides that a new number is compared on: none for zero, which continues every repetition.
    std::uint8_t compared;
    // The bet each pair would open against this number (docs/rules.md, "Opening a bet").
    char betLowHigh, betEvenOdd, betRedBlack;
    // The board's top row holding this number in its column, the other cells empty.
    std::uint32_t boardRow;
};

inline constexpr std::uint8_t kNoCell = 43;

// The side bits of NumberInfo::sides. A bet on a pair looks at one bit: low, odd or red (zero is
// never red and never wins); repetitions of colour compare both colour bits, so that a colourless
// number (zero, before any other) is on neither colour's side.
inline constexpr std::uint32_t kSideOdd = 1, kSideLow = 2, kSideRed = 4, kSideColourless = 8,
                               kSideColours = kSideRed | kSideColourless;

constexpr NumberInfo MakeNumberInfo(std::uint32_t n) {
    NumberInfo i{};
    i.cells[0] = static_cast<std::uint8_t>(6 + n);
    i.cells[1] = n == 0 ? kNoCell : n < 19 ? 4 : 5;       // Low, High
    i.cells[2] = IsOdd(n) ? 3 : n != 0 ? 2 : kNoCell;     // Odd, Even
    i.cells[3] = IsRed(n) ? 0 : IsBlack(n) ? 1 : kNoCell; // Red, Black
    for (std::uint8_t c : i.cells) {
        i.cellMask |= c < kNoCell ? 1ull << c : 0;
    }
    const std::uint32_t boardColumn = IsBlack(n) ? 0 : IsRed(n) ? 2 : 1;
    i.sides = static_cast<std::uint8_t>((IsOdd(n) ? 1 : 0) | (IsLowSide(n) ? 2 : 0) |
                                        (IsRed(n) ? 4 : 0) | (!IsRed(n) && !IsBlack(n) ? 8 : 0));
    i.compared = n == 0 ? 0 : 0xF;
    i.betLowHigh = IsLowSide(n) ? 'h' : 'l';
    i.betEvenOdd = IsOdd(n) ? 'e' : 'o';
    i.betRedBlack = IsRed(n) ? 'b' : 'r';
    i.boardRow = (0xFFFFFFu & ~(0xFFu << (8 * boardColumn))) | (n << (8 * boardColumn));
    return i;
}

inline constexpr NumberInfo kNumberInfo[kNumberCount] = {
    MakeNumberInfo(0),  MakeNumberInfo(1),  MakeNumberInfo(2),  MakeNumberInfo(3),
    MakeNumberInfo(4),  MakeNumberInfo(5),  MakeNumberInfo(6),  MakeNumberInfo(7),
    MakeNumberInfo(8),  MakeNumberInfo(9),  MakeNumberInfo(10), MakeNumberInfo(11),
    MakeNumberInfo(12), MakeNumberInfo(13), MakeNumberInfo(14), MakeNumberInfo(15),
    MakeNumberInfo(16), MakeNumberInfo(17), MakeNumberInfo(18), MakeNumberInfo(19),
    MakeNumberInfo(20), MakeNumberInfo(21), MakeNumberInfo(22), MakeNumberInfo(23),
    MakeNumberInfo(24), MakeNumberInfo(25), MakeNumberInfo(26), MakeNumberInfo(27),
    MakeNumberInfo(28), MakeNumberInfo(29), MakeNumberInfo(30), MakeNumberInfo(31),
    MakeNumberInfo(32), MakeNumberInfo(33), MakeNumberInfo(34), MakeNumberInfo(35),
    MakeNumberInfo(36)};

// Numbers on which a bet of a kind wins, by the kind's character code.
constexpr std::uint64_t WinMask(char kind) {
    constexpr std::uint64_t all = (1ull << 37) - 1;
    switch (kind) {
    case 'l':
        return ((1ull << 19) - 1) & ~1ull;
    case 'h':
        return all & ~((1ull << 19) - 1);
    case 'e':
        return 0x1555555554ull & all;
    case 'o':
        return 0xAAAAAAAAAull & all;
    case 'r':
        return kRedMask;
    case 'b':
        return kBlackMask;
    default:
        return 0;
    }
}

// WinMask by character code, so that settling is a lookup rather than a switch.
struct WinMaskTable {
    std::uint64_t mask[256];
};
constexpr WinMaskTable MakeWinMaskTable() {
    WinMaskTable t{};
    for (int k = 0; k < 256; ++k) {
        t.mask[k] = WinMask(static_cast<char>(k));
    }
    return t;
}
inline constexpr WinMaskTable kWinMaskByKind = MakeWinMaskTable();

} // namespace vostrel
