// SPDX-License-Identifier: MIT
#include "Resources.h"

#include "HotImage.h"

#include <QFile>

#include <stdexcept>
#include <string>

// Loads the compiled-in pictures and table data, with each load passing through LoadResourceBytes,
// which registers the resources first.
void InitVostrelResources() {
    // The macro declares an external function, so it must be expanded outside any namespace.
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
    // Empty or undecodable data fails here, so callers never get a null image.
    if (!image.loadFromData(bytes, "BMP"))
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

void LoadTableHotSpots(THotSpots& spots) {
    spots.ReadSpots(LoadResourceBytes(kTableSpotsPath));
    // Loaded only after ReadSpots has run; if this load throws, that reader has already been
    // applied to the list.
    spots.ReadMaskItems(LoadResourceBytes(kTableMaskItemsPath));
}

} // namespace vostrel
