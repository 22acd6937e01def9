// SPDX-License-Identifier: MIT
// The axes: ticks at round numbers, their texts fitted to the room, the grid and the names.
#include "PlotCanvas.h"

#include <cfloat>

namespace vostrel::sim::plot {

// Picks tick values for a chart and draws its axes, grid, tick labels and names. NiceTicks and
// LogTicks propose values, FitXTicks tries coarser sets until the labels stand apart, and DrawAxes
// reserves the margins and paints. Label lines set the height and label widths set the width, so
// DrawAxes fits the x ticks at a guessed width first and again once the margins are known. The
// returned Axes holds the ranges, ticks and plot area that were used.
Ticks NiceTicks(double lo, double hi, int want, bool integer) {
    Ticks t;
    // An empty, reversed or non-finite range gets a single tick, at lo or else at 0; past this
    // point the range is positive, as log10 needs.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) {
        t.at.push_back(std::isfinite(lo) ? lo : 0);
        t.decimals = DecimalsOf(t.at[0]);
        return t;
    }
    // Rounds the raw step up to 1, 2, 5 or 10 times a power of ten: 0 to 97 with want 5 gives raw
    // 19.4, mag 10 and step 20, so ticks at 0, 20, 40, 60 and 80.
    const double raw = (hi - lo) / std::max(1, want);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * mag;
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * mag >= raw) {
            step = m * mag;
            break;
        }
    }
    if (integer) {
        step = std::max(step, 1.0);
    }
    // The 1e-9 keeps a tick at hi when the division lands just under a whole number. Multiplying k
    // by the step, instead of adding steps up, keeps rounding errors from piling up.
    const double first = std::ceil(lo / step), last = std::floor(hi / step + 1e-9);
    for (double k = first; k <= last && t.at.size() < 100; k += 1) {
        const double v = k * step;
        // A lo just below zero can make ceil return -0; this turns it, and any tiny remainder,
        // into plain 0.
        t.at.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    t.decimals = DecimalsOf(step);
    return t;
}

// Needs lo above 0. Starts at the power of ten at or below lo: 3 to 40 gives 5, 10 and 20, or only
// 10 when all is false. A narrow range such as 6 to 9 gives no ticks.
Ticks LogTicks(double lo, double hi, bool all) {
    Ticks t;
    for (double mag = std::pow(10.0, std::floor(std::log10(lo))); mag <= hi; mag *= 10) {
        for (double m : {1.0, 2.0, 5.0}) {
            if ((all || m == 1.0) && m * mag >= lo * (1 - 1e-9) && m * mag <= hi * (1 + 1e-9)) {
                t.at.push_back(m * mag);
            }
        }
    }
    return t;
}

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

