// SPDX-License-Identifier: MIT
#pragma once
// Whether two engines show the same: state, counts, board, every label, status and highlight.

#include "Engine.h"

namespace vostrel::test {

bool SameDisplay(const Engine& a, const Engine& b);

} // namespace vostrel::test
