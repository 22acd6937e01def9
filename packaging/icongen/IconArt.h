#pragma once

// The application icon is drawn from the Auto button's picture: a small pixel-art roulette wheel
// whose background colour (the colour of its bottom-left pixel) is see-through.

#include <QImage>
#include <QRect>
#include <QString>

namespace vostrel::icons {

// The picture as ARGB32 with every pixel of the background colour fully transparent. The
// background colour is taken from the bottom-left pixel, as the button draws it.
QImage KeyOutBackground(const QImage& picture);

// The smallest rectangle holding every pixel that is not fully transparent (empty when none).
QRect OpaqueBounds(const QImage& image);

// A square icon of size x size pixels: the picture's visible part, centred on a transparent
// square with its aspect ratio kept, scaled smoothly. Scaling works on premultiplied alpha so
// that no trace of the background colour bleeds into the edges. Returns ARGB32.
QImage MakeIcon(const QImage& picture, int size);

// The visible part of the picture as SVG, one rectangle per run of equal pixels in a row, on a
// square canvas, so it stays crisp at any size.
QString MakeSvg(const QImage& picture);

} // namespace vostrel::icons
