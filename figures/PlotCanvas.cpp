// SPDX-License-Identifier: MIT
#include "PlotCanvas.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPdfWriter>
#include <QtGui/QPicture>
#include <QtSvg/QSvgGenerator>

#include <cfloat>

#include "Output.h"
#include "UsageError.h"

namespace vostrel::sim::plot {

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

QFont MakeFont(double px, bool bold) {
    QFont f;
    f.setFamilies({"Liberation Sans", "DejaVu Sans"});
    f.setPixelSize(static_cast<int>(px));
    f.setBold(bold);
    return f;
}

void Canvas::Mark(const QRectF& r, const char* what) {
    QRectF box = r.normalized();
    if (!clip_.isNull()) {
        box = box.intersected(clip_);
        if (box.isEmpty() && !(box.width() == 0 && box.height() > 0) &&
            !(box.height() == 0 && box.width() > 0)) {
            return;
        }
    }
    marks_.push_back(TextBox{what, box.x(), box.y(), box.width(), box.height()});
}

void Canvas::MarkLine(QPointF a, QPointF b, double pen, const char* what) {
    const double half = std::max(pen, 1.0) / 2;
    if (a.x() == b.x() || a.y() == b.y()) {
        Mark(QRectF(a, b).normalized().adjusted(-half, -half, half, half), what);
        return;
    }
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    const int n = static_cast<int>(std::min(1e5, std::ceil(length / 3)));
    QPointF last = a;
    for (int i = 1; i <= n; ++i) {
        const QPointF at = a + (b - a) * (static_cast<double>(i) / n);
        Mark(QRectF(last, at).normalized().adjusted(-half, -half, half, half), what);
        last = at;
    }
}

void Canvas::MarkPath(const QPainterPath& path, double pen, const char* what) {
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        for (qsizetype i = 1; i < poly.size(); ++i) {
            MarkLine(poly[i - 1], poly[i], pen, what);
        }
        if (poly.size() == 1) {
            MarkLine(poly[0], poly[0], pen, what);
        }
    }
}

bool Canvas::ClearOfMarks(const QRectF& r) const {
    return std::none_of(marks_.begin(), marks_.end(), [&](const TextBox& b) {
        const double w = std::min(r.right(), b.x + b.width) - std::max(r.left(), b.x);
        const double h = std::min(r.bottom(), b.y + b.height) - std::max(r.top(), b.y);
        return w >= 0 && h >= 0;
    });
}

PlotLayout Canvas::Layout() const {
    return PlotLayout{width_, height_, boxes_, marks_, legends_};
}

