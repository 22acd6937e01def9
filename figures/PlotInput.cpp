// SPDX-License-Identifier: MIT
#include "PlotInput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Output.h"
#include "Partial.h"
#include "RunSettings.h"
#include "UsageError.h"

namespace vostrel::sim {

// Checks the plot options typed by a user and turns finished results into the titles, series and
// grids that a picture is drawn from. Option text is parsed first: a bad size or panel list throws
// UsageError, while an unknown file extension only gives no format. FrameFor then fits an accepted
// size to the least height its caller passes in. The three functions ending in PlotOf each fill
// one plot struct, sharing NumberText for grouped numbers and SharesWithout for survival curves.
// Nothing is kept between calls, but a Monte Carlo plot points into the result it was made from,
// so that result must outlive it.
std::optional<PlotFormat> PlotFormatOf(std::string_view file) {
    // The last dot and the last slash decide: "a.b.png" is a png, while in "a.b/c" the dot lies
    // before the slash and belongs to the directory, so there is no format.
    const std::size_t dot = file.rfind('.');
    const std::size_t slash = file.rfind('/');
    // A name of its own before the extension: "x.png", not ".png" or "dir/.png".
    if (dot == std::string_view::npos || dot == 0 ||
        (slash != std::string_view::npos && dot <= slash + 1)) {
        return std::nullopt;
    }
    // Only A to Z are lowered, by arithmetic, so the outcome does not depend on the locale. A name
    // that ends in a dot leaves ext empty and matches no format.
    std::string ext;
    for (const char c : file.substr(dot + 1)) {
        ext += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (ext == "png") {
        return PlotFormat::Png;
    }
    if (ext == "svg") {
        return PlotFormat::Svg;
    }
    if (ext == "pdf") {
        return PlotFormat::Pdf;
    }
    return std::nullopt;
}

// Works in two steps: first the plain digits are written, by one of two routes depending on size,
// then the sign is settled and the commas are put in. Both routes leave the same shape, an
// optional '-', digits and an optional point, which the second step relies on.
std::string NumberText(double v, int decimals) {
    if (!std::isfinite(v)) {
        return "n/a";
    }
    // Decimals outside 0 to 9 are clamped, not refused, which also bounds what snprintf writes
    // below.
    decimals = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;
    // The largest double has 309 digits before the point.
    char buf[340];
    std::string digits;
    if (std::abs(v) >= 1e17) {
        // Only the shortest digits that name this double; the rest are zeros, not the noise of
        // its binary form (a tick at 9,223,372,036,854,760,000 reads so).
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        // to_chars writes no terminating zero, so the string is built from the range up to r.ptr;
        // atoi below needs the terminator that c_str() adds.
        const std::string e(buf, r.ptr);
        const std::size_t at = e.find('e');
        const int exponent = std::atoi(e.c_str() + at + 1);
        digits = e.substr(0, at);
        if (const std::size_t point = digits.find('.'); point != std::string::npos) {
            digits.erase(point, 1);
        }
        const std::size_t sign = digits[0] == '-' ? 1 : 0;
        // Pads the digits to exponent + 1 places, not counting the sign. For -1.5e+17 the digits
        // are "-15", the exponent is 17 and the sign 1, so 18 + 1 - 3 = 16 zeros follow. The
        // shortest form has at most 17 digits and the exponent here is at least 17, so the
        // unsigned subtraction cannot wrap.
        digits.append(static_cast<std::size_t>(exponent + 1) + sign - digits.size(), '0');
        if (decimals > 0) {
            digits += '.' + std::string(static_cast<std::size_t>(decimals), '0');
        }
    } else {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        digits = buf;
    }
    bool negative = false;
    if (!digits.empty() && digits[0] == '-') {
        // Looks for a digit other than zero, so -0.001 at two decimals, "-0.00", loses its minus.
        // The sign is then erased in either case, so that the grouping below counts digits only.
        negative = digits.find_first_not_of("-0.") != std::string::npos;
        digits.erase(0, 1);
    }
    const std::size_t point = digits.find('.');
    const std::size_t whole = point == std::string::npos ? digits.size() : point;
    std::string out = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three whole digits is still to come: for 1234567.89,
        // whole is 7 and commas fall at i = 1 and i = 4. The test i > 0 keeps "123" from starting
        // with a comma, and i < whole leaves the decimals ungrouped.
        if (i > 0 && i < whole && (whole - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

// Multiplies the step by ten until it is a whole number and returns how often that took: 0.25,
// 2.5, 25 gives 2. The sign is ignored, and zero or a value that is not finite gives 0.
int DecimalsOf(double step) {
    step = std::abs(step);
    if (!std::isfinite(step) || step == 0) {
        return 0;
    }
    double scaled = step;
    for (int d = 0; d < 9; ++d, scaled *= 10) {
        // The tolerance allows for steps such as 0.1 that have no exact binary form. It is
        // relative, so a tiny scaled value that rounds to 0 misses by its whole size and is not
        // taken for a whole number.
        if (std::abs(scaled - std::round(scaled)) <= 1e-6 * scaled) {
            return d;
        }
    }
    return 9;
}

// Walks the spins in ascending order, which it takes from Sorted(), and lowers the share at each
// one. With 10 games, 6 of them at 0, 3 at spin 5 and 1 at spin 8, over 20 spins, the points are
// (0, 1.0), (5, 0.7), (8, 0.6) and (20, 0.6).
std::vector<std::pair<std::uint64_t, double>> SharesWithout(const Tally& firstSpin,
                                                            std::uint64_t spins) {
    std::vector<std::pair<std::uint64_t, double>> shares;
    const double games = static_cast<double>(firstSpin.Count());
    // Without games there is no share to give; returning here also avoids dividing by zero below.
    if (firstSpin.Empty()) {
        return shares;
    }
    std::uint64_t left = firstSpin.Count();
    shares.emplace_back(0, 1.0);
    for (const auto& [spin, count] : firstSpin.Sorted()) {
        // 0 is a game without the event; a spin past the last cannot happen and is not drawn.
        if (spin <= 0 || static_cast<std::uint64_t>(spin) > spins) {
            continue;
        }
        // left is unsigned, so the subtraction is capped at what remains and cannot wrap to a huge
        // count. Games skipped above stay in left and keep the curve above zero to its end.
        left -= std::min(left, count);
        shares.emplace_back(static_cast<std::uint64_t>(spin), static_cast<double>(left) / games);
    }
    // Carries the last share on to the final spin so that the curve spans the whole run. When an
    // event fell on that spin the point already exists and is not added twice.
    if (shares.back().first < spins) {
        shares.emplace_back(spins, shares.back().second);
    }
    return shares;
}

// Splits at the first x of either case and checks form before range, so each failure has its own
// message; both end with the same bounds text.
PlotSize ParsePlotSize(const std::string& text) {
    const std::string bounds = "from " + std::to_string(kSmallestPlot.width) + "x" +
                               std::to_string(kSmallestPlot.height) + " to " +
                               std::to_string(kLargestPlotSide) + " on a side and " +
                               NumberText(static_cast<double>(kLargestPlotArea), 0) + " pixels";
    const std::size_t x = text.find_first_of("xX");
    PlotSize size;
    // The whole of the text must be a number: from_chars stops at the first other character, so
    // r.ptr has to reach the end, and a number too large for int fails through r.ec. In
    // "1920x1080x2" the second part is "1080x2" and is refused. The sign test comes last because
    // it needs a first character.
    auto number = [](std::string_view digits, int& out) {
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return !digits.empty() && r.ec == std::errc() && r.ptr == digits.data() + digits.size() &&
               digits[0] != '-' && digits[0] != '+';
    };
    const std::string_view all(text);
    if (x == std::string::npos || !number(all.substr(0, x), size.width) ||
        !number(all.substr(x + 1), size.height)) {
        throw UsageError("--plot-size: '" + Printable(text) +
                         "' is not a size WxH in pixels (such as 1920x1080), " + bounds);
    }
    // The area is a limit of its own: 7680x7680 passes both side checks but has 58,982,400 pixels,
    // above the 33,177,600 allowed. At this point text holds only digits and one x, so the message
    // quotes it without Printable.
    if (size.width < kSmallestPlot.width || size.height < kSmallestPlot.height ||
        size.width > kLargestPlotSide || size.height > kLargestPlotSide ||
        static_cast<std::int64_t>(size.width) * size.height > kLargestPlotArea) {
        throw UsageError("--plot-size: " + text + " is outside the sizes a picture can have, " +
                         bounds);
    }
    return size;
}

// One panel needs 400 and three need 1,000; no panels count as one.
double MinimumPlotHeight(std::size_t panels) {
    // A title of two or three lines and panels of at least 300 pixels.
    return 100 + 300 * static_cast<double>(std::max<std::size_t>(1, panels));
}

// naturalHeight matters only when no size was asked for, and minHeight only when one was.
PlotFrame FrameFor(const std::optional<PlotSize>& asked, double naturalHeight, double minHeight) {
    if (!asked) {
        return PlotFrame{1200, naturalHeight, 1};
    }
    // The tighter of the two ratios sets the scale. For 2400x2400 with a least height of 1,000
    // they are 2 and 2.4, so the frame is 1200x1200 at scale 2. For 2400x1200 they are 2 and 1.2,
    // so the frame is 2000x1000 at scale 1.2. A size below either measure stays at scale 1.
    const double w = asked->width, h = asked->height;
    // Larger pictures are the same picture scaled up, so that their texts grow with them.
    const double scale = std::max(1.0, std::min(w / 1200, h / minHeight));
    // When height sets the scale, h / scale is minHeight again except for rounding, which the half
    // pixel absorbs. So the error is reached only at scale 1, with a height that really is too
    // low.
    if (h / scale < minHeight - 0.5) {
        throw UsageError("--plot-size: " + std::to_string(asked->width) + "x" +
                         std::to_string(asked->height) + " is too low for this picture; it needs " +
                         NumberText(std::ceil(minHeight), 0) +
                         " pixels of height (fewer panels with --plot-panels need less)");
    }
    return PlotFrame{w / scale, h / scale, scale};
}

// Returns the panels in the order they were typed. An empty text or a comma at either end yields
// an empty name, which matches no panel and throws.
std::vector<MonteCarloPanel> ParsePlotPanels(const std::string& text) {
    std::vector<MonteCarloPanel> panels;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        // Without a further comma, npos as the length takes the rest of the text.
        const std::string name = text.substr(at, comma == std::string::npos ? comma : comma - at);
        bool known = false;
        for (int k = 0; k < 4; ++k) {
            if (name == kMonteCarloPanelNames[k]) {
                // The index into kMonteCarloPanelNames becomes the enum value, so the names and
                // the enumerators of MonteCarloPanel must stay in the same order.
                const auto panel = static_cast<MonteCarloPanel>(k);
                if (std::find(panels.begin(), panels.end(), panel) != panels.end()) {
                    throw UsageError("--plot-panels: '" + name + "' is named twice");
                }
                panels.push_back(panel);
                known = true;
            }
        }
        if (!known) {
            throw UsageError("--plot-panels: '" + Printable(name) +
                             "' is not a panel (results, unlimited, bankroll, survival)");
        }
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    return panels;
}

namespace {

// The words bring their own leading space, as in " game" and " games"; only 1 takes the singular,
// so 0 reads "0 games".
std::string Count(std::uint64_t n, const char* one, const char* many) {
    return NumberText(static_cast<double>(n), 0) + (n == 1 ? one : many);
}

const char* const kProgressionNames[2] = {"Martingale", "Modified Martingale"};
const char* const kFlatName = "Flat bet";

// A value's label as every number in a picture is written: digits grouped in thousands.
std::string ValueLabel(const std::string& label) {
    // Labels that are not purely digits pass through unchanged. Up to 15 digits a double holds a
    // whole number exactly, so "3700" becomes "3,700" without any digit changing; a longer label
    // is left as it is.
    if (label.empty() || label.size() > 15 ||
        label.find_first_not_of("0123456789") != std::string::npos) {
        return label;
    }
    return NumberText(std::stod(label), 0);
}

// A swept setting and its values, briefly: all of a few, the ends of many numbers (pairs have
// no order, and at most eight combinations).
std::string SweptText(const SweepAxis& a) {
    const bool pairs = a.name == "pairs";
    const char* sep = pairs ? "; " : ", ";
    std::string out = a.name + " ";
    // Up to six values are listed. Ten bets from 5 to 50 read "start-bet 5 to 50 (10 values)". An
    // empty axis takes this branch too, so front() and back() below always have a value.
    if (a.Size() <= 6 || pairs) {
        for (std::size_t i = 0; i < a.Size(); ++i) {
            out += (i == 0 ? "" : sep) + ValueLabel(a.labels[i]);
        }
        return out;
    }
    return out + ValueLabel(a.labels.front()) + " to " + ValueLabel(a.labels.back()) + " (" +
           NumberText(static_cast<double>(a.Size()), 0) + " values)";
}

} // namespace

std::string RunSettingsText(const Settings& s, std::optional<std::uint64_t> seed) {
    std::string out;
    // Tests whether a seed was given, not its value, so seed 0 is still shown.
    if (seed) {
        // A seed is typed in again as it is: no grouping.
        out = "seed " + std::to_string(*seed) + ", ";
    }
    return out + "start bet " + NumberText(s.StartBet, 0) + ", maximum " + NumberText(s.MaxBet, 0) +
           ", repeats " + NumberText(s.Repeats, 0) + ", pairs " + PairsText(s);
}

// A limit of 0 means that it is not set and is left out; the comma before the target appears only
// when a bankroll came first.
std::string PlotLimitsText(const SessionLimits& l) {
    std::string out;
    if (l.bankroll != 0) {
        out = "bankroll " + NumberText(static_cast<double>(l.bankroll), 0);
    }
    if (l.target != 0) {
        out +=
            (out.empty() ? "target " : ", target ") + NumberText(static_cast<double>(l.target), 0);
    }
    return out;
}

// Leaves size and panels at their defaults for the caller to set. The distribution and bankroll
// series hold pointers to the tallies inside result, not copies, so passing a temporary would
// leave them dangling.
MonteCarloPlot MonteCarloPlotOf(const MonteCarloConfig& config, const MonteCarloResult& result) {
    MonteCarloPlot plot;
    std::string settings = RunSettingsText(config.settings, config.seed);
    if (const std::string limits = PlotLimitsText(config.limits); !limits.empty()) {
        settings += ", " + limits;
    }
    plot.title = {"Final results of " + Count(config.games, " game", " games") + " of " +
                      Count(config.spinsPerGame, " spin", " spins"),
                  settings};
    plot.spins = config.spinsPerGame;
    plot.startBet = config.settings.StartBet;
    plot.limits = config.limits;
    // Any limit switches the results to the limited ones, but the ruin curves further down need a
    // bankroll: with only a target there are none.
    const bool limited = config.limits.Any();
    if (limited) {
        plot.resultName = "Result under the limits (chips)";
    }
    // These four arrays run in parallel: index 0 is the Martingale, 1 the modified one and 2 the
    // flat bet. A change of order has to be made in all of them, and the k < 2 test below relies
    // on the flat bet being last.
    const ProgressionFigures* figures[3] = {&result.martingale, &result.modified, &result.flat};
    const ProgressionCounts* counts[3] = {&result.counts.martingale, &result.counts.modified,
                                          &result.counts.flat};
    const char* const names[3] = {kProgressionNames[0], kProgressionNames[1], kFlatName};
    const Hue hues[3] = {Hue::Martingale, Hue::Modified, Hue::Flat};
    // The flat bet is the baseline beside the two progressions; it never breaks down, so it has
    // no survival curve of breakdowns.
    for (int k = 0; k < 3; ++k) {
        const ProgressionFigures& f = *figures[k];
        DistributionSeries d;
        d.name = names[k];
        d.hue = hues[k];
        d.values = &counts[k]->finalWin;
        d.mean = f.mean;
        d.median = f.median;
        d.settledMean = f.settledMean;
        // Without a standard error mean95 stays empty, so no interval of zero width is passed on
        // as if it were a real one.
        if (f.meanEstimate.standardError) {
            d.mean95 = Interval{f.meanEstimate.low, f.meanEstimate.high};
        }
        if (limited) {
            // The copy must be pushed before d is changed: the lines below turn the same d into
            // the limited series by replacing its tally, mean and median.
            plot.unlimited.push_back(d);
            // Under the limits: what a player with them takes home.
            d.values = &counts[k]->limitedWin;
            d.mean = f.limitedMean;
            d.median = f.limitedMedian;
            // Both values belong to the results without limits. If mean95 were not cleared, a
            // limited estimate without a standard error would keep the interval of the other mean.
            d.settledMean.reset();
            d.mean95.reset();
            if (f.limitedEstimate.standardError) {
                d.mean95 = Interval{f.limitedEstimate.low, f.limitedEstimate.high};
            }
        }
        plot.distribution.push_back(d);
        BankrollSeries b;
        b.name = names[k];
        b.hue = hues[k];
        b.bottom = &counts[k]->bottom;
        // Copies the whole source array, so bankrollNeeded may not grow beyond the four places of
        // needed.
        std::copy(std::begin(f.bankrollNeeded), std::end(f.bankrollNeeded), b.needed);
        plot.bankroll.push_back(b);
        if (k < 2) {
            SurvivalCurve s;
            s.name = names[k];
            s.hue = hues[k];
            s.shares = SharesWithout(counts[k]->firstBreakdownSpin, config.spinsPerGame);
            plot.survival.push_back(std::move(s));
        }
    }
    // With a bankroll, ruin is the other event a player meets: dashed beside the breakdowns.
    if (config.limits.bankroll != 0) {
        plot.survivalName = "Games still without a breakdown, or not yet ruined (dashed) (%)";
        // Here the flat bet is included, since it can run out of money as well. With a bankroll
        // the plot therefore has five curves: two of breakdowns and three of ruin.
        for (int k = 0; k < 3; ++k) {
            SurvivalCurve s;
            s.name = names[k];
            s.what = "not yet ruined";
            s.hue = hues[k];
            s.dashed = true;
            s.shares = SharesWithout(counts[k]->ruinSpin, config.spinsPerGame);
            plot.survival.push_back(std::move(s));
        }
    }
    return plot;
}

namespace {

// A swept setting's name as an axis title says it, in words.
std::string AxisTitle(const std::string& name) {
    const std::pair<const char*, const char*> titles[] = {
        {"start-bet", "Starting bet (chips)"}, {"max-bet", "Maximum bet (chips)"},
        {"repeats", "Repeats before a bet"},   {"pairs", "Pairs played"},
        {"bankroll", "Bankroll (chips)"},      {"target", "Target (chips)"}};
    for (const auto& [key, title] : titles) {
        if (name == key) {
            return title;
        }
    }
    // A setting without an entry in the table is shown under its own name.
    return name;
}

} // namespace

// Builds the title from the swept and the fixed settings, then the unit and reference of the
// figure, then one grid of values per betting system. The first axis gives the columns and the
// second, if present, the rows.
SweepPlot SweepPlotOf(const MonteCarloConfig& base, const std::vector<SweepAxis>& axes,
                      const std::vector<SweepPoint>& points, SweepFigure figure) {
    SweepPlot plot;
    std::string swept, fixed;
    for (const SweepAxis& a : axes) {
        swept += (swept.empty() ? "" : "; ") + SweptText(a);
    }
    auto isSwept = [&](const char* name) {
        return std::any_of(axes.begin(), axes.end(),
                           [&](const SweepAxis& a) { return a.name == name; });
    };
    const Settings& s = base.settings;
    // A limit that is not set gets an empty text, which the loop below drops.
    const std::pair<const char*, std::string> settings[] = {
        {"start-bet", "start bet " + NumberText(s.StartBet, 0)},
        {"max-bet", "maximum " + NumberText(s.MaxBet, 0)},
        {"repeats", "repeats " + NumberText(s.Repeats, 0)},
        {"pairs", "pairs " + PairsText(s)},
        {"bankroll", base.limits.bankroll == 0
                         ? ""
                         : "bankroll " + NumberText(static_cast<double>(base.limits.bankroll), 0)},
        {"target", base.limits.target == 0
                       ? ""
                       : "target " + NumberText(static_cast<double>(base.limits.target), 0)}};
    for (const auto& [name, text] : settings) {
        // A swept setting is left out of the fixed ones because its value in base is not what the
        // points were run with.
        if (!isSwept(name) && !text.empty()) {
            fixed += (fixed.empty() ? "" : ", ") + text;
        }
    }
    plot.figure = FigureName(figure);
    // Raises the first letter by arithmetic, which holds only while FigureName gives a name that
    // starts with a lower-case ASCII letter.
    plot.figure[0] = static_cast<char>(plot.figure[0] - 'a' + 'A');
    plot.title = {"Sweep of " + Count(points.size(), " combination", " combinations") + ", " +
                      Count(base.games, " game", " games") + " of " +
                      Count(base.spinsPerGame, " spin", " spins") + " each",
                  "seed " + std::to_string(base.seed) + "; swept: " + swept +
                      (fixed.empty() ? "" : "; fixed: " + fixed)};
    if (axes.size() > 1) {
        plot.title.push_back((figure == SweepFigure::Edge ? "Points: " : "Cells: ") +
                             std::string(FigureName(figure)));
    }
    switch (figure) {
    case SweepFigure::Breakdowns:
        plot.unit = "breakdowns per 1,000 spins";
        break;
    case SweepFigure::Edge:
        plot.unit = "% of every chip settled";
        break;
    case SweepFigure::Ahead:
    case SweepFigure::Ruined:
        plot.unit = "% of games";
        break;
    case SweepFigure::Staked:
        plot.unit = "chips per game";
        break;
    case SweepFigure::Mean:
    case SweepFigure::Bankroll95:
        plot.unit = "chips";
        break;
    }
    plot.higherIsBetter = figure == SweepFigure::Mean || figure == SweepFigure::Ahead;
    plot.decimals = figure == SweepFigure::Bankroll95 ? 0 : 2; // a bankroll is whole chips
    if (figure == SweepFigure::Edge) {
        // Whatever the system, every chip settled pays the wheel's edge.
        plot.reference = 100 * kHouseEdge;
        // The fraction is fixed text while the percentage is computed, so a change of kHouseEdge
        // needs a change here too.
        plot.referenceName = "house edge " + NumberText(100 * kHouseEdge, 2) + "% (1/37)";
        plot.intervalCharts = axes.size() > 1;
    }
    plot.xName = axes.empty() ? "" : AxisTitle(axes[0].name);
    // Without axes there is still one column with an empty label, so that the grid below has one
    // cell for a single point.
    plot.xLabels = axes.empty() ? std::vector<std::string>{""} : axes[0].labels;
    plot.xNumeric = axes.empty() || axes[0].name != "pairs";
    if (axes.size() > 1) {
        plot.yName = AxisTitle(axes[1].name);
        plot.yLabels = axes[1].labels;
    }
    // The labels are reformatted in the plot's own copies; the axes keep the text that was typed.
    for (std::string& l : plot.xLabels) {
        l = ValueLabel(l);
    }
    for (std::string& l : plot.yLabels) {
        l = ValueLabel(l);
    }
    const std::size_t cols = plot.xLabels.size();
    // A sweep of one setting has no row labels and counts as one row.
    const std::size_t cells = cols * std::max<std::size_t>(1, plot.yLabels.size());
    const Hue hues[3] = {Hue::Martingale, Hue::Modified, Hue::Flat};
    for (int k = 0; k < 3; ++k) {
        SweepPanel panel;
        panel.name = k < 2 ? kProgressionNames[k] : kFlatName;
        panel.hue = hues[k];
        // Each cell starts as 0 without an interval, and a cell that no point fills keeps that.
        panel.values.assign(cells, 0);
        panel.ci95.assign(cells, std::nullopt);
        for (const SweepPoint& p : points) {
            // Cells are stored row by row: with 3 columns, a point with index 2 on the first axis
            // and 1 on the second goes to 1 * 3 + 2 = 5. index[1] is read only when there is a
            // second axis.
            const std::size_t cell =
                (axes.size() > 1 ? p.index[1] * cols : 0) + (axes.empty() ? 0 : p.index[0]);
            if (cell >= cells) {
                continue;
            }
            // FigureOf and FigureInterval get the same k as the names and hues, so all of them
            // must agree on the order of the three systems.
            panel.values[cell] = FigureOf(p.result, k, figure);
            if (const auto ci = FigureInterval(p.result, k, figure)) {
                panel.ci95[cell] = Interval{ci->first, ci->second};
            }
        }
        plot.panels.push_back(std::move(panel));
    }
    return plot;
}

// The figures are assigned into the plot, and both test results go into the second title line as
// text.
FairnessPlot FairnessPlotOf(const FairnessFigures& f, const std::string& what) {
    FairnessPlot plot;
    plot.figures = f;
    plot.bands = FairBands(f);
    auto test = [](const char* name, const ChiSquareTest& t) {
        // A missing p-value reads "n/a". With four decimals a very small one, such as 0.00001,
        // reads "0.0000".
        std::string out = std::string(name) + " chi-square " + NumberText(t.statistic, 2) + " (" +
                          NumberText(t.degreesOfFreedom, 0) + " degrees of freedom), p = " +
                          (t.pValue ? NumberText(*t.pValue, 4) : std::string("n/a"));
        // The warning qualifies the p-value, so it is left out when there is none.
        if (t.pValue && !t.expectedAtLeast5) {
            out += ", rough: an expected count below 5";
        }
        return out;
    };
    plot.title = {"Counts of " + Count(f.spins, " number", " numbers") + " against a fair wheel",
                  "Counted: " + what + "; " + test("numbers", f.numbersTest) + "; " +
                      test("chances", f.chancesTest)};
    return plot;
}

} // namespace vostrel::sim
