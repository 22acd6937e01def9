// SPDX-License-Identifier: MIT
// The picture of a Monte Carlo run: the distribution of its results, the bankroll that held and
// survival.

#include <numeric>

#include "PlotCanvas.h"
#include "PlotPainter.h"

namespace vostrel::sim {

namespace {

using namespace plot;

// Draws a Monte Carlo run as a column of panels: result distributions, bankroll held and survival.
// Shown picks the panels and NaturalPanel gives each a height; Frame sizes the picture from these
// and DrawMonteCarlo divides the actual height in the same proportions, so both have to go through
// the same two functions. Distributions draw their own key and share one set of bins, while the
// two curve panels return their legend entries to ChartWithLegend, which may run them several
// times. The functions at the end wrap this one drawing for a rendered format, a caller's painter
// or a file.
std::uint64_t Magnitude(std::int64_t v) {
    // Unsigned arithmetic: the magnitude of the smallest value fits, no negation overflows.
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// The common step of a tally's values: every value is a multiple of it (0 when all are 0).
std::uint64_t Step(const Tally& t) {
    // gcd(0, x) is x, so 0 is the right start and values of 0 change nothing: -10, 0 and 25 give
    // 5.
    std::uint64_t step = 0;
    for (const auto& [v, n] : t.Sorted()) {
        step = std::gcd(step, Magnitude(v));
    }
    return step;
}

// The least common multiple, or 0 when it does not fit in 64 bits.
std::uint64_t Lcm(std::uint64_t a, std::uint64_t b) {
    // A 0 stands for a series without a step of its own, so the other number is returned rather
    // than the mathematical 0.
    if (a == 0 || b == 0) {
        return a == 0 ? b : a;
    }
    // Dividing before multiplying lets the overflow be tested without causing it: for 4 and 6, q
    // is 2 and the result 12.
    const std::uint64_t q = a / std::gcd(a, b);
    return q > UINT64_MAX / b ? 0 : q * b;
}

// The bins of the distributions drawn together: one width for all, a whole number of steps of
// every series' values (so every bin holds as many possible results as its neighbours), that
// number 1, 2 or 5 times a power of ten, each bin centred on its possible results.
struct Bins {
    // start is the left edge of bin 0, half a unit below its first possible result; bin k runs
    // from start + k * width up to the next edge.
    long double start = 0, width = 1;
    std::uint64_t unit = 1, perBin = 1;
    std::size_t count = 1;
};

// Expects series with non-null values and lo no greater than hi. The range may be wider than the
// values, as the caller stretches it to take in the limits.
Bins PlanBins(const std::vector<const DistributionSeries*>& series, long double lo,
              long double hi) {
    std::uint64_t lattice = 0, smallestStep = 0;
    for (const DistributionSeries* s : series) {
        const std::uint64_t step = Step(*s->values);
        lattice = lattice == 0 ? step : Lcm(lattice, step);
        if (step != 0) {
            smallestStep = smallestStep == 0 ? step : std::min(smallestStep, step);
        }
    }
    const long double span = hi - lo;
    // Without a usable common multiple, or with one wider than the whole range, the smallest step
    // of the series serves instead, or 1 when every value is 0.
    if (lattice == 0 || static_cast<long double>(lattice) > span) {
        lattice = std::max<std::uint64_t>(1, smallestStep);
    }
    Bins b;
    b.unit = lattice;
    const auto unit = static_cast<long double>(lattice);
    // Steps per bin that would give about 60 bins. From -120 to 2875 in steps of 5 there are 600
    // possible results, so 10 are wanted in each.
    const long double want = std::max(1.0L, (span / unit + 1) / 60);
    long double per = 1;
    // Tries 1, 2, 5, 10, 20, 50 and so on until one is enough: 7 gives 10 and 12 gives 20. The
    // bound on mag keeps per at 1e18 or less, which the cast below can hold.
    for (long double mag = 1; per < want && mag < 1e18L; mag *= 10) {
        for (const long double m : {1.0L, 2.0L, 5.0L}) {
            if (m * mag >= want) {
                per = m * mag;
                break;
            }
        }
        // None of the three sufficed, so ten times mag is the next candidate; the loop's condition
        // then tests it.
        if (per < want) {
            per = 10 * mag;
        }
    }
    b.perBin = static_cast<std::uint64_t>(per);
    // Being half a unit off, the edges fall between the multiples of unit. With unit 5, width 50
    // and lo -120 the start is -152.5, and bin 0 holds -150 to -105.
    b.width = per * unit;
    // Bin k holds the possible results k * width, ..., k * width + (per - 1) * unit.
    b.start = std::floor(lo / b.width) * b.width - unit / 2;
    // The 1 counts the bin that hi itself falls in: for hi 2875 in the same example, 60.55 becomes
    // 61 bins.
    long double binsL = std::floor((hi - b.start) / b.width) + 1;
    // A few results keep some room beside them, so that a bar does not fill the picture.
    if (binsL < 11) {
        // Half of the missing bins, rounded down, go to the left and the rest to the right: 4 bins
        // get 3 before them and 4 after.
        b.start -= b.width * std::floor((11 - binsL) / 2);
        binsL = 11;
    }
    // Bounds the count before the cast; each series gets a counter per bin.
    b.count = static_cast<std::size_t>(std::min(binsL, 1000.0L));
    return b;
}

// The distributions as small multiples: a strip of bars per series, one above another on the same
// bins and results, each with its mean (a solid line with its 95% interval as a whisker near the
// top), its median (dashed) and, where given, the settled mean (dotted), their values above the
// strip; the limits as lines across every strip.
void DrawDistribution(Canvas& c, const QRectF& panel, const std::vector<DistributionSeries>& all,
                      const QString& resultName, const MonteCarloPlot& plot, bool limitsDrawn) {
    // Null and empty tallies have to go first, because front() and back() below need at least one
    // value. The pointers refer into all, so it must outlive them.
    std::vector<const DistributionSeries*> series;
    for (const DistributionSeries& s : all) {
        if (s.values != nullptr && !s.values->Empty()) {
            series.push_back(&s);
        }
    }
    if (series.empty()) {
        return;
    }
    long double lo = 0, hi = 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Tally& t = *series[i]->values;
        const auto a = static_cast<long double>(t.Sorted().front().first);
        const auto z = static_cast<long double>(t.Sorted().back().first);
        lo = i == 0 ? a : std::min(lo, a);
        hi = i == 0 ? z : std::max(hi, z);
    }
    // A limit of 0 means there is none, and the unlimited distributions pass limitsDrawn as false.
    const bool bankrollLine = limitsDrawn && plot.limits.bankroll != 0;
    const bool targetLine = limitsDrawn && plot.limits.target != 0;
    if (bankrollLine) {
        // The axis shows results, so a bankroll of 1000 stands at -1000.
        lo = std::min(lo, -static_cast<long double>(plot.limits.bankroll));
    }
    if (targetLine) {
        hi = std::max(hi, static_cast<long double>(plot.limits.target));
    }
    // A limit's line a little inside the strips, not on their axis.
    if (bankrollLine || targetLine) {
        // Two percent of the range, added only on a side that has a limit: -1000 to 1000 with just
        // a bankroll becomes -1040 to 1000.
        const long double room = (hi - lo) * 0.02L;
        lo -= bankrollLine ? room : 0;
        hi += targetLine ? room : 0;
    }
    const Bins bins = PlanBins(series, lo, hi);
    const double x0 = static_cast<double>(bins.start);
    const double x1 =
        static_cast<double>(bins.start + bins.width * static_cast<long double>(bins.count));

    // The key of the lines, above the strips.
    std::vector<LegendItem> key = {
        {"mean, with its 95% interval", QColor(60, 60, 60), Swatch::Whisker},
        {"median", QColor(60, 60, 60), Swatch::Dashed}};
    if (std::any_of(series.begin(), series.end(),
                    [](const DistributionSeries* s) { return s->settledMean.has_value(); })) {
        key.push_back(
            {"settled mean (open stakes handed back)", QColor(60, 60, 60), Swatch::Dotted});
    }
    if (bankrollLine) {
        key.push_back({"bankroll " + Num(static_cast<double>(plot.limits.bankroll), 0) +
                           ": ruined at " + Num(-static_cast<double>(plot.limits.bankroll), 0),
                       kBreakdown, Swatch::Dashed});
    }
    if (targetLine) {
        key.push_back({"target " + Num(static_cast<double>(plot.limits.target), 0),
                       HueColor(Hue::Flat).darker(140), Swatch::Dashed});
    }
    // The key starts 50 in from the left, so a limit 60 below the panel's width leaves 10 free on
    // the right.
    const LegendShape keyShape = ShapeLegend(key, panel.width() - 60, 0, true);
    DrawLegendAt(c, QRectF(panel.left() + 50, panel.top(), keyShape.width, keyShape.height),
                 keyShape, key);

    const Metrics& hm = LegendFont();
    const Metrics& tm = TickFont();
    const Metrics& nm = NameFont();
    const double header = hm.Height() + 4;
    const double labelsRoom = tm.Height() + 10 + nm.Height() + 6;
    const double stripsTop = panel.top() + keyShape.height + 6;
    const double n = static_cast<double>(series.size());
    // Each strip pays for its header and a gap of 8, while the axis labels are paid for once,
    // under the last one. With 356 left for two strips and a header of 20, each gets (356 - 56) /
    // 2 = 150. The floor of 24 holds even when the panel has less to give.
    const double stripH =
        std::max(24.0, (panel.bottom() - stripsTop - labelsRoom - n * (header + 8)) / n);
    // Every strip's y labels as wide as the widest, so that the strips line up.
    std::vector<std::vector<std::uint64_t>> counts(series.size(),
                                                   std::vector<std::uint64_t>(bins.count, 0));
    double labelRoom = 0;
    for (std::size_t s = 0; s < series.size(); ++s) {
        for (const auto& [v, cnt] : series[s]->values->Sorted()) {
            // With start -152.5 and width 50, a result of -100 gives 1.05 and so lands in bin 1.
            const long double k =
                std::floor((static_cast<long double>(v) - bins.start) / bins.width);
            // The clamp comes before the cast, so a value outside the bins is counted in the first
            // or last one instead of indexing past the row.
            const auto at = static_cast<std::size_t>(
                std::clamp(k, 0.0L, static_cast<long double>(bins.count - 1)));
            counts[s][at] += cnt;
        }
        const std::uint64_t top = *std::max_element(counts[s].begin(), counts[s].end());
        // The factor 1.3 must match the one in the y range below, or the room is measured for a
        // different top label.
        labelRoom = std::max(labelRoom, tm.Width(Num(static_cast<double>(top) * 1.3, 0)));
    }
    const std::string width = NumberText(static_cast<double>(bins.width), 0);
    QString xName = resultName + "; bars " + Q(width) + " chips wide";
    // The width is given in bets only when it is a whole number of them: 50 with a starting bet of
    // 10 reads as 5 starting bets. Testing startBet first also keeps fmod from dividing by 0.
    if (plot.startBet > 0 && static_cast<long double>(plot.startBet) <= bins.width &&
        std::fmod(bins.width, static_cast<long double>(plot.startBet)) == 0) {
        const long double bets = bins.width / static_cast<long double>(plot.startBet);
        xName += bets == 1 ? QString(", one starting bet")
                           : ", " + Num(static_cast<double>(bets), 0) + " starting bets";
    }
    double top = stripsTop;
    for (std::size_t s = 0; s < series.size(); ++s) {
        const DistributionSeries& d = *series[s];
        const bool last = s + 1 == series.size();
        const QColor col = HueColor(d.hue);
        const QColor dark = col.darker(150);
        // Its figures above it.
        QString figures = Q(d.name) + ":";
        if (d.mean) {
            figures += "  mean " + Num(*d.mean, 2);
            if (d.mean95) {
                figures +=
                    " (95%: " + Num(d.mean95->low, 2) + " to " + Num(d.mean95->high, 2) + ")";
            }
        }
        if (d.median) {
            figures += ",  median " + Num(*d.median, 2);
        }
        if (d.settledMean) {
            figures += ",  settled mean " + Num(*d.settledMean, 2);
        }
        const std::uint64_t most = *std::max_element(counts[s].begin(), counts[s].end());
        AxisRange x = Range(x0, x1, true);
        // Only the last strip labels the x axis; this works because all strips share x0 and x1.
        x.labels = last;
        // The 30% above the tallest bar leaves space for the interval's whisker, which sits 8
        // below the top of the strip.
        AxisRange y = Range(0, std::max<double>(1, static_cast<double>(most)) * 1.3, true);
        y.labelRoom = labelRoom;
        const QRectF strip(panel.left(), top + header, panel.width(),
                           stripH + (last ? labelsRoom : 8));
        const Axes f = DrawAxes(c, strip, x, y, xName, "Games", false);
        for (const QString& line : Wrap(figures, hm, panel.right() - f.area.left())) {
            c.Text(f.area.left(), top, line, hm, dark);
            break; // one line: the strip's header has room for one
        }
        QPainter& p = c.P();
        // Stays in force for the bars and lines of this strip and has to be lifted before the next
        // header, which lies outside it.
        c.Clip(f.area.adjusted(-1, -1, 1, 1));
        for (std::size_t i = 0; i < bins.count; ++i) {
            if (counts[s][i] == 0) {
                continue;
            }
            const double a =
                f.X(static_cast<double>(bins.start + static_cast<long double>(i) * bins.width));
            const double b =
                f.X(static_cast<double>(bins.start + static_cast<long double>(i + 1) * bins.width));
            // Narrow bars keep a proportional gap so that they do not vanish: a bin 5 wide loses
            // 0.5 on each side, one 40 wide loses 1.5.
            const double gap = std::min(1.5, (b - a) * 0.1);
            const QRectF bar(QPointF(a + gap, f.Y(static_cast<double>(counts[s][i]))),
                             QPointF(b - gap, f.Y(0)));
            p.fillRect(bar, col);
            c.Mark(bar, "bar");
        }
        // Paints a line over the full height of the strip and records it on the canvas as well.
        // Called after the bars, so the lines lie on top of them.
        auto vertical = [&](double v, Qt::PenStyle style, const QColor& colour, const char* what) {
            const double px = f.X(v);
            p.setPen(QPen(colour, 2, style));
            p.drawLine(QPointF(px, f.area.top()), QPointF(px, f.area.bottom()));
            c.MarkLine(QPointF(px, f.area.top()), QPointF(px, f.area.bottom()), 2, what);
        };
        if (bankrollLine) {
            vertical(-static_cast<double>(plot.limits.bankroll), Qt::DashLine, kBreakdown,
                     "bankroll line");
        }
        if (targetLine) {
            vertical(static_cast<double>(plot.limits.target), Qt::DashLine,
                     HueColor(Hue::Flat).darker(140), "target line");
        }
        if (d.mean) {
            vertical(*d.mean, Qt::SolidLine, dark, "mean");
            if (d.mean95) {
                const double wy = f.area.top() + 8;
                DrawWhisker(p, f.X(d.mean95->low), f.X(d.mean95->high), wy, dark);
                c.Mark(QRectF(QPointF(f.X(d.mean95->low), wy - 4),
                              QPointF(f.X(d.mean95->high), wy + 4)),
                       "interval");
            }
        }
        if (d.median) {
            vertical(*d.median, Qt::DashLine, dark, "median");
        }
        if (d.settledMean) {
            vertical(*d.settledMean, Qt::DotLine, dark, "settled mean");
        }
        c.NoClip();
        top += header + stripH + 8;
    }
}

// Curves drawn later are thinner, so that one on top of another leaves both in sight.
double CurveWidth(std::size_t k) {
    // The first curve is 4 wide, the second 2.5, and from the third on all are 1.5.
    return std::max(1.5, 4.0 - 1.5 * static_cast<double>(k));
}

// The share of games whose bankroll held, with the levels of 50, 90, 95 and 99% marked where
// each curve crosses them, and the bankroll of the run's limits where given.
Chart DrawBankroll(Canvas& c, const QRectF& panel, const MonteCarloPlot& plot) {
    // Runs parallel to series, with skipped entries in neither. Negating a game's lowest point
    // gives the bankroll it needed: -300 becomes 300.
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
            // smallest is the least positive need, with 0 meaning none found yet; needs of 0 must
            // stay out, as a logarithmic axis cannot show them.
            if (v > 0) {
                smallest = smallest == 0 ? v : std::min(smallest, v);
            }
            largest = std::max(largest, v);
        }
    }
    const std::int64_t given = plot.limits.bankroll;
    if (given > 0) {
        smallest = smallest == 0 ? given : std::min(smallest, given);
        largest = std::max(largest, given);
    }
    // A logarithmic bankroll axis when the bankrolls span more than a factor of 20.
    const bool logX = smallest > 0 && largest / smallest > 20;
    const double x0 = logX ? static_cast<double>(smallest) / 1.25 : 0.0;
    // At least 10 chips wide, so the axis has an extent even when no game needed any bankroll.
    const double x1 = std::max(
        logX ? static_cast<double>(largest) * 1.25 : static_cast<double>(largest) * 1.05, x0 + 10);
    const Axes f = DrawAxes(c, panel, Range(x0, x1, true, logX), Range(0, 100, true),
                            logX ? "Bankroll (chips, logarithmic scale)" : "Bankroll (chips)",
                            "Games whose bankroll held (%)", false);
    QPainter& p = c.P();
    // These lines are only painted, not recorded on the canvas as the curves and the bankroll line
    // are.
    p.setPen(QPen(kLevel, 1, Qt::DashLine));
    for (unsigned level : kBankrollShares) {
        p.drawLine(QPointF(f.area.left(), f.Y(level)), QPointF(f.area.right(), f.Y(level)));
    }
    // The extra 5 keeps the dots whole at the edge of the area; with radius 4 and half their pen
    // they reach 4.75.
    c.Clip(f.area.adjusted(-5, -5, 5, 5));
    std::vector<LegendItem> items;
    if (given > 0) {
        const double gx = f.X(static_cast<double>(given));
        p.setPen(QPen(kBreakdown, 2, Qt::DashLine));
        p.drawLine(QPointF(gx, f.area.top()), QPointF(gx, f.area.bottom()));
        c.MarkLine(QPointF(gx, f.area.top()), QPointF(gx, f.area.bottom()), 2, "bankroll line");
    }
    for (std::size_t k = 0; k < series.size(); ++k) {
        const Tally& t = depth[k];
        const QColor col = HueColor(series[k]->hue);
        // Not 0, as empty tallies were left out above.
        const double n = static_cast<double>(t.Count());
        QPainterPath path;
        std::uint64_t held = 0;
        double share = 0;
        bool started = false;
        for (const auto& [v, cnt] : t.Sorted()) {
            // Needs below the left end are drawn on it, which keeps 0 off the logarithmic scale.
            const double x = std::max(static_cast<double>(v), x0);
            held += cnt;
            if (!started) {
                path.moveTo(f.X(x0), f.Y(0));
                path.lineTo(f.X(x), f.Y(0));
                started = true;
            } else {
                path.lineTo(f.X(x), f.Y(share));
            }
            // The curve runs level up to each need and then rises by its share of games. Three
            // games needing 100 and one needing 300 give 0% up to 100, 75% up to 300 and 100% from
            // there to the right end.
            share = 100.0 * static_cast<double>(held) / n;
            path.lineTo(f.X(x), f.Y(share));
        }
        path.lineTo(f.X(x1), f.Y(share));
        p.setPen(QPen(col, CurveWidth(k)));
        p.drawPath(path);
        c.MarkPath(path, CurveWidth(k), "curve");
        QString text = Q(series[k]->name) + ": holds";
        for (int level = 0; level < 4; ++level) {
            // needed goes by the same index as kBankrollShares. Only the dot is moved to the
            // axis's left end; the text keeps the real number.
            const double at = std::max(static_cast<double>(series[k]->needed[level]), x0);
            const QPointF dot(f.X(at), f.Y(kBankrollShares[level]));
            p.setPen(QPen(col.darker(130), 1.5));
            p.setBrush(Qt::white);
            p.drawEllipse(dot, 4, 4);
            p.setBrush(Qt::NoBrush);
            c.Mark(QRectF(dot - QPointF(5, 5), QSizeF(10, 10)), "marker");
            text += (level == 0 ? " in " : ", ") + QString::number(kBankrollShares[level]) +
                    "% with " + Num(static_cast<double>(series[k]->needed[level]), 0);
        }
        if (given > 0) {
            std::uint64_t heldGiven = 0;
            for (const auto& [v, cnt] : t.Sorted()) {
                // A game that needed exactly the given bankroll counts as held, as on the curve.
                // In the example above, 200 chips hold in 75% of games.
                heldGiven += v <= given ? cnt : 0;
            }
            text += "; " + Num(100.0 * static_cast<double>(heldGiven) / n, 2) + "% with " +
                    Num(static_cast<double>(given), 0);
        }
        items.push_back({text + " chips", col, Swatch::Line});
    }
    c.NoClip();
    // Which entries are added depends on plot alone, not on the canvas or panel, so a trial run
    // and the real one return matching lists, as ChartWithLegend needs.
    items.push_back({"50, 90, 95 and 99% of games", kLevel, Swatch::Dashed});
    if (given > 0) {
        items.push_back({"the run's bankroll, " + Num(static_cast<double>(given), 0) + " chips",
                         kBreakdown, Swatch::Dashed});
    }
    return Chart{f.area, items};
}

