// SPDX-License-Identifier: MIT
#include "Plot.h"

#include <QtCore/QBuffer>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPdfWriter>
#include <QtSvg/QSvgGenerator>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>

#include "Input.h"
#include "Output.h"

namespace vostrel::sim {

namespace {
// Qt's notes about the environment (no runtime directory and the like) are no concern of a
// command-line run; only its real errors reach stderr.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug, info and warning messages match neither type and are dropped. A fatal message is only
    // printed here; Qt itself ends the program once the handler returns.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "vostrel-sim: %s\n", message.toLocal8Bit().constData());
    }
}
} // namespace

bool PlotsAvailable() {
    return true;
}

// The order matters. The handler goes in first, so that it also sees what Qt says while the
// application starts, and the platform must be set before QGuiApplication is built, because Qt
// reads the variable then. Fonts and their metrics need the application, so an environment has to
// exist before a picture is rendered.
PlotEnvironment::PlotEnvironment() {
    qInstallMessageHandler(QuietMessages);
    // A platform chosen by the user stays in force; without one, offscreen lets the program draw
    // where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt allows one application object per process. When there is one already it is used as it is
    // and app_ stays empty, so this object does not own it.
    if (QGuiApplication::instance() == nullptr) {
        app_ = std::make_shared<QGuiApplication>(argc_, argv_);
    }
}

// Gives up this object's share of the application. The message handler stays installed.
PlotEnvironment::~PlotEnvironment() = default;

namespace {

// The width of every picture; only the height differs between them. Titles are wrapped to it and
// panels are placed from it, in units that Render turns into one pixel of a PNG or one point of a
// PDF page.
constexpr double kWidth = 1200;
const QColor kBreakdown(200, 30, 30);
const QColor kGrid(225, 225, 225);
const QColor kLevel(120, 120, 120);

// Each case returns by itself, and the grey after the switch serves Other and any value outside
// the enumeration. There is no default label, so a compiler can point out a new Hue that has no
// colour here.
QColor HueColor(Hue h) {
    switch (h) {
    case Hue::Martingale:
        return {31, 119, 180};
    case Hue::Modified:
        return {230, 120, 20};
    case Hue::Flat:
        return {44, 160, 44};
    case Hue::Settled:
        return {148, 103, 189};
    case Hue::SettledModified:
        return {140, 86, 75};
    case Hue::Other:
        break;
    }
    return {127, 127, 127};
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
QString Num(double v, int decimals) {
    return Q(NumberText(v, decimals));
}

// The size is set in pixels, not points, so that it does not depend on the resolution of the
// device: the SVG is set to 96 dpi and the PDF to 72, yet both get the same letters. Fractions of
// px are cut off. The second family is used where the first is not installed.
QFont MakeFont(double px, bool bold) {
    QFont f;
    f.setFamilies({"Liberation Sans", "DejaVu Sans"});
    f.setPixelSize(static_cast<int>(px));
    f.setBold(bold);
    return f;
}

// Measures with the font alone, never with the device, so that every format gets one layout.
struct Metrics {
    // Must stay declared before fm: members are initialised in the order of their declaration, and
    // fm is built from this font.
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
        // QPainter places text by its baseline, while callers give the top of the box, so the
        // ascent is added.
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
        // Works in a turned coordinate system. The origin moves to the bottom left corner of the
        // upright box; after the turn by -90 degrees the text's x runs up the picture and its y
        // runs right, so the ascent shifts it to the right. A text 100 wide and 20 high centred on
        // (50, 200) starts at (40, 250) and is recorded as the box (40, 150), 20 wide and 100
        // high.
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
        // Boxes that only touch do not count as overlapping, and a box without width, such as that
        // of an empty text, blocks nothing. Only texts drawn through this canvas are known, so the
        // answer depends on what has been drawn before the call.
        return std::none_of(boxes_.begin(), boxes_.end(),
                            [&](const TextBox& b) { return r.intersects(Rect(b)); });
    }
    const std::vector<TextBox>& Boxes() const { return boxes_; }

  private:
    static QRectF Rect(const TextBox& b) { return QRectF(b.x, b.y, b.width, b.height); }
    void Record(const QString& s, const QRectF& r) {
        // The box is in picture coordinates, for turned text too, so that Clear and the layout
        // handed out by Render can compare all of them directly.
        boxes_.push_back(TextBox{s.toStdString(), r.x(), r.y(), r.width(), r.height()});
    }
    // Not owned: the painter must outlive the canvas's drawing calls. Reading Boxes needs no
    // painter, which lets Render do it after the painter has ended.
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

// The step is the smallest of 1, 2, 5 or 10 times a power of ten that is at least (hi - lo) /
// want. For 0 to 730 with want 10 the raw step is 73 and the power 10; 10, 20 and 50 are too
// small, so the step is 100 and the ticks are 0, 100, up to 700.
Ticks NiceTicks(double lo, double hi, int want, bool integer) {
    Ticks t;
    // An empty, reversed or non-finite range has no usable step, and its logarithm would be
    // meaningless. It gets a single tick at lo, or at 0 when lo is not finite.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) {
        t.at.push_back(std::isfinite(lo) ? lo : 0);
        t.decimals = DecimalsOf(t.at[0]);
        return t;
    }
    const double raw = (hi - lo) / std::max(1, want);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * mag;
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * mag >= raw) {
            step = m * mag;
            break;
        }
    }
    // Keeps ticks of whole quantities on whole numbers. For 0 to 3 with want 10 the step found is
    // 0.5; raised to 1, it gives 0, 1, 2 and 3. Steps from 1 upwards are whole already.
    if (integer) {
        step = std::max(step, 1.0);
    }
    // The small addition saves a last tick that rounding would lose: 0.3 / 0.1 comes out just
    // under 3 in floating point, and its floor alone would be 2.
    const double first = std::ceil(lo / step), last = std::floor(hi / step + 1e-9);
    // The limit of 100 also ends the loop when k is so large that adding 1 no longer changes it,
    // which happens to doubles beyond 2 to the power of 53.
    for (double k = first; k <= last && t.at.size() < 100; k += 1) {
        const double v = k * step;
        // Replaces a value that is zero but for rounding. It also turns a negative zero, which
        // ceil yields for a lo / step between -1 and 0, into a plain one, so that no label can
        // show a minus sign before 0.
        t.at.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    t.decimals = DecimalsOf(step);
    return t;
}

// Tick marks at 1, 2 and 5 times the powers of ten within [lo, hi] (lo > 0); only the powers
// themselves when `all` is false.
Ticks LogTicks(double lo, double hi, bool all) {
    // Starts at the power of ten at or below lo and skips what lies under lo. For 8 to 250 it
    // passes over 1, 2 and 5 and gives 10, 20, 50, 100 and 200, or just 10 and 100 when `all` is
    // false. The decimals stay 0, so this suits ranges whose ticks are 1 or more.
    Ticks t;
    for (double mag = std::pow(10.0, std::floor(std::log10(lo))); mag <= hi; mag *= 10) {
        for (double m : {1.0, 2.0, 5.0}) {
            // The relative tolerance keeps a tick that lies exactly on an end of the range when
            // pow or the repeated multiplication has rounded it slightly past that end.
            if ((all || m == 1.0) && m * mag >= lo * (1 - 1e-9) && m * mag <= hi * (1 + 1e-9)) {
                t.at.push_back(m * mag);
            }
        }
    }
    return t;
}

