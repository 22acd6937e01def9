// SPDX-License-Identifier: MIT
// The picture of a sweep: a figure over the combinations of its settings.

#include "PlotCanvas.h"
#include "PlotPainter.h"

namespace vostrel::sim {

namespace {

using namespace plot;

// The colour at t (0..1) along evenly spaced stops, blended between the two nearest.
template <std::size_t N> QColor Along(const QColor (&stops)[N], double t) {
    t = std::clamp(std::isfinite(t) ? t : 0.5, 0.0, 1.0) * static_cast<double>(N - 1);
    const auto i = static_cast<std::size_t>(std::min(static_cast<double>(N - 2), std::floor(t)));
    const auto u = static_cast<float>(t - static_cast<double>(i));
    const QColor& a = stops[i];
    const QColor& b = stops[i + 1];
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * u,
                            a.greenF() + (b.greenF() - a.greenF()) * u,
                            a.blueF() + (b.blueF() - a.blueF()) * u);
}

// Perceptually uniform: from dark violet (worse for the player) to yellow (better).
QColor Sequential(double t) {
    static const QColor stops[] = {{68, 1, 84},    {71, 45, 123},  {59, 82, 139},
                                   {44, 114, 142}, {33, 145, 140}, {40, 174, 128},
                                   {94, 201, 98},  {173, 220, 48}, {253, 231, 37}};
    return Along(stops, t);
}

// Diverging about no difference: violet where the first is worse, green where it is better.
QColor Diverging(double t) {
    static const QColor stops[] = {{64, 0, 75},     {118, 42, 131},  {153, 112, 171},
                                   {194, 165, 207}, {231, 212, 232}, {247, 247, 247},
                                   {217, 240, 211}, {166, 219, 160}, {90, 174, 97},
                                   {27, 120, 55},   {0, 68, 27}};
    return Along(stops, t);
}

// Black or white, whichever stands out more from the colour (by the contrast ratio of their
// relative luminances), so that a value reads on every cell.
QColor TextOn(const QColor& c) {
    auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double l =
        0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    const double onBlack = (l + 0.05) / 0.05, onWhite = 1.05 / (l + 0.05);
    return onBlack >= onWhite ? QColor(Qt::black) : QColor(Qt::white);
}

int BarTicksWanted(double barH) {
    return std::max(2, static_cast<int>(barH / 45));
}

// A colour scale: a bar of colours from worse (bottom) to better (top) with the values beside it
// and the unit right of them.
void DrawColourBar(Canvas& c, const QRectF& bar, double lo, double hi, bool higherIsBetter,
                   bool diverging, const QString& unit) {
    QPainter& p = c.P();
    const int steps = 64;
    for (int i = 0; i < steps; ++i) {
        const double t0 = static_cast<double>(i) / steps;
        const QRectF slice(bar.left(), bar.bottom() - bar.height() * (t0 + 1.0 / steps),
                           bar.width(), bar.height() / steps + 0.5);
        const double t = t0 + 0.5 / steps;
        p.fillRect(slice, diverging ? Diverging(t) : Sequential(t));
    }
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.drawRect(bar);
    const Metrics& m = TickFont();
    // At least three values on the bar where the range has them: an end or two and the middle.
    Ticks ticks = NiceTicks(lo, hi, BarTicksWanted(bar.height()), false);
    for (int want = BarTicksWanted(bar.height()) + 1; ticks.at.size() < 3 && want < 12; ++want) {
        ticks = NiceTicks(lo, hi, want, false);
    }
    double widest = 0;
    std::vector<QRectF> placed;
    for (double v : ticks.at) {
        const double t = hi > lo ? (v - lo) / (hi - lo) : 0.5;
        const double y = bar.bottom() - bar.height() * (higherIsBetter ? t : 1 - t);
        const QString s = Num(v, ticks.decimals);
        const QRectF box(bar.right() + 7, y - m.Height() / 2, m.Width(s), m.Height());
        if (std::any_of(placed.begin(), placed.end(),
                        [&](const QRectF& r) { return r.adjusted(0, -2, 0, 2).intersects(box); })) {
            continue;
        }
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(bar.right(), y), QPointF(bar.right() + 4, y));
        c.Text(box.left(), box.top(), s, m);
        placed.push_back(box);
        widest = std::max(widest, box.width());
    }
    c.Centred(bar.center().x(), bar.top() - 1.5 * m.Height() - 2, "better", m);
    c.Centred(bar.center().x(), bar.bottom() + m.Height() / 2 + 2, "worse", m);
    c.Upwards(bar.right() + 7 + widest + 6 + m.Height() / 2, bar.center().y(), unit, m);
}

