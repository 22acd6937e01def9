// SPDX-License-Identifier: MIT
// The picture of a Monte Carlo run: the distribution of its results, the bankroll that held and
// survival.

#include <numeric>

#include "PlotCanvas.h"
#include "PlotPainter.h"

namespace vostrel::sim {

namespace {

using namespace plot;

// The common step of a tally's values: every value is its smallest plus a multiple of it (0 for
// a single value).
std::uint64_t Step(const Tally& t) {
    std::uint64_t step = 0;
    if (t.Empty()) {
        return 0;
    }
    const std::int64_t lo = t.Sorted().front().first;
    for (const auto& [v, n] : t.Sorted()) {
        step = std::gcd(step, static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(lo));
    }
    return step;
}

// The least common multiple, or 0 when it does not fit in 64 bits.
std::uint64_t Lcm(std::uint64_t a, std::uint64_t b) {
    if (a == 0 || b == 0) {
        return a == 0 ? b : a;
    }
    const std::uint64_t q = a / std::gcd(a, b);
    return q > UINT64_MAX / b ? 0 : q * b;
}

// Final results in bins, all series side by side in each bin. Results lie on a lattice (steps of
// the starting bet, or of its half with the hedge); a bin is a whole number of steps of every
// lattice wide, so every bin holds as many possible results as its neighbours.
void DrawDistribution(Canvas& c, const QRectF& panel, const MonteCarloPlot& plot) {
    std::vector<const DistributionSeries*> series;
    for (const DistributionSeries& s : plot.distribution) {
        if (s.values != nullptr && !s.values->Empty()) {
            series.push_back(&s);
        }
    }
    long double lo = 0, hi = 0;
    std::uint64_t lattice = 0, smallestStep = 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Tally& t = *series[i]->values;
        const auto a = static_cast<long double>(t.Sorted().front().first);
        const auto z = static_cast<long double>(t.Sorted().back().first);
        lo = i == 0 ? a : std::min(lo, a);
        hi = i == 0 ? z : std::max(hi, z);
        const std::uint64_t s = Step(t);
        lattice = i == 0 ? s : Lcm(lattice, s);
        if (s != 0) {
            smallestStep = smallestStep == 0 ? s : std::min(smallestStep, s);
        }
    }
    const long double span = hi - lo;
    if (lattice == 0 || static_cast<long double>(lattice) > span) {
        lattice = std::max<std::uint64_t>(1, smallestStep);
    }
    const auto unit = static_cast<long double>(lattice);
    const long double perBin = std::max(1.0L, std::ceil((span / unit + 1) / 60));
    const long double width = perBin * unit;
    // The lowest result sits in the middle of its lattice step.
    long double start =
        lo - static_cast<long double>(smallestStep == 0 ? lattice : smallestStep) / 2;
    long double binsL = std::floor((hi - start) / width) + 1;
    // A few results keep some room beside them, so that a bar does not fill the picture.
    if (binsL < 11) {
        start -= width * std::floor((11 - binsL) / 2);
        binsL = 11;
    }
    const auto bins = static_cast<std::size_t>(std::min(binsL, 1000.0L));
    std::vector<std::vector<std::uint64_t>> counts(series.size(),
                                                   std::vector<std::uint64_t>(bins, 0));
    for (std::size_t s = 0; s < series.size(); ++s) {
        for (const auto& [v, n] : series[s]->values->Sorted()) {
            const long double k = std::floor((static_cast<long double>(v) - start) / width);
            const auto at =
                static_cast<std::size_t>(std::clamp(k, 0.0L, static_cast<long double>(bins - 1)));
            counts[s][at] += n;
        }
    }
    std::uint64_t top = 1;
    for (const auto& cs : counts) {
        for (std::uint64_t n : cs) {
            top = std::max(top, n);
        }
    }
    const double x0 = static_cast<double>(start);
    const double x1 = static_cast<double>(start + width * static_cast<long double>(bins));
    const Axes f =
        DrawAxes(c, panel, Range(x0, x1, true), Range(0, static_cast<double>(top) * 1.12, true),
                 Q(plot.resultName), "Games", false);
    QPainter& p = c.P();
    const double share = series.empty() ? 1 : 1.0 / static_cast<double>(series.size());
    for (std::size_t i = 0; i < bins; ++i) {
        const double a = f.X(static_cast<double>(start + static_cast<long double>(i) * width));
        const double b = f.X(static_cast<double>(start + static_cast<long double>(i + 1) * width));
        const double gap = std::min(1.5, (b - a) * 0.1);
        for (std::size_t s = 0; s < series.size(); ++s) {
            const double l = a + gap + (b - a - 2 * gap) * share * static_cast<double>(s);
            const double r = l + (b - a - 2 * gap) * share;
            p.fillRect(
                QRectF(QPointF(l, f.Y(static_cast<double>(counts[s][i]))), QPointF(r, f.Y(0))),
                HueColor(series[s]->hue));
        }
    }
    // Means (a solid line with its 95% interval as a whisker near the top) and medians (dashed).
    std::vector<LegendItem> items;
    p.setClipRect(f.area);
    for (std::size_t s = 0; s < series.size(); ++s) {
        const DistributionSeries& d = *series[s];
        const QColor dark = HueColor(d.hue).darker(150);
        items.push_back({Q(d.name), HueColor(d.hue), Swatch::Bar});
        if (d.mean) {
            const double mx = f.X(*d.mean);
            p.setPen(QPen(dark, 2));
            p.drawLine(QPointF(mx, f.area.top()), QPointF(mx, f.area.bottom()));
            QString text = "mean " + Num(*d.mean, 2);
            if (d.mean95) {
                const double wy = f.area.top() + 8 + 10 * static_cast<double>(s);
                DrawWhisker(p, f.X(d.mean95->low), f.X(d.mean95->high), wy, dark);
                text += " (95%: " + Num(d.mean95->low, 2) + " to " + Num(d.mean95->high, 2) + ")";
            }
            items.push_back({text, dark, d.mean95 ? Swatch::Whisker : Swatch::Line});
        }
        if (d.median) {
            const double mx = f.X(*d.median);
            p.setPen(QPen(dark, 2, Qt::DashLine));
            p.drawLine(QPointF(mx, f.area.top()), QPointF(mx, f.area.bottom()));
            items.push_back({"median " + Num(*d.median, 2), dark, Swatch::Dashed});
        }
        // The stakes on the table at the end count as lost in the mean; handed back, this.
        if (d.settledMean) {
            const double mx = f.X(*d.settledMean);
            p.setPen(QPen(dark, 2, Qt::DotLine));
            p.drawLine(QPointF(mx, f.area.top()), QPointF(mx, f.area.bottom()));
            items.push_back({"settled mean " + Num(*d.settledMean, 2), dark, Swatch::Dotted});
        }
    }
    p.setClipping(false);
    std::vector<QPointF> points;
    for (std::size_t i = 0; i < bins; ++i) {
        const double px =
            f.X(static_cast<double>(start + (static_cast<long double>(i) + 0.5L) * width));
        std::uint64_t most = 0;
        for (const auto& cs : counts) {
            most = std::max(most, cs[i]);
        }
        for (double py = f.Y(static_cast<double>(most)); py <= f.area.bottom(); py += 4) {
            points.emplace_back(px, py);
        }
    }
    DrawLegend(c, f.area, items, points);
}

// Curves drawn later are thinner, so that one on top of another leaves both in sight.
double CurveWidth(std::size_t k) {
    return std::max(1.5, 4.0 - 1.5 * static_cast<double>(k));
}

// The share of games whose bankroll held, with the levels of 50, 90, 95 and 99% marked where
// each curve crosses them.
void DrawBankroll(Canvas& c, const QRectF& panel, const MonteCarloPlot& plot) {
    std::vector<Tally> depth;
    std::vector<const BankrollSeries*> series;
    std::int64_t smallest = 0, largest = 0;
    for (const BankrollSeries& s : plot.bankroll) {
        if (s.bottom == nullptr || s.bottom->Empty()) {
            continue;
        }
        series.push_back(&s);
        depth.push_back(s.bottom->Negated());
        for (const auto& [v, n] : depth.back().Sorted()) {
            if (v > 0) {
                smallest = smallest == 0 ? v : std::min(smallest, v);
            }
            largest = std::max(largest, v);
        }
    }
    // A logarithmic bankroll axis when the bankrolls span more than a factor of 20.
    const bool logX = smallest > 0 && largest / smallest > 20;
    const double x0 = logX ? static_cast<double>(smallest) / 1.25 : 0.0;
    const double x1 = std::max(
        logX ? static_cast<double>(largest) * 1.25 : static_cast<double>(largest) * 1.05, x0 + 10);
    const Axes f = DrawAxes(c, panel, Range(x0, x1, true, logX), Range(0, 100, true),
                            logX ? "Bankroll (chips, logarithmic scale)" : "Bankroll (chips)",
                            "Games whose bankroll held (%)", false);
    QPainter& p = c.P();
    p.setPen(QPen(kLevel, 1, Qt::DashLine));
    for (unsigned level : kBankrollShares) {
        p.drawLine(QPointF(f.area.left(), f.Y(level)), QPointF(f.area.right(), f.Y(level)));
    }
    p.setClipRect(f.area.adjusted(-5, -5, 5, 5));
    std::vector<QPointF> points;
    std::vector<LegendItem> items;
    for (std::size_t k = 0; k < series.size(); ++k) {
        const Tally& t = depth[k];
        const QColor col = HueColor(series[k]->hue);
        const double n = static_cast<double>(t.Count());
        QPainterPath path;
        std::uint64_t held = 0;
        double share = 0;
        bool started = false;
        for (const auto& [v, cnt] : t.Sorted()) {
            const double x = std::max(static_cast<double>(v), x0);
            held += cnt;
            if (!started) {
                path.moveTo(f.X(x0), f.Y(0));
                path.lineTo(f.X(x), f.Y(0));
                started = true;
            } else {
                path.lineTo(f.X(x), f.Y(share));
            }
            share = 100.0 * static_cast<double>(held) / n;
            path.lineTo(f.X(x), f.Y(share));
        }
        path.lineTo(f.X(x1), f.Y(share));
        p.setPen(QPen(col, CurveWidth(k)));
        p.drawPath(path);
        for (double s = 0; s <= 1; s += 0.01) {
            points.push_back(path.pointAtPercent(s));
        }
        QString text = Q(series[k]->name) + ": holds";
        for (int level = 0; level < 4; ++level) {
            const double at = std::max(static_cast<double>(series[k]->needed[level]), x0);
            p.setPen(QPen(col.darker(130), 1.5));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(f.X(at), f.Y(kBankrollShares[level])), 4, 4);
            p.setBrush(Qt::NoBrush);
            text += (level == 0 ? " in " : ", ") + QString::number(kBankrollShares[level]) +
                    "% with " + Num(static_cast<double>(series[k]->needed[level]), 0);
        }
        items.push_back({text + " chips", col, Swatch::Line});
    }
    p.setClipping(false);
    items.push_back({"50, 90, 95 and 99% of games", kLevel, Swatch::Dashed});
    DrawLegend(c, f.area, items, points);
}

