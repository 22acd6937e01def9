#pragma once
// Pictures of a run, painted on an image with Qt's painter; no display is needed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Session.h"

class QGuiApplication;

namespace vostrel::sim {

// Whether this build draws pictures: they need Qt, and a build without it refuses --plot.
bool PlotsAvailable();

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

// The actual win of both progressions over a game, breakdowns marked. Returns "" or the error.
std::string WriteGamePlot(const std::string& file, const SeriesRecorder& series,
                          const std::string& title, const std::string& xLabel);

// The distribution of the final actual win of both progressions over the games (values sorted
// or not). Returns "" or the error.
std::string WriteDistributionPlot(const std::string& file, const std::vector<std::int64_t>& d,
                                  const std::vector<std::int64_t>& r, const std::string& title);

} // namespace vostrel::sim
