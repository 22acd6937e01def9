// SPDX-License-Identifier: MIT
#include "RunSettings.h"

#include <charconv>

#include "Output.h"

namespace vostrel::sim {

std::uint64_t ParseUnsigned(std::string_view text, std::uint64_t lo, std::uint64_t hi,
                            const std::string& what) {
    const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // Digits only: from_chars takes no sign or blank for an unsigned type, and nothing may
    // follow the digits.
    if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        // Empty text ends up here too, since from_chars finds no digit in it.
        throw UsageError(what + ": '" + Printable(text) +
                         "' is not a whole number (allowed: " + range + ")");
    }
    // When the digits overflow, from_chars still moves ptr past all of them. 99999999999999999999
    // therefore gets through the test above and is reported as out of range, not as something
    // other than a number.
    if (ec == std::errc::result_out_of_range || v < lo || v > hi) {
        throw UsageError(what + ": " + Printable(text) + " is out of range (allowed: " + range +
                         ")");
    }
    return v;
}

std::string SettingsText(const Settings& s) {
    std::string text;
    for (const NumericSetting& n : kNumericSettings) {
        text += text.empty() ? "" : ", ";
        text += n.text;
        text += ' ';
        text += std::to_string(s.*n.field);
    }
    return text;
}

// The order is that of kPairSettings, whatever order the user gave. The reader of partial files
// compares its input with this text, so a change of order or separator makes it refuse files
// written before.
std::string PairsText(const Settings& s) {
    std::string out;
    for (const PairSetting& p : kPairSettings) {
        if (s.*p.field) {
            out += out.empty() ? "" : ",";
            out += p.name;
        }
    }
    return out.empty() ? "none" : out;
}

std::string LimitsText(const SessionLimits& l) {
    std::string text;
    // A limit of 0 counts as not set and is left out; with both at 0 the text is empty.
    if (l.bankroll != 0) {
        text += "bankroll " + std::to_string(l.bankroll);
    }
    if (l.target != 0) {
        text += (text.empty() ? "target " : ", target ") + std::to_string(l.target);
    }
    return text;
}

} // namespace vostrel::sim
