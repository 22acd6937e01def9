// vostrel-icongen: writes the application icon in the hicolor theme's layout from the Auto
// button's picture.
//   vostrel-icongen PICTURE OUTDIR SIZE... [--svg]
// writes OUTDIR/<size>x<size>/apps/vostrel.png for each size, and with --svg also
// OUTDIR/scalable/apps/vostrel.svg.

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

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: vostrel-icongen PICTURE OUTDIR SIZE... [--svg]\n", stderr);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    QImage picture(input);
    if (picture.isNull()) {
        return Fail(QStringLiteral("cannot read the picture %1").arg(input));
    }
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        QString path;
        if (arg == "--svg") {
            path = outDir + QStringLiteral("/scalable/apps/vostrel.svg");
            if (!QDir().mkpath(QFileInfo(path).path())) {
                return Fail(QStringLiteral("cannot make the folder for %1").arg(path));
            }
            QFile file(path);
            const QByteArray svg = vostrel::icons::MakeSvg(picture).toUtf8();
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(svg) != svg.size()) {
                return Fail(QStringLiteral("cannot write %1").arg(path));
            }
            continue;
        }
        char* end = nullptr;
        const long size = std::strtol(arg.c_str(), &end, 10);
        if (end == arg.c_str() || *end != '\0' || size < 1 || size > 1024) {
            return Fail(QStringLiteral("bad size '%1' (1..1024)").arg(QString::fromStdString(arg)));
        }
        const QImage icon = vostrel::icons::MakeIcon(picture, static_cast<int>(size));
        if (icon.isNull()) {
            return Fail(QStringLiteral("the picture %1 has nothing visible").arg(input));
        }
        path = outDir + QStringLiteral("/%1x%1/apps/vostrel.png").arg(size);
        if (!QDir().mkpath(QFileInfo(path).path()) || !icon.save(path, "PNG")) {
            return Fail(QStringLiteral("cannot write %1").arg(path));
        }
    }
    return 0;
}
