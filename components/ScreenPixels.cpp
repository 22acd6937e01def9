// SPDX-License-Identifier: MIT
#include "ScreenPixels.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace vostrel {

namespace {

// Converts positions between global widget pixels and screen pixels by the window's device pixel
// ratio. Both directions take the ratio from ScreenScale, hand back their input unchanged at a
// ratio of 1, and otherwise scale only the offset from the screen's top-left corner. A widget
// without a window handle counts as ratio 1.
const QWindow* WindowOf(const QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    const QWidget* top = widget->window();
    return top != nullptr ? top->windowHandle() : nullptr;
}

// The screen's top-left corner, the same point in both kinds of pixels.
QPoint Origin(const QWindow* window) {
    return window != nullptr && window->screen() != nullptr ? window->screen()->geometry().topLeft()
                                                            : QPoint();
}

} // namespace

double ScreenScale(const QWidget* widget) {
    const QWindow* window = WindowOf(widget);
    const double scale = window != nullptr ? window->devicePixelRatio() : 1.0;
    // Keeps the result above 0, since FromScreenPixels divides by it.
    return scale > 0 ? scale : 1.0;
}

QRect ToScreenPixels(const QWidget* widget, const QRect& global) {
    const double scale = ScreenScale(widget);
    if (scale == 1.0) {
        return global;
    }
    const QPoint origin = Origin(WindowOf(widget));
    const QPointF at = QPointF(global.topLeft() - origin) * scale;
    // Position and size round separately: at scale 1.5 and origin 0, left 3 and width 3 both
    // become 5.
    return {QPoint(qRound(at.x()), qRound(at.y())) + origin,
            QSize(qRound(global.width() * scale), qRound(global.height() * scale))};
}

QPoint FromScreenPixels(const QWidget* widget, const QPoint& screen) {
    const double scale = ScreenScale(widget);
    if (scale == 1.0) {
        return screen;
    }
    const QPoint origin = Origin(WindowOf(widget));
    // Floor, unlike a cast, also goes down for negative offsets: -1 at scale 2 gives -0.5, then
    // -1.
    const QPointF at = QPointF(screen - origin) / scale;
    // The widget pixel that holds the screen pixel.
    return QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))) +
           origin;
}

} // namespace vostrel
