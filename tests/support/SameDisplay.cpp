// SPDX-License-Identifier: MIT
#include "SameDisplay.h"

namespace vostrel::test {

bool SameDisplay(const Engine& a, const Engine& b) {
    // Labels are reached by casting 0 to kLabelCount - 1, so the enum's values must run from 0
    // without gaps; the first difference ends the comparison.
    for (int l = 0; l < kLabelCount; ++l) {
        if (a.LabelValue(static_cast<Label>(l)) != b.LabelValue(static_cast<Label>(l))) {
            return false;
        }
    }
    return a.State() == b.State() && a.Counts() == b.Counts() && a.Board() == b.Board() &&
           a.StatusKind() == b.StatusKind() && a.Highlighted() == b.Highlighted();
}

} // namespace vostrel::test
