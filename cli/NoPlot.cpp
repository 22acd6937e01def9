// SPDX-License-Identifier: MIT
// The pictures of a build without Qt: none. The program refuses --plot before it plays.
#include "Plot.h"

#include <string>

#include "Input.h"

namespace vostrel::sim {

bool PlotsAvailable() {
    return false;
}

PlotEnvironment::PlotEnvironment() = default;
PlotEnvironment::~PlotEnvironment() = default;

void WriteGamePlot(const std::string&, const SeriesRecorder&, const std::string&,
                   const std::string&) {
    throw UsageError(std::string("--plot: ") + kNoPictures);
}

void WriteMonteCarloPlot(const std::string&, const MonteCarloResult&, const std::string&) {
    throw UsageError(std::string("--plot: ") + kNoPictures);
}

void WriteHeatMap(const std::string&, const HeatMap&) {
    throw UsageError(std::string("--plot: ") + kNoPictures);
}

} // namespace vostrel::sim
