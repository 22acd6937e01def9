// SPDX-License-Identifier: MIT
#pragma once
// The pictures and data blocks compiled into the program: the roulette table picture, its mask,
// the Auto button picture and the table's "Spots" and "MaskItems" blocks, under ":/vostrel/".
// vostrel_resources is a static library, so its compiled resource data is only linked in when
// something refers to it: call InitVostrelResources() once before the first load (the loaders
// below do it themselves).

#include <QByteArray>
#include <QImage>
#include <QString>

// Registers the resource data (Q_INIT_RESOURCE); calling it again does no harm.
void InitVostrelResources();

namespace vostrel {

class THotSpots;

inline constexpr const char* kTablePicturePath = ":/vostrel/table.bmp";
inline constexpr const char* kTableMaskPath = ":/vostrel/tablemask.bmp";
inline constexpr const char* kAutoPicturePath = ":/vostrel/auto.bmp";
inline constexpr const char* kTableSpotsPath = ":/vostrel/spots.bin";
inline constexpr const char* kTableMaskItemsPath = ":/vostrel/maskitems.bin";

// The bytes of a resource; throws std::runtime_error when it is missing.
QByteArray LoadResourceBytes(const char* path);
// The picture of a resource (8-bit palette pictures load as QImage::Format_Indexed8); throws
// std::runtime_error when it is missing or not a picture.
QImage LoadResourceImage(const char* path);

QImage LoadTablePicture();
QImage LoadTableMask();
QImage LoadAutoPicture();

// The same pictures drawn for a finer screen, at each of the scales below: the layout's
// geometry on scale x scale as many pixels, so that they stay sharp there.
inline constexpr double kPictureScales[] = {1.25, 1.5, 2.0};
QImage LoadTablePicture(double scale);
QImage LoadTableMask(double scale);
QImage LoadAutoPicture(double scale);
// Replaces the list's spots with the table's 37 (spot n is number n) through the list's own
// readers, "Spots" first, then "MaskItems".
void LoadTableHotSpots(THotSpots& spots);

} // namespace vostrel
