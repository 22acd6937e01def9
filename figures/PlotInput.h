// SPDX-License-Identifier: MIT
#pragma once
// What the pictures show, without Qt: the figures of each picture, the picture formats and the
// one number format of every text in a picture. A build without Qt has these too, so that the
// command line is checked the same way in both.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Fairness.h"
#include "FairnessBands.h"
#include "MonteCarlo.h"
#include "SeriesRecorder.h"
#include "Sweep.h"
#include "Tally.h"

namespace vostrel::sim {

enum class PlotFormat { Png, Svg, Pdf };

// The format that a file name asks for by its extension, in any case; none for another name.
std::optional<PlotFormat> PlotFormatOf(std::string_view file);

// Every number in a picture: '-' for negatives, ',' between groups of three digits and the given
// decimals (0 to 9); a value that rounds to zero is "0" (never "-0"); "n/a" for a value that is
// not finite. Any double keeps its sign and size (nothing wraps); from 10^17 on, only the
// shortest digits that name the double are shown, followed by zeros.
std::string NumberText(double v, int decimals);

// The decimals that show every multiple of step exactly (step 0.5: 1, step 0.25: 2), at most 9.
int DecimalsOf(double step);

struct Interval {
    double low = 0, high = 0;
};

// The palette of every picture, so that one thing always has one colour.
enum class Hue : std::uint8_t { Martingale, Modified, Flat, Settled, SettledModified, Other };

// --- Sizes ---

// A picture's size asked for, in pixels (--plot-size WxH).
struct PlotSize {
    int width = 0, height = 0;
};
inline constexpr PlotSize kSmallestPlot{640, 400};
inline constexpr int kLargestPlotSide = 7680;
inline constexpr std::int64_t kLargestPlotArea = 7680LL * 4320;

// "WxH" within the bounds above. Throws UsageError naming --plot-size.
PlotSize ParsePlotSize(const std::string& text);

// The least height, in a picture's own pixels, that a picture of this many stacked panels needs
// for its title and panels to stay readable.
double MinimumPlotHeight(std::size_t panels);

// What a picture is drawn in: its own pixels (at most 1,200 wide unless it is asked for a larger
// height than width allows, and never below its least height) and the scale that fills the size
// asked for. Without a size asked for: 1,200 wide and its natural height, at scale 1.
struct PlotFrame {
    double width = 0, height = 0, scale = 1;
};
// Throws UsageError when the size asked for is too low for the panels even at scale 1.
PlotFrame FrameFor(const std::optional<PlotSize>& asked, double naturalHeight, double minHeight);

// --- The game plot ---

// Where the session limits stopped a progression of the game.
struct GameStop {
    int progression = 0; // 0 Martingale, 1 the modified Martingale
    std::uint64_t event = 0;
    std::int64_t result = 0; // under the limits
    std::uint64_t spin = 0;
    bool ruined = false; // else left winning
};

struct GamePlot {
    std::vector<std::string> title; // lines: what was played, then its settings
    std::string xLabel;
    const SeriesRecorder* series = nullptr;
    SessionLimits limits;
    std::vector<GameStop> stops;
    std::optional<PlotSize> size;
};

// --- The picture of a Monte Carlo run ---

// One distribution of final results: a progression's, the settled one or the flat baseline.
struct DistributionSeries {
    std::string name;
    Hue hue = Hue::Other;
    const Tally* values = nullptr;
    std::optional<double> mean, median;
    std::optional<Interval> mean95; // the 95% confidence interval of the mean
    // The mean with the stakes still on the table at the end handed back.
    std::optional<double> settledMean;
};

// The share of games whose bankroll held, against the bankroll: a game holds with bankroll B
// when its bottom never went below -B.
struct BankrollSeries {
    std::string name;
    Hue hue = Hue::Other;
    const Tally* bottom = nullptr;         // the bottom of each game, 0 or negative
    std::int64_t needed[4] = {0, 0, 0, 0}; // bankroll that held in 50, 90, 95 and 99% of games
};

// The share of games that have not met an event (a breakdown, a ruin) after each spin.
struct SurvivalCurve {
    std::string name;
    std::string what = "still without a breakdown"; // what the share counts, in words
    Hue hue = Hue::Other;
    bool dashed = false;
    // (spin n, share 0..1 of games without the event after n spins), ascending by spin, from
    // (0, share before the first spin) to the last spin; the share holds until the next point.
    std::vector<std::pair<std::uint64_t, double>> shares;
};

// The panels a picture of a Monte Carlo run can show (--plot-panels): the results (under the
// limits, with limits), the results without the limits, the bankroll that held and survival.
enum class MonteCarloPanel { Results, Unlimited, Bankroll, Survival };
inline constexpr const char* kMonteCarloPanelNames[4] = {"results", "unlimited", "bankroll",
                                                         "survival"};
// A comma list of panel names, each once. Throws UsageError naming --plot-panels.
std::vector<MonteCarloPanel> ParsePlotPanels(const std::string& text);

struct MonteCarloPlot {
    std::vector<std::string> title;
    std::string resultName = "Final actual win (chips)";
    std::vector<DistributionSeries> distribution;
    // With limits: the final results as if there were none, for the panel that asks for them.
    std::string unlimitedName = "Final actual win without the limits (chips)";
    std::vector<DistributionSeries> unlimited;
    std::vector<BankrollSeries> bankroll;
    std::string survivalName = "Games still without a breakdown (%)";
    std::vector<SurvivalCurve> survival; // no panel when empty
    std::uint64_t spins = 0;
    std::int64_t startBet = 0; // results move in multiples of it (or its half)
    SessionLimits limits;      // drawn as lines where given
    std::vector<MonteCarloPanel> panels = {MonteCarloPanel::Results, MonteCarloPanel::Bankroll,
                                           MonteCarloPanel::Survival};
    std::optional<PlotSize> size;
};

// From the spin of each game's first event (1-based; 0 for a game without one): the share of
// games without the event after every spin where it changes, from spin 0 to spins.
std::vector<std::pair<std::uint64_t, double>> SharesWithout(const Tally& firstSpin,
                                                            std::uint64_t spins);

// --- The picture of a settings sweep ---

struct SweepPanel {
    std::string name;
    Hue hue = Hue::Other;
    std::vector<double> values;                // row by row, rows x columns
    std::vector<std::optional<Interval>> ci95; // beside values, where the figure has one
};

struct SweepPlot {
    std::vector<std::string> title;
    std::optional<PlotSize> size;
    std::string figure; // what the values are, with the unit
    std::string unit;   // the unit alone, for the colour bars
    bool higherIsBetter = true;
    int decimals = 2;
    // A value the figure is read against (the house edge for the edge paid), drawn as a line.
    std::optional<double> reference;
    std::string referenceName;
    // Two settings shown as charts of every cell's value with its interval (the edge, read
    // against the house edge), one per panel, instead of heat maps.
    bool intervalCharts = false;
    std::string xName, yName; // yName empty for a sweep of one setting
    std::vector<std::string> xLabels, yLabels;
    bool xNumeric = true; // the values along x are numbers (pairs are not)
    // Martingale, Modified Martingale and, when reported, the flat baseline; the differences
    // "Modified Martingale - Martingale" (and "- flat baseline") are drawn from these.
    std::vector<SweepPanel> panels;
};

// --- The picture of fairness ---

// Each number's count and each chance's against what a fair wheel gives, with the bands a fair
// wheel stays in.
struct FairnessPlot {
    std::vector<std::string> title;
    FairnessFigures figures;
    std::optional<FairWheelBands> bands;
    std::optional<PlotSize> size;
};

// what: what was counted ("the statistics file 'x.rdat'", "a game of 3,700 drawn spins").
FairnessPlot FairnessPlotOf(const FairnessFigures& f, const std::string& what);

// --- The pictures of the program's results ---

// "seed S, start bet B, maximum M, repeats R, pairs P": the settings of a run, as its titles
// say them (the seed only when given).
std::string RunSettingsText(const Settings& s, std::optional<std::uint64_t> seed);
// "bankroll B, target T" as given; empty without limits.
std::string PlotLimitsText(const SessionLimits& l);

// The picture of a Monte Carlo run: its title, both progressions' distributions with their
// means and medians, their bankrolls and their games without a breakdown over the spins.
MonteCarloPlot MonteCarloPlotOf(const MonteCarloConfig& config, const MonteCarloResult& result);

// The picture of a sweep over one or two settings.
SweepPlot SweepPlotOf(const MonteCarloConfig& base, const std::vector<SweepAxis>& axes,
                      const std::vector<SweepPoint>& points, SweepFigure figure);

} // namespace vostrel::sim
