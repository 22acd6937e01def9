// SPDX-License-Identifier: MIT
#include "PlotCanvas.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPdfWriter>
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
        panel.bottom() - (static_cast<double>(lines) * tm.Height() + 10 + nm.Height() + 6);
    a.yt = NiceTicks(a.y0, a.y1, std::max(2, static_cast<int>((bottom - top) / 60)), y.integer);
    const std::vector<QString> yTexts = TickTexts(a.yt);
    double left = panel.left() + nm.Height() + 10 + Widest(yTexts, tm) + 10;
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
    c.Centred(a.area.center().x(), a.area.bottom() + static_cast<double>(lines) * tm.Height() + 12,
              xName, nm);
    c.Upwards(panel.left() + nm.Height() / 2, a.area.center().y(), yName, nm);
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

void DrawLegend(Canvas& c, const QRectF& area, const std::vector<LegendItem>& items,
                const std::vector<QPointF>& points) {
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
        texts.push_back(Wrap(it.text, m, area.width() * 0.7 - 52));
        lines += texts.back().size();
        textW = std::max(textW, Widest(texts.back(), m));
    }
    std::size_t columns = 1;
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
        if (row != 0 && row + t.size() > perColumn && column + 1 < columns) {
            ++column;
            row = 0;
        }
        place.emplace_back(column, row);
        row += t.size();
        rowsUsed = std::max(rowsUsed, row);
    }
    const double colW = textW + 52;
    const double w = colW * static_cast<double>(column + 1) + 6;
    const double h = rowH * static_cast<double>(rowsUsed) + 10;
    const QRectF corners[4] = {QRectF(area.left() + 12, area.top() + 12, w, h),
                               QRectF(area.right() - 12 - w, area.top() + 12, w, h),
                               QRectF(area.left() + 12, area.bottom() - 12 - h, w, h),
                               QRectF(area.right() - 12 - w, area.bottom() - 12 - h, w, h)};
    QRectF box = corners[0];
    std::size_t fewest = SIZE_MAX;
    for (const QRectF& corner : corners) {
        const QRectF near = corner.adjusted(-8, -8, 8, 8);
        std::size_t n = static_cast<std::size_t>(std::count_if(
            points.begin(), points.end(), [&](const QPointF& q) { return near.contains(q); }));
        if (!c.Clear(corner)) {
            n += points.size() + 1; // covering a text is worse than covering any curve
        }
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
        for (std::size_t l = 0; l < texts[i].size(); ++l) {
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

std::vector<std::pair<QString, const Metrics*>> TitleLines(const std::vector<std::string>& title) {
    std::vector<std::pair<QString, const Metrics*>> out;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const Metrics& m = i == 0 ? TitleFont() : DetailFont();
        for (const QString& l : Wrap(Q(title[i]), m, kWidth - 40)) {
            out.emplace_back(l, &m);
        }
    }
    return out;
}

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

std::string Render(double height, PlotFormat format, const std::string& name,
                   const std::function<void(Canvas&)>& draw, PlotLayout* layout) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        throw UsageError("--plot: cannot make the picture");
    }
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

void Write(const std::string& file, const std::function<std::string(PlotFormat)>& render) {
    // Standard output takes a PNG, the one format a pipe's reader can't be told otherwise.
    const std::optional<PlotFormat> format = file == "-" ? PlotFormat::Png : PlotFormatOf(file);
    if (!format) {
        throw UsageError("--plot: '" + Printable(file) + "' does not name a picture file");
    }
    WriteFileReplacing(file, render(*format), "--plot");
}

} // namespace vostrel::sim::plot