// Built at the first call and not at program start, because font metrics need a QGuiApplication.
// The same holds for the other font functions. The reference stays valid, so callers may keep it
// or its address.
const Metrics& TickFont() {
    static const Metrics m(13);
    return m;
}
const Metrics& NameFont() {
    static const Metrics m(15);
    return m;
}
const Metrics& LegendFont() {
    static const Metrics m(13);
    return m;
}

// A chart's axes: the plot area inside a panel, leaving room for tick labels and axis names,
// and the mapping of values to pixels.
struct Axes {
    QRectF area;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    bool logX = false;
    Ticks xt, yt;
    std::vector<QString> xNames; // for a chart of settings: the label of each x tick

    // Maps linearly, or by logarithms when logX is set: with x0 = 10 and x1 = 1000, the value 100
    // lands halfway. The ends must differ, and on a logarithmic axis v and both ends must be above
    // 0. Nothing is clamped, so a value outside the range lands outside the area and callers set a
    // clip where that can happen.
    double X(double v) const {
        if (logX) {
            return area.left() + (std::log10(v) - std::log10(x0)) /
                                     (std::log10(x1) - std::log10(x0)) * area.width();
        }
        return area.left() + (v - x0) / (x1 - x0) * area.width();
    }
    // Pixels count downwards while values grow upwards, hence the subtraction from the bottom
    // edge.
    double Y(double v) const { return area.bottom() - (v - y0) / (y1 - y0) * area.height(); }
};

// What a caller asks of an axis, before any layout. On an x axis, names that are not empty take
// the place of lo, hi, integer and log; DrawAxes does not look at names on the y axis.
struct AxisSpec {
    double lo = 0, hi = 1;
    bool integer = true;
    bool log = false;
    std::vector<QString> names; // categories at 0, 1, ... instead of numbers
};

AxisSpec Range(double lo, double hi, bool integer = true, bool log = false) {
    AxisSpec a;
    a.lo = lo;
    a.hi = hi;
    a.integer = integer;
    a.log = log;
    return a;
}

std::vector<QString> TickTexts(const Ticks& t) {
    std::vector<QString> s;
    for (double v : t.at) {
        s.push_back(Num(v, t.decimals));
    }
    return s;
}

double Widest(const std::vector<QString>& texts, const Metrics& m) {
    double w = 0;
    for (const QString& s : texts) {
        w = std::max(w, m.Width(s));
    }
    return w;
}

// A label in lines no wider than width, broken after its commas.
std::vector<QString> CommaLines(const QString& label, const Metrics& m, double width) {
    if (m.Width(label) <= width) {
        return {label};
    }
    std::vector<QString> lines;
    QString line;
    // split removes the commas, so they are put back: between parts on a line and at the end of
    // each line but the last. With room for two parts, "a=1,b=2,c=3" becomes "a=1,b=2," and "c=3".
    // The width is tested with the closing comma included. A single part wider than the line stays
    // whole, so a line can still exceed width.
    for (const QString& part : label.split(',')) {
        const QString joined = line.isEmpty() ? part : line + ',' + part;
        if (!line.isEmpty() && m.Width(joined + ',') > width) {
            lines.push_back(line + ',');
            line = part;
        } else {
            line = joined;
        }
    }
    lines.push_back(line);
    return lines;
}

using Lines = std::vector<QString>;

// Label every k-th of things each pixels apart that need that many pixels each: k >= 1, and a
// room too small for any label (or none at all) labels only the first.
std::size_t Every(double need, double each) {
    // A need of 50 with 20 each gives 2.5, rounded up to every 3rd. When each is 0 the division
    // gives no usable number, and the large step returned then takes a caller's loop past its end
    // after the first label. The upper bound on k also keeps the conversion to an integer within
    // range.
    const double k = std::ceil(need / each);
    return each > 0 && k >= 1 && k < 1e6 ? static_cast<std::size_t>(k)
           : each > 0 && k < 1           ? 1
                                         : 1000000;
}

double Widest(const std::vector<Lines>& labels, const Metrics& m) {
    double w = 0;
    for (const Lines& l : labels) {
        w = std::max(w, Widest(l, m));
    }
    return w;
}

// The x ticks whose labels fit side by side over width pixels, each label in its lines.
Ticks FitXTicks(const AxisSpec& x, double width, std::vector<Lines>* texts) {
    // Returns tick positions in axis values and fills texts with one entry per tick, in the same
    // order. DrawAxes indexes both together, so they must stay the same length.
    const Metrics& m = TickFont();
    texts->clear();
    if (!x.names.empty()) {
        // Names broken after commas to fit their place, then every k-th, k as small as lets
        // them stand apart.
        const double each = width / static_cast<double>(x.names.size());
        std::vector<Lines> all;
        for (const QString& n : x.names) {
            // Aims at 12 pixels between neighbours, but never breaks to less than 60, which would
            // stack too many short lines. With 20 names over 1000 pixels each place is 50 wide and
            // lines may take 60; if the widest comes to 58, need is 70 and every 2nd name is
            // shown.
            all.push_back(CommaLines(n, m, std::max(each - 12, 60.0)));
        }
        const double need = Widest(all, m) + 12;
        const std::size_t k = Every(need, each);
        Ticks t;
        for (std::size_t i = 0; i < x.names.size(); i += k) {
            t.at.push_back(static_cast<double>(i));
            texts->push_back(all[i]);
        }
        return t;
    }
    // Pixel offset of a value from the left end of the axis. It repeats the mapping of Axes::X
    // because the final area is not known yet while labels are being fitted.
    auto pos = [&](double v) {
        return x.log ? (std::log10(v) - std::log10(x.lo)) / (std::log10(x.hi) - std::log10(x.lo)) *
                           width
                     : (v - x.lo) / (x.hi - x.lo) * width;
    };
    // A logarithmic axis tries all its ticks first, then the powers of ten alone. A linear axis
    // ignores `all` and tries ever fewer ticks, from 10 wanted down to 1; if none fit, the last
    // try of the second round is taken as it is, so a linear axis does not go without labels.
    for (bool all : {true, false}) {
        for (int want = 10; want >= 1; --want) {
            const Ticks t =
                x.log ? LogTicks(x.lo, x.hi, all) : NiceTicks(x.lo, x.hi, want, x.integer);
            const std::vector<QString> s = TickTexts(t);
            bool fits = true;
            for (std::size_t i = 1; i < t.at.size() && fits; ++i) {
                const double gap = pos(t.at[i]) - pos(t.at[i - 1]);
                // Labels are centred on their ticks, so two neighbours need half of each width
                // between them, plus 12 pixels of air. Widths of 40 and 60 need a gap of 62.
                fits = gap >= (m.Width(s[i]) + m.Width(s[i - 1])) / 2 + 12;
            }
            if (fits || (want == 1 && !all)) {
                for (const QString& one : s) {
                    texts->push_back({one});
                }
                return t;
            }
            if (x.log) {
                break; // a logarithmic axis has only its two sets of ticks
            }
        }
    }
    // Reached by a logarithmic axis when even its powers of ten do not fit. texts is empty then as
    // well, and DrawAxes checks for that.
    return Ticks{};
}

