// SPDX-License-Identifier: MIT
#pragma once
// The main window's display labels that the game writes. Values are kept as integers and
// turned into text only when shown.

#include <array>
#include <cstdint>

namespace vostrel {

enum class Label : std::uint8_t {
    status, // text of a bet kind
    rounds, // spins played
    // Current repetitions of the three pairs, with zero and without it.
    lowHighRepeats,
    evenOddRepeats,
    redBlackRepeats,
    lowHighRepeatsNoZero,
    evenOddRepeatsNoZero,
    redBlackRepeatsNoZero,
    // Largest repetitions, with zero and without it.
    maxLowHighRepeats,
    maxEvenOddRepeats,
    maxRedBlackRepeats,
    maxLowHighRepeatsNoZero,
    maxEvenOddRepeatsNoZero,
    maxRedBlackRepeatsNoZero,
    // Each progression's result since the last reset, its top and bottom, and its breakdowns.
    martingaleActualWin,
    martingaleTopWin,
    martingaleBottom,
    martingaleBreakdowns,
    modifiedActualWin,
    modifiedTopWin,
    modifiedBottom,
    modifiedBreakdowns,
    Count
};

inline constexpr int kLabelCount = static_cast<int>(Label::Count);

// The object name of the window's control that shows a label.
const char* LabelName(Label l);

// The labels that the spin step reads back and the undo ring therefore saves as they stand.
inline constexpr std::array<Label, 13> kSavedLabels = {
    Label::martingaleTopWin,         Label::modifiedTopWin,          Label::martingaleBottom,
    Label::modifiedBottom,           Label::maxLowHighRepeats,       Label::maxEvenOddRepeats,
    Label::maxRedBlackRepeats,       Label::maxLowHighRepeatsNoZero, Label::maxEvenOddRepeatsNoZero,
    Label::maxRedBlackRepeatsNoZero, Label::lowHighRepeats,          Label::evenOddRepeats,
    Label::redBlackRepeats};

} // namespace vostrel