// One row of maps on one colour scale: the figure, or the differences.
struct MapRow {
    std::vector<std::vector<double>> values;
    std::vector<QString> names;
    bool diverging = false;
    double lo = 0, hi = 0;
};

// The figure's maps, then the differences "Modified Martingale - each other panel".
std::vector<MapRow> MapRows(const SweepPlot& plot) {
    std::vector<MapRow> rows(1);
    for (const SweepPanel& s : plot.panels) {
        rows[0].values.push_back(s.values);
        rows[0].names.push_back(Q(s.name));
    }
    if (plot.panels.size() >= 2) {
        MapRow diff;
        diff.diverging = true;
        for (std::size_t k = 0; k < plot.panels.size(); ++k) {
            if (k == 1) {
                continue;
            }
            std::vector<double> d(plot.panels[1].values.size());
            for (std::size_t i = 0; i < d.size() && i < plot.panels[k].values.size(); ++i) {
                d[i] = plot.panels[1].values[i] - plot.panels[k].values[i];
            }
            diff.values.push_back(std::move(d));
            diff.names.push_back(Q(plot.panels[1].name + " - " + plot.panels[k].name));
        }
        rows.push_back(std::move(diff));
    }
    for (MapRow& row : rows) {
        bool any = false;
        for (const auto& vs : row.values) {
            for (double v : vs) {
                if (!std::isfinite(v)) {
                    continue;
                }
                row.lo = any ? std::min(row.lo, v) : v;
                row.hi = any ? std::max(row.hi, v) : v;
                any = true;
            }
        }
        if (row.diverging) {
            const double m = std::max(std::abs(row.lo), std::abs(row.hi));
            row.lo = -m;
            row.hi = m;
        }
    }
    return rows;
}

// Where the maps of a row go: the same for every row of a picture, so that columns line up.
struct MapGeometry {
    double left = 0, panelW = 0, gap = 36, cw = 0, ch = 0, gridH = 0, barH = 0, height = 0;
    double labelsH = 0, top = 0, barTop = 0, barLeft = 0;
    std::size_t every = 1, yEvery = 1, nameLines = 1;
    std::vector<std::vector<QString>> xLines;
};

const Metrics& PanelFont() {
    static const Metrics m(15, true);
    return m;
}

// rowHeight 0: each row as tall as its cells want; else the rows fit that height.
MapGeometry MapLayout(const SweepPlot& plot, const std::vector<MapRow>& mapRows, double width,
                      double rowHeight = 0) {
    const Metrics& tm = TickFont();
    const Metrics& nm = NameFont();
    MapGeometry g;
    const std::size_t cols = std::max<std::size_t>(1, plot.xLabels.size());
    const std::size_t rows = std::max<std::size_t>(1, plot.yLabels.size());
    g.ch = std::clamp(320.0 / static_cast<double>(rows), 6.0, 48.0);
    g.gridH = g.ch * static_cast<double>(rows);
    g.barH = std::max(g.gridH, 160.0);
    // Right of the maps: the colour bar, its values and its unit.
    double barLabels = 0;
    for (const MapRow& r : mapRows) {
        barLabels = std::max(
            barLabels, Widest(TickTexts(NiceTicks(r.lo, r.hi, BarTicksWanted(g.barH), false)), tm));
    }
    const double barRoom = 24 + 18 + 7 + barLabels + 6 + tm.Height() + 4;
    std::vector<QString> yTexts;
    for (const std::string& l : plot.yLabels) {
        yTexts.push_back(Q(l));
    }
    g.left = 16 + nm.Height() + 8 + Widest(yTexts, tm) + 8;
    const double n = static_cast<double>(std::max<std::size_t>(1, plot.panels.size()));
    g.panelW = (width - 16 - barRoom - g.left - g.gap * (n - 1)) / n;
    g.barLeft = g.left + n * g.panelW + (n - 1) * g.gap + 24;
    g.cw = g.panelW / static_cast<double>(cols);
    // Column labels broken after commas to fit a column; every k-th when they still do not.
    std::size_t lines = 1;
    double widest = 0;
    for (const std::string& l : plot.xLabels) {
        g.xLines.push_back(CommaLines(Q(l), tm, std::max(g.cw - 6, 40.0)));
        lines = std::max(lines, g.xLines.back().size());
        widest = std::max(widest, Widest(g.xLines.back(), tm));
    }
    g.every = Every(widest + 8, g.cw);
    g.yEvery = Every(tm.Height() + 2, g.ch);
    g.labelsH = static_cast<double>(lines) * tm.Height() + 6;
    // "better" above the bar and "worse" below it, clear of the values at its ends.
    const double barPad = 1.5 * tm.Height() + 6;
    // A map's name in as many lines as its width needs.
    std::size_t nameLines = 1;
    for (const MapRow& r : mapRows) {
        for (const QString& name : r.names) {
            nameLines = std::max(nameLines, Wrap(name, PanelFont(), g.panelW + g.gap - 8).size());
        }
    }
    g.nameLines = nameLines;
    g.barTop = static_cast<double>(nameLines) * PanelFont().Height() + 6 + barPad;
    const double around = g.barTop + barPad + g.labelsH + nm.Height() + 16;
    if (rowHeight > 0) {
        const double room = std::max(24.0, rowHeight - around);
        g.ch = std::min(48.0, room / static_cast<double>(rows));
        g.gridH = g.ch * static_cast<double>(rows);
        g.barH = std::max(g.gridH, std::min(160.0, room));
        g.yEvery = Every(tm.Height() + 2, g.ch);
    }
    g.top = g.barTop + (g.barH - g.gridH) / 2;
    g.height = around + g.barH;
    return g;
}

