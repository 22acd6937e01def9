// SPDX-License-Identifier: MIT
#include "IconArt.h"

#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

#include <algorithm>

namespace vostrel::icons {

// The limits start inverted, left and top past the far edge and right and bottom at -1, so the
// first visible pixel sets all four.
QRect OpaqueBounds(const QImage& image) {
    // One known 32-bit layout lets each scan line be read as QRgb, whatever format the caller
    // passed.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    // Both corners are inclusive: a lone pixel at (3, 3) gives a 1 x 1 rectangle.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage RenderIcon(const QByteArray& svg, int size) {
    if (size <= 0) {
        return {};
    }
    QSvgRenderer renderer(svg);
    const QSizeF box = renderer.viewBoxF().size();
    // An empty box must stop here, since the scale below divides by its longer side.
    if (!renderer.isValid() || box.isEmpty()) {
        return {};
    }
    // Premultiplied, so that antialiased edges blend with nothing but transparency.
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    // The longer side fills the square: a 40 x 32 box at size 16 has scale 0.4 and is drawn 16 x
    // 12.8, leaving 1.6 pixels above and below.
    const qreal scale = size / std::max(box.width(), box.height());
    const QSizeF drawn = box * scale;
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&icon);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(
            &painter,
            QRectF(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn));
    }
    if (OpaqueBounds(icon).isEmpty()) {
        return {};
    }
    return icon.convertToFormat(QImage::Format_ARGB32);
}

} // namespace vostrel::icons