// The share of games still without a breakdown (or a ruin) after each spin.
void DrawSurvival(Canvas& c, const QRectF& panel, const MonteCarloPlot& plot) {
    const double last = std::max<double>(1, static_cast<double>(plot.spins));
    const Axes f = DrawAxes(c, panel, Range(0, last, true), Range(0, 100, true), "Spins played",
                            Q(plot.survivalName), false);
    QPainter& p = c.P();
    p.setClipRect(f.area.adjusted(-2, -2, 2, 2));
    std::vector<QPointF> points;
    std::vector<LegendItem> items;
    for (std::size_t k = 0; k < plot.survival.size(); ++k) {
        const SurvivalCurve& s = plot.survival[k];
        if (s.shares.empty()) {
            continue;
        }
        QPainterPath path;
        path.moveTo(f.X(static_cast<double>(s.shares[0].first)), f.Y(100 * s.shares[0].second));
        for (std::size_t i = 1; i < s.shares.size(); ++i) {
            const double x = f.X(static_cast<double>(s.shares[i].first));
            path.lineTo(x, f.Y(100 * s.shares[i - 1].second));
            path.lineTo(x, f.Y(100 * s.shares[i].second));
        }
        const QColor col = HueColor(s.hue);
        p.setPen(QPen(col, CurveWidth(k), s.dashed ? Qt::DashLine : Qt::SolidLine));
        p.drawPath(path);
        for (double t = 0; t <= 1; t += 0.01) {
            points.push_back(path.pointAtPercent(t));
        }
        const std::uint64_t spins = s.shares.back().first;
        items.push_back({Q(s.name) + ": " + Num(100 * s.shares.back().second, 2) + "% after " +
                             Num(static_cast<double>(spins), 0) + (spins == 1 ? " spin" : " spins"),
                         col, s.dashed ? Swatch::Dashed : Swatch::Line});
    }
    p.setClipping(false);
    DrawLegend(c, f.area, items, points);
}

