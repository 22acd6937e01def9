// SPDX-License-Identifier: MIT
#pragma once
// What every picture is drawn with: fonts, a canvas that keeps where its texts went, axes,
// legends, titles, and the writing of the picture in each format.

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Plot.h"

namespace vostrel::sim::plot {

// The width of a picture in its own pixels unless another size is asked for.
inline constexpr double kWidth = 1200;
inline const QColor kBreakdown(200, 30, 30);
inline const QColor kGrid(225, 225, 225);
inline const QColor kLevel(120, 120, 120);

QColor HueColor(Hue h);

QString Q(const std::string& s);

QString Num(double v, int decimals);

QFont MakeFont(double px, bool bold);

// Measures with the font alone, never with the device, so that every format gets one layout.
struct Metrics {
    QFont font;
    QFontMetricsF fm;
    explicit Metrics(double px, bool bold = false) : font(MakeFont(px, bold)), fm(font) {}
    double Width(const QString& s) const { return fm.horizontalAdvance(s); }
    double Height() const { return fm.height(); }
};

// A painter that keeps where every text, every drawn piece of data and every legend went, so
// that a legend or label can be put where it covers none of them (and tests can check it).
class Canvas {
  public:
    Canvas(QPainter& p, double width, double height) : p_(p), width_(width), height_(height) {}
    QPainter& P() { return p_; }
    // The picture's size in its own pixels.
    double Width() const { return width_; }
    double Height() const { return height_; }

    // Text with its box's top left corner at (x, y).
    QRectF Text(double x, double y, const QString& s, const Metrics& m,
                const QColor& color = Qt::black) {
        p_.setFont(m.font);
        p_.setPen(color);
        p_.drawText(QPointF(x, y + m.fm.ascent()), s);
        const QRectF box(x, y, m.Width(s), m.Height());
        Record(s, box);
        return box;
    }
    QRectF Centred(double cx, double y, const QString& s, const Metrics& m,
                   const QColor& color = Qt::black) {
        return Text(cx - m.Width(s) / 2, y, s, m, color);
    }
    // Right-aligned at right, centred on cy.
    QRectF RightAt(double right, double cy, const QString& s, const Metrics& m) {
        return Text(right - m.Width(s), cy - m.Height() / 2, s, m);
    }
    // Reading upwards, centred on (cx, cy).
    QRectF Upwards(double cx, double cy, const QString& s, const Metrics& m) {
        const double w = m.Width(s), h = m.Height();
        p_.save();
        p_.setFont(m.font);
        p_.setPen(Qt::black);
        p_.translate(cx - h / 2, cy + w / 2);
        p_.rotate(-90);
        p_.drawText(QPointF(0, m.fm.ascent()), s);
        p_.restore();
        const QRectF box(cx - h / 2, cy - w / 2, h, w);
        Record(s, box);
        return box;
    }
    // Whether r stays clear of every text so far.
    bool Clear(const QRectF& r) const {
        return std::none_of(boxes_.begin(), boxes_.end(),
                            [&](const TextBox& b) { return r.intersects(Rect(b)); });
    }
    const std::vector<TextBox>& Boxes() const { return boxes_; }

    // Data drawn (a bar, a marker, a line of a figure), within the clip: no text or legend may
    // cover it. A path or a slanted line is kept as boxes a few pixels long along it.
    void Mark(const QRectF& r, const char* what);
    void MarkLine(QPointF a, QPointF b, double pen, const char* what);
    void MarkPath(const QPainterPath& path, double pen, const char* what);
    bool ClearOfMarks(const QRectF& r) const;
    const std::vector<TextBox>& Marks() const { return marks_; }
    void Legend(const QRectF& r) {
        legends_.push_back(TextBox{"legend", r.x(), r.y(), r.width(), r.height()});
    }
    const std::vector<TextBox>& Legends() const { return legends_; }
    // Clips drawing (and marks) to r, or no longer.
    void Clip(const QRectF& r) {
        p_.setClipRect(r);
        clip_ = r;
    }
    void NoClip() {
        p_.setClipping(false);
        clip_ = QRectF();
    }
    PlotLayout Layout() const;

  private:
    static QRectF Rect(const TextBox& b) { return QRectF(b.x, b.y, b.width, b.height); }
    void Record(const QString& s, const QRectF& r) {
        boxes_.push_back(TextBox{s.toStdString(), r.x(), r.y(), r.width(), r.height()});
    }
    QPainter& p_;
    double width_, height_;
    QRectF clip_;
    std::vector<TextBox> boxes_, marks_, legends_;
};

// Tick marks at 1, 2 or 5 times a power of ten, about `want` of them over [lo, hi], with the
// decimals their step needs. Computed as whole multiples of the step, so that no sum drifts and
// no value of either end of the 64-bit range wraps.
struct Ticks {
    std::vector<double> at;
    int decimals = 0;
};

Ticks NiceTicks(double lo, double hi, int want, bool integer);

// Tick marks at 1, 2 and 5 times the powers of ten within [lo, hi] (lo > 0); only the powers
// themselves when `all` is false.
Ticks LogTicks(double lo, double hi, bool all);

const Metrics& TickFont();

const Metrics& NameFont();

const Metrics& LegendFont();

// A chart's axes: the plot area inside a panel, leaving room for tick labels and axis names,
// and the mapping of values to pixels.
struct Axes {
    QRectF area;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    bool logX = false;
    Ticks xt, yt;
    std::vector<QString> xNames; // for a chart of settings: the label of each x tick

