// SPDX-License-Identifier: MIT
#include "Plot.h"

#include <QtCore/QBuffer>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "Convert.h"
#include "Output.h"

namespace vostrel::sim {

namespace {
// Qt's notes about the environment (no runtime directory and the like) are no concern of a
// command-line run; only its real errors reach stderr.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "vostrel-sim: %s\n", message.toLocal8Bit().constData());
    }
}
} // namespace

bool PlotsAvailable() {
    return true;
}

PlotEnvironment::PlotEnvironment() {
    qInstallMessageHandler(QuietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (QGuiApplication::instance() == nullptr) {
        app_ = std::make_shared<QGuiApplication>(argc_, argv_);
    }
}

PlotEnvironment::~PlotEnvironment() = default;

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 720;
const QColor kMartingale(31, 119, 180);
const QColor kModified(230, 120, 20);
const QColor kBreakdown(200, 30, 30);

// Decimal text with thousands separators.
QString Grouped(double v) {
    return QString::fromStdString(vostrel::IntToStrGrouped(std::llround(v)));
}

// Tick marks at 1, 2 or 5 times a power of ten, about `want` of them over [lo, hi].
std::vector<double> Ticks(double lo, double hi, int want, bool integer) {
    std::vector<double> ticks;
    const double range = hi - lo;
    if (!(range > 0)) {
        ticks.push_back(lo);
        return ticks;
    }
    const double raw = range / want;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = mag;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * mag >= raw) {
            step = m * mag;
            break;
        }
    }
    if (integer) {
        step = std::max(step, 1.0);
    }
    for (double t = std::ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) {
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    }
    return ticks;
}

// Tick marks at 1, 2 and 5 times the powers of ten within [lo, hi] (lo > 0).
std::vector<double> LogTicks(double lo, double hi) {
    std::vector<double> ticks;
    for (double mag = std::pow(10.0, std::floor(std::log10(lo))); mag <= hi; mag *= 10) {
        for (double m : {1.0, 2.0, 5.0}) {
            if (m * mag >= lo * (1 - 1e-9) && m * mag <= hi * (1 + 1e-9)) {
                ticks.push_back(m * mag);
            }
        }
    }
    return ticks;
}

// Axes, grid, labels and title around the plot area; maps values to pixels.
struct Frame {
    QRectF area;
    double x0, x1, y0, y1;
    bool logX = false;

    double X(double v) const {
        if (logX) {
            return area.left() + (std::log10(v) - std::log10(x0)) /
                                     (std::log10(x1) - std::log10(x0)) * area.width();
        }
        return area.left() + (v - x0) / (x1 - x0) * area.width();
    }
    double Y(double v) const { return area.bottom() - (v - y0) / (y1 - y0) * area.height(); }

    void Draw(QPainter& p, const QString& title, const QString& xLabel, const QString& yLabel,
              bool zeroLine) const {
        QFont font = p.font();
        font.setPixelSize(14);
        p.setFont(font);
        const QFontMetrics fm(font);
        p.setPen(QPen(QColor(225, 225, 225), 1));
        const std::vector<double> xt = logX ? LogTicks(x0, x1) : Ticks(x0, x1, 8, true);
        const std::vector<double> yt = Ticks(y0, y1, 8, true);
        for (double t : xt) {
            p.drawLine(QPointF(X(t), area.top()), QPointF(X(t), area.bottom()));
        }
        for (double t : yt) {
            p.drawLine(QPointF(area.left(), Y(t)), QPointF(area.right(), Y(t)));
        }
        if (zeroLine && y0 < 0 && y1 > 0) {
            p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
            p.drawLine(QPointF(area.left(), Y(0)), QPointF(area.right(), Y(0)));
        }
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(area.bottomLeft(), area.bottomRight());
        p.drawLine(area.bottomLeft(), area.topLeft());
        for (double t : xt) {
            const QString s = Grouped(t);
            p.drawLine(QPointF(X(t), area.bottom()), QPointF(X(t), area.bottom() + 6));
            p.drawText(
                QPointF(X(t) - fm.horizontalAdvance(s) / 2.0, area.bottom() + 8 + fm.ascent()), s);
        }
        for (double t : yt) {
            const QString s = Grouped(t);
            p.drawLine(QPointF(area.left() - 6, Y(t)), QPointF(area.left(), Y(t)));
            p.drawText(
                QPointF(area.left() - 10 - fm.horizontalAdvance(s), Y(t) + fm.ascent() / 2.0 - 2),
                s);
        }
        QFont labelFont = font;
        labelFont.setPixelSize(16);
        p.setFont(labelFont);
        const QFontMetrics lm(labelFont);
        p.drawText(QPointF(area.center().x() - lm.horizontalAdvance(xLabel) / 2.0,
                           area.bottom() + 34 + lm.ascent()),
                   xLabel);
        p.save();
        p.translate(area.left() - 86, area.center().y() + lm.horizontalAdvance(yLabel) / 2.0);
        p.rotate(-90);
        p.drawText(QPointF(0, lm.ascent()), yLabel);
        p.restore();
        QFont titleFont = font;
        titleFont.setPixelSize(20);
        titleFont.setBold(true);
        p.setFont(titleFont);
        const QFontMetrics tm(titleFont);
        p.drawText(QPointF(area.center().x() - tm.horizontalAdvance(title) / 2.0,
                           area.top() - 44 + tm.ascent()),
                   title);
        p.setFont(font);
    }
};

