// SPDX-License-Identifier: MIT
// The canvas's own bookkeeping: colours, fonts and wrapped texts, the marks and boxes it keeps
// for the layout checks, and the titles.
#include "PlotCanvas.h"

namespace vostrel::sim::plot {

// Other breaks out of the switch to the grey at the end, and so would a value that matches none of
// the cases.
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
    // The cast drops the fraction, so 14.9 gives a font of 14 pixels.
    f.setPixelSize(static_cast<int>(px));
    f.setBold(bold);
    return f;
}

void Canvas::Mark(const QRectF& r, const char* what) {
    QRectF box = r.normalized();
    // Without a clip the box is kept as it is. With one, the part inside is kept and a box wholly
    // outside is dropped, since nothing of it shows and a label may go there.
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
        // Normalised before it grows, since pushing out the edges of a rectangle with swapped
        // corners would shrink it. Equal points also come here and give a square as wide as the
        // pen.
        Mark(QRectF(a, b).normalized().adjusted(-half, -half, half, half), what);
        return;
    }
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    // A slanted line is cut up because one box around it would claim the empty corners too. From
    // (0, 0) to (30, 40) the length is 50, so n is 17 and each piece is about 2.9 pixels long. The
    // cap bounds the number of boxes for a huge line.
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
        // Each subpath is walked on its own, so no mark bridges the gap between two of them.
        for (qsizetype i = 1; i < poly.size(); ++i) {
            MarkLine(poly[i - 1], poly[i], pen, what);
        }
        if (poly.size() == 1) {
            MarkLine(poly[0], poly[0], pen, what);
        }
    }
}

// Touching counts as covering here: a box that ends at x = 10 is not clear of a mark that starts
// at 10. This also catches marks without any width or height.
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

// Fills each line greedily. Runs of spaces count as one, and a text without words gives no lines
// at all.
std::vector<QString> Wrap(const QString& text, const Metrics& m, double width) {
    std::vector<QString> lines;
    QString line;
    for (QString word : text.split(' ', Qt::SkipEmptyParts)) {
        while (m.Width(word) > width && word.size() > 1) {
            if (!line.isEmpty()) {
                lines.push_back(line);
                line.clear();
            }
            // At least one character is taken each time, so the loop ends even when a single one
            // is wider than the line. What is left of the word may share its line with the next
            // words.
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

// The tip is at the point and the body hangs 9 pixels below it, 10 wide. Nothing is recorded on a
// canvas, so the caller has to mark that box itself.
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

// Made on first use, since Qt needs its application object before fonts can be measured. It lives
// until the program ends, so TitleLines can hand out its address.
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
        // The 40 pixels leave 20 free on either side of a centred line.
        for (const QString& l : Wrap(Q(title[i]), m, width - 40)) {
            out.emplace_back(l, &m);
        }
    }
    return out;
}

// Repeats the steps of DrawTitle, 12 above and 2 after each line, then adds 8 below; change both
// together or the charts will run into the title. An empty title still takes 20.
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

} // namespace vostrel::sim::plot