    double X(double v) const {
        if (logX) {
            return area.left() + (std::log10(v) - std::log10(x0)) /
                                     (std::log10(x1) - std::log10(x0)) * area.width();
        }
        return area.left() + (v - x0) / (x1 - x0) * area.width();
    }
    double Y(double v) const { return area.bottom() - (v - y0) / (y1 - y0) * area.height(); }
};

struct AxisRange {
    double lo = 0, hi = 1;
    bool integer = true;
    bool log = false;
    std::vector<QString> names; // categories at 0, 1, ... instead of numbers
    // For x: false leaves out the tick labels and the name (a strip above another of the same
    // x), keeping the same plot area. For y: the tick labels take at least this width.
    bool labels = true;
    double labelRoom = 0;
};

AxisRange Range(double lo, double hi, bool integer = true, bool log = false);

std::vector<QString> TickTexts(const Ticks& t);

double Widest(const std::vector<QString>& texts, const Metrics& m);

// A label in lines no wider than width, broken after its commas.
std::vector<QString> CommaLines(const QString& label, const Metrics& m, double width);

using Lines = std::vector<QString>;

// Label every k-th of things each pixels apart that need that many pixels each: k >= 1, and a
// room too small for any label (or none at all) labels only the first.
std::size_t Every(double need, double each);

double Widest(const std::vector<Lines>& labels, const Metrics& m);

// The x ticks whose labels fit side by side over width pixels, each label in its lines.
Ticks FitXTicks(const AxisRange& x, double width, std::vector<Lines>* texts);

// Lays the axes out within panel, draws grid, axes, ticks and names.
Axes DrawAxes(Canvas& c, const QRectF& panel, const AxisRange& x, const AxisRange& y,
              const QString& xName, const QString& yName, bool zeroLine);

// Words of text in lines no wider than width; a word wider than a line is broken where it must.
std::vector<QString> Wrap(const QString& text, const Metrics& m, double width);

enum class Swatch { Line, Dashed, Dotted, Bar, Marker, Whisker, Dot, Stop };

struct LegendItem {
    QString text;
    QColor color;
    Swatch swatch = Swatch::Line;
};

void DrawMarker(QPainter& p, QPointF at, const QColor& c);

void DrawWhisker(QPainter& p, double x0, double x1, double y, const QColor& c);

// A legend's entries laid out to a width: each entry in lines, entries in columns.
struct LegendShape {
    std::vector<Lines> texts;
    std::vector<std::pair<std::size_t, std::size_t>> place; // column, first row of each entry
    double colW = 0, width = 0, height = 0;
};

// Inside a plot area: entries no wider than most of it, more columns when one is too tall.
// Outside (a strip below a chart): as many columns as the width takes.
LegendShape ShapeLegend(const std::vector<LegendItem>& items, double width, double height,
                        bool outside);

// Where in the plot area a legend of size covers no drawn mark and no text: a corner first,
// then along the edges, then anywhere on a grid; none when no place is clear.
std::optional<QRectF> LegendSpot(const Canvas& c, const QRectF& area, QSizeF size);

// Draws the legend with its box's top left corner at box's.
void DrawLegendAt(Canvas& c, const QRectF& box, const LegendShape& shape,
                  const std::vector<LegendItem>& items);

// A chart laid out in the panel it is given: its plot area and the entries of its legend.
struct Chart {
    QRectF area;
    std::vector<LegendItem> items;
};

// Draws a chart with its legend inside the plot area where it covers nothing, or else (the
// chart drawn again in less height, first on no device to find out) in a strip below it.
void ChartWithLegend(Canvas& c, const QRectF& panel,
                     const std::function<Chart(Canvas&, const QRectF&)>& draw);

const Metrics& TitleFont();

const Metrics& DetailFont();

// The title's lines, wrapped to the picture's width: the first in bold, the others smaller.
std::vector<std::pair<QString, const Metrics*>> TitleLines(const std::vector<std::string>& title,
                                                           double width);

double TitleHeight(const std::vector<std::string>& title, double width);

void DrawTitle(Canvas& c, const std::vector<std::string>& title);

// Draws into a picture of the format, size pixels (its own), shown at scale times that; the
// layout of its texts and marks goes to layout when given.
std::string Render(QSizeF size, double scale, PlotFormat format, const std::string& name,
                   const std::function<void(Canvas&)>& draw, PlotLayout* layout);

// Draws on a painter to fill size: the picture as a file of that size would have it; a size
// below what the picture needs is drawn at that and scaled down. Layout in the picture's pixels.
void Paint(QPainter& painter, QSizeF size, double minHeight,
           const std::function<void(Canvas&)>& draw, PlotLayout* layout);

void Write(const std::string& file, const std::function<std::string(PlotFormat)>& render);

} // namespace vostrel::sim::plot
