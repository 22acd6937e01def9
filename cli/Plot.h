// SPDX-License-Identifier: MIT
#pragma once
// Pictures of a run, painted on an image with Qt's painter; no display is needed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MonteCarlo.h"
#include "Session.h"

class QGuiApplication;

namespace vostrel::sim {

// Whether this build draws pictures: they need Qt, and a build without it refuses --plot.
bool PlotsAvailable();
inline constexpr const char* kNoPictures =
    "this vostrel-sim was built without Qt and draws no pictures";

// What painting text needs of Qt (fonts): a GUI application object on the offscreen platform
// unless another platform was asked for. Made only when a picture is wanted.
class PlotEnvironment {
  public:
    PlotEnvironment();
    ~PlotEnvironment();
    PlotEnvironment(const PlotEnvironment&) = delete;
    PlotEnvironment& operator=(const PlotEnvironment&) = delete;

  private:
    int argc_ = 1;
    char name_[12] = "vostrel-sim";
    char* argv_[2] = {name_, nullptr};
    // Its deleter is bound where the application is made, so a build without pictures destroys
    // an empty one without knowing the type.
    std::shared_ptr<QGuiApplication> app_;
};

// The actual win of both progressions over a game, breakdowns marked. Throws UsageError when the
// picture cannot be made or written.
void WriteGamePlot(const std::string& file, const SeriesRecorder& series, const std::string& title,
                   const std::string& xLabel);

// A Monte Carlo run in two panels: above, the distribution of the final actual win of both
// progressions; below, the share of games whose bankroll held against the bankroll. Throws
// UsageError when the picture cannot be made or written.
void WriteMonteCarloPlot(const std::string& file, const MonteCarloResult& result,
                         const std::string& title);

// One figure of a settings sweep over one or two settings, a panel per progression.
struct HeatMap {
    std::string title, figure; // figure: what the cells show, with its unit
    std::string xName, yName;
    std::vector<std::string> xLabels, yLabels; // yLabels has one empty label for one setting
    std::vector<double> values[2];             // row by row, yLabels.size() x xLabels.size()
    std::vector<std::string> cellText[2];
};

void WriteHeatMap(const std::string& file, const HeatMap& map);

} // namespace vostrel::sim
