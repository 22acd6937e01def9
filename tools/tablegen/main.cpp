// SPDX-License-Identifier: MIT
// vostrel-tablegen OUTDIR: draws the table picture, its mask and the Auto button picture (also
// for finer screens, at the scales of kPictureScales), and writes the table's hot-spot blocks,
// into OUTDIR. The files in resources/ are its output.

#include "Bmp8.h"
#include "HotImage.h"
#include "TableArt.h"
#include "TableSpots.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Draws the roulette pictures, builds the hot-spot blocks and writes all of them into a directory
// that must already exist. Each picture goes from its drawing function to an encoder that returns
// bytes in memory, and from there through WriteFile to disk. The layout's own size is stored as
// BMP, the finer scales as PNG. A failure at any of these steps is thrown as an exception and
// caught in main, which prints it and returns 1; files written before that point stay where they
// are.
void WriteFile(const QDir& dir, const char* name, std::span<const std::uint8_t> bytes) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create " + file.fileName().toStdString());
    const auto size = static_cast<qint64>(bytes.size());
    // QFile buffers its writes, so a full disk may show up as late as the flush. Both results are
    // checked here because close() returns nothing.
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file.flush())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    file.close();
}

// An 8-bit palette picture as a PNG: the pictures for finer screens are large, and compress
// well.
std::vector<std::uint8_t> EncodePng8(const vostrel::tablegen::IndexedPicture& picture) {
    QImage image(picture.Width, picture.Height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (const auto& c : picture.Palette)
        colours.append(qRgb(c.R, c.G, c.B));
    image.setColorTable(colours);
    // The picture's rows lie Width bytes apart, but QImage pads each scan line to a multiple of
    // four bytes: a row of 51 pixels takes 52. One copy of the whole block would therefore slant
    // the picture.
    for (int y = 0; y < picture.Height; ++y)
        std::copy_n(picture.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width,
                    picture.Width, image.scanLine(y));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode a PNG picture");
    return {bytes.begin(), bytes.end()};
}

std::string ScaledName(const char* stem, double scale) {
    return std::string(stem) + "@" + QString::number(scale).toStdString() + "x.png";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vostrel-tablegen OUTDIR\n");
        return 2;
    }
    // Fonts need a GUI application, but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    try {
        const QDir dir(QString::fromLocal8Bit(argv[1]));
        if (!dir.exists())
            throw std::runtime_error("no such directory: " + std::string(argv[1]));
        using namespace vostrel::tablegen;

        const TablePictures pictures = DrawTablePictures(LoadDigitFontFamily());
        WriteFile(dir, "table.bmp", EncodeBmp8(pictures.Table));
        WriteFile(dir, "tablemask.bmp", EncodeBmp8(pictures.Mask));
        WriteFile(dir, "auto.bmp", EncodeBmp8(DrawAutoPicture()));
        for (const double scale : kPictureScales) {
            const TablePictures scaled = DrawTablePictures(LoadDigitFontFamily(), scale);
            WriteFile(dir, ScaledName("table", scale).c_str(), EncodePng8(scaled.Table));
            WriteFile(dir, ScaledName("tablemask", scale).c_str(), EncodePng8(scaled.Mask));
            WriteFile(dir, ScaledName("auto", scale).c_str(), EncodePng8(DrawAutoPicture(scale)));
        }

        vostrel::THotSpots spots;
        FillHotSpots(spots);
        WriteFile(dir, "spots.bin", spots.WriteSpots());
        WriteFile(dir, "maskitems.bin", spots.WriteMaskItems());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vostrel-tablegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
