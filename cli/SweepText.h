// SPDX-License-Identifier: MIT
#pragma once
// A sweep's results as the table and the JSON write them.

#include <string>
#include <vector>

#include "Sweep.h"

namespace vostrel::sim {

void AppendSweepJson(std::string& out, const MonteCarloConfig& base,
                     const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points);
void AppendSweepTable(std::string& out, const MonteCarloConfig& base,
                      const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points);

} // namespace vostrel::sim