// Every value of every map printed or none: a picture that prints some reads as if the others
// were missing.
bool PrintValues(const SweepPlot& plot, const std::vector<MapRow>& rows, const MapGeometry& g) {
    const Metrics& tm = TickFont();
    if (tm.Height() > g.ch - 2) {
        return false;
    }
    for (const MapRow& row : rows) {
        for (const std::vector<double>& values : row.values) {
            for (const double v : values) {
                if (tm.Width(Num(v, plot.decimals)) > g.cw - 6) {
                    return false;
                }
            }
        }
    }
    return true;
}

void DrawMapRow(Canvas& c, const SweepPlot& plot, const MapRow& row, const MapGeometry& g,
                double rowTop, const QString& unit, bool print) {
    const Metrics& tm = TickFont();
    const Metrics& nm = NameFont();
    const std::size_t cols = plot.xLabels.size(), rows = plot.yLabels.size();
    const double lo = row.lo, hi = row.hi;
    const double top = rowTop + g.top;
    QPainter& p = c.P();
    // A row of fewer maps than the first is centred under it.
    const double shift =
        static_cast<double>(plot.panels.size() - row.values.size()) * (g.panelW + g.gap) / 2;
    for (std::size_t k = 0; k < row.values.size(); ++k) {
        const QRectF area(g.left + shift + static_cast<double>(k) * (g.panelW + g.gap), top,
                          g.panelW, g.gridH);
        const std::vector<QString> name = Wrap(row.names[k], PanelFont(), g.panelW + g.gap - 8);
        for (std::size_t l = 0; l < name.size(); ++l) {
            c.Centred(area.center().x(),
                      area.top() - 6 - static_cast<double>(name.size() - l) * PanelFont().Height(),
                      name[l], PanelFont());
        }
        for (std::size_t y = 0; y < rows; ++y) {
            for (std::size_t x = 0; x < cols; ++x) {
                const double v = row.values[k][y * cols + x];
                double t = hi > lo ? (v - lo) / (hi - lo) : 0.5;
                t = plot.higherIsBetter ? t : 1 - t;
                // A cell without a value (an edge of nothing settled) is grey.
                const QColor col = !std::isfinite(v) ? QColor(200, 200, 200)
                                   : row.diverging   ? Diverging(t)
                                                     : Sequential(t);
                // Rows run upwards, as on a chart: the first value at the bottom.
                const QRectF cell(area.left() + g.cw * static_cast<double>(x),
                                  area.bottom() - g.ch * static_cast<double>(y + 1), g.cw, g.ch);
                p.fillRect(cell.adjusted(0, 0, 0.5, 0.5), col);
                if (print) {
                    c.Centred(cell.center().x(), cell.center().y() - tm.Height() / 2,
                              Num(v, plot.decimals), tm, TextOn(col));
                }
            }
        }
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.drawRect(area);
        for (std::size_t x = 0; x < cols; x += g.every) {
            const double cx = area.left() + g.cw * (static_cast<double>(x) + 0.5);
            for (std::size_t l = 0; l < g.xLines[x].size(); ++l) {
                c.Centred(cx, area.bottom() + 4 + static_cast<double>(l) * tm.Height(),
                          g.xLines[x][l], tm);
            }
        }
        c.Centred(area.center().x(), area.bottom() + g.labelsH, Q(plot.xName), nm);
        if (k == 0) {
            for (std::size_t y = 0; y < rows; y += g.yEvery) {
                c.RightAt(area.left() - 6, area.bottom() - g.ch * (static_cast<double>(y) + 0.5),
                          Q(plot.yLabels[y]), tm);
            }
            double labels = 0;
            for (const std::string& l : plot.yLabels) {
                labels = std::max(labels, tm.Width(Q(l)));
            }
            c.Upwards(area.left() - 16 - labels - nm.Height() / 2, area.center().y(), Q(plot.yName),
                      nm);
        }
    }
    const QRectF bar(g.barLeft, rowTop + g.barTop, 18, g.barH);
    DrawColourBar(c, bar, lo, hi, plot.higherIsBetter, row.diverging, unit);
}

