// SPDX-License-Identifier: MIT
#pragma once
// What the Study window's files share: the study on show, the progressions' names and the texts
// of numbers.

#include <QString>

#include <memory>
#include <string>

#include "MonteCarlo.h"
#include "PlotInput.h"
#include "StudyWindow.h"

// A study on show: its settings, its figures and the picture that points into them.
struct StudyWindow::Study {
    vostrel::sim::MonteCarloConfig config;
    std::shared_ptr<const vostrel::sim::MonteCarloResult> result;
    vostrel::sim::MonteCarloPlot plot;
};

namespace study_window {

// The progressions in the answers' columns.
inline constexpr const char* kSystems[3] = {"Martingale", "Modified Martingale", "Flat bet"};

inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

inline QString Number(double v, int decimals = 2) {
    return Q(vostrel::sim::NumberText(v, decimals));
}

} // namespace study_window