constexpr double kPanel = 430;

double MonteCarloHeight(const MonteCarloPlot& plot) {
    const int panels = plot.survival.empty() ? 2 : 3;
    return TitleHeight(plot.title) + kPanel * panels + 30.0 * (panels - 1) + 16;
}

void DrawMonteCarlo(Canvas& c, const MonteCarloPlot& plot) {
    DrawTitle(c, plot.title);
    double top = TitleHeight(plot.title);
    DrawDistribution(c, QRectF(16, top, kWidth - 32, kPanel), plot);
    top += kPanel + 30;
    DrawBankroll(c, QRectF(16, top, kWidth - 32, kPanel), plot);
    if (!plot.survival.empty()) {
        top += kPanel + 30;
        DrawSurvival(c, QRectF(16, top, kWidth - 32, kPanel), plot);
    }
}

} // namespace

std::string RenderMonteCarloPlot(const MonteCarloPlot& plot, PlotFormat format,
                                 PlotLayout* layout) {
    return Render(
        MonteCarloHeight(plot), format, plot.title.empty() ? "" : plot.title[0],
        [&](Canvas& c) { DrawMonteCarlo(c, plot); }, layout);
}

QSizeF MonteCarloPlotSize(const MonteCarloPlot& plot) {
    return QSizeF(kWidth, std::ceil(MonteCarloHeight(plot)));
}

void DrawMonteCarloPlot(QPainter& painter, const MonteCarloPlot& plot, PlotLayout* layout) {
    const QSizeF size = MonteCarloPlotSize(plot);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    Canvas c(painter);
    DrawMonteCarlo(c, plot);
    painter.restore();
    if (layout != nullptr) {
        *layout = PlotLayout{size.width(), size.height(), c.Boxes()};
    }
}

void WriteMonteCarloPlot(const std::string& file, const MonteCarloPlot& plot) {
    Write(file, [&](PlotFormat f) { return RenderMonteCarloPlot(plot, f); });
}

} // namespace vostrel::sim