// The figure's reference (the house edge), when it has one, as a dashed line across the chart.
void DrawReference(Canvas& c, const Axes& f, const SweepPlot& plot) {
    if (!plot.reference) {
        return;
    }
    const double ry = f.Y(*plot.reference);
    const QPointF from(f.area.left(), ry), to(f.area.right(), ry);
    c.P().setPen(QPen(kLevel, 2, Qt::DashLine));
    c.P().drawLine(from, to);
    c.MarkLine(from, to, 2, "reference line");
}

// A sweep of one setting: the figure of each panel against it, with its 95% intervals, and the
// figure's reference (the house edge) as a line.
Chart DrawSweepChart(Canvas& c, const QRectF& panel, const SweepPlot& plot, const AxisRange& x,
                     double lo, double hi) {
    const Axes f =
        DrawAxes(c, panel, x, Range(lo, hi, false), Q(plot.xName), Q(plot.figure), !plot.reference);
    QPainter& p = c.P();
    std::vector<LegendItem> items;
    DrawReference(c, f, plot);
    bool whiskers = false;
    const double n = static_cast<double>(plot.panels.size());
    const double each = f.area.width() / static_cast<double>(plot.xLabels.size());
    for (std::size_t k = 0; k < plot.panels.size(); ++k) {
        const SweepPanel& s = plot.panels[k];
        const QColor col = HueColor(s.hue);
        const double shift = std::min(8.0, each * 0.12) * (static_cast<double>(k) - (n - 1) / 2);
        QPainterPath path;
        bool gap = true; // a value that is not there (an edge of nothing settled) breaks the line
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            if (!std::isfinite(s.values[i])) {
                gap = true;
                continue;
            }
            const QPointF at(f.X(static_cast<double>(i)) + shift, f.Y(s.values[i]));
            if (gap) {
                path.moveTo(at);
                gap = false;
            } else {
                path.lineTo(at);
            }
            if (i < s.ci95.size() && s.ci95[i]) {
                whiskers = true;
                p.setPen(QPen(col, 1.5));
                const double yl = f.Y(s.ci95[i]->low), yh = f.Y(s.ci95[i]->high);
                p.drawLine(QPointF(at.x(), yl), QPointF(at.x(), yh));
                p.drawLine(QPointF(at.x() - 4, yl), QPointF(at.x() + 4, yl));
                p.drawLine(QPointF(at.x() - 4, yh), QPointF(at.x() + 4, yh));
                c.Mark(QRectF(QPointF(at.x() - 4, yh), QPointF(at.x() + 4, yl)), "interval");
            }
        }
        if (plot.xNumeric) {
            p.setPen(QPen(col, 2));
            p.drawPath(path);
            c.MarkPath(path, 2, "curve");
        }
        p.setPen(QPen(col.darker(130), 1.5));
        p.setBrush(col);
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            if (!std::isfinite(s.values[i])) {
                continue;
            }
            const QPointF at(f.X(static_cast<double>(i)) + shift, f.Y(s.values[i]));
            p.drawEllipse(at, 4, 4);
            c.Mark(QRectF(at - QPointF(5, 5), QSizeF(10, 10)), "marker");
        }
        p.setBrush(Qt::NoBrush);
        items.push_back({Q(s.name), col, plot.xNumeric ? Swatch::Line : Swatch::Dot});
    }
    if (whiskers) {
        items.push_back({"95% confidence interval", QColor(90, 90, 90), Swatch::Whisker});
    }
    if (plot.reference) {
        items.push_back({Q(plot.referenceName), kLevel, Swatch::Dashed});
    }
    return Chart{f.area, items};
}

