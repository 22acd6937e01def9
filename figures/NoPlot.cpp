// SPDX-License-Identifier: MIT
// The pictures of a build without Qt: none. The program refuses --plot before it plays.
#include <string>

#include "Plot.h"
#include "UsageError.h"

namespace vostrel::sim {

// Takes the place of the drawing code in a build without Qt. PlotsAvailable answers false, and
// each render or write function throws UsageError through Refuse without reading its arguments, so
// a caller gets neither bytes nor a file.
bool PlotsAvailable() {
    return false;
}

PlotEnvironment::PlotEnvironment() = default;
PlotEnvironment::~PlotEnvironment() = default;

namespace {
// Being noreturn, it lets the functions with a std::string result end without a return statement.
[[noreturn]] void Refuse() {
    throw UsageError(std::string("--plot: ") + kNoPictures);
}
} // namespace

// A layout passed in stays as it was.
std::string RenderGamePlot(const GamePlot&, PlotFormat, PlotLayout*) {
    Refuse();
}
std::string RenderMonteCarloPlot(const MonteCarloPlot&, PlotFormat, PlotLayout*) {
    Refuse();
}
std::string RenderSweepPlot(const SweepPlot&, PlotFormat, PlotLayout*) {
    Refuse();
}
void WriteGamePlot(const std::string&, const GamePlot&) {
    Refuse();
}
void WriteMonteCarloPlot(const std::string&, const MonteCarloPlot&) {
    Refuse();
}
void WriteSweepPlot(const std::string&, const SweepPlot&) {
    Refuse();
}
std::string RenderFairnessPlot(const FairnessPlot&, PlotFormat, PlotLayout*) {
    Refuse();
}
void WriteFairnessPlot(const std::string&, const FairnessPlot&) {
    Refuse();
}

} // namespace vostrel::sim
