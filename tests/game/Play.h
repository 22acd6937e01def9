// SPDX-License-Identifier: MIT
#pragma once
// Small helpers for playing sequences on an engine in tests.

#include <initializer_list>
#include <map>
#include <string>

#include "Engine.h"

namespace vostrel::test {

inline void Play(Engine& e, std::initializer_list<unsigned> numbers) {
    for (unsigned n : numbers) {
        e.SpinNumber(n);
    }
}

// Every display label's text, by control name.
inline std::map<std::string, std::string> Labels(const Engine& e) {
    std::map<std::string, std::string> out;
    for (int i = 0; i < kLabelCount; ++i) {
        const auto l = static_cast<Label>(i);
        out[LabelName(l)] = e.LabelText(l);
    }
    return out;
}

// True for the six bet letters.
inline bool IsBetLetter(char k) {
    return k == 'l' || k == 'h' || k == 'e' || k == 'o' || k == 'r' || k == 'b';
}

inline Settings OnlyPairs(bool lowHigh, bool evenOdd, bool redBlack, int repeats = 3) {
    Settings s;
    s.LowHigh = lowHigh;
    s.EvenOdd = evenOdd;
    s.RedBlack = redBlack;
    s.Repeats = static_cast<std::int16_t>(repeats);
    return s;
}

} // namespace vostrel::test