// The second setting's name as a legend entry starts: "maximum bet".
QString Setting(const SweepPlot& plot) {
    QString setting = Q(plot.yName);
    setting.remove(" (chips)");
    if (!setting.isEmpty()) {
        setting[0] = setting[0].toLower();
    }
    return setting;
}

// A sweep of two settings as charts: for each panel, every cell's value with its interval, the
// second setting's values side by side within each value of the first, against the reference.
Chart DrawIntervalChart(Canvas& c, const QRectF& panel, const SweepPlot& plot, const SweepPanel& s,
                        double lo, double hi) {
    const Metrics& hm = PanelFont();
    c.Centred(panel.center().x(), panel.top(), Q(s.name), hm, HueColor(s.hue).darker(140));
    AxisRange x;
    for (const std::string& l : plot.xLabels) {
        x.names.push_back(Q(l));
    }
    const QRectF chart = panel.adjusted(0, hm.Height() + 4, 0, 0);
    const Axes f =
        DrawAxes(c, chart, x, Range(lo, hi, false), Q(plot.xName), Q(plot.figure), false);
    QPainter& p = c.P();
    std::vector<LegendItem> items;
    DrawReference(c, f, plot);
    const std::size_t cols = plot.xLabels.size(), rows = plot.yLabels.size();
    const double each = f.area.width() / static_cast<double>(cols);
    const double step =
        std::min(14.0, each * 0.7 / static_cast<double>(std::max<std::size_t>(1, rows)));
    for (std::size_t y = 0; y < rows; ++y) {
        // Dark to light along the second setting, never as light as to fade on white.
        const QColor col = Sequential(
            rows == 1 ? 0.3 : 0.8 * static_cast<double>(y) / static_cast<double>(rows - 1));
        const double shift = step * (static_cast<double>(y) - static_cast<double>(rows - 1) / 2);
        for (std::size_t xi = 0; xi < cols; ++xi) {
            const std::size_t cell = y * cols + xi;
            const double v = s.values[cell];
            if (!std::isfinite(v)) {
                continue;
            }
            const QPointF at(f.X(static_cast<double>(xi)) + shift, f.Y(v));
            if (cell < s.ci95.size() && s.ci95[cell]) {
                const double yl = f.Y(s.ci95[cell]->low), yh = f.Y(s.ci95[cell]->high);
                p.setPen(QPen(col, 1.5));
                p.drawLine(QPointF(at.x(), yl), QPointF(at.x(), yh));
                p.drawLine(QPointF(at.x() - 3, yl), QPointF(at.x() + 3, yl));
                p.drawLine(QPointF(at.x() - 3, yh), QPointF(at.x() + 3, yh));
                c.Mark(QRectF(QPointF(at.x() - 3, yh), QPointF(at.x() + 3, yl)), "interval");
            }
            p.setPen(QPen(col.darker(130), 1.2));
            p.setBrush(col);
            p.drawEllipse(at, 3.5, 3.5);
            p.setBrush(Qt::NoBrush);
            c.Mark(QRectF(at - QPointF(4.5, 4.5), QSizeF(9, 9)), "marker");
        }
        if (rows <= 8) {
            items.push_back({Setting(plot) + " " + Q(plot.yLabels[y]), col, Swatch::Dot});
        }
    }
    if (rows > 8) {
        // Too many values for an entry each: the ends of the shades.
        items.push_back({Setting(plot) + " " + Q(plot.yLabels.front()) + " (dark) to " +
                             Q(plot.yLabels.back()) + " (light)",
                         Sequential(0.4), Swatch::Dot});
    }
    items.push_back({"95% confidence interval", QColor(90, 90, 90), Swatch::Whisker});
    if (plot.reference) {
        items.push_back({Q(plot.referenceName), kLevel, Swatch::Dashed});
    }
    return Chart{f.area, items};
}