// The share of games still without a breakdown (or not yet ruined) after each spin.
Chart DrawSurvival(Canvas& c, const QRectF& panel, const MonteCarloPlot& plot) {
    // A run of 0 spins still gets an axis of length 1.
    const double last = std::max<double>(1, static_cast<double>(plot.spins));
    const Axes f = DrawAxes(c, panel, Range(0, last, true), Range(0, 100, true), "Spins played",
                            Q(plot.survivalName), false);
    QPainter& p = c.P();
    c.Clip(f.area.adjusted(-2, -2, 2, 2));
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
            // The previous share holds until this spin and changes there in one step: from (0,
            // 1.0) to (50, 0.9) the line stays at 100% up to spin 50, then drops to 90%.
            path.lineTo(x, f.Y(100 * s.shares[i - 1].second));
            path.lineTo(x, f.Y(100 * s.shares[i].second));
        }
        const QColor col = HueColor(s.hue);
        p.setPen(QPen(col, CurveWidth(k), s.dashed ? Qt::DashLine : Qt::SolidLine));
        p.drawPath(path);
        c.MarkPath(path, CurveWidth(k), "curve");
        // The legend quotes the curve's last point, which need not lie at the end of the axis.
        const std::uint64_t spins = s.shares.back().first;
        items.push_back({Q(s.name) + ": " + Q(s.what) + " " + Num(100 * s.shares.back().second, 2) +
                             "% after " + Num(static_cast<double>(spins), 0) +
                             (spins == 1 ? " spin" : " spins"),
                         col, s.dashed ? Swatch::Dashed : Swatch::Line});
    }
    c.NoClip();
    return Chart{f.area, items};
}

