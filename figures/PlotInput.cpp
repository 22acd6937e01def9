// SPDX-License-Identifier: MIT
#include "PlotInput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Partial.h"
#include "RunSettings.h"

namespace vostrel::sim {

std::optional<PlotFormat> PlotFormatOf(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    const std::size_t slash = file.rfind('/');
    // A name of its own before the extension: "x.png", not ".png" or "dir/.png".
    if (dot == std::string_view::npos || dot == 0 ||
        (slash != std::string_view::npos && dot <= slash + 1)) {
        return std::nullopt;
    }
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

std::string NumberText(double v, int decimals) {
    if (!std::isfinite(v)) {
        return "n/a";
    }
    decimals = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;
    // The largest double has 309 digits before the point.
    char buf[340];
    std::string digits;
    if (std::abs(v) >= 1e17) {
        // Only the shortest digits that name this double; the rest are zeros, not the noise of
        // its binary form (a tick at 9,223,372,036,854,760,000 reads so).
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        const std::string e(buf, r.ptr);
        const std::size_t at = e.find('e');
        const int exponent = std::atoi(e.c_str() + at + 1);
        digits = e.substr(0, at);
        if (const std::size_t point = digits.find('.'); point != std::string::npos) {
            digits.erase(point, 1);
        }
        const std::size_t sign = digits[0] == '-' ? 1 : 0;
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
        negative = digits.find_first_not_of("-0.") != std::string::npos;
        digits.erase(0, 1);
    }
    const std::size_t point = digits.find('.');
    const std::size_t whole = point == std::string::npos ? digits.size() : point;
    std::string out = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && i < whole && (whole - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

int DecimalsOf(double step) {
    step = std::abs(step);
    if (!std::isfinite(step) || step == 0) {
        return 0;
    }
    double scaled = step;
    for (int d = 0; d < 9; ++d, scaled *= 10) {
        if (std::abs(scaled - std::round(scaled)) <= 1e-6 * scaled) {
            return d;
        }
    }
    return 9;
}

std::vector<std::pair<std::uint64_t, double>> SharesWithout(const Tally& firstSpin,
                                                            std::uint64_t spins) {
    std::vector<std::pair<std::uint64_t, double>> shares;
    const double games = static_cast<double>(firstSpin.Count());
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
        left -= std::min(left, count);
        shares.emplace_back(static_cast<std::uint64_t>(spin), static_cast<double>(left) / games);
    }
    if (shares.back().first < spins) {
        shares.emplace_back(spins, shares.back().second);
    }
    return shares;
}

namespace {

std::string Count(std::uint64_t n, const char* one, const char* many) {
    return NumberText(static_cast<double>(n), 0) + (n == 1 ? one : many);
}

const char* const kProgressionNames[2] = {"Martingale", "Modified Martingale"};
const char* const kFlatName = "Flat bet";

// A swept setting and its values, briefly: all of a few, the ends of many numbers (pairs have
// no order, and at most eight combinations).
std::string SweptText(const SweepAxis& a) {
    const bool pairs = a.name == "pairs";
    const char* sep = pairs ? "; " : ", ";
    std::string out = a.name + " ";
    if (a.Size() <= 6 || pairs) {
        for (std::size_t i = 0; i < a.Size(); ++i) {
            out += (i == 0 ? "" : sep) + a.labels[i];
        }
        return out;
    }
    return out + a.labels.front() + " to " + a.labels.back() + " (" +
           NumberText(static_cast<double>(a.Size()), 0) + " values)";
}

} // namespace

std::string RunSettingsText(const Settings& s, std::optional<std::uint64_t> seed) {
    std::string out;
    if (seed) {
        out = "seed " + std::to_string(*seed) + ", ";
    }
    return out + SettingsText(s) + ", pairs " + PairsText(s);
}

MonteCarloPlot MonteCarloPlotOf(const MonteCarloConfig& config, const MonteCarloResult& result) {
    MonteCarloPlot plot;
    std::string settings = RunSettingsText(config.settings, config.seed);
    if (const std::string limits = LimitsText(config.limits); !limits.empty()) {
        settings += ", " + limits;
    }
    plot.title = {"Final results of " + Count(config.games, " game", " games") + " of " +
                      Count(config.spinsPerGame, " spin", " spins"),
                  settings};
    plot.spins = config.spinsPerGame;
    const ProgressionFigures* figures[3] = {&result.martingale, &result.modified, &result.flat};
    const ProgressionCounts* counts[3] = {&result.counts.martingale, &result.counts.modified,
                                          &result.counts.flat};
    const char* const names[3] = {kProgressionNames[0], kProgressionNames[1], kFlatName};
    const Hue hues[3] = {Hue::Martingale, Hue::Modified, Hue::Flat};
    // The flat bet is the baseline beside the two progressions; it never breaks down, so it has
    // no survival curve of breakdowns.
    for (int k = 0; k < 3; ++k) {
        DistributionSeries d;
        d.name = names[k];
        d.hue = hues[k];
        d.values = &counts[k]->finalWin;
        d.mean = figures[k]->mean;
        d.median = figures[k]->median;
        d.settledMean = figures[k]->settledMean;
        if (figures[k]->meanEstimate.standardError) {
            d.mean95 = Interval{figures[k]->meanEstimate.low, figures[k]->meanEstimate.high};
        }
        plot.distribution.push_back(d);
        BankrollSeries b;
        b.name = names[k];
        b.hue = hues[k];
        b.bottom = &counts[k]->bottom;
        std::copy(std::begin(figures[k]->bankrollNeeded), std::end(figures[k]->bankrollNeeded),
                  b.needed);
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
        plot.survivalName = "Games still without a breakdown, or ruin (dashed) (%)";
        for (int k = 0; k < 3; ++k) {
            SurvivalCurve s;
            s.name = std::string(names[k]) + ", ruin";
            s.hue = hues[k];
            s.dashed = true;
            s.shares = SharesWithout(counts[k]->ruinSpin, config.spinsPerGame);
            plot.survival.push_back(std::move(s));
        }
    }
    return plot;
}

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
    const std::pair<const char*, std::string> settings[] = {
        {"start-bet", "start bet " + std::to_string(s.StartBet)},
        {"max-bet", "maximum " + std::to_string(s.MaxBet)},
        {"repeats", "repeats " + std::to_string(s.Repeats)},
        {"pairs", "pairs " + PairsText(s)}};
    for (const auto& [name, text] : settings) {
        if (!isSwept(name)) {
            fixed += (fixed.empty() ? "" : ", ") + text;
        }
    }
    plot.figure = FigureName(figure);
    plot.figure[0] = static_cast<char>(plot.figure[0] - 'a' + 'A');
    plot.title = {"Sweep of " + Count(points.size(), " combination", " combinations") + ", " +
                      Count(base.games, " game", " games") + " of " +
                      Count(base.spinsPerGame, " spin", " spins") + " each",
                  "seed " + std::to_string(base.seed) + "; swept: " + swept +
                      (fixed.empty() ? "" : "; fixed: " + fixed)};
    if (axes.size() > 1) {
        plot.title.push_back("Cells: " + std::string(FigureName(figure)));
    }
    plot.unit = figure == SweepFigure::Breakdowns ? "breakdowns per 1,000 spins" : "chips";
    plot.higherIsBetter = figure == SweepFigure::Mean;
    plot.decimals = figure == SweepFigure::Bankroll95 ? 0 : 2; // a bankroll is whole chips
    plot.xName = axes.empty() ? "" : axes[0].name;
    plot.xLabels = axes.empty() ? std::vector<std::string>{""} : axes[0].labels;
    plot.xNumeric = axes.empty() || axes[0].name != "pairs";
    if (axes.size() > 1) {
        plot.yName = axes[1].name;
        plot.yLabels = axes[1].labels;
    }
    const std::size_t cols = plot.xLabels.size();
    const std::size_t cells = cols * std::max<std::size_t>(1, plot.yLabels.size());
    const Hue hues[3] = {Hue::Martingale, Hue::Modified, Hue::Flat};
    for (int k = 0; k < 3; ++k) {
        SweepPanel panel;
        panel.name = k < 2 ? kProgressionNames[k] : kFlatName;
        panel.hue = hues[k];
        panel.values.assign(cells, 0);
        panel.ci95.assign(cells, std::nullopt);
        for (const SweepPoint& p : points) {
            const std::size_t cell =
                (axes.size() > 1 ? p.index[1] * cols : 0) + (axes.empty() ? 0 : p.index[0]);
            if (cell >= cells) {
                continue;
            }
            panel.values[cell] = FigureOf(p.result, k, figure);
            const ProgressionFigures& f = k == 0   ? p.result.martingale
                                          : k == 1 ? p.result.modified
                                                   : p.result.flat;
            const Estimate* e = figure == SweepFigure::Mean         ? &f.meanEstimate
                                : figure == SweepFigure::Breakdowns ? &f.ratePer1000Spins
                                                                    : nullptr;
            if (e != nullptr && e->standardError) {
                panel.ci95[cell] = Interval{e->low, e->high};
            }
        }
        plot.panels.push_back(std::move(panel));
    }
    return plot;
}

} // namespace vostrel::sim