// Lays the axes out within panel, draws grid, axes, ticks and names.
Axes DrawAxes(Canvas& c, const QRectF& panel, const AxisSpec& x, const AxisSpec& y,
              const QString& xName, const QString& yName, bool zeroLine) {
    // The layout depends on itself: the height of the area depends on how many lines the x labels
    // take, those on the width, and the width on the y labels, whose ticks depend on the height.
    // It is resolved in order: guess the lines, fix top and bottom, choose the y ticks, then
    // settle left and right.
    const Metrics& tm = TickFont();
    const Metrics& nm = NameFont();
    Axes a;
    // A range too narrow for a double at its size (results near the ends of 64 bits) is
    // widened until its ends differ.
    auto widen = [](double& lo, double& hi) {
        if (!(hi > lo)) {
            // A few units of precision at the size of lo, and at least 0.5. For lo at 2 to the
            // power of 63 it is 16384, where neighbouring doubles are 2048 apart or less, so the
            // ends really differ. A fixed 0.5 would vanish in rounding there.
            const double half = std::max(0.5, std::abs(lo) * 8 * DBL_EPSILON);
            // hi is set first because it is computed from lo, which the next line changes.
            hi = lo + half;
            lo -= half;
        }
    };
    a.x0 = x.lo;
    a.x1 = x.hi;
    a.y0 = y.lo;
    a.y1 = y.hi;
    widen(a.x0, a.x1);
    widen(a.y0, a.y1);
    a.logX = x.log;
    AxisSpec xs = x;
    xs.lo = a.x0;
    xs.hi = a.x1;
    // Leaves room for the upper half of a y label that sits right at the top of the area.
    const double top = panel.top() + tm.Height() / 2 + 2;
    // The x labels first, at a guess of the width, for the lines they take.
    std::vector<Lines> xTexts;
    // These ticks are thrown away; only the number of lines they take is kept, to reserve the room
    // below the area.
    a.xt = FitXTicks(xs, panel.width() * 0.85, &xTexts);
    std::size_t lines = 1;
    for (const Lines& l : xTexts) {
        lines = std::max(lines, l.size());
    }
    // From the panel's bottom upwards: a margin of 6, the axis name, a gap of 10 that holds the
    // tick marks, and the lines of the x labels.
    const double bottom =
        panel.bottom() - (static_cast<double>(lines) * tm.Height() + 10 + nm.Height() + 6);
    // About one y tick for every 60 pixels, and at least 2 asked for: an area 350 high asks for 5.
    a.yt = NiceTicks(a.y0, a.y1, std::max(2, static_cast<int>((bottom - top) / 60)), y.integer);
    const std::vector<QString> yTexts = TickTexts(a.yt);
    double left = panel.left() + nm.Height() + 10 + Widest(yTexts, tm) + 10;
    double right = panel.right() - 12;
    // The first and last x labels may reach past the area by half their width.
    for (int pass = 0; pass < 3; ++pass) {
        a.xt = FitXTicks(xs, right - left, &xTexts);
        // Names sit in the middle of their places, so they need no extra room at the ends. Without
        // any texts there is no front or back to measure.
        if (!x.names.empty() || xTexts.empty()) {
            break;
        }
        // A changed width can bring other ticks with other end labels, hence the few passes. left
        // only grows from pass to pass, while right is worked out anew from the panel each time.
        left = std::max(left, panel.left() + Widest(xTexts.front(), tm) / 2 + 2);
        right = panel.right() - std::max(12.0, Widest(xTexts.back(), tm) / 2 + 2);
    }
    // Fits once more for the final width, since the last pass may have moved the edges after its
    // own fit. The ticks and texts drawn below come from this call.
    a.xt = FitXTicks(xs, right - left, &xTexts);
    a.area = QRectF(QPointF(left, top), QPointF(right, bottom));
    if (!x.names.empty()) {
        // Name i stands at value i with half a place on either side: three names give an axis from
        // -0.5 to 2.5. This has to precede the drawing below, which maps the ticks through X.
        a.x0 = -0.5;
        a.x1 = static_cast<double>(x.names.size()) - 0.5;
    }

    QPainter& p = c.P();
    // The grid comes first so that axes, ticks and everything the caller draws later lie on top of
    // it.
    p.setPen(QPen(kGrid, 1));
    for (double t : a.xt.at) {
        p.drawLine(QPointF(a.X(t), a.area.top()), QPointF(a.X(t), a.area.bottom()));
    }
    for (double t : a.yt.at) {
        p.drawLine(QPointF(a.area.left(), a.Y(t)), QPointF(a.area.right(), a.Y(t)));
    }
    // Drawn only when 0 lies strictly inside the range; at an end it would coincide with an edge
    // of the area.
    if (zeroLine && a.y0 < 0 && a.y1 > 0) {
        p.setPen(QPen(kLevel, 1, Qt::DashLine));
        p.drawLine(QPointF(a.area.left(), a.Y(0)), QPointF(a.area.right(), a.Y(0)));
    }
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(a.area.bottomLeft(), a.area.bottomRight());
    p.drawLine(a.area.bottomLeft(), a.area.topLeft());
    for (std::size_t i = 0; i < a.xt.at.size(); ++i) {
        const double px = a.X(a.xt.at[i]);
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(px, a.area.bottom()), QPointF(px, a.area.bottom() + 6));
        for (std::size_t l = 0; l < xTexts[i].size(); ++l) {
            c.Centred(px, a.area.bottom() + 9 + static_cast<double>(l) * tm.Height(), xTexts[i][l],
                      tm);
        }
    }
    for (std::size_t i = 0; i < a.yt.at.size(); ++i) {
        const double py = a.Y(a.yt.at[i]);
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(a.area.left() - 6, py), QPointF(a.area.left(), py));
        c.RightAt(a.area.left() - 9, py, yTexts[i], tm);
    }
    // Placed below the lines reserved earlier, not below the lines actually used, so the name
    // keeps the place that bottom was computed for.
    c.Centred(a.area.center().x(), a.area.bottom() + static_cast<double>(lines) * tm.Height() + 12,
              xName, nm);
    c.Upwards(panel.left() + nm.Height() / 2, a.area.center().y(), yName, nm);
    return a;
}

