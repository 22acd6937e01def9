// SPDX-License-Identifier: MIT
#pragma once
// The pictures of the roulette table: the green table, its grey negative (the mask from which
// the highlight of a field is taken) and the wheel on the Auto button. Drawn without
// antialiasing from fixed geometry and one font file, so the output is the same on every run.

#include "Bmp8.h"

#include <QString>

namespace vostrel::tablegen {

inline constexpr int kTableWidth = 193;
inline constexpr int kTableHeight = 368;
inline constexpr int kAutoWidth = 34;
inline constexpr int kAutoHeight = 32;

// The font file of the digits; throws std::runtime_error when it cannot be loaded. Needs a
// QGuiApplication.
QString LoadDigitFontFamily();

// The screen scales other than 1 for which the pictures are also drawn, so that they stay sharp
// there; their files are named "table@1.5x.png" and so on.
inline constexpr double kPictureScales[] = {1.25, 1.5, 2.0};

// The size of a picture of w x h pixels drawn at a scale, as the screen rounds it.
int ScaledLength(int length, double scale);

struct TablePictures {
    explicit TablePictures(double scale = 1.0)
        : Table(ScaledLength(kTableWidth, scale), ScaledLength(kTableHeight, scale)),
          Mask(ScaledLength(kTableWidth, scale), ScaledLength(kTableHeight, scale)) {}
    IndexedPicture Table;
    IndexedPicture Mask;
};

// The same layout at every scale: at 1 the pictures of the layout's own pixels, at another
// scale the same geometry drawn anew on the finer pixels (not the small picture enlarged).
TablePictures DrawTablePictures(const QString& fontFamily, double scale = 1.0);
IndexedPicture DrawAutoPicture(double scale = 1.0);

} // namespace vostrel::tablegen
