// SPDX-License-Identifier: MIT
// TMgrid's painting: lines, cell backgrounds and texts.
#include "Cologrid.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vostrel {

// --- painting --------------------------------------------------------------------------------

namespace {

// Where the painter puts grid coordinates on the screen's pixels. At a fractional scale a
// line of one grid pixel would cover one or two screen pixels by where it falls; lines are
// given one width in screen pixels instead, and the cells fill what lies between them.
struct ScreenPixels {
    qreal scale = 1, dx = 0, dy = 0;

    explicit ScreenPixels(const QPainter& painter) {
        const QTransform t = painter.deviceTransform();
        scale = t.m11() > 0 ? t.m11() : 1;
        dx = t.dx();
        dy = t.dy();
    }
    int X(int x) const { return qRound(dx + scale * x); }
    int Y(int y) const { return qRound(dy + scale * y); }
    int Width(int w) const { return w <= 0 ? 0 : std::max(1, qRound(scale * w)); }
    // Screen pixels [x0, x1) x [y0, y1) in the painter's coordinates.
    QRectF Area(int x0, int y0, int x1, int y1) const {
        return {(x0 - dx) / scale, (y0 - dy) / scale, (x1 - x0) / scale, (y1 - y0) / scale};
    }
};

} // namespace

// The screen pixels of a cell: from the end of the line before it to the start of the line
// after it.
QRectF TMgrid::CellArea(const QPainter& painter, int col, int row, const QRect& cell) const {
    const ScreenPixels px(painter);
    const int vw = VertLineWidth();
    const int hw = HorzLineWidth();
    const int left = col > 0 && vw > 0 ? px.X(cell.left() - vw) + px.Width(vw) : px.X(cell.left());
    const int top = row > 0 && hw > 0 ? px.Y(cell.top() - hw) + px.Width(hw) : px.Y(cell.top());
    return px.Area(left, top, std::max(left, px.X(cell.right() + 1)),
                   std::max(top, px.Y(cell.bottom() + 1)));
}

void TMgrid::paintEvent(QPaintEvent* event) {
    const QRegion region = event->region();
    QPainter painter(this);
    if (!doubleBuffered_) {
        painter.setClipRegion(region);
        PaintArea(painter, region);
        return;
    }
    QRect bounds = region.boundingRect();
    const qreal dpr = painter.deviceTransform().m11(); // the screen's scale, also when rendered
    // The buffer starts on a whole screen pixel, so that every repaint puts the lines on the
    // same screen pixels (at a scale of 1.5 every second grid pixel, at 1.25 every fourth).
    for (int i = 0; i < 4 && std::abs(bounds.left() * dpr - std::round(bounds.left() * dpr)) > 1e-6;
         ++i)
        bounds.setLeft(bounds.left() - 1);
    for (int i = 0; i < 4 && std::abs(bounds.top() * dpr - std::round(bounds.top() * dpr)) > 1e-6;
         ++i)
        bounds.setTop(bounds.top() - 1);
    QImage buffer((QSizeF(bounds.size()) * dpr).toSize(), QImage::Format_RGB32);
    buffer.setDevicePixelRatio(dpr);
    // Fonts are sized for the widget's resolution, not the image's default one.
    buffer.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    buffer.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    {
        QPainter offscreen(&buffer);
        offscreen.translate(-bounds.topLeft());
        offscreen.setClipRegion(region);
        offscreen.setFont(font());
        PaintArea(offscreen, region);
    }
    painter.setClipRegion(region);
    painter.drawImage(bounds.topLeft(), buffer);
}

void TMgrid::PaintArea(QPainter& painter, const QRegion& region) {
    const QRect bounds = region.boundingRect();
    painter.setBrushOrigin(0, 0);
    painter.fillRect(bounds, ColorFromTColor(color_, palette()));

    const QPoint origin = contentsRect().topLeft();
    const QRect client = bounds.translated(-origin);
    if (client.left() < colLefts_.back() && client.top() < rowTops_.back() && client.right() >= 0 &&
        client.bottom() >= 0) {
        const int c0 = std::max(0, ColAt(std::max(0, client.left())));
        const int r0 = std::max(0, RowAt(std::max(0, client.top())));
        int c1 = ColAt(client.right());
        int r1 = RowAt(client.bottom());
        if (c1 < 0)
            c1 = colCount_ - 1;
        if (r1 < 0)
            r1 = rowCount_ - 1;
        // Text runs right and down from its cell, so cells left of or above the area may reach
        // into it.
        const int overhang = QFontMetrics(font(), this).height() * 2 + 4;
        const int rStart = std::max(0, RowAt(std::max(0, client.top() - overhang)));

        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                PaintLines(painter, c, r);

        for (int r = rStart; r <= r1; ++r) {
            for (int c = 0; c <= c1; ++c) {
                const QRect cell = CellRect(c, r);
                if (region.intersects(cell)) {
                    DrawCell(painter, c, r, cell);
                    continue;
                }
                const QString& text =
                    cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(colCount_) +
                           static_cast<std::size_t>(c)];
                if (!text.isEmpty()) {
                    const QRect extent = TextExtent(c, r, text);
                    if (!extent.isEmpty() && region.intersects(extent))
                        DrawCell(painter, c, r, cell);
                }
            }
        }
    }
    drawFrame(&painter);
}