// The panels to draw: those asked for that have something to show.
std::vector<MonteCarloPanel> Shown(const MonteCarloPlot& plot) {
    std::vector<MonteCarloPanel> shown;
    for (const MonteCarloPanel p : plot.panels) {
        if ((p == MonteCarloPanel::Survival && plot.survival.empty()) ||
            (p == MonteCarloPanel::Unlimited && plot.unlimited.empty())) {
            continue;
        }
        shown.push_back(p);
    }
    return shown;
}

// Serves as a height in pixels for the natural size and as a weight when a given height is shared
// out. Two distributions take 120 + 300 = 420; an empty list counts as one.
double NaturalPanel(const MonteCarloPlot& plot, MonteCarloPanel p) {
    if (p == MonteCarloPanel::Results || p == MonteCarloPanel::Unlimited) {
        const auto& d = p == MonteCarloPanel::Results ? plot.distribution : plot.unlimited;
        return 120 + 150 * static_cast<double>(std::max<std::size_t>(1, d.size()));
    }
    return 430;
}

constexpr double kGap = 30;

double NaturalHeight(const MonteCarloPlot& plot) {
    double h = TitleHeight(plot.title, kWidth) + 16;
    const std::vector<MonteCarloPanel> shown = Shown(plot);
    // The gap goes before every panel but the first, so Results with two series and Bankroll add
    // 420 + 30 + 430 = 880 below the title.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        h += NaturalPanel(plot, shown[i]) + (i == 0 ? 0 : kGap);
    }
    return h;
}