// The range of every panel's values and intervals, with some room.
std::pair<double, double> ValueRange(const SweepPlot& plot) {
    double lo = 0, hi = 0;
    bool any = false;
    auto take = [&](double a, double b) {
        if (!std::isfinite(a) || !std::isfinite(b)) {
            return;
        }
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    };
    for (const SweepPanel& s : plot.panels) {
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            take(s.values[i], s.values[i]);
            if (i < s.ci95.size() && s.ci95[i]) {
                take(s.ci95[i]->low, s.ci95[i]->high);
            }
        }
    }
    if (plot.reference) {
        take(*plot.reference, *plot.reference);
    }
    const double pad = std::max((hi - lo) * 0.08, std::max(std::abs(hi), 1.0) * 1e-3);
    return {lo - pad, hi + pad};
}

double SweepHeight(const SweepPlot& plot) {
    if (plot.intervalCharts) {
        return TitleHeight(plot.title, kWidth) + 380 * static_cast<double>(plot.panels.size()) + 16;
    }
    if (plot.yLabels.empty()) {
        return TitleHeight(plot.title, kWidth) + 560;
    }
    const std::vector<MapRow> rows = MapRows(plot);
    const MapGeometry g = MapLayout(plot, rows, kWidth);
    return TitleHeight(plot.title, kWidth) + static_cast<double>(rows.size()) * g.height + 16;
}

double SweepMinimumHeight(const SweepPlot& plot) {
    if (plot.intervalCharts) {
        return MinimumPlotHeight(plot.panels.size());
    }
    return plot.yLabels.empty() ? MinimumPlotHeight(1) : MinimumPlotHeight(2) + 40;
}

void DrawSweep(Canvas& c, const SweepPlot& plot) {
    DrawTitle(c, plot.title);
    const double top = TitleHeight(plot.title, c.Width());
    const double height = c.Height();
    if (plot.yLabels.empty()) {
        // One setting: a chart of the figure with its 95% intervals.
        // Plain variables: the lambda below captures them, which clang 14 refuses for bindings.
        const std::pair<double, double> range = ValueRange(plot);
        const double lo = range.first, hi = range.second;
        AxisRange x;
        for (const std::string& l : plot.xLabels) {
            x.names.push_back(Q(l));
        }
        ChartWithLegend(
            c, QRectF(16, top, c.Width() - 32, height - top - 16),
            [&](Canvas& on, const QRectF& r) { return DrawSweepChart(on, r, plot, x, lo, hi); });
        return;
    }
    if (plot.intervalCharts) {
        const std::pair<double, double> range = ValueRange(plot);
        const double lo = range.first, hi = range.second;
        const double each = (c.Height() - top - 16) / static_cast<double>(plot.panels.size());
        for (std::size_t k = 0; k < plot.panels.size(); ++k) {
            const QRectF panel(16, top + each * static_cast<double>(k), c.Width() - 32, each - 12);
            ChartWithLegend(c, panel, [&](Canvas& on, const QRectF& r) {
                return DrawIntervalChart(on, r, plot, plot.panels[k], lo, hi);
            });
        }
        return;
    }
    // Two settings: maps of the figure, then of the differences.
    const QString unit = Q(plot.unit);
    const std::vector<MapRow> rows = MapRows(plot);
    const MapGeometry g = MapLayout(plot, rows, c.Width(),
                                    (c.Height() - top - 16) / static_cast<double>(rows.size()));
    const bool print = PrintValues(plot, rows, g);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        DrawMapRow(c, plot, rows[r], g, top + static_cast<double>(r) * g.height,
                   r == 0 ? unit : "difference, " + unit, print);
    }
}

} // namespace

std::string RenderSweepPlot(const SweepPlot& plot, PlotFormat format, PlotLayout* layout) {
    const PlotFrame frame = FrameFor(plot.size, SweepHeight(plot), SweepMinimumHeight(plot));
    return Render(
        QSizeF(frame.width, frame.height), frame.scale, format,
        plot.title.empty() ? "" : plot.title[0], [&](Canvas& c) { DrawSweep(c, plot); }, layout);
}

void DrawSweepPlot(QPainter& painter, QSizeF size, const SweepPlot& plot, PlotLayout* layout) {
    Paint(
        painter, size, SweepMinimumHeight(plot), [&](Canvas& c) { DrawSweep(c, plot); }, layout);
}

void WriteSweepPlot(const std::string& file, const SweepPlot& plot) {
    Write(file, [&](PlotFormat f) { return RenderSweepPlot(plot, f); });
}

} // namespace vostrel::sim
