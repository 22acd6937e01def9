// SPDX-License-Identifier: MIT
#include "Identity.h"

#include <QApplication>
#include <QBitmap>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

#include <cstdio>
#include <exception>

#include "Resources.h"

#ifndef VOSTREL_VERSION
#error "VOSTREL_VERSION must be defined by the build"
#endif

QString VostrelVersion() {
    return QStringLiteral(VOSTREL_VERSION);
}

void SetApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Vostrel"));
    QCoreApplication::setApplicationVersion(VostrelVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("vostrel"));
    try {
        const QImage wheel = vostrel::LoadAutoPicture();
        QPixmap pixmap = QPixmap::fromImage(wheel);
        // The picture's bottom-left colour is its background.
        const QColor clear = wheel.pixelColor(0, wheel.height() - 1);
        pixmap.setMask(pixmap.createMaskFromColor(clear, Qt::MaskInColor));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vostrel"), QIcon(pixmap)));
    } catch (const std::exception&) {
        // Without its picture the program runs with the desktop's default icon.
    }
}

QString VersionText() {
    return QStringLiteral("vostrel ") + VostrelVersion();
}

QString HelpText() {
    return QStringLiteral(
        "Usage: vostrel [options]\n"
        "Simulates two betting systems on the even-money chances of single-zero roulette.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Show this help and exit.\n"
        "  -v, --version  Show the version and exit.\n");
}

int AnswerCommandLine(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    // -stylesheet and -reverse are the toolkit's words, not runs of -h and -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    parser.addOption(version);
    // The toolkit's own options (-platform, -style, ...) are not errors here.
    parser.parse(args);
    QString text;
    if (parser.isSet(help)) {
        text = HelpText();
    } else if (parser.isSet(version)) {
        text = VersionText() + QLatin1Char('\n');
    } else {
        return -1;
    }
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return 0;
}
