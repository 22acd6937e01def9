// SPDX-License-Identifier: MIT
#pragma once
// Pictures of a run, drawn with Qt's painter as PNG, SVG or PDF by one drawing code; no display
// is needed.

#include <memory>
#include <string>
#include <vector>

#include "PlotInput.h"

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

// Where the texts of a picture went, in its pixels: for checking that none is clipped or covers
// another. The same for the drawn data (marks: bars, markers, pieces of curves, named by what
// they are) and the legends' boxes, which no text or legend may cover.
struct TextBox {
    std::string text;
    double x = 0, y = 0, width = 0, height = 0;
};
struct PlotLayout {
    double width = 0, height = 0;
    std::vector<TextBox> texts, marks, legends;
};

// The bytes of each picture in a format; the layout, when asked for, is the same for every
// format. Throw UsageError when the picture cannot be made.
std::string RenderGamePlot(const GamePlot& plot, PlotFormat format, PlotLayout* layout = nullptr);
std::string RenderMonteCarloPlot(const MonteCarloPlot& plot, PlotFormat format,
                                 PlotLayout* layout = nullptr);
std::string RenderSweepPlot(const SweepPlot& plot, PlotFormat format, PlotLayout* layout = nullptr);
std::string RenderFairnessPlot(const FairnessPlot& plot, PlotFormat format,
                               PlotLayout* layout = nullptr);

// Each picture into a file, in the format its name asks for; through the same writer as a
// statistics file, so it replaces the file whole or not at all. Throw UsageError.
void WriteGamePlot(const std::string& file, const GamePlot& plot);
void WriteMonteCarloPlot(const std::string& file, const MonteCarloPlot& plot);
void WriteSweepPlot(const std::string& file, const SweepPlot& plot);
void WriteFairnessPlot(const std::string& file, const FairnessPlot& plot);

} // namespace vostrel::sim