Ticks NiceTicks(double lo, double hi, int want, bool integer) {
    Ticks t;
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
    if (integer) {
        step = std::max(step, 1.0);
    }
    const double first = std::ceil(lo / step), last = std::floor(hi / step + 1e-9);
    for (double k = first; k <= last && t.at.size() < 100; k += 1) {
        const double v = k * step;
        t.at.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    t.decimals = DecimalsOf(step);
    return t;
}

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

AxisSpec Range(double lo, double hi, bool integer, bool log) {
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

Ticks FitXTicks(const AxisSpec& x, double width, std::vector<Lines>* texts) {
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

Axes DrawAxes(Canvas& c, const QRectF& panel, const AxisSpec& x, const AxisSpec& y,
              const QString& xName, const QString& yName, bool zeroLine) {
    const Metrics& tm = TickFont();
    const Metrics& nm = NameFont();
    Axes a;
    // A range too narrow for a double at its size (results near the ends of 64 bits) is
    // widened until its ends differ.
    auto widen = [](double& lo, double& hi) {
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
    AxisSpec xs = x;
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
        a.yt = NiceTicks(a.y0, a.y1, want, y.integer);
    }
    // In a short chart, only every k-th tick, so that their labels stand apart.
    if (a.yt.at.size() > 1) {
        const double gap = (bottom - top) * (a.yt.at[1] - a.yt.at[0]) / (a.y1 - a.y0);
        const std::size_t k = Every(tm.Height() + 2, gap);
        if (k > 1) {
            std::vector<double> kept;
            for (std::size_t i = 0; i < a.yt.at.size(); i += k) {
                kept.push_back(a.yt.at[i]);
            }
            a.yt.at = kept;
        }
    }
    const std::vector<QString> yTexts = TickTexts(a.yt);
    // The y name in as many lines as the height needs, read upwards side by side.
    const std::vector<QString> yLines = Wrap(yName, nm, std::max(40.0, bottom - top));
    const double yNameW =
        nm.Height() * static_cast<double>(std::max<std::size_t>(1, yLines.size()));
    double left = panel.left() + yNameW + 10 + std::max(y.labelRoom, Widest(yTexts, tm)) + 10;
    double right = panel.right() - 12;
    // The first and last x labels may reach past the area by half their width.
    for (int pass = 0; pass < 3; ++pass) {
        a.xt = FitXTicks(xs, right - left, &xTexts);
        if (!x.names.empty() || xTexts.empty()) {
            break;
        }
        left = std::max(left, panel.left() + Widest(xTexts.front(), tm) / 2 + 2);
        right = panel.right() - std::max(12.0, Widest(xTexts.back(), tm) / 2 + 2);
    }
    a.xt = FitXTicks(xs, right - left, &xTexts);
    a.area = QRectF(QPointF(left, top), QPointF(right, bottom));
    if (!x.names.empty()) {
        a.x0 = -0.5;
        a.x1 = static_cast<double>(x.names.size()) - 0.5;
    }

    QPainter& p = c.P();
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
    for (std::size_t l = 0; l < yLines.size(); ++l) {
        c.Upwards(panel.left() + nm.Height() * (static_cast<double>(l) + 0.5), a.area.center().y(),
                  yLines[l], nm);
    }
    return a;
}

std::vector<QString> Wrap(const QString& text, const Metrics& m, double width) {
    std::vector<QString> lines;
    QString line;
    for (QString word : text.split(' ', Qt::SkipEmptyParts)) {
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
    if (!line.isEmpty()) {
        lines.push_back(line);
    }
    return lines;
}

void DrawMarker(QPainter& p, QPointF at, const QColor& c) {
    QPainterPath tri;
    tri.moveTo(at.x() - 5, at.y() + 9);
    tri.lineTo(at.x() + 5, at.y() + 9);
    tri.lineTo(at.x(), at.y());
    tri.closeSubpath();
    p.fillPath(tri, c);
}

void DrawWhisker(QPainter& p, double x0, double x1, double y, const QColor& c) {
    p.setPen(QPen(c, 2));
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    p.drawLine(QPointF(x0, y - 4), QPointF(x0, y + 4));
    p.drawLine(QPointF(x1, y - 4), QPointF(x1, y + 4));
}

LegendShape ShapeLegend(const std::vector<LegendItem>& items, double width, double height,
                        bool outside) {
    const Metrics& m = LegendFont();
    const double rowH = m.Height() + 5;
    LegendShape shape;
    std::size_t lines = 0;
    double textW = 0;
    for (const LegendItem& it : items) {
        shape.texts.push_back(Wrap(it.text, m, (outside ? width : width * 0.7) - 58));
        lines += shape.texts.back().size();
        textW = std::max(textW, Widest(shape.texts.back(), m));
    }
    shape.colW = textW + 52;
    std::size_t columns = 1;
    if (outside) {
        columns = std::clamp<std::size_t>(static_cast<std::size_t>((width - 6) / shape.colW), 1,
                                          std::max<std::size_t>(1, items.size()));
    } else {
        while (columns < items.size() &&
               rowH * std::ceil(static_cast<double>(lines) / static_cast<double>(columns)) + 10 >
                   height - 24) {
            ++columns;
        }
    }
    // Entries fill a column before the next, none split between two.
    const auto perColumn = static_cast<std::size_t>(
        std::ceil(static_cast<double>(lines) / static_cast<double>(columns)));
    std::size_t column = 0, row = 0, rowsUsed = 0;
    for (const Lines& t : shape.texts) {
        if (row != 0 && row + t.size() > perColumn && column + 1 < columns) {
            ++column;
            row = 0;
        }
        shape.place.emplace_back(column, row);
        row += t.size();
        rowsUsed = std::max(rowsUsed, row);
    }
    shape.width = shape.colW * static_cast<double>(column + 1) + 6;
    shape.height = rowH * static_cast<double>(rowsUsed) + 10;
    return shape;
}

std::optional<QRectF> LegendSpot(const Canvas& c, const QRectF& area, QSizeF size) {
    const double w = size.width(), h = size.height();
    if (w > area.width() - 8 || h > area.height() - 8) {
        return std::nullopt;
    }
    // Left, right and 3 places between; top, bottom and 3 between: corners first, then edges.
    const double xs[5] = {area.left() + 10, area.right() - 10 - w, area.center().x() - w / 2,
                          area.left() + 10 + (area.width() - 20 - w) / 4,
                          area.left() + 10 + (area.width() - 20 - w) * 3 / 4};
    const double ys[5] = {area.top() + 10, area.bottom() - 10 - h, area.center().y() - h / 2,
                          area.top() + 10 + (area.height() - 20 - h) / 4,
                          area.top() + 10 + (area.height() - 20 - h) * 3 / 4};
    std::vector<std::pair<int, QRectF>> spots;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const int rank = (i < 2 && j < 2) ? 0 : (i < 2 || j < 2) ? 1 : 2;
            spots.emplace_back(rank * 100 + j * 5 + i, QRectF(xs[i], ys[j], w, h));
        }
    }
    std::stable_sort(spots.begin(), spots.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [rank, r] : spots) {
        // A little air around the box, so that no curve touches its edge.
        const QRectF near = r.adjusted(-3, -3, 3, 3);
        if (area.contains(r) && c.ClearOfMarks(near) && c.Clear(r)) {
            return r;
        }
    }
    return std::nullopt;
}

void DrawLegendAt(Canvas& c, const QRectF& at, const LegendShape& shape,
                  const std::vector<LegendItem>& items) {
    if (items.empty()) {
        return;
    }
    const Metrics& m = LegendFont();
    const double rowH = m.Height() + 5;
    const QRectF box(at.topLeft(), QSizeF(shape.width, shape.height));
    QPainter& p = c.P();
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRect(box);
    p.setBrush(Qt::NoBrush);
    c.Legend(box);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double left = box.left() + 3 + shape.colW * static_cast<double>(shape.place[i].first);
        const double top = box.top() + 5 + rowH * static_cast<double>(shape.place[i].second);
        const double y = top + rowH / 2;
        const QColor& color = items[i].color;
        switch (items[i].swatch) {
        case Swatch::Marker:
            DrawMarker(p, QPointF(left + 22, y - 5), color);
            break;
        case Swatch::Bar:
            // Edged, so that a pale band's colour reads on the legend's white.
            p.fillRect(QRectF(left + 12, y - 6, 20, 12), color);
            p.setPen(QPen(color.darker(125), 1));
            p.drawRect(QRectF(left + 12, y - 6, 20, 12));
            break;
        case Swatch::Dot:
            p.setPen(QPen(color.darker(130), 1.5));
            p.setBrush(color);
            p.drawEllipse(QPointF(left + 22, y), 4, 4);
            p.setBrush(Qt::NoBrush);
            break;
        case Swatch::Stop:
            p.setPen(QPen(Qt::black, 1.5));
            p.setBrush(color);
            p.drawRect(QRectF(left + 17, y - 5, 10, 10));
            p.setBrush(Qt::NoBrush);
            break;
        case Swatch::Whisker:
            DrawWhisker(p, left + 8, left + 36, y, color);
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
        for (std::size_t l = 0; l < shape.texts[i].size(); ++l) {
            c.Text(left + 44, top + 2.5 + rowH * static_cast<double>(l), shape.texts[i][l], m);
        }
    }
}

void ChartWithLegend(Canvas& c, const QRectF& panel,
                     const std::function<Chart(Canvas&, const QRectF&)>& draw) {
    std::optional<QRectF> spot;
    LegendShape shape;
    {
        QPicture none;
        QPainter pp(&none);
        Canvas dry(pp, c.Width(), c.Height());
        const Chart chart = draw(dry, panel);
        if (chart.items.empty()) {
            pp.end();
            draw(c, panel);
            return;
        }
        shape = ShapeLegend(chart.items, chart.area.width(), chart.area.height(), false);
        spot = LegendSpot(dry, chart.area, QSizeF(shape.width, shape.height));
        pp.end();
    }
    if (spot) {
        const Chart chart = draw(c, panel);
        DrawLegendAt(c, *spot, shape, chart.items);
        return;
    }
    QPicture none;
    QPainter pp(&none);
    Canvas dry(pp, c.Width(), c.Height());
    const Chart guess = draw(dry, panel);
    pp.end();
    // A wide, low chart keeps its height: the legend right of it, when a third of the width
    // holds it.
    if (panel.width() > 2.5 * panel.height()) {
        shape = ShapeLegend(guess.items, panel.width() / 3, 0, true);
        if (shape.height <= panel.height() - 20) {
            const QRectF inner = panel.adjusted(0, 0, -(shape.width + 12), 0);
            const Chart chart = draw(c, inner);
            DrawLegendAt(c, QRectF(inner.right() + 12, chart.area.top(), shape.width, shape.height),
                         shape, chart.items);
            return;
        }
    }
    // Below the chart: the panel's width less the room left of the plot area.
    const double left = guess.area.left();
    shape = ShapeLegend(guess.items, panel.right() - left, 0, true);
    const QRectF inner = panel.adjusted(0, 0, 0, -(shape.height + 10));
    const Chart chart = draw(c, inner);
    DrawLegendAt(c, QRectF(left, inner.bottom() + 10, shape.width, shape.height), shape,
                 chart.items);
}

const Metrics& TitleFont() {
    static const Metrics m(20, true);
    return m;
}

const Metrics& DetailFont() {
    static const Metrics m(14);
    return m;
}

std::vector<std::pair<QString, const Metrics*>> TitleLines(const std::vector<std::string>& title,
                                                           double width) {
    std::vector<std::pair<QString, const Metrics*>> out;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const Metrics& m = i == 0 ? TitleFont() : DetailFont();
        for (const QString& l : Wrap(Q(title[i]), m, width - 40)) {
            out.emplace_back(l, &m);
        }
    }
    return out;
}

double TitleHeight(const std::vector<std::string>& title, double width) {
    double h = 12;
    for (const auto& [text, m] : TitleLines(title, width)) {
        h += m->Height() + 2;
    }
    return h + 8;
}

void DrawTitle(Canvas& c, const std::vector<std::string>& title) {
    double y = 12;
    for (const auto& [text, m] : TitleLines(title, c.Width())) {
        c.Centred(c.Width() / 2, y, text, *m);
        y += m->Height() + 2;
    }
}

std::string Render(QSizeF logical, double scale, PlotFormat format, const std::string& name,
                   const std::function<void(Canvas&)>& draw, PlotLayout* layout) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        throw UsageError("--plot: cannot make the picture");
    }
    // A natural height is rounded up to whole pixels; a size asked for is kept as it is.
    const QSizeF own =
        scale == 1 ? QSizeF(std::round(logical.width()), std::ceil(logical.height())) : logical;
    const QSize size(static_cast<int>(std::round(own.width() * scale)),
                     static_cast<int>(std::round(own.height() * scale)));
    auto paint = [&](QPaintDevice& device) {
        QPainter p(&device);
        if (!p.isActive()) {
            throw UsageError("--plot: cannot make the picture");
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, size.width(), size.height()), Qt::white);
        p.scale(static_cast<double>(size.width()) / own.width(),
                static_cast<double>(size.height()) / own.height());
        Canvas c(p, own.width(), own.height());
        draw(c);
        p.end();
        if (layout != nullptr) {
            *layout = c.Layout();
        }
    };
    bool ok = true;
    switch (format) {
    case PlotFormat::Png: {
        QImage img(size, QImage::Format_RGB32);
        paint(img);
        ok = img.save(&buffer, "PNG");
        break;
    }
    case PlotFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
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
        pdf.setPageSize(
            QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch));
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
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void Paint(QPainter& painter, QSizeF size, double minHeight,
           const std::function<void(Canvas&)>& draw, PlotLayout* layout) {
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return;
    }
    const double w = std::max(size.width(), static_cast<double>(kSmallestPlot.width));
    const double h = std::max(size.height(), std::max(minHeight, 1.0 * kSmallestPlot.height));
    const PlotFrame frame = FrameFor(
        PlotSize{static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))}, h, minHeight);
    const double shrink = std::min(size.width() / w, size.height() / h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    painter.scale(frame.scale * shrink, frame.scale * shrink);
    Canvas c(painter, frame.width, frame.height);
    draw(c);
    painter.restore();
    if (layout != nullptr) {
        *layout = c.Layout();
    }
}

void Write(const std::string& file, const std::function<std::string(PlotFormat)>& render) {
    // Standard output takes a PNG, the one format a pipe's reader can't be told otherwise.
    const std::optional<PlotFormat> format = file == "-" ? PlotFormat::Png : PlotFormatOf(file);
    if (!format) {
        throw UsageError("--plot: '" + Printable(file) + "' does not name a picture file");
    }
    WriteFileReplacing(file, render(*format), "--plot");
}

} // namespace vostrel::sim::plot