void TMgrid::PaintLines(QPainter& painter, int col, int row) {
    const int vw = VertLineWidth();
    const int hw = HorzLineWidth();
    if (vw == 0 && hw == 0)
        return;
    const QRect cell = CellRect(col, row);
    const bool fixed = IsFixed(col, row);
    QColor lineColor;
    if (fixed) {
        lineColor = ColorFromTColor(fixedColor_, palette());
    } else {
        const QColor background = ColorFromTColor(color_, palette());
        lineColor =
            background == QColor(192, 192, 192) ? QColor(128, 128, 128) : QColor(192, 192, 192);
    }
    const QColor black(Qt::black);
    const QColor vertical = fixed && (options_ & goFixedVertLine) ? black : lineColor;
    const QColor horizontal = fixed && (options_ & goFixedHorzLine) ? black : lineColor;
    const ScreenPixels px(painter);
    const QRectF area = CellArea(painter, col, row, cell);
    const int left = px.X(cell.right() + 1);
    const int top = px.Y(cell.bottom() + 1);
    const int cellLeft = qRound(px.dx + px.scale * area.left());
    const int cellTop = qRound(px.dy + px.scale * area.top());
    if (vw > 0)
        painter.fillRect(px.Area(left, cellTop, left + px.Width(vw), top + px.Width(hw)), vertical);
    if (hw > 0)
        painter.fillRect(px.Area(cellLeft, top, left, top + px.Width(hw)), horizontal);
}

TMgrid::FittedText TMgrid::Fit(const QString& text, const QFont& font, int cellWidth) const {
    FittedText fitted{text, 1};
    if (!fitText_ || text.isEmpty()) {
        return fitted;
    }
    const QFontMetricsF fm(font, this);
    const qreal room = std::max(1, cellWidth - 4);
    const qreal width = fm.horizontalAdvance(text);
    if (width <= room) {
        return fitted;
    }
    if (width * kMinTextSqueeze > room) {
        // The start of the text and an ellipsis, so that no reader takes it for the whole.
        fitted.text = fm.elidedText(text, Qt::ElideRight, room / kMinTextSqueeze);
    }
    const qreal shown = fm.horizontalAdvance(fitted.text);
    fitted.squeeze = shown > room ? std::max(kMinTextSqueeze, room / shown) : 1.0;
    return fitted;
}

void TMgrid::DrawCell(QPainter& painter, int col, int row, const QRect& rect) {
    // What the paint loop sets before each cell: the grid's font and the text colour of a
    // selected or an ordinary cell.
    QFont cellFont = font();
    QColor textColor =
        ColorFromTColor(ShownSelected(col, row) ? clHighlightText : fontColor_, palette());

    const bool fixed = IsFixed(col, row);
    QBrush brush;
    if (fixed) {
        brush = borderPattern_.isNull() ? QBrush(ColorFromTColor(borderColor_, palette()))
                                        : QBrush(borderPattern_);
        textColor = QColor(Qt::black);
    } else if (row % 2 != 0) {
        brush = oddRowPattern_.isNull() ? QBrush(ColorFromTColor(oddRowColor_, palette()))
                                        : QBrush(oddRowPattern_);
    } else {
        brush = evenRowPattern_.isNull() ? QBrush(ColorFromTColor(evenRowColor_, palette()))
                                         : QBrush(evenRowPattern_);
    }
    const QRectF area = CellArea(painter, col, row, rect);
    painter.fillRect(area, brush);

    if (onSetting_) {
        bool bold = cellFont.bold();
        bool italic = cellFont.italic();
        bool underline = cellFont.underline();
        int fcolor = -1;
        onSetting_(row, col, fcolor, bold, italic, underline);
        if (fcolor >= 0)
            textColor = ColorFromTColor(fcolor, palette());
        cellFont.setBold(bold);
        cellFont.setItalic(italic);
        cellFont.setUnderline(underline);
        cellFont.setStrikeOut(false);
    }

    const QString& text =
        cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(colCount_) +
               static_cast<std::size_t>(col)];
    if (!text.isEmpty()) {
        painter.setFont(cellFont);
        painter.setPen(textColor);
        const QFontMetrics fm(cellFont, this);
        const QPoint at(rect.left() + 2, rect.top() + 2 + fm.ascent());
        const FittedText fitted = Fit(text, cellFont, rect.width());
        if (fitted.squeeze < 1) {
            painter.save();
            painter.translate(at);
            painter.scale(fitted.squeeze, 1);
            painter.drawText(QPoint(0, 0), fitted.text);
            painter.restore();
        } else {
            painter.drawText(at, fitted.text);
        }
    }

    if (fixed && ctl3D_ && rect.width() > 0 && rect.height() > 0) {
        // Raised edges one grid pixel wide, as whole screen pixels along the cell's own.
        const ScreenPixels px(painter);
        const int l = qRound(px.dx + px.scale * area.left());
        const int t = qRound(px.dy + px.scale * area.top());
        const int r = qRound(px.dx + px.scale * area.right());
        const int b = qRound(px.dy + px.scale * area.bottom());
        const int w = px.Width(1);
        const QColor light = ColorFromTColor(clBtnHighlight, palette());
        const QColor shadow = ColorFromTColor(clBtnShadow, palette());
        painter.fillRect(px.Area(l, t, r, t + w), light);
        painter.fillRect(px.Area(l, t, l + w, b), light);
        painter.fillRect(px.Area(l, b - w, r, b), shadow);
        painter.fillRect(px.Area(r - w, t, r, b), shadow);
    }

    if (isEnabled() && hasFocus() && col == col_ && row == row_ && rect.width() > 1 &&
        rect.height() > 1) {
        // A dotted rectangle that inverts what is under it, as the platform's focus mark does.
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        QPen pen(Qt::white);
        pen.setWidth(0);
        pen.setDashPattern({1.0, 1.0});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

} // namespace vostrel