enum class Swatch { Line, Dashed, Bar, Marker };

struct LegendItem {
    QString text;
    QColor color;
    Swatch swatch = Swatch::Line;
};

void DrawMarker(QPainter& p, QPointF at, const QColor& c) {
    QPainterPath tri;
    tri.moveTo(at.x() - 5, at.y() + 9);
    tri.lineTo(at.x() + 5, at.y() + 9);
    tri.lineTo(at.x(), at.y());
    tri.closeSubpath();
    p.fillPath(tri, c);
}

// The legend goes into the corner of the plot area that covers the fewest of the given points.
void DrawLegend(QPainter& p, const QRectF& area, const std::vector<LegendItem>& items,
                const std::vector<QPointF>& points = {}) {
    const QFontMetrics fm(p.font());
    int textW = 0;
    for (const LegendItem& it : items) {
        textW = std::max(textW, fm.horizontalAdvance(it.text));
    }
    const double rowH = fm.height() + 6;
    const double w = textW + 56, h = rowH * static_cast<double>(items.size()) + 10;
    const QRectF corners[4] = {QRectF(area.left() + 12, area.top() + 12, w, h),
                               QRectF(area.right() - 12 - w, area.top() + 12, w, h),
                               QRectF(area.left() + 12, area.bottom() - 12 - h, w, h),
                               QRectF(area.right() - 12 - w, area.bottom() - 12 - h, w, h)};
    QRectF box = corners[0];
    std::size_t fewest = SIZE_MAX;
    for (const QRectF& c : corners) {
        const QRectF near = c.adjusted(-8, -8, 8, 8);
        const auto n = static_cast<std::size_t>(std::count_if(
            points.begin(), points.end(), [&](const QPointF& q) { return near.contains(q); }));
        if (n < fewest) {
            fewest = n;
            box = c;
        }
    }
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(box);
    p.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double y = box.top() + 5 + rowH * static_cast<double>(i) + rowH / 2;
        switch (items[i].swatch) {
        case Swatch::Marker:
            DrawMarker(p, QPointF(box.left() + 22, y - 5), items[i].color);
            break;
        case Swatch::Bar:
            p.fillRect(QRectF(box.left() + 12, y - 7, 20, 14), items[i].color);
            break;
        case Swatch::Line:
        case Swatch::Dashed:
            p.setPen(QPen(items[i].color, items[i].swatch == Swatch::Line ? 3 : 2,
                          items[i].swatch == Swatch::Line ? Qt::SolidLine : Qt::DashLine));
            p.drawLine(QPointF(box.left() + 8, y), QPointF(box.left() + 36, y));
            break;
        }
        p.setPen(Qt::black);
        p.drawText(QPointF(box.left() + 44, y + fm.ascent() / 2.0 - 2), items[i].text);
    }
}

