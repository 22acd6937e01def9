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
#include <string>
#include <utility>
#include <vector>

#include "Plot.h"

namespace vostrel::sim::plot {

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

// A painter that keeps where every text went.
class Canvas {
  public:
    explicit Canvas(QPainter& p) : p_(p) {}
    QPainter& P() { return p_; }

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

  private:
    static QRectF Rect(const TextBox& b) { return QRectF(b.x, b.y, b.width, b.height); }
    void Record(const QString& s, const QRectF& r) {
        boxes_.push_back(TextBox{s.toStdString(), r.x(), r.y(), r.width(), r.height()});
    }
    QPainter& p_;
    std::vector<TextBox> boxes_;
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

struct AxisSpec {
    double lo = 0, hi = 1;
    bool integer = true;
    bool log = false;
    std::vector<QString> names; // categories at 0, 1, ... instead of numbers
};

AxisSpec Range(double lo, double hi, bool integer = true, bool log = false);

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
Ticks FitXTicks(const AxisSpec& x, double width, std::vector<Lines>* texts);

// Lays the axes out within panel, draws grid, axes, ticks and names.
Axes DrawAxes(Canvas& c, const QRectF& panel, const AxisSpec& x, const AxisSpec& y,
              const QString& xName, const QString& yName, bool zeroLine);

// Words of text in lines no wider than width; a word wider than a line is broken where it must.
std::vector<QString> Wrap(const QString& text, const Metrics& m, double width);

enum class Swatch { Line, Dashed, Dotted, Bar, Marker, Whisker, Dot };

struct LegendItem {
    QString text;
    QColor color;
    Swatch swatch = Swatch::Line;
};

void DrawMarker(QPainter& p, QPointF at, const QColor& c);

void DrawWhisker(QPainter& p, double x0, double x1, double y, const QColor& c);

// The legend goes into the corner of the plot area that covers no text and the fewest of the
// given points; it takes more columns when one would be too tall.
void DrawLegend(Canvas& c, const QRectF& area, const std::vector<LegendItem>& items,
                const std::vector<QPointF>& points = {});

const Metrics& TitleFont();

const Metrics& DetailFont();

// The title's lines, wrapped to the picture: the first in bold, the others smaller.
std::vector<std::pair<QString, const Metrics*>> TitleLines(const std::vector<std::string>& title);

double TitleHeight(const std::vector<std::string>& title);

void DrawTitle(Canvas& c, const std::vector<std::string>& title);

// Draws into a picture of the format; the layout of its texts goes to layout when given.
std::string Render(double height, PlotFormat format, const std::string& name,
                   const std::function<void(Canvas&)>& draw, PlotLayout* layout);

void Write(const std::string& file, const std::function<std::string(PlotFormat)>& render);

} // namespace vostrel::sim::plot