PlotFrame Frame(const MonteCarloPlot& plot) {
    return FrameFor(plot.size, NaturalHeight(plot), MinimumPlotHeight(Shown(plot).size()));
}

void DrawMonteCarlo(Canvas& c, const MonteCarloPlot& plot) {
    DrawTitle(c, plot.title);
    double top = TitleHeight(plot.title, c.Width());
    const std::vector<MonteCarloPanel> shown = Shown(plot);
    // The panels share the height there is as their natural heights would.
    double natural = 0;
    for (const MonteCarloPanel p : shown) {
        natural += NaturalPanel(plot, p);
    }
    // What remains under the title after the bottom margin of 16 and the gaps, matching what
    // NaturalHeight adds up.
    const double room = c.Height() - top - 16 - kGap * static_cast<double>(shown.size() - 1);
    for (const MonteCarloPanel p : shown) {
        // With 650 to share between natural heights of 420 and 430, the panels get about 321 and
        // 329.
        const double h = room * NaturalPanel(plot, p) / natural;
        const QRectF panel(16, top, c.Width() - 32, h);
        switch (p) {
        case MonteCarloPanel::Results:
            DrawDistribution(c, panel, plot.distribution, Q(plot.resultName), plot, true);
            break;
        case MonteCarloPanel::Unlimited:
            DrawDistribution(c, panel, plot.unlimited, Q(plot.unlimitedName), plot, false);
            break;
        case MonteCarloPanel::Bankroll:
            // The callback draws on the canvas it receives, not on c, because ChartWithLegend
            // first runs it on a throwaway one.
            ChartWithLegend(c, panel,
                            [&](Canvas& on, const QRectF& r) { return DrawBankroll(on, r, plot); });
            break;
        case MonteCarloPanel::Survival:
            ChartWithLegend(c, panel,
                            [&](Canvas& on, const QRectF& r) { return DrawSurvival(on, r, plot); });
            break;
        }
        top += h + kGap;
    }
}

} // namespace