// Through the same writer as a statistics file: the picture replaces the file whole or not at all.
void Save(const QImage& img, const std::string& file) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !img.save(&buffer, "PNG")) {
        throw UsageError("--plot: cannot make the picture");
    }
    WriteFileReplacing(
        file, std::string_view(png.constData(), static_cast<std::size_t>(png.size())), "--plot");
}

QImage NewImage(int height = kHeight) {
    QImage img(kWidth, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

const QRectF kArea(110, 60, kWidth - 110 - 40, kHeight - 60 - 90);

} // namespace

void WriteGamePlot(const std::string& file, const SeriesRecorder& series, const std::string& title,
                   const std::string& xLabel) {
    const std::vector<SeriesRecorder::Bucket> b = series.Buckets();
    QImage img = NewImage();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    double lo = 0, hi = 0;
    for (const auto& k : b) {
        lo = std::min({lo, static_cast<double>(k.minD), static_cast<double>(k.minR)});
        hi = std::max({hi, static_cast<double>(k.maxD), static_cast<double>(k.maxR)});
    }
    const double pad = std::max(1.0, (hi - lo) * 0.05);
    const double last = series.Count() > 1 ? static_cast<double>(series.Count() - 1) : 1.0;
    const Frame f{kArea, 0, last, lo - pad, hi + pad};
    f.Draw(p, QString::fromStdString(title), QString::fromStdString(xLabel), "Actual win (chips)",
           true);
    p.setClipRect(kArea.adjusted(-1, -12, 1, 1));

    const bool wide = !b.empty() && b.size() < series.Count();
    for (int prog = 0; prog < 2; ++prog) {
        const QColor c = prog == 0 ? kMartingale : kModified;
        QPainterPath path;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const auto& k = b[i];
            const double x = f.X(static_cast<double>(k.first));
            const double v = static_cast<double>(prog == 0 ? k.lastD : k.lastR);
            if (i == 0) {
                path.moveTo(x, f.Y(v));
            } else {
                path.lineTo(x, f.Y(v));
            }
        }
        if (wide) {
            // Each bucket covers many spins: show their range as a band of thin bars.
            QColor band = c;
            band.setAlpha(110);
            p.setPen(QPen(band, 1));
            for (const auto& k : b) {
                const double x = f.X(static_cast<double>(k.first));
                p.drawLine(QPointF(x, f.Y(static_cast<double>(prog == 0 ? k.minD : k.minR))),
                           QPointF(x, f.Y(static_cast<double>(prog == 0 ? k.maxD : k.maxR))));
            }
        }
        p.setPen(QPen(c, 2));
        p.drawPath(path);
    }
    for (const auto& k : b) {
        if (k.breakdown) {
            const double x = f.X(static_cast<double>(k.first));
            DrawMarker(p, QPointF(x, f.Y(static_cast<double>(std::min(k.minD, k.minR)))),
                       kBreakdown);
        }
    }
    p.setClipping(false);
    // Points along every bucket's range, so that the legend avoids the curves.
    std::vector<QPointF> points;
    for (const auto& k : b) {
        const double x = f.X(static_cast<double>(k.first));
        const double top = f.Y(static_cast<double>(std::max(k.maxD, k.maxR)));
        const double bottom = f.Y(static_cast<double>(std::min(k.minD, k.minR)));
        for (double y = top; y <= bottom + 0.5; y += 4) {
            points.emplace_back(x, y);
        }
    }
    DrawLegend(p, kArea,
               {{"Martingale", kMartingale, Swatch::Line},
                {"Modified Martingale", kModified, Swatch::Line},
                {"breakdown", kBreakdown, Swatch::Marker}},
               points);
    p.end();
    Save(img, file);
}

