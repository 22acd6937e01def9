// SPDX-License-Identifier: MIT
#pragma once
// The undo ring: the state before each of the last 32 spins, slot SpinCount mod 32.

#include <array>
#include <cstdint>

#include "Board.h"
#include "CountRows.h"
#include "GameState.h"
#include "Labels.h"

namespace vostrel {

// One slot: a structured copy of what the saved texts would hold.
struct undorec {
    GameState State;
    CountRows Counts;
    Board BoardCells;
    std::array<std::int64_t, kSavedLabels.size()> Texts{};
    bool Filled = false;
};

class UndoRing {
  public:
    static constexpr std::uint32_t kSlots = 32;

    undorec& operator[](std::uint32_t i) { return slots_[i % kSlots]; }
    const undorec& operator[](std::uint32_t i) const { return slots_[i % kSlots]; }
    void Clear() { slots_.fill(undorec{}); }

    // The filled slot that Back (back = true) or Forward restores from SpinCount, after the
    // current state was saved: Back starts below SpinCount, Forward above it, and both walk
    // downwards to the first filled slot.
    std::uint32_t Target(std::uint32_t spinCount, bool back) const {
        std::uint32_t t = (back ? spinCount - 1 : spinCount + 1) % kSlots;
        while (!slots_[t].Filled) {
            t = (t + kSlots - 1) % kSlots;
        }
        return t;
    }

  private:
    std::array<undorec, kSlots> slots_{};
};

} // namespace vostrel
