// SPDX-License-Identifier: MIT
#pragma once
// The pictures drawn straight onto a painter, for a window: the same drawing as their files, in
// the picture's own pixels (scale the painter to show it at another size).

#include <QtCore/QSizeF>

#include "Plot.h"

class QPainter;

namespace vostrel::sim {

// The size of the picture of a Monte Carlo run, in its own pixels, as its PNG has it.
QSizeF MonteCarloPlotSize(const MonteCarloPlot& plot);

// Draws the picture of a Monte Carlo run, on white, from (0, 0) of painter; where its texts went
// goes to layout when given.
void DrawMonteCarloPlot(QPainter& painter, const MonteCarloPlot& plot,
                        PlotLayout* layout = nullptr);

// Each picture drawn to fill size on painter from (0, 0), as a file of that size (--plot-size)
// has it; a size below what the picture needs is drawn at that and scaled down. The layout is in
// the picture's own pixels.
void DrawMonteCarloPlot(QPainter& painter, QSizeF size, const MonteCarloPlot& plot,
                        PlotLayout* layout = nullptr);
void DrawGamePlot(QPainter& painter, QSizeF size, const GamePlot& plot,
                  PlotLayout* layout = nullptr);
void DrawSweepPlot(QPainter& painter, QSizeF size, const SweepPlot& plot,
                   PlotLayout* layout = nullptr);
void DrawFairnessPlot(QPainter& painter, QSizeF size, const FairnessPlot& plot,
                      PlotLayout* layout = nullptr);

} // namespace vostrel::sim
