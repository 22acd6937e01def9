// SPDX-License-Identifier: MIT
#include "Resources.h"

#include "HotImage.h"

#include <QFile>

#include <stdexcept>
#include <string>

// Stays outside the namespace because Q_INIT_RESOURCE declares the function it calls where it is
// used; inside vostrel that name would not link.
void InitVostrelResources() {
    Q_INIT_RESOURCE(vostrel);
}

namespace vostrel {

QByteArray LoadResourceBytes(const char* path) {
    InitVostrelResources();
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing resource ") + path);
    return file.readAll();
}

QImage LoadResourceImage(const char* path) {
    const QByteArray bytes = LoadResourceBytes(path);
    QImage image;
    // No format is given, so QImage tells it from the bytes, and this one loader serves both the
    // .bmp and the .png resources.
    if (!image.loadFromData(bytes))
        throw std::runtime_error(std::string("resource is not a picture: ") + path);
    return image;
}

QImage LoadTablePicture() {
    return LoadResourceImage(kTablePicturePath);
}
QImage LoadTableMask() {
    return LoadResourceImage(kTableMaskPath);
}
QImage LoadAutoPicture() {
    return LoadResourceImage(kAutoPicturePath);
}

namespace {

QImage LoadScaled(const char* stem, double scale) {
    const QByteArray path =
        QByteArray(":/vostrel/") + stem + '@' + QByteArray::number(scale) + "x.png";
    return LoadResourceImage(path.constData());
}

} // namespace

QImage LoadTablePicture(double scale) {
    return LoadScaled("table", scale);
}
QImage LoadTableMask(double scale) {
    return LoadScaled("tablemask", scale);
}
QImage LoadAutoPicture(double scale) {
    return LoadScaled("auto", scale);
}

void LoadTableHotSpots(THotSpots& spots) {
    spots.ReadSpots(LoadResourceBytes(kTableSpotsPath));
    spots.ReadMaskItems(LoadResourceBytes(kTableMaskItemsPath));
}

} // namespace vostrel
