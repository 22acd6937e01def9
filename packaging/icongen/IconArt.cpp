#include "IconArt.h"

#include <QColor>

#include <algorithm>

namespace vostrel::icons {

QImage KeyOutBackground(const QImage& picture) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull()) {
        return out;
    }
    const QRgb key = out.pixel(0, out.height() - 1) | 0xff000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] | 0xff000000u) == key) {
                line[x] = 0;
            }
        }
    }
    return out;
}

QRect OpaqueBounds(const QImage& image) {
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
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

// The visible part of the picture centred on a transparent square canvas.
QImage SquareCanvas(const QImage& picture) {
    const QImage keyed = KeyOutBackground(picture);
    const QRect bounds = OpaqueBounds(keyed);
    if (bounds.isEmpty()) {
        return {};
    }
    const int side = std::max(bounds.width(), bounds.height());
    QImage canvas(side, side, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    const int dx = (side - bounds.width()) / 2;
    const int dy = (side - bounds.height()) / 2;
    for (int y = 0; y < bounds.height(); ++y) {
        for (int x = 0; x < bounds.width(); ++x) {
            canvas.setPixel(dx + x, dy + y, keyed.pixel(bounds.left() + x, bounds.top() + y));
        }
    }
    return canvas;
}

} // namespace

QImage MakeIcon(const QImage& picture, int size) {
    if (size <= 0) {
        return {};
    }
    QImage canvas = SquareCanvas(picture);
    if (canvas.isNull()) {
        return {};
    }
    canvas = canvas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int side = canvas.width();
    if (size > side) {
        // Blow the pixels up whole first, so that a large icon keeps the picture's sharp pixels
        // and only the last, downward step blends them.
        const int factor = (size + side - 1) / side;
        canvas = canvas.scaled(side * factor, side * factor, Qt::IgnoreAspectRatio,
                               Qt::FastTransformation);
    }
    QImage icon = canvas.width() == size
                      ? canvas
                      : canvas.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return icon.convertToFormat(QImage::Format_ARGB32);
}

QString MakeSvg(const QImage& picture) {
    const QImage canvas = SquareCanvas(picture);
    const int side = canvas.width();
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                 "height=\"%1\" viewBox=\"0 0 %1 %1\" "
                                 "shape-rendering=\"crispEdges\">\n")
                      .arg(side);
    for (int y = 0; y < side; ++y) {
        int x = 0;
        while (x < side) {
            const QRgb colour = canvas.pixel(x, y);
            int end = x + 1;
            while (end < side && canvas.pixel(end, y) == colour) {
                ++end;
            }
            if (qAlpha(colour) != 0) {
                svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" "
                                      "fill=\"%4\"/>\n")
                           .arg(x)
                           .arg(y)
                           .arg(end - x)
                           .arg(QColor(colour).name(QColor::HexRgb));
            }
            x = end;
        }
    }
    svg += QStringLiteral("</svg>\n");
    return svg;
}

} // namespace vostrel::icons
