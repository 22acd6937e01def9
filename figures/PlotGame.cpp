// SPDX-License-Identifier: MIT
// The picture of one game: its actual win spin by spin.

#include "PlotCanvas.h"

namespace vostrel::sim {

namespace {

using namespace plot;

void DrawGame(Canvas& c, const GamePlot& plot, double height) {
    DrawTitle(c, plot.title);
    const SeriesRecorder& series = *plot.series;
    const std::vector<SeriesRecorder::Bucket> b = series.Buckets();
    const QRectF panel(16, TitleHeight(plot.title) + 8, kWidth - 32,
                       height - TitleHeight(plot.title) - 20);
    double lo = 0, hi = 0;
    bool breakdowns = false;
    for (const auto& k : b) {
        lo = std::min({lo, static_cast<double>(k.minD), static_cast<double>(k.minR)});
        hi = std::max({hi, static_cast<double>(k.maxD), static_cast<double>(k.maxR)});
        breakdowns = breakdowns || k.breakdown;
    }
    const double pad = std::max(1.0, (hi - lo) * 0.05);
    const double last = series.Count() > 1 ? static_cast<double>(series.Count() - 1) : 1.0;
    const AxisSpec x = Range(0, last);
    const AxisSpec y = Range(lo - pad, hi + pad);
    const Axes f = DrawAxes(c, panel, x, y, Q(plot.xLabel), "Actual win (chips)", true);
    QPainter& p = c.P();

    // Changes first, below the curves; their names along the top, in rows, never on another.
    const auto& changes = series.Changes();
    if (!changes.empty()) {
        const Metrics& m = LegendFont();
        std::vector<double> rowEnd(3, -1e9), rowStart(3, 1e9);
        for (const auto& ch : changes) {
            const double px = f.X(static_cast<double>(ch.event));
            p.setPen(QPen(kLevel, 1.5, Qt::DotLine));
            p.drawLine(QPointF(px, f.area.top()), QPointF(px, f.area.bottom()));
            const QString s = Q(ch.what);
            const double w = m.Width(s);
            const double at = px + 4 + w <= f.area.right() - 2 ? px + 4 : px - 4 - w;
            for (std::size_t row = 0; row < rowEnd.size(); ++row) {
                const QRectF box(at, f.area.top() + 4 + static_cast<double>(row) * m.Height(), w,
                                 m.Height());
                if (at >= f.area.left() + 2 && at > rowEnd[row] + 6 && c.Clear(box)) {
                    c.Text(box.left(), box.top(), s, m, QColor(70, 70, 70));
                    rowEnd[row] = at + w;
                    break;
                }
            }
        }
    }

    p.setClipRect(f.area.adjusted(-1, -12, 1, 1));
    const bool wide = !b.empty() && b.size() < series.Count();
    for (int prog = 0; prog < 2; ++prog) {
        const QColor col = HueColor(prog == 0 ? Hue::Martingale : Hue::Modified);
        QPainterPath path;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const auto& k = b[i];
            const double px = f.X(static_cast<double>(k.first));
            const double v = static_cast<double>(prog == 0 ? k.lastD : k.lastR);
            if (i == 0) {
                path.moveTo(px, f.Y(v));
            } else {
                path.lineTo(px, f.Y(v));
            }
        }
        if (wide) {
            // Each bucket covers many spins: show their range as a band of thin bars.
            QColor band = col;
            band.setAlpha(110);
            p.setPen(QPen(band, 1));
            for (const auto& k : b) {
                const double px = f.X(static_cast<double>(k.first));
                p.drawLine(QPointF(px, f.Y(static_cast<double>(prog == 0 ? k.minD : k.minR))),
                           QPointF(px, f.Y(static_cast<double>(prog == 0 ? k.maxD : k.maxR))));
            }
        }
        p.setPen(QPen(col, 2));
        p.drawPath(path);
    }
    for (const auto& k : b) {
        if (k.breakdown) {
            const double px = f.X(static_cast<double>(k.first));
            DrawMarker(p, QPointF(px, f.Y(static_cast<double>(std::min(k.minD, k.minR)))),
                       kBreakdown);
        }
    }
    p.setClipping(false);
    // Points along every bucket's range, so that the legend avoids the curves.
    std::vector<QPointF> points;
    for (const auto& k : b) {
        const double px = f.X(static_cast<double>(k.first));
        const double top = f.Y(static_cast<double>(std::max(k.maxD, k.maxR)));
        const double bottom = f.Y(static_cast<double>(std::min(k.minD, k.minR)));
        for (double py = top; py <= bottom + 0.5; py += 4) {
            points.emplace_back(px, py);
        }
    }
    std::vector<LegendItem> items = {
        {"Martingale", HueColor(Hue::Martingale), Swatch::Line},
        {"Modified Martingale", HueColor(Hue::Modified), Swatch::Line}};
    if (breakdowns) {
        items.push_back({"breakdown", kBreakdown, Swatch::Marker});
    }
    if (!changes.empty()) {
        items.push_back({"changed by the script", kLevel, Swatch::Dotted});
    }
    DrawLegend(c, f.area, items, points);
}

} // namespace

std::string RenderGamePlot(const GamePlot& plot, PlotFormat format, PlotLayout* layout) {
    const double height = TitleHeight(plot.title) + 640;
    return Render(
        height, format, plot.title.empty() ? "" : plot.title[0],
        [&](Canvas& c) { DrawGame(c, plot, height); }, layout);
}

void WriteGamePlot(const std::string& file, const GamePlot& plot) {
    Write(file, [&](PlotFormat f) { return RenderGamePlot(plot, f); });
}

} // namespace vostrel::sim
