// SPDX-License-Identifier: MIT
// The pictures drawn to PNG, SVG and PDF files or on a window's painter, and their writing.
#include "PlotCanvas.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPdfWriter>
#include <QtSvg/QSvgGenerator>

#include "Output.h"
#include "UsageError.h"

namespace vostrel::sim::plot {

// Turns one drawing callback into finished picture bytes or into strokes on a painter that the
// caller owns. Render sizes a device for the chosen format, runs the callback on a Canvas over it
// and returns the encoded bytes. Paint runs the same kind of callback on a live painter, shrinking
// the picture when the space is too small. Write picks the format from the file name, asks its
// callback for the bytes and hands them on to be written.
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
        // A painter cannot start on a null image, such as a QImage of zero size, so that case ends
        // here and not as an empty picture.
        QPainter p(&device);
        if (!p.isActive()) {
            throw UsageError("--plot: cannot make the picture");
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, size.width(), size.height()), Qt::white);
        // The ratio comes from the rounded size, not from scale, so the drawing fills the device
        // exactly: 333.3 wide at scale 1.5 gives 500 pixels, a factor of 500 / 333.3.
        p.scale(static_cast<double>(size.width()) / own.width(),
                static_cast<double>(size.height()) / own.height());
        Canvas c(p, own.width(), own.height());
        draw(c);
        // Ending the painter completes the SVG or PDF in the buffer.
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
        // Qt derives the stated physical size from this, and at 96 per inch one unit is one CSS
        // pixel.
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
    // Written as a negation so that NaN is turned away too; layout is then left untouched.
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return;
    }
    const double w = std::max(size.width(), static_cast<double>(kSmallestPlot.width));
    const double h = std::max(size.height(), std::max(minHeight, 1.0 * kSmallestPlot.height));
    const PlotFrame frame = FrameFor(
        PlotSize{static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))}, h, minHeight);
    // 1 when the space is large enough; at half the smallest width it is at most 0.5, and the
    // smaller ratio keeps both directions inside.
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
    // The picture is rendered before the write starts, so a failed drawing leaves an existing file
    // alone.
    WriteFileReplacing(file, render(*format), "--plot");
}

} // namespace vostrel::sim::plot