std::string RenderMonteCarloPlot(const MonteCarloPlot& plot, PlotFormat format,
                                 PlotLayout* layout) {
    const PlotFrame frame = Frame(plot);
    // The first line of the title is passed along, or an empty text when there is none, since
    // title[0] needs an element.
    return Render(
        QSizeF(frame.width, frame.height), frame.scale, format,
        plot.title.empty() ? "" : plot.title[0], [&](Canvas& c) { DrawMonteCarlo(c, plot); },
        layout);
}

QSizeF MonteCarloPlotSize(const MonteCarloPlot& plot) {
    const PlotFrame frame = Frame(plot);
    // Only a height worked out from the contents is rounded up to whole pixels, such as 905.3 to
    // 906; a requested or scaled size is returned as the frame has it.
    const bool natural = frame.scale == 1 && !plot.size;
    return QSizeF(frame.width, natural ? std::ceil(frame.height) : frame.height);
}

void DrawMonteCarloPlot(QPainter& painter, const MonteCarloPlot& plot, PlotLayout* layout) {
    const QSizeF size = MonteCarloPlotSize(plot);
    // Paired with the restore below, so the caller gets its painter back with the pen, brush, clip
    // and hints it had.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    Canvas c(painter, size.width(), size.height());
    DrawMonteCarlo(c, plot);
    painter.restore();
    if (layout != nullptr) {
        *layout = c.Layout();
    }
}

// Unlike the overload above, the caller sets the size here; the number of panels shown decides the
// least height passed on to Paint.
void DrawMonteCarloPlot(QPainter& painter, QSizeF size, const MonteCarloPlot& plot,
                        PlotLayout* layout) {
    Paint(
        painter, size, MinimumPlotHeight(Shown(plot).size()),
        [&](Canvas& c) { DrawMonteCarlo(c, plot); }, layout);
}

// Write hands the format to the callback, so the picture is rendered only once that is settled.
void WriteMonteCarloPlot(const std::string& file, const MonteCarloPlot& plot) {
    Write(file, [&](PlotFormat f) { return RenderMonteCarloPlot(plot, f); });
}

} // namespace vostrel::sim