// Words of text in lines no wider than width; a word wider than a line is broken where it must.
std::vector<QString> Wrap(const QString& text, const Metrics& m, double width) {
    std::vector<QString> lines;
    QString line;
    for (QString word : text.split(' ', Qt::SkipEmptyParts)) {
        // Cuts a word that is too wide for any line. The unfinished line is closed first to keep
        // the order of the text. Every round takes at least one character off and leaves at least
        // one, so the loop ends even for a width of zero or less; a last single character is kept
        // however wide it is.
        while (m.Width(word) > width && word.size() > 1) {
            if (!line.isEmpty()) {
                lines.push_back(line);
                line.clear();
            }
            qsizetype fit = 1;
            while (fit + 1 < word.size() && m.Width(word.left(fit + 1)) <= width) {
                ++fit;
            }
            lines.push_back(word.left(fit));
            word = word.mid(fit);
        }
        const QString joined = line.isEmpty() ? word : line + ' ' + word;
        if (!line.isEmpty() && m.Width(joined) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
    }
    // A text that is empty or only spaces gives no lines at all, so it takes no room in a title or
    // a legend.
    if (!line.isEmpty()) {
        lines.push_back(line);
    }
    return lines;
}

// How a legend entry shows its colour; DrawLegend has one drawing for each. Line, Dashed and
// Dotted share a case there and differ in pen style and width.
enum class Swatch { Line, Dashed, Dotted, Bar, Marker, Whisker, Dot };

struct LegendItem {
    QString text;
    QColor color;
    Swatch swatch = Swatch::Line;
};

// An upward triangle whose tip is at the given point. Its body hangs 9 pixels below, so the marker
// does not cover the value it points to.
void DrawMarker(QPainter& p, QPointF at, const QColor& c) {
    QPainterPath tri;
    tri.moveTo(at.x() - 5, at.y() + 9);
    tri.lineTo(at.x() + 5, at.y() + 9);
    tri.lineTo(at.x(), at.y());
    tri.closeSubpath();
    p.fillPath(tri, c);
}

// Leaves its pen set on the painter; DrawLegend relies on that for the middle stroke of its
// whisker swatch.
void DrawWhisker(QPainter& p, double x0, double x1, double y, const QColor& c) {
    p.setPen(QPen(c, 2));
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    p.drawLine(QPointF(x0, y - 4), QPointF(x0, y + 4));
    p.drawLine(QPointF(x1, y - 4), QPointF(x1, y + 4));
}

// The legend goes into the corner of the plot area that covers no text and the fewest of the
// given points; it takes more columns when one would be too tall.
void DrawLegend(Canvas& c, const QRectF& area, const std::vector<LegendItem>& items,
                const std::vector<QPointF>& points = {}) {
    // Call this after the other texts of the chart: corners are tested with Canvas::Clear, which
    // knows only texts already drawn, and the half-opaque box would lie under anything painted
    // later.
    if (items.empty()) {
        return;
    }
    const Metrics& m = LegendFont();
    const double rowH = m.Height() + 5;
    // Each entry in lines no wider than most of the area; more columns when one is too tall.
    std::vector<Lines> texts;
    std::size_t lines = 0;
    double textW = 0;
    for (const LegendItem& it : items) {
        // An entry's text starts 44 pixels into its column, after the swatch, and 8 stay free
        // behind it; together these are the 52 taken off here and added to the column width below.
        texts.push_back(Wrap(it.text, m, area.width() * 0.7 - 52));
        lines += texts.back().size();
        textW = std::max(textW, Widest(texts.back(), m));
    }
    std::size_t columns = 1;
    // Adds columns until the rows fit the area less 12 pixels at top and bottom, or until there
    // are as many columns as entries. With 10 lines of 20 pixels and an area 174 high, one column
    // needs 210 of the 150 there are; two need 110, so two are used.
    while (columns < items.size() &&
           rowH * std::ceil(static_cast<double>(lines) / static_cast<double>(columns)) + 10 >
               area.height() - 24) {
        ++columns;
    }
    // Entries fill a column before the next, none split between two.
    const auto perColumn = static_cast<std::size_t>(
        std::ceil(static_cast<double>(lines) / static_cast<double>(columns)));
    std::vector<std::pair<std::size_t, std::size_t>> place; // column, first row of each entry
    std::size_t column = 0, row = 0, rowsUsed = 0;
    for (const Lines& t : texts) {
        // An entry that would pass the column's share starts the next one, unless it is the first
        // in its column or no column is left; the last column takes whatever remains. Entries of
        // 2, 2 and 1 lines in two columns share 3 rows: the first fills column 0, the other two go
        // to column 1 at rows 0 and 2.
        if (row != 0 && row + t.size() > perColumn && column + 1 < columns) {
            ++column;
            row = 0;
        }
        place.emplace_back(column, row);
        row += t.size();
        rowsUsed = std::max(rowsUsed, row);
    }
    const double colW = textW + 52;
    // Uses the columns that were filled, which can be fewer than were planned because entries are
    // not split.
    const double w = colW * static_cast<double>(column + 1) + 6;
    const double h = rowH * static_cast<double>(rowsUsed) + 10;
    const QRectF corners[4] = {QRectF(area.left() + 12, area.top() + 12, w, h),
                               QRectF(area.right() - 12 - w, area.top() + 12, w, h),
                               QRectF(area.left() + 12, area.bottom() - 12 - h, w, h),
                               QRectF(area.right() - 12 - w, area.bottom() - 12 - h, w, h)};
    QRectF box = corners[0];
    std::size_t fewest = SIZE_MAX;
    for (const QRectF& corner : corners) {
        // Points within 8 pixels of the box count too, so that it does not sit tight against a
        // curve.
        const QRectF near = corner.adjusted(-8, -8, 8, 8);
        std::size_t n = static_cast<std::size_t>(std::count_if(
            points.begin(), points.end(), [&](const QPointF& q) { return near.contains(q); }));
        if (!c.Clear(corner)) {
            n += points.size() + 1; // covering a text is worse than covering any curve
        }
        // Only a strictly better corner replaces an earlier one, so ties go to the first in the
        // list: top left, top right, bottom left, bottom right. If every corner covers a text, the
        // one with the fewest points still wins.
        if (n < fewest) {
            fewest = n;
            box = corner;
        }
    }
    QPainter& p = c.P();
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRect(box);
    p.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double left = box.left() + 3 + colW * static_cast<double>(place[i].first);
        const double top = box.top() + 5 + rowH * static_cast<double>(place[i].second);
        const double y = top + rowH / 2;
        const QColor& color = items[i].color;
        switch (items[i].swatch) {
        case Swatch::Marker:
            DrawMarker(p, QPointF(left + 22, y - 5), color);
            break;
        case Swatch::Bar:
            p.fillRect(QRectF(left + 12, y - 6, 20, 12), color);
            break;
        case Swatch::Dot:
            p.setPen(QPen(color.darker(130), 1.5));
            p.setBrush(color);
            p.drawEllipse(QPointF(left + 22, y), 4, 4);
            // The brush has to be cleared again, or later shapes drawn with this painter would be
            // filled.
            p.setBrush(Qt::NoBrush);
            break;
        case Swatch::Whisker:
            DrawWhisker(p, left + 8, left + 36, y, color);
            // The centre stroke of the swatch, standing for the mean; it uses the pen that
            // DrawWhisker has just set.
            p.drawLine(QPointF(left + 22, y - 6), QPointF(left + 22, y + 6));
            break;
        case Swatch::Line:
        case Swatch::Dashed:
        case Swatch::Dotted:
            p.setPen(QPen(color, items[i].swatch == Swatch::Line ? 3 : 2,
                          items[i].swatch == Swatch::Line     ? Qt::SolidLine
                          : items[i].swatch == Swatch::Dashed ? Qt::DashLine
                                                              : Qt::DotLine));
            p.drawLine(QPointF(left + 8, y), QPointF(left + 36, y));
            break;
        }
        for (std::size_t l = 0; l < texts[i].size(); ++l) {
            // A row is 5 pixels taller than the text, so an offset of 2.5 centres each line in its
            // row.
            c.Text(left + 44, top + 2.5 + rowH * static_cast<double>(l), texts[i][l], m);
        }
    }
}

const Metrics& TitleFont() {
    static const Metrics m(20, true);
    return m;
}
const Metrics& DetailFont() {
    static const Metrics m(14);
    return m;
}

// The title's lines, wrapped to the picture: the first in bold, the others smaller.
std::vector<std::pair<QString, const Metrics*>> TitleLines(const std::vector<std::string>& title) {
    std::vector<std::pair<QString, const Metrics*>> out;
    // The pointers refer to the static fonts, which live as long as the program, so the result can
    // be passed around freely.
    for (std::size_t i = 0; i < title.size(); ++i) {
        const Metrics& m = i == 0 ? TitleFont() : DetailFont();
        for (const QString& l : Wrap(Q(title[i]), m, kWidth - 40)) {
            out.emplace_back(l, &m);
        }
    }
    return out;
}

// Walks the lines just as DrawTitle does, with the same start of 12 and the same 2 pixels between
// lines, then adds 8 below. The two must change together: panels are placed and picture heights
// computed from this value.
double TitleHeight(const std::vector<std::string>& title) {
    double h = 12;
    for (const auto& [text, m] : TitleLines(title)) {
        h += m->Height() + 2;
    }
    return h + 8;
}

