// SPDX-License-Identifier: MIT
// vostrel-icongen: draws the application icon in the hicolor theme's layout from a vector
// picture.
//   vostrel-icongen PICTURE.svg OUTDIR SIZE...
// writes OUTDIR/<size>x<size>/apps/vostrel.png for each size.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "IconArt.h"

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "vostrel-icongen: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

// Sizes are checked and drawn one at a time, so a failure ends the run with status 1 but leaves
// the icons already written; wrong usage gives 2.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: vostrel-icongen PICTURE.svg OUTDIR SIZE...\n", stderr);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(QStringLiteral("cannot read the picture %1").arg(input));
    }
    const QByteArray svg = file.readAll();
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        char* end = nullptr;
        const long size = std::strtol(arg.c_str(), &end, 10);
        // No digits leaves end at the start, and "48px" leaves it at the "p". The range check also
        // catches overflow, which strtol clamps, and keeps the cast to int lossless.
        if (end == arg.c_str() || *end != '\0' || size < 1 || size > 1024) {
            return Fail(QStringLiteral("bad size '%1' (1..1024)").arg(QString::fromStdString(arg)));
        }
        const QImage icon = vostrel::icons::RenderIcon(svg, static_cast<int>(size));
        // The size is already known to be positive, so a null image points to the picture.
        if (icon.isNull()) {
            return Fail(
                QStringLiteral("the picture %1 is not an SVG with something visible").arg(input));
        }
        // Both %1 marks take the parsed number, so 48 gives /48x48/apps/vostrel.png; arg works on
        // the literal alone, leaving any % in the folder's name untouched.
        const QString path = outDir + QStringLiteral("/%1x%1/apps/vostrel.png").arg(size);
        // The folder has to come first, as save does not create it; mkpath also succeeds when it
        // already exists.
        if (!QDir().mkpath(QFileInfo(path).path()) || !icon.save(path, "PNG")) {
            return Fail(QStringLiteral("cannot write %1").arg(path));
        }
    }
    return 0;
}
