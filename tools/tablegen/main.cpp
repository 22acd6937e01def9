// SPDX-License-Identifier: MIT
// vostrel-tablegen OUTDIR: draws the table picture, its mask and the Auto button picture, and
// writes the table's hot-spot blocks, into OUTDIR. The files in resources/ are its output.

#include "Bmp8.h"
#include "HotImage.h"
#include "TableArt.h"
#include "TableSpots.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <span>
#include <vector>

namespace {

void WriteFile(const QDir& dir, const char* name, std::span<const std::uint8_t> bytes) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create " + file.fileName().toStdString());
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file.flush())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    file.close();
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