void DrawTitle(Canvas& c, const std::vector<std::string>& title) {
    double y = 12;
    for (const auto& [text, m] : TitleLines(title)) {
        c.Centred(kWidth / 2, y, text, *m);
        y += m->Height() + 2;
    }
}

// Draws into a picture of the format; the layout of its texts goes to layout when given.
std::string Render(double height, PlotFormat format, const std::string& name,
                   const std::function<void(Canvas&)>& draw, PlotLayout* layout) {
    // The one path to all formats. draw gets a canvas and does not learn the format, and text is
    // measured from the font alone, so PNG, SVG and PDF share one layout. The bytes are declared
    // before the buffer that writes into them and so outlive it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        throw UsageError("--plot: cannot make the picture");
    }
    // The height is rounded up to whole pixels, so the last fraction of the layout is not cut off.
    const QSize size(static_cast<int>(kWidth), static_cast<int>(std::ceil(height)));
    auto paint = [&](QPaintDevice& device) {
        QPainter p(&device);
        if (!p.isActive()) {
            throw UsageError("--plot: cannot make the picture");
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, size.width(), size.height()), Qt::white);
        Canvas c(p);
        draw(c);
        // Ending the painter completes the output of the SVG and PDF devices, and must happen
        // before the image is saved or the device goes away.
        p.end();
        if (layout != nullptr) {
            *layout = PlotLayout{static_cast<double>(size.width()),
                                 static_cast<double>(size.height()), c.Boxes()};
        }
    };
    bool ok = true;
    switch (format) {
    case PlotFormat::Png: {
        QImage img(size, QImage::Format_RGB32);
        paint(img);
        // A PNG is encoded only here, after painting, so it reports its success separately. The
        // two other formats write to the buffer while they are painted.
        ok = img.save(&buffer, "PNG");
        break;
    }
    case PlotFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        // Makes one user unit equal one pixel of the given size, so the coordinates of the layout
        // hold in the SVG unchanged.
        svg.setViewBox(QRectF(0, 0, size.width(), size.height()));
        svg.setResolution(96);
        svg.setTitle(Q(name));
        svg.setDescription("vostrel-sim");
        paint(svg);
        break;
    }
    case PlotFormat::Pdf: {
        // One unit of the page is one pixel of the PNG.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(72);
        // ExactMatch keeps Qt from taking a standard paper size that is merely close to the one
        // asked for.
        pdf.setPageSize(
            QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch));
        // Without margins the painter's origin is the corner of the page; otherwise the whole
        // layout would be shifted.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(Q(name));
        pdf.setCreator("vostrel-sim");
        paint(pdf);
        break;
    }
    }
    if (!ok) {
        throw UsageError("--plot: cannot make the picture");
    }
    buffer.close();
    // The length is passed explicitly because picture data contains zero bytes, at which a plain C
    // string would end.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void Write(const std::string& file, const std::function<std::string(PlotFormat)>& render) {
    // Standard output takes a PNG, the one format a pipe's reader can't be told otherwise.
    const std::optional<PlotFormat> format = file == "-" ? PlotFormat::Png : PlotFormatOf(file);
    // Checked before render is called, so a name of unknown format fails without any drawing. The
    // picture is then finished in memory before WriteFileReplacing is called, so an error while
    // drawing touches no file.
    if (!format) {
        throw UsageError("--plot: '" + Printable(file) + "' does not name a picture file");
    }
    WriteFileReplacing(file, render(*format), "--plot");
}

// --- The game plot ---

