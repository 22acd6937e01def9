// SPDX-License-Identifier: MIT
#pragma once
// Splitting a row or column text into lines: a line ends at CR LF, a CR alone or an LF alone;
// a last line without an ending counts; the text ends at its first NUL; an ending at the very
// end does not start another line.

#include <string_view>

namespace vostrel {

// Calls f(line) for each line while f returns true.
template <class F> void ForEachLine(std::string_view text, F&& f) {
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        std::size_t j = i;
        while (j < n && text[j] != '\r' && text[j] != '\n') {
            ++j;
        }
        if (!f(text.substr(i, j - i))) {
            return;
        }
        if (j < n && text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') {
            i = j + 2;
        } else {
            i = j + 1;
        }
    }
}

} // namespace vostrel