namespace {

// The common step of a tally's values: every value is its smallest plus a multiple of it (0 for
// a single value).
std::uint64_t Step(const Tally& t) {
    std::uint64_t step = 0;
    if (t.Empty()) {
        return 0;
    }
    const std::int64_t lo = t.Sorted().front().first;
    for (const auto& [v, c] : t.Sorted()) {
        step = std::gcd(step, static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(lo));
    }
    return step;
}

// Final results in bins, both progressions side by side in each bin. Results lie on a lattice
// (steps of the starting bet, or of its half with the hedge); a bin is a whole number of steps
// of both lattices wide, so every bin holds as many possible results as its neighbours.
void DrawDistribution(QPainter& p, const QRectF& area, const Tally& d, const Tally& r,
                      const QString& title) {
    std::int64_t lo = 0, hi = 0;
    bool any = false;
    for (const Tally* t : {&d, &r}) {
        if (!t->Empty()) {
            lo = any ? std::min(lo, t->Sorted().front().first) : t->Sorted().front().first;
            hi = any ? std::max(hi, t->Sorted().back().first) : t->Sorted().back().first;
            any = true;
        }
    }
    const std::uint64_t sd = Step(d), sr = Step(r);
    std::uint64_t lattice = sd == 0 ? sr : sr == 0 ? sd : std::lcm(sd, sr);
    const long double span = static_cast<long double>(hi) - static_cast<long double>(lo);
    if (lattice == 0 || static_cast<long double>(lattice) > span) {
        lattice = std::max<std::uint64_t>(1, std::min(sd == 0 ? sr : sd, sr == 0 ? sd : sr));
    }
    const long double unit = static_cast<long double>(lattice);
    const long double perBin = std::max(1.0L, std::ceil((span / unit + 1) / 60));
    const long double width = perBin * unit;
    // The lowest result sits in the middle of its lattice step.
    const long double smallest =
        static_cast<long double>(std::min(sd == 0 ? lattice : sd, sr == 0 ? lattice : sr));
    long double start = static_cast<long double>(lo) - smallest / 2;
    auto bins =
        static_cast<std::int64_t>(std::floor((static_cast<long double>(hi) - start) / width) + 1);
    // A few results keep some room beside them, so that a bar does not fill the picture.
    if (bins < 11) {
        start -= width * static_cast<long double>((11 - bins) / 2);
        bins = 11;
    }
    std::vector<std::uint64_t> cd(static_cast<std::size_t>(bins), 0), cr(cd);
    auto bin = [&](std::int64_t x) {
        const auto k =
            static_cast<std::int64_t>(std::floor((static_cast<long double>(x) - start) / width));
        return static_cast<std::size_t>(std::clamp<std::int64_t>(k, 0, bins - 1));
    };
    for (const auto& [v, c] : d.Sorted()) {
        cd[bin(v)] += c;
    }
    for (const auto& [v, c] : r.Sorted()) {
        cr[bin(v)] += c;
    }
    std::uint64_t top = 1;
    for (std::size_t i = 0; i < cd.size(); ++i) {
        top = std::max({top, cd[i], cr[i]});
    }
    const double x0 = static_cast<double>(start);
    const double x1 = static_cast<double>(start + width * static_cast<long double>(bins));
    const Frame f{area, x0, x1, 0, static_cast<double>(top) * 1.08};
    f.Draw(p, title, "Final actual win (chips)", "Games", false);
    for (std::size_t i = 0; i < cd.size(); ++i) {
        const double a = f.X(static_cast<double>(start + static_cast<long double>(i) * width));
        const double b = f.X(static_cast<double>(start + static_cast<long double>(i + 1) * width));
        const double mid = (a + b) / 2;
        const double gap = std::min(1.5, (b - a) * 0.1);
        p.fillRect(QRectF(QPointF(a + gap, f.Y(static_cast<double>(cd[i]))), QPointF(mid, f.Y(0))),
                   kMartingale);
        p.fillRect(QRectF(QPointF(mid, f.Y(static_cast<double>(cr[i]))), QPointF(b - gap, f.Y(0))),
                   kModified);
    }
    const double md = d.Median(), mr = r.Median();
    p.setPen(QPen(kMartingale.darker(140), 2, Qt::DashLine));
    p.drawLine(QPointF(f.X(md), area.top()), QPointF(f.X(md), area.bottom()));
    p.setPen(QPen(kModified.darker(140), 2, Qt::DashLine));
    p.drawLine(QPointF(f.X(mr), area.top()), QPointF(f.X(mr), area.bottom()));
    std::vector<QPointF> points;
    for (std::size_t i = 0; i < cd.size(); ++i) {
        const double x =
            f.X(static_cast<double>(start + (static_cast<long double>(i) + 0.5L) * width));
        for (double y = f.Y(static_cast<double>(std::max(cd[i], cr[i]))); y <= area.bottom();
             y += 4) {
            points.emplace_back(x, y);
        }
    }
    DrawLegend(
        p, area,
        {{"Martingale", kMartingale, Swatch::Bar},
         {"Modified Martingale", kModified, Swatch::Bar},
         {"Martingale median " + Grouped(md), kMartingale.darker(140), Swatch::Dashed},
         {"Modified Martingale median " + Grouped(mr), kModified.darker(140), Swatch::Dashed}},
        points);
}

// The share of games whose bankroll held against the bankroll: a game holds with bankroll B
// when its bottom never went below -B.
void DrawSurvival(QPainter& p, const QRectF& area, const Tally& d, const Tally& r,
                  const std::int64_t need90[2]) {
    const Tally depth[2] = {d.Negated(), r.Negated()};
    std::int64_t smallest = 0, largest = 0;
    for (const Tally& t : depth) {
        for (const auto& [v, c] : t.Sorted()) {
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
    Frame f{area, x0, x1, 0, 100};
    f.logX = logX;
    f.Draw(p, "Share of games whose bankroll held",
           logX ? "Bankroll (chips, logarithmic scale)" : "Bankroll (chips)",
           "Games whose bankroll held (%)", false);
    p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
    p.drawLine(QPointF(area.left(), f.Y(90)), QPointF(area.right(), f.Y(90)));
    p.setClipRect(area.adjusted(-2, -2, 2, 2));
    const QColor colors[2] = {kMartingale, kModified};
    std::vector<QPointF> points;
    for (int k = 0; k < 2; ++k) {
        const Tally& t = depth[k];
        if (t.Empty()) {
            continue;
        }
        const double n = static_cast<double>(t.Count());
        QPainterPath path;
        std::uint64_t held = 0;
        double share = 0;
        bool started = false;
        for (const auto& [v, c] : t.Sorted()) {
            const double x = std::max(static_cast<double>(v), x0);
            held += c;
            if (!started) {
                path.moveTo(f.X(x0), f.Y(0));
                path.lineTo(f.X(x), f.Y(0));
                started = true;
            } else {
                path.lineTo(f.X(x), f.Y(share));
            }
            share = 100.0 * static_cast<double>(held) / n;
            path.lineTo(f.X(x), f.Y(share));
        }
        path.lineTo(f.X(x1), f.Y(share));
        p.setPen(QPen(colors[k], 2.5));
        p.drawPath(path);
        for (double s = 0; s <= 1; s += 0.01) {
            points.push_back(path.pointAtPercent(s));
        }
    }
    p.setClipping(false);
    DrawLegend(p, area,
               {{"Martingale (9 games in 10 hold with " + Grouped(static_cast<double>(need90[0])) +
                     " chips)",
                 kMartingale, Swatch::Line},
                {"Modified Martingale (9 in 10 with " + Grouped(static_cast<double>(need90[1])) +
                     " chips)",
                 kModified, Swatch::Line},
                {"90% of games", QColor(120, 120, 120), Swatch::Dashed}},
               points);
}

} // namespace

void WriteMonteCarloPlot(const std::string& file, const MonteCarloResult& result,
                         const std::string& title) {
    constexpr int kPanel = 520;
    QImage img = NewImage(60 + kPanel + 150 + kPanel + 90);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF top(kArea.left(), 60, kArea.width(), kPanel);
    const QRectF bottom(kArea.left(), 60 + kPanel + 150, kArea.width(), kPanel);
    DrawDistribution(p, top, result.counts.martingale.finalWin, result.counts.modified.finalWin,
                     QString::fromStdString(title));
    const std::int64_t need90[2] = {result.martingale.bankrollNeeded[1],
                                    result.modified.bankrollNeeded[1]};
    DrawSurvival(p, bottom, result.counts.martingale.bottom, result.counts.modified.bottom, need90);
    p.end();
    Save(img, file);
}

void WriteHeatMap(const std::string& file, const HeatMap& map) {
    const std::size_t cols = map.xLabels.size(), rows = map.yLabels.size();
    QImage img = NewImage(kHeight);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, 10, kWidth, 34), Qt::AlignCenter, QString::fromStdString(map.title));
    double lo = 0, hi = 0;
    bool any = false;
    for (const auto& panel : map.values) {
        for (double v : panel) {
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    }
    const char* names[2] = {"Martingale", "Modified Martingale"};
    // Row labels stand left of the first panel only: both panels share their rows.
    QFont labelFont = font;
    labelFont.setPixelSize(13);
    labelFont.setBold(false);
    const QFontMetrics lm(labelFont);
    int labelW = 0;
    for (const std::string& l : map.yLabels) {
        labelW = std::max(labelW, lm.horizontalAdvance(QString::fromStdString(l)));
    }
    const double left = 50 + labelW;
    const double gap = 40;
    const double panelW = (kWidth - left - 30 - gap) / 2.0;
    for (int k = 0; k < 2; ++k) {
        // Cells at most 120 pixels high: one swept setting gives a strip, not tall columns.
        const double full = kHeight - 90 - 100;
        const double gridH = std::min(full, 120.0 * static_cast<double>(rows));
        const QRectF area(left + k * (panelW + gap), 90 + (full - gridH) / 2, panelW, gridH);
        font.setPixelSize(16);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), area.top() - 40, area.width(), 30), Qt::AlignCenter,
                   names[k]);
        font.setBold(false);
        font.setPixelSize(13);
        p.setFont(font);
        const double cw = area.width() / static_cast<double>(cols);
        const double ch = area.height() / static_cast<double>(rows);
        for (std::size_t y = 0; y < rows; ++y) {
            for (std::size_t x = 0; x < cols; ++x) {
                const double v = map.values[k][y * cols + x];
                // Low values light, high values dark, on one scale for both panels.
                const double t = hi > lo ? (v - lo) / (hi - lo) : 0.5;
                const QColor c = QColor::fromHsvF(0.6 - 0.6 * t, 0.25 + 0.6 * t, 1.0 - 0.35 * t);
                // Rows run upwards, as on a chart: the first value at the bottom.
                const QRectF cell(area.left() + cw * static_cast<double>(x),
                                  area.bottom() - ch * static_cast<double>(y + 1), cw, ch);
                p.fillRect(cell, c);
                p.setPen(QPen(Qt::white, 1));
                p.drawRect(cell);
                const double luma = 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
                p.setPen(luma < 0.5 ? Qt::white : Qt::black);
                p.drawText(cell, Qt::AlignCenter,
                           QString::fromStdString(map.cellText[k][y * cols + x]));
            }
        }
        p.setPen(Qt::black);
        for (std::size_t x = 0; x < cols; ++x) {
            p.drawText(QRectF(area.left() + cw * static_cast<double>(x), area.bottom() + 4, cw, 20),
                       Qt::AlignCenter, QString::fromStdString(map.xLabels[x]));
        }
        for (std::size_t y = 0; y < rows && k == 0; ++y) {
            p.drawText(QRectF(area.left() - 6 - labelW,
                              area.bottom() - ch * static_cast<double>(y + 1), labelW, ch),
                       Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(map.yLabels[y]));
        }
        font.setPixelSize(15);
        p.setFont(font);
        p.drawText(QRectF(area.left(), area.bottom() + 28, area.width(), 24), Qt::AlignCenter,
                   QString::fromStdString(map.xName));
        if (k == 0) {
            p.save();
            p.translate(18, area.center().y());
            p.rotate(-90);
            p.drawText(QRectF(-area.height() / 2, 0, area.height(), 24), Qt::AlignCenter,
                       QString::fromStdString(map.yName));
            p.restore();
        }
    }
    font.setPixelSize(14);
    p.setFont(font);
    p.drawText(QRectF(0, kHeight - 36, kWidth, 24), Qt::AlignCenter,
               QString::fromStdString(map.figure + "; darker cells: higher values"));
    p.end();
    Save(img, file);
}

} // namespace vostrel::sim
