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

#include "Errors.h"
#include "FileSystem.h"
#include "Output.h"
#include "PosixFileSystem.h"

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

PlotEnvironment::PlotEnvironment() {
    qInstallMessageHandler(QuietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (QGuiApplication::instance() == nullptr) {
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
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
    const long long r = std::llround(v);
    const bool neg = r < 0;
    const unsigned long long mag =
        neg ? 0ull - static_cast<unsigned long long>(r) : static_cast<unsigned long long>(r);
    const std::string digits = std::to_string(mag);
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i != 0 && (n - i) % 3 == 0) {
            out += ',';
        }
        out += digits[static_cast<std::size_t>(i)];
    }
    return QString::fromStdString((neg ? "-" : "") + out);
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

// Axes, grid, labels and title around the plot area; maps values to pixels.
struct Frame {
    QRectF area;
    double x0, x1, y0, y1;

    double X(double v) const { return area.left() + (v - x0) / (x1 - x0) * area.width(); }
    double Y(double v) const { return area.bottom() - (v - y0) / (y1 - y0) * area.height(); }

    void Draw(QPainter& p, const QString& title, const QString& xLabel, const QString& yLabel,
              bool zeroLine) const {
        QFont font = p.font();
        font.setPixelSize(14);
        p.setFont(font);
        const QFontMetrics fm(font);
        p.setPen(QPen(QColor(225, 225, 225), 1));
        const std::vector<double> xt = Ticks(x0, x1, 8, true);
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
        p.translate(24, area.center().y() + lm.horizontalAdvance(yLabel) / 2.0);
        p.rotate(-90);
        p.drawText(QPointF(0, lm.ascent()), yLabel);
        p.restore();
        QFont titleFont = font;
        titleFont.setPixelSize(20);
        titleFont.setBold(true);
        p.setFont(titleFont);
        const QFontMetrics tm(titleFont);
        p.drawText(QPointF(kWidth / 2.0 - tm.horizontalAdvance(title) / 2.0, 16 + tm.ascent()),
                   title);
        p.setFont(font);
    }
};

struct LegendItem {
    QString text;
    QColor color;
    bool marker; // a breakdown triangle instead of a line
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
        if (items[i].marker) {
            DrawMarker(p, QPointF(box.left() + 22, y - 5), items[i].color);
        } else {
            p.setPen(QPen(items[i].color, 3));
            p.drawLine(QPointF(box.left() + 8, y), QPointF(box.left() + 36, y));
        }
        p.setPen(Qt::black);
        p.drawText(QPointF(box.left() + 44, y + fm.ascent() / 2.0 - 2), items[i].text);
    }
}

// Through the same writer as a statistics file: the picture replaces the file whole or not at all.
std::string Save(const QImage& img, const std::string& file) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !img.save(&buffer, "PNG")) {
        return "cannot make the picture";
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(png.constData());
    try {
        PosixFileSystem fs;
        WriteWholeFile(fs, file, std::vector<std::uint8_t>(data, data + png.size()));
    } catch (const Error& e) {
        return "cannot write '" + Printable(file, 200) + "': " + e.what();
    }
    return {};
}

QImage NewImage() {
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

const QRectF kArea(110, 60, kWidth - 110 - 40, kHeight - 60 - 90);

} // namespace

std::string WriteGamePlot(const std::string& file, const SeriesRecorder& series,
                          const std::string& title, const std::string& xLabel) {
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
    f.Draw(p, QString::fromStdString(title), QString::fromStdString(xLabel), "Actual win", true);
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
               {{"Martingale", kMartingale, false},
                {"Modified Martingale", kModified, false},
                {"breakdown", kBreakdown, true}},
               points);
    p.end();
    return Save(img, file);
}

std::string WriteDistributionPlot(const std::string& file, const std::vector<std::int64_t>& d,
                                  const std::vector<std::int64_t>& r, const std::string& title) {
    QImage img = NewImage();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    std::int64_t lo = 0, hi = 0;
    bool any = false;
    for (const auto* v : {&d, &r}) {
        for (std::int64_t x : *v) {
            lo = any ? std::min(lo, x) : x;
            hi = any ? std::max(hi, x) : x;
            any = true;
        }
    }
    // Results move in steps (of the starting bet, of the hedge): bins a whole number of steps
    // wide, at most 60 of them, so that no bin catches more steps than its neighbours.
    std::uint64_t step = 0;
    for (const auto* v : {&d, &r}) {
        for (std::int64_t x : *v) {
            step = std::gcd(step, static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(lo));
        }
    }
    const long double unit = step == 0 ? 1.0L : static_cast<long double>(step);
    const long double span =
        (static_cast<long double>(hi) - static_cast<long double>(lo)) / unit + 1;
    const long double perBin = std::ceil(span / 60);
    const long double width = perBin * unit;
    const auto bins = static_cast<std::int64_t>(std::ceil(span / perBin));
    std::vector<std::uint64_t> cd(static_cast<std::size_t>(bins), 0), cr(cd);
    auto bin = [&](std::int64_t x) {
        const auto k = static_cast<std::int64_t>(
            (static_cast<long double>(x) - static_cast<long double>(lo)) / width);
        return static_cast<std::size_t>(std::clamp<std::int64_t>(k, 0, bins - 1));
    };
    for (std::int64_t x : d) {
        ++cd[bin(x)];
    }
    for (std::int64_t x : r) {
        ++cr[bin(x)];
    }
    std::uint64_t top = 1;
    for (std::size_t i = 0; i < cd.size(); ++i) {
        top = std::max({top, cd[i], cr[i]});
    }
    const double x0 = static_cast<double>(lo);
    const double x1 = static_cast<double>(static_cast<long double>(lo) + width * bins);
    const Frame f{kArea, x0, x1, 0, static_cast<double>(top) * 1.08};
    f.Draw(p, QString::fromStdString(title), "Final actual win", "Games", false);
    for (std::size_t i = 0; i < cd.size(); ++i) {
        const double a = f.X(static_cast<double>(lo + static_cast<long double>(i) * width));
        const double b = f.X(static_cast<double>(lo + static_cast<long double>(i + 1) * width));
        const double mid = (a + b) / 2;
        const double gap = std::min(1.5, (b - a) * 0.1);
        p.fillRect(QRectF(QPointF(a + gap, f.Y(static_cast<double>(cd[i]))), QPointF(mid, f.Y(0))),
                   kMartingale);
        p.fillRect(QRectF(QPointF(mid, f.Y(static_cast<double>(cr[i]))), QPointF(b - gap, f.Y(0))),
                   kModified);
    }
    auto median = [](std::vector<std::int64_t> v) {
        if (v.empty()) {
            return 0.0;
        }
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 == 1 ? static_cast<double>(v[n / 2])
                          : (static_cast<double>(v[n / 2 - 1]) + static_cast<double>(v[n / 2])) / 2;
    };
    const double md = median(d), mr = median(r);
    p.setPen(QPen(kMartingale.darker(140), 2, Qt::DashLine));
    p.drawLine(QPointF(f.X(md), kArea.top()), QPointF(f.X(md), kArea.bottom()));
    p.setPen(QPen(kModified.darker(140), 2, Qt::DashLine));
    p.drawLine(QPointF(f.X(mr), kArea.top()), QPointF(f.X(mr), kArea.bottom()));
    DrawLegend(p, kArea,
               {{"Martingale (median " + Grouped(md) + ", dashed)", kMartingale, false},
                {"Modified Martingale (median " + Grouped(mr) + ", dashed)", kModified, false}});
    p.end();
    return Save(img, file);
}

} // namespace vostrel::sim
