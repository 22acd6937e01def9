// SPDX-License-Identifier: MIT
#pragma once
// Positions for assistive technology in the screen's own pixels. Widgets work in pixels that
// the window's scale (QT_SCALE_FACTOR, a high-resolution screen) enlarges; a screen reader or a
// magnifier clicks in the pixels of the screen itself.

#include <QPoint>
#include <QRect>

class QWidget;

namespace vostrel {

// The scale from the widget's pixels to the screen's (1 for a widget without a window).
double ScreenScale(const QWidget* widget);
// A rectangle in global widget pixels, in screen pixels; and a screen point back in global
// widget pixels. Both round as the windowing system places the window itself.
QRect ToScreenPixels(const QWidget* widget, const QRect& global);
QPoint FromScreenPixels(const QWidget* widget, const QPoint& screen);

// The name of a dynamic property set on a widget whose accessible children already report
// screen pixels (and whose childAt takes them).
inline constexpr char kScreenPixelChildren[] = "vostrelScreenPixelChildren";

} // namespace vostrel
