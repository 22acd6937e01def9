// SPDX-License-Identifier: MIT
#pragma once
// What assistive technology learns of every widget, put right where Qt falls short:
// - positions in the screen's own pixels: at a window scale other than 1 (QT_SCALE_FACTOR, a
//   high-resolution screen) Qt reports them in the unscaled pixels of its widgets, so a screen
//   reader's or a magnifier's click on a reported place lands elsewhere;
// - an edit box bound to an up-down control is a spin box with its value and its range.
//
// Every widget's interface is Qt's own (or its class's factory's), wrapped: only the position
// and, for a bound edit box, the value are the wrapper's.

namespace vostrel {

// Installs the wrapping and makes it the first factory asked (after installing the components'
// own). Call it before the first widget is made: Qt makes a widget's interface as soon as the
// widget reports a change, whether or not assistive technology listens. Calling it again moves
// it to the front again.
void InstallScreenPixelAccessibility();

} // namespace vostrel
