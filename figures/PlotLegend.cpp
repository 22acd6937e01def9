// SPDX-License-Identifier: MIT
// The legend: its shape, a free place inside the chart or else beside or below it, its drawing.
#include "PlotCanvas.h"

#include <QtGui/QPicture>

namespace vostrel::sim::plot {

// Lays out a chart's legend and finds room for it. ChartWithLegend drives the rest: it runs the
// chart's draw callback on a throwaway canvas to learn its entries and marks, has ShapeLegend wrap
// and place the texts, asks LegendSpot for a clear box among those marks, then draws on the real
// canvas, legend last. When no box is clear, the legend goes beside or below a smaller chart.
// ShapeLegend and DrawLegendAt share the row height and the offsets inside the box, so a change in
// one has to be matched in the other.
LegendShape ShapeLegend(const std::vector<LegendItem>& items, double width, double height,
                        bool outside) {
    const Metrics& m = LegendFont();
    const double rowH = m.Height() + 5;
    LegendShape shape;
    std::size_t lines = 0;
    double textW = 0;
    for (const LegendItem& it : items) {
        // 58 is the 52 a column adds to its text plus the 6 the box adds, so one column of texts
        // at this limit just fills the width allowed.
        shape.texts.push_back(Wrap(it.text, m, (outside ? width : width * 0.7) - 58));
        lines += shape.texts.back().size();
        textW = std::max(textW, Widest(shape.texts.back(), m));
    }
    shape.colW = textW + 52;
    std::size_t columns = 1;
    if (outside) {
        // The inner max keeps the upper bound at 1 for an empty list; std::clamp needs its bounds
        // in order.
        columns = std::clamp<std::size_t>(static_cast<std::size_t>((width - 6) / shape.colW), 1,
                                          std::max<std::size_t>(1, items.size()));
    } else {
        // Adds columns until the rows fit. With rows of 20, 12 lines and a height of 174, one
        // column needs 250 of the 150 there is, two need 130.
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
        // An entry longer than perColumn stays at the top of its column, and the last column takes
        // whatever is left. Three entries of 2 lines in 2 columns give perColumn 3 and the places
        // (0,0), (1,0), (1,2), so 4 rows are used.
        if (row != 0 && row + t.size() > perColumn && column + 1 < columns) {
            ++column;
            row = 0;
        }
        shape.place.emplace_back(column, row);
        row += t.size();
        rowsUsed = std::max(rowsUsed, row);
    }
    // Counts the columns really filled, which can be fewer than were planned.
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
            // The rank outweighs j * 5 + i, which is at most 24, so the keys are distinct: top
            // left 0, top right 1, bottom left 5, top centre 102.
            const int rank = (i < 2 && j < 2) ? 0 : (i < 2 || j < 2) ? 1 : 2;
            spots.emplace_back(rank * 100 + j * 5 + i, QRectF(xs[i], ys[j], w, h));
        }
    }
    std::stable_sort(spots.begin(), spots.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [rank, r] : spots) {
        // A little air around the box, so that no curve touches its edge.
        const QRectF near = r.adjusted(-3, -3, 3, 3);
        // The size check above lets through boxes that stick out at a corner: in an area 200 wide,
        // a box of 191 placed 10 in ends at 201, while centred it fits.
        if (area.contains(r) && c.ClearOfMarks(near) && c.Clear(r)) {
            return r;
        }
    }
    return std::nullopt;
}

// Only the top left of at is used; the size comes from shape. The shape must have been made from
// as many items, in the same order, since both are indexed alike.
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
            // The brush has to be off here, or drawRect would paint over the fill; the cases that
            // set a brush therefore clear it again.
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
            // The 2.5 is half of what rowH adds to the font's height. Further lines of an entry
            // follow below its swatch.
            c.Text(left + 44, top + 2.5 + rowH * static_cast<double>(l), shape.texts[i][l], m);
        }
    }
}

// The callback runs two or three times but just once on c, so it must draw only on the canvas it
// is handed and return the same entries each time.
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
        // The height argument plays no part in an outside legend, hence 0.
        shape = ShapeLegend(guess.items, panel.width() / 3, 0, true);
        if (shape.height <= panel.height() - 20) {
            // The chart gives up the legend's width and a gap of 12, so the legend ends at the
            // panel's right edge.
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

} // namespace vostrel::sim::plot