void DrawGame(Canvas& c, const GamePlot& plot, double height) {
    DrawTitle(c, plot.title);
    // plot.series must not be null. The buckets are fetched once, and the range, curves, bands,
    // markers and legend points are all taken from this copy.
    const SeriesRecorder& series = *plot.series;
    const std::vector<SeriesRecorder::Bucket> b = series.Buckets();
    const QRectF panel(16, TitleHeight(plot.title) + 8, kWidth - 32,
                       height - TitleHeight(plot.title) - 20);
    // Both ends start at 0, so the vertical axis includes the zero line even when all results lie
    // on one side of it.
    double lo = 0, hi = 0;
    bool breakdowns = false;
    for (const auto& k : b) {
        lo = std::min({lo, static_cast<double>(k.minD), static_cast<double>(k.minR)});
        hi = std::max({hi, static_cast<double>(k.maxD), static_cast<double>(k.maxR)});
        breakdowns = breakdowns || k.breakdown;
    }
    // Room of 5% above and below, and at least 1 chip, so that a game that never leaves 0 still
    // gets an axis with a range.
    const double pad = std::max(1.0, (hi - lo) * 0.05);
    // Events count from 0, so the last of n is n - 1. With one event or none the axis runs to 1,
    // as it needs some width.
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
            // The name goes to the right of its line, or to the left when it would pass the right
            // edge of the area.
            const double at = px + 4 + w <= f.area.right() - 2 ? px + 4 : px - 4 - w;
            for (std::size_t row = 0; row < rowEnd.size(); ++row) {
                const QRectF box(at, f.area.top() + 4 + static_cast<double>(row) * m.Height(), w,
                                 m.Height());
                // Takes the first row with 6 pixels of room after its latest name and nothing in
                // the way. When none of the three rows fits, the name is left out and the dotted
                // line stays.
                if (at >= f.area.left() + 2 && at > rowEnd[row] + 6 && c.Clear(box)) {
                    c.Text(box.left(), box.top(), s, m, QColor(70, 70, 70));
                    rowEnd[row] = at + w;
                    break;
                }
            }
        }
    }

    p.setClipRect(f.area.adjusted(-1, -12, 1, 1));
    // Fewer buckets than events means that at least one bucket holds several, and its last value
    // alone would hide how far it swung.
    const bool wide = !b.empty() && b.size() < series.Count();
    for (int prog = 0; prog < 2; ++prog) {
        const QColor col = HueColor(prog == 0 ? Hue::Martingale : Hue::Modified);
        QPainterPath path;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const auto& k = b[i];
            const double px = f.X(static_cast<double>(k.first));
            // The curve runs through the last value of each bucket, placed at the bucket's first
            // event.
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
        // The curve is drawn after its band, so that it stays visible on top.
        p.setPen(QPen(col, 2));
        p.drawPath(path);
    }
    for (const auto& k : b) {
        if (k.breakdown) {
            const double px = f.X(static_cast<double>(k.first));
            // Points at the lower of the two minima, so the triangle hangs below both curves'
            // ranges.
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
        // One point for every 4 pixels of height, so a tall swing weighs more than a flat stretch
        // when DrawLegend counts them. A bucket with a single value still gives one point.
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

// --- The Monte Carlo picture ---

// The common step of a tally's values: every value is its smallest plus a multiple of it (0 for
// a single value).
std::uint64_t Step(const Tally& t) {
    // Starting from 0 works because gcd(0, n) is n. For the values 90, 110 and 150 the distances
    // from the smallest are 0, 20 and 60, which gives a step of 20.
    std::uint64_t step = 0;
    if (t.Empty()) {
        return 0;
    }
    const std::int64_t lo = t.Sorted().front().first;
    for (const auto& [v, n] : t.Sorted()) {
        // Subtracts as unsigned numbers: the distance between two values at opposite ends of the
        // 64-bit range does not fit in a signed one, while the unsigned difference is exact.
        step = std::gcd(step, static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(lo));
    }
    return step;
}

// The least common multiple, or 0 when it does not fit in 64 bits.
std::uint64_t Lcm(std::uint64_t a, std::uint64_t b) {
    // A step of 0 comes from a single value and sets no condition, so the other step is returned.
    if (a == 0 || b == 0) {
        return a == 0 ? b : a;
    }
    // Dividing first keeps the intermediate result small: for 10 and 15, q is 2 and the result 30.
    // The test before the multiplication finds an overflow without causing one.
    const std::uint64_t q = a / std::gcd(a, b);
    return q > UINT64_MAX / b ? 0 : q * b;
}

// Final results in bins, all series side by side in each bin. Results lie on a lattice (steps of
// the starting bet, or of its half with the hedge); a bin is a whole number of steps of every
// lattice wide, so every bin holds as many possible results as its neighbours.
void DrawDistribution(Canvas& c, const QRectF& panel, const MonteCarloPlot& plot) {
    std::vector<const DistributionSeries*> series;
    for (const DistributionSeries& s : plot.distribution) {
        // Leaves out series without values, since the code below reads the first and last value of
        // each. Colours come from the series itself, so leaving one out does not shift the
        // others'.
        if (s.values != nullptr && !s.values->Empty()) {
            series.push_back(&s);
        }
    }
    // Held in floating point because the span between two 64-bit results can exceed the signed
    // 64-bit range.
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
    // Falls back to the smallest step, or 1, when there is no common lattice or when one lattice
    // step would be wider than all the results together and they would fall into one bin.
    if (lattice == 0 || static_cast<long double>(lattice) > span) {
        lattice = std::max<std::uint64_t>(1, smallestStep);
    }
    const auto unit = static_cast<long double>(lattice);
    // Aims at about 60 bins. Results spanning 6000 in steps of 20 cover 301 of them; a 60th of
    // that is rounded up to 6 steps, so a bin is 120 wide. Starting 10 below the lowest result,
    // this takes 51 bins, whose edges fall midway between possible results.
    const long double perBin = std::max(1.0L, std::ceil((span / unit + 1) / 60));
    const long double width = perBin * unit;
    // The lowest result sits in the middle of its lattice step.
    long double start =
        lo - static_cast<long double>(smallestStep == 0 ? lattice : smallestStep) / 2;
    long double binsL = std::floor((hi - start) / width) + 1;
    // A few results keep some room beside them, so that a bar does not fill the picture.
    if (binsL < 11) {
        // Puts half of the missing bins, rounded down, to the left and the rest to the right: 4
        // bins become 11 with 3 more before them and 4 after.
        start -= width * std::floor((11 - binsL) / 2);
        binsL = 11;
    }
    const auto bins = static_cast<std::size_t>(std::min(binsL, 1000.0L));
    std::vector<std::vector<std::uint64_t>> counts(series.size(),
                                                   std::vector<std::uint64_t>(bins, 0));
    for (std::size_t s = 0; s < series.size(); ++s) {
        for (const auto& [v, n] : series[s]->values->Sorted()) {
            // The bin number is clamped because rounding, or the limit on the number of bins,
            // could otherwise put a value outside the vector.
            const long double k = std::floor((static_cast<long double>(v) - start) / width);
            const auto at =
                static_cast<std::size_t>(std::clamp(k, 0.0L, static_cast<long double>(bins - 1)));
            counts[s][at] += n;
        }
    }
    // Starts at 1 so that the axis has a height even when there is nothing to count.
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
        // Bars lose 1.5 pixels on each side of the bin, but no more than a tenth of its width, so
        // narrow bins keep theirs. In a bin of 20 pixels, 17 are left, which two series share at
        // 8.5 each.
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
    // A mean's interval can reach past the lowest or highest result and so past the axis.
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
                // Each series' whisker sits 10 pixels below the one before, so that overlapping
                // intervals remain readable.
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
    }
    p.setClipping(false);
    std::vector<QPointF> points;
    for (std::size_t i = 0; i < bins; ++i) {
        const double px =
            f.X(static_cast<double>(start + (static_cast<long double>(i) + 0.5L) * width));
        // The tallest bar of the bin stands for all of them; points run down from its top to the
        // axis so that the legend avoids the bars and not just their tops.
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
    // Gives 4 for the first curve, 2.5 for the second and 1.5 from the third on.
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
        // Turns a lowest result into the chips needed to survive it: a bottom of -300 becomes 300.
        // depth and series grow together, so the same index in both means the same series.
        depth.push_back(s.bottom->Negated());
        for (const auto& [v, n] : depth.back().Sorted()) {
            // Zero is passed over here because a logarithmic axis has no place for it; games that
            // needed nothing are moved to the left edge when the curve is drawn.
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
    // Reaches 5 pixels beyond the area so that a circle of radius 4 on its edge is drawn whole.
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
            // Moves values left of the axis to its start; on a logarithmic axis a 0 could not be
            // mapped at all.
            const double x = std::max(static_cast<double>(v), x0);
            held += cnt;
            if (!started) {
                path.moveTo(f.X(x0), f.Y(0));
                path.lineTo(f.X(x), f.Y(0));
                started = true;
            } else {
                path.lineTo(f.X(x), f.Y(share));
            }
            // Builds a staircase: level at the old share up to a bankroll, then straight up by the
            // games that needed just that much. With 50 games at 100 chips and 150 at 300, the
            // curve stays at 0 to 100, rises to 25%, runs level to 300 and rises to 100%. This
            // relies on the values coming in ascending order.
            share = 100.0 * static_cast<double>(held) / n;
            path.lineTo(f.X(x), f.Y(share));
        }
        path.lineTo(f.X(x1), f.Y(share));
        p.setPen(QPen(col, CurveWidth(k)));
        p.drawPath(path);
        for (double s = 0; s <= 1; s += 0.01) {
            // Samples about a hundred points evenly along the path's length, vertical parts
            // included, for the legend to avoid.
            points.push_back(path.pointAtPercent(s));
        }
        QString text = Q(series[k]->name) + ": holds";
        for (int level = 0; level < 4; ++level) {
            // Clamped to the axis start just as the curve is, so that the circle stays on it. The
            // legend text below shows the value without the clamp.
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
    // This text is fixed, whereas the lines are drawn from kBankrollShares, so the two have to be
    // changed together.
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
        // The first and last entries are read below, so a curve without any is left out, from the
        // legend too.
        if (s.shares.empty()) {
            continue;
        }
        QPainterPath path;
        path.moveTo(f.X(static_cast<double>(s.shares[0].first)), f.Y(100 * s.shares[0].second));
        for (std::size_t i = 1; i < s.shares.size(); ++i) {
            const double x = f.X(static_cast<double>(s.shares[i].first));
            // A share holds until the next recorded spin and drops there, so the line goes across
            // first and then down. From 1.0 at spin 0 to 0.9 at spin 10 it stays at 100% until 10
            // and falls to 90%; a slanted line would claim losses in between.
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

// Adds up the same panels and gaps of 30 that DrawMonteCarlo steps through, plus 16 at the bottom.
// Three panels take 1290 + 60 + 16 = 1366 below the title. A change to one of the two needs the
// same change in the other.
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

// --- The sweep picture ---

// The colour at t (0..1) along evenly spaced stops, blended between the two nearest.
template <std::size_t N> QColor Along(const QColor (&stops)[N], double t) {
    // Values outside 0 to 1 are clamped and one that is not finite takes the middle. With 9 stops,
    // 0.5 becomes 4.0 and gives the fifth stop exactly.
    t = std::clamp(std::isfinite(t) ? t : 0.5, 0.0, 1.0) * static_cast<double>(N - 1);
    // Held to the last pair of stops, so that t = 1 blends fully to the last stop instead of
    // reading past it. The array needs at least two stops.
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
    // The number of stops is odd, so the near-white one is exactly at 0.5. MapRows makes the range
    // of differences symmetric, which puts a difference of 0 there.
    static const QColor stops[] = {{64, 0, 75},     {118, 42, 131},  {153, 112, 171},
                                   {194, 165, 207}, {231, 212, 232}, {247, 247, 247},
                                   {217, 240, 211}, {166, 219, 160}, {90, 174, 97},
                                   {27, 120, 55},   {0, 68, 27}};
    return Along(stops, t);
}

// Shared by MapLayout, which measures the values, and DrawColourBar, which draws them; with
// different counts the room reserved would not match. A bar 160 high asks for 3 ticks.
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
        // Each slice is half a pixel taller than its share, overlapping the one below, so that no
        // seams show between them.
        const QRectF slice(bar.left(), bar.bottom() - bar.height() * (t0 + 1.0 / steps),
                           bar.width(), bar.height() / steps + 0.5);
        const double t = t0 + 0.5 / steps;
        p.fillRect(slice, diverging ? Diverging(t) : Sequential(t));
    }
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.drawRect(bar);
    const Metrics& m = TickFont();
    const Ticks ticks = NiceTicks(lo, hi, BarTicksWanted(bar.height()), false);
    double widest = 0;
    std::vector<QRectF> placed;
    for (double v : ticks.at) {
        const double t = hi > lo ? (v - lo) / (hi - lo) : 0.5;
        // The colours always run from worse to better, so the values are turned round when lower
        // is better: on a scale of 0 to 10, the value 2 then stands 80% of the way up.
        const double y = bar.bottom() - bar.height() * (higherIsBetter ? t : 1 - t);
        const QString s = Num(v, ticks.decimals);
        const QRectF box(bar.right() + 7, y - m.Height() / 2, m.Width(s), m.Height());
        // A value that would touch one already placed is skipped along with its tick mark.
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
    // One vector for each map, with the cells row by row: DrawMapRow reads cell (x, y) at y *
    // columns + x.
    std::vector<std::vector<double>> values;
    std::vector<QString> names;
    bool diverging = false;
    double lo = 0, hi = 0;
};

// The figure's maps, then the differences "Modified Martingale - each other panel".
std::vector<MapRow> MapRows(const SweepPlot& plot) {
    // Returns one row, or two when there are at least two panels to compare. It only reads the
    // plot, so SweepHeight and DrawSweep can each call it and get the same rows.
    std::vector<MapRow> rows(1);
    for (const SweepPanel& s : plot.panels) {
        rows[0].values.push_back(s.values);
        rows[0].names.push_back(Q(s.name));
    }
    if (plot.panels.size() >= 2) {
        MapRow diff;
        diff.diverging = true;
        for (std::size_t k = 0; k < plot.panels.size(); ++k) {
            // The panel at index 1 is the one the others are taken from, and a difference with
            // itself would be 0 everywhere. Three panels give two maps: 1 less 0, and 1 less 2.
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
                // The first value sets both ends, so the range need not include 0. All maps of a
                // row share it, so the same colour means the same value in each.
                row.lo = any ? std::min(row.lo, v) : v;
                row.hi = any ? std::max(row.hi, v) : v;
                any = true;
            }
        }
        if (row.diverging) {
            // Stretches the range to the larger side, so that no difference falls in the middle of
            // the colours: -3 to 8 becomes -8 to 8.
            const double m = std::max(std::abs(row.lo), std::abs(row.hi));
            row.lo = -m;
            row.hi = m;
        }
    }
    return rows;
}

// Where the maps of a row go: the same for every row of a picture, so that columns line up.
struct MapGeometry {
    // left and barLeft are positions in the picture, while top and barTop count from the top of a
    // row of maps, so one geometry serves every row.
    double left = 0, panelW = 0, gap = 36, cw = 0, ch = 0, gridH = 0, barH = 0, height = 0;
    double labelsH = 0, top = 0, barTop = 0, barLeft = 0;
    std::size_t every = 1, yEvery = 1;
    std::vector<std::vector<QString>> xLines;
};

const Metrics& PanelFont() {
    static const Metrics m(15, true);
    return m;
}

MapGeometry MapLayout(const SweepPlot& plot, const std::vector<MapRow>& mapRows) {
    const Metrics& tm = TickFont();
    const Metrics& nm = NameFont();
    MapGeometry g;
    const std::size_t cols = std::max<std::size_t>(1, plot.xLabels.size());
    const std::size_t rows = std::max<std::size_t>(1, plot.yLabels.size());
    // Rows share 320 pixels but stay between 6 and 48 high: 4 rows get 48 each and a grid of 192,
    // while 100 rows get 6 each and a grid of 600.
    g.ch = std::clamp(320.0 / static_cast<double>(rows), 6.0, 48.0);
    g.gridH = g.ch * static_cast<double>(rows);
    g.barH = std::max(g.gridH, 160.0);
    // Right of the maps: the colour bar, its values and its unit.
    double barLabels = 0;
    for (const MapRow& r : mapRows) {
        // Takes the widest values of all rows, so that the bars of the figure and of the
        // differences both fit and line up.
        barLabels = std::max(
            barLabels, Widest(TickTexts(NiceTicks(r.lo, r.hi, BarTicksWanted(g.barH), false)), tm));
    }
    // From left to right: a gap, the bar itself, a gap, the values, a gap, the unit written
    // upwards and a margin. These numbers mirror the offsets in DrawColourBar and the bar's width
    // in DrawMapRow.
    const double barRoom = 24 + 18 + 7 + barLabels + 6 + tm.Height() + 4;
    std::vector<QString> yTexts;
    for (const std::string& l : plot.yLabels) {
        yTexts.push_back(Q(l));
    }
    g.left = 16 + nm.Height() + 8 + Widest(yTexts, tm) + 8;
    const double n = static_cast<double>(std::max<std::size_t>(1, plot.panels.size()));
    g.panelW = (kWidth - 16 - barRoom - g.left - g.gap * (n - 1)) / n;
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
    g.barTop = PanelFont().Height() + 6 + barPad;
    // When the bar is taller than the grid, at its minimum of 160, the grid is centred beside it.
    g.top = g.barTop + (g.barH - g.gridH) / 2;
    g.height = g.barTop + g.barH + barPad + g.labelsH + nm.Height() + 16;
    return g;
}

void DrawMapRow(Canvas& c, const SweepPlot& plot, const MapRow& row, const MapGeometry& g,
                double rowTop, const QString& unit) {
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
        c.Centred(area.center().x(), area.top() - PanelFont().Height() - 6, row.names[k],
                  PanelFont());
        for (std::size_t y = 0; y < rows; ++y) {
            for (std::size_t x = 0; x < cols; ++x) {
                // Every map must have a value for each pair of x and y labels, as there is no
                // check here.
                const double v = row.values[k][y * cols + x];
                double t = hi > lo ? (v - lo) / (hi - lo) : 0.5;
                // After this, 1 means better whichever way the figure counts, as both colour
                // functions expect.
                t = plot.higherIsBetter ? t : 1 - t;
                const QColor col = row.diverging ? Diverging(t) : Sequential(t);
                // Rows run upwards, as on a chart: the first value at the bottom.
                const QRectF cell(area.left() + g.cw * static_cast<double>(x),
                                  area.bottom() - g.ch * static_cast<double>(y + 1), g.cw, g.ch);
                // Half a pixel of overlap hides the seams that smoothed edges would leave between
                // cells.
                p.fillRect(cell.adjusted(0, 0, 0.5, 0.5), col);
                const QString s = Num(v, plot.decimals);
                // The number is written only where it fits its cell with a little air; in a fine
                // grid the colours stand alone.
                if (tm.Width(s) <= g.cw - 6 && tm.Height() <= g.ch - 2) {
                    // The weighted brightness of the cell, with green counting most; dark cells
                    // get white text and light ones black.
                    const double luma =
                        0.299 * col.redF() + 0.587 * col.greenF() + 0.114 * col.blueF();
                    c.Centred(cell.center().x(), cell.center().y() - tm.Height() / 2, s, tm,
                              luma < 0.5 ? Qt::white : Qt::black);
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
        // The maps of a row have the same y axis, so only the first carries its labels and name.
        if (k == 0) {
            for (std::size_t y = 0; y < rows; y += g.yEvery) {
                c.RightAt(area.left() - 6, area.bottom() - g.ch * (static_cast<double>(y) + 0.5),
                          Q(plot.yLabels[y]), tm);
            }
            // Measures all labels, even those skipped by yEvery, because MapLayout reserved the
            // left margin from all of them.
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

double SweepHeight(const SweepPlot& plot) {
    // No y labels means that a single setting was swept: a chart of fixed height. Otherwise the
    // height follows from the same rows and geometry that DrawSweep works out again for the
    // drawing.
    if (plot.yLabels.empty()) {
        return TitleHeight(plot.title) + 560;
    }
    const std::vector<MapRow> rows = MapRows(plot);
    const MapGeometry g = MapLayout(plot, rows);
    return TitleHeight(plot.title) + static_cast<double>(rows.size()) * g.height + 16;
}

void DrawSweep(Canvas& c, const SweepPlot& plot, double height) {
    DrawTitle(c, plot.title);
    const double top = TitleHeight(plot.title);
    if (plot.yLabels.empty()) {
        // One setting: a chart of the figure with its 95% intervals.
        double lo = 0, hi = 0;
        bool any = false;
        for (const SweepPanel& s : plot.panels) {
            for (std::size_t i = 0; i < s.values.size(); ++i) {
                double a = s.values[i], b = s.values[i];
                // ci95 may be shorter than values or lack an interval for a setting; the point is
                // then drawn without a whisker.
                if (i < s.ci95.size() && s.ci95[i]) {
                    a = std::min(a, s.ci95[i]->low);
                    b = std::max(b, s.ci95[i]->high);
                }
                lo = any ? std::min(lo, a) : a;
                hi = any ? std::max(hi, b) : b;
                any = true;
            }
        }
        // 8% of the range, or a thousandth of the highest value's size (of at least 1) when the
        // values hardly differ: a figure that is 500 everywhere gets 0.5 on each side.
        const double pad = std::max((hi - lo) * 0.08, std::max(std::abs(hi), 1.0) * 1e-3);
        AxisSpec x;
        for (const std::string& l : plot.xLabels) {
            x.names.push_back(Q(l));
        }
        const Axes f =
            DrawAxes(c, QRectF(16, top, kWidth - 32, height - top - 16), x,
                     Range(lo - pad, hi + pad, false), Q(plot.xName), Q(plot.figure), true);
        QPainter& p = c.P();
        std::vector<QPointF> points;
        std::vector<LegendItem> items;
        bool whiskers = false;
        const double n = static_cast<double>(plot.panels.size());
        const double each = f.area.width() / static_cast<double>(plot.xLabels.size());
        for (std::size_t k = 0; k < plot.panels.size(); ++k) {
            const SweepPanel& s = plot.panels[k];
            const QColor col = HueColor(s.hue);
            // Spreads the panels sideways around their setting so that their whiskers do not cover
            // one another. Three panels with 100 pixels per setting stand at -8, 0 and 8.
            const double shift =
                std::min(8.0, each * 0.12) * (static_cast<double>(k) - (n - 1) / 2);
            QPainterPath path;
            for (std::size_t i = 0; i < s.values.size(); ++i) {
                const QPointF at(f.X(static_cast<double>(i)) + shift, f.Y(s.values[i]));
                if (i == 0) {
                    path.moveTo(at);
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
                    for (double py = yh; py <= yl; py += 4) {
                        points.emplace_back(at.x(), py);
                    }
                }
                points.push_back(at);
            }
            // A line between settings suggests values in between, so it is drawn only when the
            // settings are numbers; otherwise the dots stand alone and the legend shows a dot.
            if (plot.xNumeric) {
                p.setPen(QPen(col, 2));
                p.drawPath(path);
                for (double t = 0; t <= 1; t += 0.01) {
                    points.push_back(path.pointAtPercent(t));
                }
            }
            p.setPen(QPen(col.darker(130), 1.5));
            p.setBrush(col);
            for (std::size_t i = 0; i < s.values.size(); ++i) {
                p.drawEllipse(QPointF(f.X(static_cast<double>(i)) + shift, f.Y(s.values[i])), 4, 4);
            }
            p.setBrush(Qt::NoBrush);
            items.push_back({Q(s.name), col, plot.xNumeric ? Swatch::Line : Swatch::Dot});
        }
        if (whiskers) {
            items.push_back({"95% confidence interval", QColor(90, 90, 90), Swatch::Whisker});
        }
        DrawLegend(c, f.area, items, points);
        return;
    }
    // Two settings: maps of the figure, then of the differences.
    const QString unit = Q(plot.unit);
    const std::vector<MapRow> rows = MapRows(plot);
    const MapGeometry g = MapLayout(plot, rows);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        DrawMapRow(c, plot, rows[r], g, top + static_cast<double>(r) * g.height,
                   r == 0 ? unit : "difference, " + unit);
    }
}

} // namespace

// The height is worked out once and given both to Render, for the size of the picture, and to
// DrawGame, for its panel. The function handed over refers to local variables, which is fine
// because Render calls it before it returns.
std::string RenderGamePlot(const GamePlot& plot, PlotFormat format, PlotLayout* layout) {
    const double height = TitleHeight(plot.title) + 640;
    return Render(
        height, format, plot.title.empty() ? "" : plot.title[0],
        [&](Canvas& c) { DrawGame(c, plot, height); }, layout);
}

// Needs to pass no height to the drawing, since its panels have a fixed size and MonteCarloHeight
// adds them up.
std::string RenderMonteCarloPlot(const MonteCarloPlot& plot, PlotFormat format,
                                 PlotLayout* layout) {
    return Render(
        MonteCarloHeight(plot), format, plot.title.empty() ? "" : plot.title[0],
        [&](Canvas& c) { DrawMonteCarlo(c, plot); }, layout);
}

std::string RenderSweepPlot(const SweepPlot& plot, PlotFormat format, PlotLayout* layout) {
    const double height = SweepHeight(plot);
    return Render(
        height, format, plot.title.empty() ? "" : plot.title[0],
        [&](Canvas& c) { DrawSweep(c, plot, height); }, layout);
}

// Write settles the format from the file name and calls back with it, so the picture is rendered
// once, in the format that is written.
void WriteGamePlot(const std::string& file, const GamePlot& plot) {
    Write(file, [&](PlotFormat f) { return RenderGamePlot(plot, f); });
}

void WriteMonteCarloPlot(const std::string& file, const MonteCarloPlot& plot) {
    Write(file, [&](PlotFormat f) { return RenderMonteCarloPlot(plot, f); });
}

void WriteSweepPlot(const std::string& file, const SweepPlot& plot) {
    Write(file, [&](PlotFormat f) { return RenderSweepPlot(plot, f); });
}

} // namespace vostrel::sim
