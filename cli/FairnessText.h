// SPDX-License-Identifier: MIT
#pragma once
// The fairness figures as the summary and the JSON write them.

#include <string>

#include "Fairness.h"

namespace vostrel::sim {

void AppendFairnessText(std::string& out, const FairnessFigures& f);
// The figures as one JSON object.
void AppendFairnessJson(std::string& out, const FairnessFigures& f);

} // namespace vostrel::sim
