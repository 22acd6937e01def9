// SPDX-License-Identifier: MIT
// The picture of fairness: each number's count against a fair wheel's with the bands it stays
// in, and each chance's difference from its expectation with its band.

#include "Numbers.h"
#include "PlotCanvas.h"
#include "PlotPainter.h"

namespace vostrel::sim {

namespace {

using namespace plot;

const QColor kRed(200, 30, 30), kBlack(45, 45, 45), kZero(30, 130, 60), kChance(70, 110, 160);
const QColor kBand(205, 205, 205), kWideBand(236, 236, 236);

// Zero is tested first, so it gets its own colour whatever IsRed says of it.
QColor NumberColour(std::uint32_t n) {
    return n == 0 ? kZero : IsRed(n) ? kRed : kBlack;
}

// Can run more than once for one picture, as ChartWithLegend may draw the chart again in less
// height. It therefore keeps nothing between calls and draws on the canvas it is handed, with the
// legend left to the caller.
Chart DrawNumbers(Canvas& c, const QRectF& panel, const FairnessPlot& plot) {
    const FairnessFigures& f = plot.figures;
    // Starting at 1 keeps the y range from shrinking to nothing when no number has been drawn yet.
    double top = 1;
    for (const std::uint64_t n : f.numbers) {
        top = std::max(top, static_cast<double>(n));
    }
    if (plot.bands) {
        // The wider band can reach above the tallest bar, so it has a say in the height of the
        // axis.
        top = std::max(top, static_cast<double>(plot.bands->allNumbers.high));
    }
    AxisRange x;
    for (int n = 0; n <= 36; ++n) {
        x.names.push_back(QString::number(n));
    }
    // The extra 35% is empty ground above bars and bands, where a legend can find a clear place: a
    // top of 100 gives a range up to 135.
    const Axes a =
        DrawAxes(c, panel, x, Range(0, top * 1.35, true), "Number", "Times drawn", false);
    QPainter& p = c.P();
    std::vector<LegendItem> items;
    // The width of one number's slot. Bars take 0.36 of it on either side of the centre, so a slot
    // of 30 pixels holds a bar 21.6 wide and the rest is the gap.
    const double each = a.area.width() / 37;
    if (plot.bands) {
        // The bands behind the bars: they are the ground the counts are read against.
        const CountBand& wide = plot.bands->allNumbers;
        const CountBand& one = plot.bands->number;
        // Right of the axis line, which stays in sight.
        p.fillRect(QRectF(QPointF(a.area.left() + 1, a.Y(static_cast<double>(wide.high))),
                          QPointF(a.area.right(), a.Y(static_cast<double>(wide.low)))),
                   kWideBand);
        // Painted after the wide band, which would otherwise hide it. Neither band is marked on
        // the canvas, so the legend may lie over them.
        p.fillRect(QRectF(QPointF(a.area.left() + 1, a.Y(static_cast<double>(one.high))),
                          QPointF(a.area.right(), a.Y(static_cast<double>(one.low)))),
                   kBand);
        items.push_back(
            {"one number's count on a fair wheel: " + Num(static_cast<double>(one.low), 0) +
                 " to " + Num(static_cast<double>(one.high), 0) + " in 95% of runs",
             kBand, Swatch::Bar});
        items.push_back({"all 37 at once: " + Num(static_cast<double>(wide.low), 0) + " to " +
                             Num(static_cast<double>(wide.high), 0) + " in 95% of runs",
                         kWideBand, Swatch::Bar});
    }
    for (std::uint32_t n = 0; n <= 36; ++n) {
        const double cx = a.X(static_cast<double>(n));
        const QRectF bar(QPointF(cx - each * 0.36, a.Y(static_cast<double>(f.numbers[n]))),
                         QPointF(cx + each * 0.36, a.Y(0)));
        p.fillRect(bar, NumberColour(n));
        c.Mark(bar, "bar");
    }
    // Drawn after the bars so that the dashes stay visible across them, and marked so that the
    // legend keeps off the line.
    const double ey = a.Y(f.expectedNumber);
    p.setPen(QPen(QColor(30, 30, 30), 2, Qt::DashLine));
    p.drawLine(QPointF(a.area.left(), ey), QPointF(a.area.right(), ey));
    c.MarkLine(QPointF(a.area.left(), ey), QPointF(a.area.right(), ey), 2, "expectation line");
    // Put in front so that the expectation leads the legend, with or without the entries of the
    // bands.
    items.insert(items.begin(), {"expected " + Num(f.expectedNumber, 2) + " (the numbers / 37)",
                                 QColor(30, 30, 30), Swatch::Dashed});
    return Chart{a.area, items};
}

// Shows each chance as a bar up or down from zero, the count less what was expected, so that small
// differences between large counts can be seen.
Chart DrawChances(Canvas& c, const QRectF& panel, const FairnessPlot& plot) {
    const FairnessFigures& f = plot.figures;
    // The largest distance from zero that sets the scale, at least 1 so that the axis has a height
    // even when nothing differs.
    double reach = 1;
    for (int k = 0; k < 6; ++k) {
        reach = std::max(reach, std::abs(static_cast<double>(f.chances[k]) - f.expectedChance[k]));
        if (plot.bands && plot.bands->chance[k]) {
            reach = std::max(reach, static_cast<double>(plot.bands->chance[k]->high) -
                                        f.expectedChance[k]);
        }
    }
    AxisRange x;
    for (const char* name : kChanceNames) {
        x.names.push_back(name);
    }
    // More is left above than below, for the legend. A count of 480 against 486.5 reaches 6.5, but
    // a band up to 520 reaches 33.5, so the axis runs from -43.55 to 53.6.
    const Axes a = DrawAxes(c, panel, x, Range(-reach * 1.3, reach * 1.6, false), "Chance",
                            "Count less expected", true);
    QPainter& p = c.P();
    const double each = a.area.width() / 6;
    bool band = false;
    for (int k = 0; k < 6; ++k) {
        const double cx = a.X(k);
        const double d = static_cast<double>(f.chances[k]) - f.expectedChance[k];
        // The first two chances are painted red and black and the other four share one colour,
        // which also stands for the bars in the legend.
        const QColor col = k == 0 ? kRed : k == 1 ? kBlack : kChance;
        // Pixels grow downwards, so the larger value is the top edge. With d = -6.5 the bar hangs
        // from zero down to -6.5, and with d = 6.5 it stands on zero.
        const QRectF bar(QPointF(cx - each * 0.25, a.Y(std::max(d, 0.0))),
                         QPointF(cx + each * 0.25, a.Y(std::min(d, 0.0))));
        // A bar less than a pixel high is drawn half a pixel larger above and below, so that a
        // count right on its expectation still shows.
        p.fillRect(bar.height() < 1 ? bar.adjusted(0, -0.5, 0, 0.5) : bar, col);
        c.Mark(bar, "bar");
        if (plot.bands && plot.bands->chance[k]) {
            band = true;
            const double lo = static_cast<double>(plot.bands->chance[k]->low) - f.expectedChance[k];
            const double hi =
                static_cast<double>(plot.bands->chance[k]->high) - f.expectedChance[k];
            // Beside the bar, not over it: the bar ends at 0.25 of the slot from the centre and
            // the band stands at 0.33.
            const double bx = cx + each * 0.33;
            p.setPen(QPen(QColor(90, 90, 90), 2));
            p.drawLine(QPointF(bx, a.Y(lo)), QPointF(bx, a.Y(hi)));
            p.drawLine(QPointF(bx - 5, a.Y(lo)), QPointF(bx + 5, a.Y(lo)));
            p.drawLine(QPointF(bx - 5, a.Y(hi)), QPointF(bx + 5, a.Y(hi)));
            c.Mark(QRectF(QPointF(bx - 5, a.Y(hi)), QPointF(bx + 5, a.Y(lo))), "band");
        }
    }
    std::vector<LegendItem> items = {
        {"count less expected (half the pair's count)", kChance, Swatch::Bar}};
    // A chance may lack its band even when bands are given, so the entry depends on one having
    // been drawn.
    if (band) {
        items.push_back({"where a fair wheel's count stays in 95% of runs", QColor(90, 90, 90),
                         Swatch::Whisker});
    }
    return Chart{a.area, items};
}

// Two charts of 440 and 380, the gap of 30 between them and the margin of 16 below. DrawFairness
// uses the same numbers, so the two must change together.
double NaturalHeight(const FairnessPlot& plot) {
    return TitleHeight(plot.title, kWidth) + 440 + 30 + 380 + 16;
}

void DrawFairness(Canvas& c, const FairnessPlot& plot) {
    DrawTitle(c, plot.title);
    // Measured at the real width, as a narrower picture can wrap its title into more lines.
    const double top = TitleHeight(plot.title, c.Width());
    // At the natural height and width this is 820, which gives the charts exactly 440 and 380.
    // Other heights keep that proportion: a room of 410 gives 220 and 190.
    const double room = c.Height() - top - 16 - 30;
    const QRectF numbers(16, top, c.Width() - 32, room * 440 / 820);
    const QRectF chances(16, numbers.bottom() + 30, c.Width() - 32, room * 380 / 820);
    ChartWithLegend(c, numbers,
                    [&](Canvas& on, const QRectF& r) { return DrawNumbers(on, r, plot); });
    ChartWithLegend(c, chances,
                    [&](Canvas& on, const QRectF& r) { return DrawChances(on, r, plot); });
}

} // namespace

std::string RenderFairnessPlot(const FairnessPlot& plot, PlotFormat format, PlotLayout* layout) {
    // The 2 stands for the two charts, one above the other, and must match what DrawFairness lays
    // out.
    const PlotFrame frame = FrameFor(plot.size, NaturalHeight(plot), MinimumPlotHeight(2));
    return Render(
        QSizeF(frame.width, frame.height), frame.scale, format,
        plot.title.empty() ? "" : plot.title[0], [&](Canvas& c) { DrawFairness(c, plot); }, layout);
}

void DrawFairnessPlot(QPainter& painter, QSizeF size, const FairnessPlot& plot,
                      PlotLayout* layout) {
    Paint(
        painter, size, MinimumPlotHeight(2), [&](Canvas& c) { DrawFairness(c, plot); }, layout);
}

void WriteFairnessPlot(const std::string& file, const FairnessPlot& plot) {
    Write(file, [&](PlotFormat f) { return RenderFairnessPlot(plot, f); });
}

} // namespace vostrel::sim
