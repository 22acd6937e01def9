// SPDX-License-Identifier: MIT
#pragma once

// The application icon is drawn from vector pictures of the roulette wheel (SVG): a detailed one
// for the large sizes and a simpler one, with fewer and wider pockets, for the small sizes where
// the detailed one would blur into brown.

#include <QByteArray>
#include <QImage>
#include <QRect>

namespace vostrel::icons {

// The smallest rectangle holding every pixel that is not fully transparent (empty when none).
QRect OpaqueBounds(const QImage& image);

// The SVG drawn afresh at size x size pixels on a transparent square, its picture centred with
// its aspect ratio kept and antialiased. Returns ARGB32, or a null image when the SVG cannot be
// read, draws nothing visible, or the size is not positive.
QImage RenderIcon(const QByteArray& svg, int size);

} // namespace vostrel::icons
