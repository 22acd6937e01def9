// SPDX-License-Identifier: MIT
// The picture of one game: its actual win spin by spin, and where the session limits stopped
// each progression.

#include "PlotCanvas.h"
#include "PlotPainter.h"

namespace vostrel::sim {

namespace {

using namespace plot;

const QColor kTarget(30, 120, 50);

// The order of drawing matters: change and limit lines first, then each progression's band and
// curve, then markers and stops on top. The names of the changes come last, since they look for
// places clear of the marks made before them.
Chart DrawGameChart(Canvas& c, const QRectF& panel, const GamePlot& plot) {
    const SeriesRecorder& series = *plot.series;
    const std::vector<SeriesRecorder::Bucket> b = series.Buckets();
    // Both start at 0, so the zero line is in range even for a game that was won or lost
    // throughout.
    double lo = 0, hi = 0;
    bool breakdowns = false;
    for (const auto& k : b) {
        lo = std::min({lo, static_cast<double>(k.minD), static_cast<double>(k.minR)});
        hi = std::max({hi, static_cast<double>(k.maxD), static_cast<double>(k.maxR)});
        breakdowns = breakdowns || k.breakdown;
    }
    // A limit of 0 means none is set. The bankroll is a loss, so it stretches the range downwards:
    // 500 takes lo to -500 at least. It becomes a double before the minus, so no integer can wrap.
    if (plot.limits.bankroll != 0) {
        lo = std::min(lo, -static_cast<double>(plot.limits.bankroll));
    }
    if (plot.limits.target != 0) {
        hi = std::max(hi, static_cast<double>(plot.limits.target));
    }
    const auto& changes = series.Changes();
    // With lo = -500 and hi = 300 the pad is 40 and the room for names 112, so the axis is asked
    // for -540 to 452. The minimum of 1 keeps a flat game from an axis without height.
    const double pad = std::max(1.0, (hi - lo) * 0.05);
    // Room above the curves for the names of the changes.
    const double room = changes.empty() ? 0 : std::max(1.0, (hi - lo) * 0.14);
    // At least 1, as a game of one point would give an x axis without width to divide by. The test
    // also keeps a count of zero from wrapping below zero.
    const double last = series.Count() > 1 ? static_cast<double>(series.Count() - 1) : 1.0;
    const AxisRange x = Range(0, last);
    const AxisRange y = Range(lo - pad, hi + pad + room);
    const Axes f = DrawAxes(c, panel, x, y, Q(plot.xLabel), "Actual win (chips)", true);
    QPainter& p = c.P();

    // Changes first, below the curves.
    for (const auto& ch : changes) {
        // Not marked on the canvas, so the legend and the names may lie across these lines.
        const double px = f.X(static_cast<double>(ch.event));
        p.setPen(QPen(kLevel, 1.5, Qt::DotLine));
        p.drawLine(QPointF(px, f.area.top()), QPointF(px, f.area.bottom()));
    }
    // The limits as lines across.
    auto level = [&](double v, const QColor& col, const char* what) {
        const double py = f.Y(v);
        p.setPen(QPen(col, 1.5, Qt::DashLine));
        p.drawLine(QPointF(f.area.left(), py), QPointF(f.area.right(), py));
        c.MarkLine(QPointF(f.area.left(), py), QPointF(f.area.right(), py), 1.5, what);
    };
    if (plot.limits.bankroll != 0) {
        level(-static_cast<double>(plot.limits.bankroll), kBreakdown, "bankroll line");
    }
    if (plot.limits.target != 0) {
        level(static_cast<double>(plot.limits.target), kTarget, "target line");
    }

    // Marks are cut to this as well, until NoClip below. It reaches slightly past the plot area,
    // so a pen running along the border is not cut in half.
    c.Clip(f.area.adjusted(-1, -12, 1, 1));
    // Fewer buckets than points means that some bucket holds more than one, and its last value
    // alone would hide the swings within it.
    const bool wide = !b.empty() && b.size() < series.Count();
    for (int prog = 0; prog < 2; ++prog) {
        const QColor col = HueColor(prog == 0 ? Hue::Martingale : Hue::Modified);
        // Past the progression's first stop the game plays on as the window shows it, faded: the
        // player with the limits left there.
        std::uint64_t stop = UINT64_MAX;
        // The earliest stop counts, whatever the order of the list. Without one the value stays at
        // its maximum, so the whole curve is drawn in full colour.
        for (const GameStop& s : plot.stops) {
            if (s.progression == prog) {
                stop = std::min(stop, s.event);
            }
        }
        QPainterPath before, after;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const auto& k = b[i];
            // A bucket is placed at its first event but at its last result.
            const QPointF at(f.X(static_cast<double>(k.first)),
                             f.Y(static_cast<double>(prog == 0 ? k.lastD : k.lastR)));
            // The bucket's first event decides, so one that contains the stop stays in full
            // colour. With buckets starting at 0, 10, 20 and 30 and a stop at 25, the first three
            // are full and the last is faded.
            QPainterPath& path = k.first <= stop ? before : after;
            if (path.elementCount() == 0) {
                // The faded part goes on from where the full one ends.
                const bool joined = &path == &after && before.elementCount() != 0;
                path.moveTo(joined ? before.currentPosition() : at);
                if (joined) {
                    path.lineTo(at);
                }
            } else {
                path.lineTo(at);
            }
        }
        QColor faded = col;
        faded.setAlpha(90);
        if (wide) {
            // Each bucket covers many spins: show their range as a band of thin bars.
            for (const auto& k : b) {
                QColor band = k.first <= stop ? col : faded;
                band.setAlpha(k.first <= stop ? 110 : 50);
                p.setPen(QPen(band, 1));
                // Both ends share one x, so MarkLine keeps each bar as a single box.
                const double px = f.X(static_cast<double>(k.first));
                const QPointF a(px, f.Y(static_cast<double>(prog == 0 ? k.minD : k.minR)));
                const QPointF z(px, f.Y(static_cast<double>(prog == 0 ? k.maxD : k.maxR)));
                p.drawLine(a, z);
                c.MarkLine(a, z, 1, "band");
            }
        }
        // After the band, so that the curve lies on top of it.
        p.setPen(QPen(col, 2));
        p.drawPath(before);
        c.MarkPath(before, 2, "curve");
        if (b.size() == 1) {
            // A game of no spin or one: its one point as a dot.
            const QPointF at = before.currentPosition();
            p.setBrush(col);
            p.drawEllipse(at, 3, 3);
            // Without this the path drawn next would be filled with the curve's colour as well as
            // outlined. The stops below clear their brush for the same reason.
            p.setBrush(Qt::NoBrush);
            // The radius of 3 and half of the 2 pixel pen reach 4 from the centre, hence a box of
            // 8.
            c.Mark(QRectF(at - QPointF(4, 4), QSizeF(8, 8)), "dot");
        }
        p.setPen(QPen(faded, 1.5));
        p.drawPath(after);
        c.MarkPath(after, 1.5, "curve after its stop");
    }
    for (const auto& k : b) {
        if (k.breakdown) {
            // Placed at the lower of the two progressions' minimums. The marker hangs below its
            // point, so it does not hide the curve it points at, and the box marked is the one
            // DrawMarker fills.
            const QPointF at(f.X(static_cast<double>(k.first)),
                             f.Y(static_cast<double>(std::min(k.minD, k.minR))));
            DrawMarker(p, at, kBreakdown);
            c.Mark(QRectF(at.x() - 5, at.y(), 10, 9), "marker");
        }
    }
    std::vector<LegendItem> items = {
        {"Martingale", HueColor(Hue::Martingale), Swatch::Line},
        {"Modified Martingale", HueColor(Hue::Modified), Swatch::Line}};
    for (const GameStop& s : plot.stops) {
        const QColor col = HueColor(s.progression == 0 ? Hue::Martingale : Hue::Modified);
        // The square is placed by the stop's event, while the legend names its spin; the two are
        // separate fields and must not be swapped.
        const QPointF at(f.X(static_cast<double>(s.event)), f.Y(static_cast<double>(s.result)));
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(col);
        p.drawRect(QRectF(at - QPointF(5, 5), QSizeF(10, 10)));
        p.setBrush(Qt::NoBrush);
        c.Mark(QRectF(at - QPointF(6, 6), QSizeF(12, 12)), "stop");
        items.push_back({Q(s.progression == 0 ? "Martingale" : "Modified Martingale") +
                             (s.ruined ? ": ruined on spin " : ": left winning on spin ") +
                             Num(static_cast<double>(s.spin), 0) + ", with " +
                             Num(static_cast<double>(s.result), 0) + " chips",
                         col, Swatch::Stop});
    }
    // Ends the clip for the drawing and the marks alike, before the names are written.
    c.NoClip();
    // The names of the changes along the top, in rows, never on another or on the curves.
    if (!changes.empty()) {
        const Metrics& m = LegendFont();
        // Where the last name in each of the three rows ends; the start value is far to the left,
        // so an empty row takes any name.
        std::vector<double> rowEnd(3, -1e9);
        for (const auto& ch : changes) {
            const double px = f.X(static_cast<double>(ch.event));
            const QString s = Q(ch.what);
            const double w = m.Width(s);
            // To the right of its line if it fits, else to the left. With the area ending at 1000
            // and a name 80 wide at 950, the right side would end at 1034, past 998, so it starts
            // at 866.
            const double at = px + 4 + w <= f.area.right() - 2 ? px + 4 : px - 4 - w;
            for (std::size_t row = 0; row < rowEnd.size(); ++row) {
                const QRectF box(at, f.area.top() + 4 + static_cast<double>(row) * m.Height(), w,
                                 m.Height());
                // The first row that passes is taken. A name that passes in none is left out, and
                // its dotted line and the legend entry still show that something changed.
                if (at >= f.area.left() + 2 && at > rowEnd[row] + 6 && c.Clear(box) &&
                    c.ClearOfMarks(box)) {
                    // Text records its box, so later names and the legend see this place as taken.
                    c.Text(box.left(), box.top(), s, m, QColor(70, 70, 70));
                    rowEnd[row] = at + w;
                    break;
                }
            }
        }
    }
    if (breakdowns) {
        items.push_back({"breakdown", kBreakdown, Swatch::Marker});
    }
    // One pale grey entry stands for the faded parts of both progressions, whatever their own
    // colours.
    if (!plot.stops.empty()) {
        items.push_back({"after a stop: the game as the window plays on",
                         HueColor(Hue::Other).lighter(130), Swatch::Line});
    }
    if (plot.limits.bankroll != 0) {
        items.push_back({"bankroll " + Num(static_cast<double>(plot.limits.bankroll), 0) +
                             ": ruined near " + Num(-static_cast<double>(plot.limits.bankroll), 0),
                         kBreakdown, Swatch::Dashed});
    }
    if (plot.limits.target != 0) {
        items.push_back(
            {"target " + Num(static_cast<double>(plot.limits.target), 0), kTarget, Swatch::Dashed});
    }
    if (!changes.empty()) {
        items.push_back({"changed by the script", kLevel, Swatch::Dotted});
    }
    return Chart{f.area, items};
}

// The 640 holds the 8 above and the 12 below the panel in DrawGame, which leaves the chart and its
// legend 620 at the natural size.
double NaturalHeight(const GamePlot& plot) {
    return TitleHeight(plot.title, kWidth) + 640;
}

void DrawGame(Canvas& c, const GamePlot& plot) {
    DrawTitle(c, plot.title);
    const double top = TitleHeight(plot.title, c.Width()) + 8;
    const QRectF panel(16, top, c.Width() - 32, c.Height() - top - 12);
    ChartWithLegend(c, panel,
                    [&](Canvas& on, const QRectF& r) { return DrawGameChart(on, r, plot); });
}

} // namespace

std::string RenderGamePlot(const GamePlot& plot, PlotFormat format, PlotLayout* layout) {
    // The 1 stands for the single chart of this picture.
    const PlotFrame frame = FrameFor(plot.size, NaturalHeight(plot), MinimumPlotHeight(1));
    // The first title line names the picture; the test keeps an empty title from being indexed.
    return Render(
        QSizeF(frame.width, frame.height), frame.scale, format,
        plot.title.empty() ? "" : plot.title[0], [&](Canvas& c) { DrawGame(c, plot); }, layout);
}

void DrawGamePlot(QPainter& painter, QSizeF size, const GamePlot& plot, PlotLayout* layout) {
    Paint(
        painter, size, MinimumPlotHeight(1), [&](Canvas& c) { DrawGame(c, plot); }, layout);
}

void WriteGamePlot(const std::string& file, const GamePlot& plot) {
    // The format comes from Write, so a file is drawn by the same path as a picture rendered
    // directly.
    Write(file, [&](PlotFormat f) { return RenderGamePlot(plot, f); });
}

} // namespace vostrel::sim