AxisRange Range(double lo, double hi, bool integer, bool log) {
    AxisRange a;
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

// Fills each line with as many parts as fit, counting the comma that would follow. It breaks only
// at commas, so a single part wider than width still gets a line of its own, uncut.
std::vector<QString> CommaLines(const QString& label, const Metrics& m, double width) {
    if (m.Width(label) <= width) {
        return {label};
    }
    std::vector<QString> lines;
    QString line;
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

// The stride at which labels needing need pixels fit when they lie each pixels apart: 50 over 20
// gives 3. It is at least 1, so loops adding it advance; with no spacing it is 1000000, which
// leaves just the first entry of a shorter list.
std::size_t Every(double need, double each) {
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

// Fills texts with one label per returned tick. For named axes the tick values are indexes into
// names. A linear axis tries ten wanted ticks down to one, and the last try is returned even if
// its labels are crowded.
Ticks FitXTicks(const AxisRange& x, double width, std::vector<Lines>* texts) {
    const Metrics& m = TickFont();
    texts->clear();
    if (!x.names.empty()) {
        // Names broken after commas to fit their place, then every k-th, k as small as lets
        // them stand apart.
        const double each = width / static_cast<double>(x.names.size());
        std::vector<Lines> all;
        for (const QString& n : x.names) {
            all.push_back(CommaLines(n, m, std::max(each - 12, 60.0)));
        }
        const double need = Widest(all, m) + 12;
        // Ten names in 400 pixels have 40 each; if the widest label takes 58, need is 70 and k is
        // 2, so every second name is shown.
        const std::size_t k = Every(need, each);
        Ticks t;
        for (std::size_t i = 0; i < x.names.size(); i += k) {
            t.at.push_back(static_cast<double>(i));
            texts->push_back(all[i]);
        }
        return t;
    }
    auto pos = [&](double v) {
        return x.log ? (std::log10(v) - std::log10(x.lo)) / (std::log10(x.hi) - std::log10(x.lo)) *
                           width
                     : (v - x.lo) / (x.hi - x.lo) * width;
    };
    for (bool all : {true, false}) {
        for (int want = 10; want >= 1; --want) {
            const Ticks t =
                x.log ? LogTicks(x.lo, x.hi, all) : NiceTicks(x.lo, x.hi, want, x.integer);
            const std::vector<QString> s = TickTexts(t);
            bool fits = true;
            for (std::size_t i = 1; i < t.at.size() && fits; ++i) {
                const double gap = pos(t.at[i]) - pos(t.at[i - 1]);
                // Centred labels reach half their width to either side: widths of 30 and 40 need
                // ticks 47 pixels apart.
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
    return Ticks{};
}

Axes DrawAxes(Canvas& c, const QRectF& panel, const AxisRange& x, const AxisRange& y,
              const QString& xName, const QString& yName, bool zeroLine) {
    const Metrics& tm = TickFont();
    const Metrics& nm = NameFont();
    Axes a;
    // A range too narrow for a double at its size (results near the ends of 64 bits) is
    // widened until its ends differ.
    auto widen = [](double& lo, double& hi) {
        // Equal ends of 3 become 2.5 and 3.5. Near 1e18, where 0.5 would be lost in rounding, half
        // is about 1776. hi must be set before lo moves.
        if (!(hi > lo)) {
            const double half = std::max(0.5, std::abs(lo) * 8 * DBL_EPSILON);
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
    AxisRange xs = x;
    xs.lo = a.x0;
    xs.hi = a.x1;
    const double top = panel.top() + tm.Height() / 2 + 2;
    // The x labels first, at a guess of the width, for the lines they take.
    std::vector<Lines> xTexts;
    a.xt = FitXTicks(xs, panel.width() * 0.85, &xTexts);
    std::size_t lines = 1;
    for (const Lines& l : xTexts) {
        lines = std::max(lines, l.size());
    }
    const double bottom =
        panel.bottom() -
        (x.labels ? static_cast<double>(lines) * tm.Height() + 10 + nm.Height() + 6 : 8);
    // At least two ticks, so that a short chart still has a scale.
    for (int want = std::max(2, static_cast<int>((bottom - top) / 60)), tries = 0;
         tries < 4 && (tries == 0 || (a.yt.at.size() < 2 && bottom - top > 2.5 * tm.Height()));
         ++want, ++tries) {
        // Starts from about one tick per 60 pixels and asks for one more on each retry.
        a.yt = NiceTicks(a.y0, a.y1, want, y.integer);
    }
    // In a short chart, only every k-th tick, so that their labels stand apart.
    if (a.yt.at.size() > 1) {
        const double gap = (bottom - top) * (a.yt.at[1] - a.yt.at[0]) / (a.y1 - a.y0);
        // Ticks 10 pixels apart with text 16 high need 18, so k is 2.
        const std::size_t k = Every(tm.Height() + 2, gap);
        if (k > 1) {
            std::vector<double> kept;
            for (std::size_t i = 0; i < a.yt.at.size(); i += k) {
                kept.push_back(a.yt.at[i]);
            }
            a.yt.at = kept;
        }
    }
    // Made after the thinning, so that yTexts and a.yt.at share their indexes.
    const std::vector<QString> yTexts = TickTexts(a.yt);
    // The y name in as many lines as the height needs, read upwards side by side.
    const std::vector<QString> yLines = Wrap(yName, nm, std::max(40.0, bottom - top));
    const double yNameW =
        nm.Height() * static_cast<double>(std::max<std::size_t>(1, yLines.size()));
    double left = panel.left() + yNameW + 10 + std::max(y.labelRoom, Widest(yTexts, tm)) + 10;
    double right = panel.right() - 12;
    // The first and last x labels may reach past the area by half their width.
    for (int pass = 0; pass < 3; ++pass) {
        // New margins change the width, which can change the ticks and so the end labels; hence
        // the repeated passes.
        a.xt = FitXTicks(xs, right - left, &xTexts);
        if (!x.names.empty() || xTexts.empty()) {
            break;
        }
        left = std::max(left, panel.left() + Widest(xTexts.front(), tm) / 2 + 2);
        right = panel.right() - std::max(12.0, Widest(xTexts.back(), tm) / 2 + 2);
    }
    // Fits once more at the final margins, so that the ticks and xTexts match the area drawn
    // below.
    a.xt = FitXTicks(xs, right - left, &xTexts);
    a.area = QRectF(QPointF(left, top), QPointF(right, bottom));
    // Gives each name a slot one unit wide with its index in the middle: four names span -0.5 to
    // 3.5.
    if (!x.names.empty()) {
        a.x0 = -0.5;
        a.x1 = static_cast<double>(x.names.size()) - 0.5;
    }

    QPainter& p = c.P();
    // The grid goes first, so that the zero line and the axis lines lie on top of it.
    p.setPen(QPen(kGrid, 1));
    for (double t : a.xt.at) {
        p.drawLine(QPointF(a.X(t), a.area.top()), QPointF(a.X(t), a.area.bottom()));
    }
    for (double t : a.yt.at) {
        p.drawLine(QPointF(a.area.left(), a.Y(t)), QPointF(a.area.right(), a.Y(t)));
    }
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
        // Without x.labels the tick marks remain but the texts are left out, in keeping with the 8
        // pixels reserved below the area.
        for (std::size_t l = 0; x.labels && l < xTexts[i].size(); ++l) {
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
    if (x.labels) {
        c.Centred(a.area.center().x(),
                  a.area.bottom() + static_cast<double>(lines) * tm.Height() + 12, xName, nm);
    }
    // Each line is centred in a strip one text height wide: at height 18, the first two lie 9 and
    // 27 pixels from the panel's left edge.
    for (std::size_t l = 0; l < yLines.size(); ++l) {
        c.Upwards(panel.left() + nm.Height() * (static_cast<double>(l) + 0.5), a.area.center().y(),
                  yLines[l], nm);
    }
    return a;
}

} // namespace vostrel::sim::plot
