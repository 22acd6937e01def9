// SPDX-License-Identifier: MIT
#pragma once
// The range of every setting the user changes, as the window's up-downs bound them; the
// command-line options and scripts take the same ranges.

#include <cstdint>

namespace vostrel {

struct SettingRange {
    std::int16_t min;
    std::int16_t max;
};

inline constexpr SettingRange kStartBetRange{1, 100}; // beszp
inline constexpr SettingRange kMaxBetRange{2, 32760}; // maxp
inline constexpr SettingRange kRepeatsRange{1, 20};   // ismbe
// Binds only the delay's arrows (UpDown1): a typed delay is taken as typed.
inline constexpr SettingRange kDelayRange{0, 5000};

} // namespace vostrel
