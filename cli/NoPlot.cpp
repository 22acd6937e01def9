// SPDX-License-Identifier: MIT
// The pictures of a build without Qt: none. The program refuses --plot before it plays.
#include "Plot.h"

namespace vostrel::sim {

bool PlotsAvailable() {
    return false;
}

PlotEnvironment::PlotEnvironment() = default;
PlotEnvironment::~PlotEnvironment() = default;

std::string WriteGamePlot(const std::string&, const SeriesRecorder&, const std::string&,
                          const std::string&) {
    return kNoPictures;
}

std::string WriteMonteCarloPlot(const std::string&, const MonteCarloResult&, const std::string&) {
    return kNoPictures;
}

std::string WriteHeatMap(const std::string&, const HeatMap&) {
    return kNoPictures;
}

} // namespace vostrel::sim
