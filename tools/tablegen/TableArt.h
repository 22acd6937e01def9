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

struct TablePictures {
    IndexedPicture Table{kTableWidth, kTableHeight};
    IndexedPicture Mask{kTableWidth, kTableHeight};
};

TablePictures DrawTablePictures(const QString& fontFamily);
IndexedPicture DrawAutoPicture();

} // namespace vostrel::tablegen
