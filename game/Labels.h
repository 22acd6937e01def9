// SPDX-License-Identifier: MIT
#pragma once
// The main window's display labels that the game writes. Values are kept as integers and
// turned into text only when shown.

#include <array>
#include <cstdint>

namespace vostrel {

enum class Label : std::uint8_t {
    status, // text of a bet kind
    porsz,  // "Number of Rounds:"
    am,
    pp,
    pf, // repetitions with 0
    am2,
    pp2,
    pf2, // repetitions without 0
    maxam,
    maxpp,
    maxpf, // largest repetitions with 0
    maxam2,
    maxpp2,
    maxpf2,
    ap_d,
    csp_d,
    mp_d,
    buk_d, // Martingale: actual win, top win, bottom, breakdowns
    ap_r,
    csp_r,
    mp_r,
    buk_r, // Modified Martingale
    Count
};

inline constexpr int kLabelCount = static_cast<int>(Label::Count);

// The control name of a label ("porsz", "csp_d", ...).
const char* LabelName(Label l);

// The labels that the spin step reads back and the undo ring therefore saves as they stand.
inline constexpr std::array<Label, 13> kSavedLabels = {
    Label::csp_d, Label::csp_r, Label::mp_d,   Label::mp_r,   Label::maxam,
    Label::maxpp, Label::maxpf, Label::maxam2, Label::maxpp2, Label::maxpf2,
    Label::am,    Label::pp,    Label::pf};

} // namespace vostrel
