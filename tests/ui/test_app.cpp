// SPDX-License-Identifier: MIT
// The program's identity: names, version, desktop entry, icon, the error box's caption, and what
// the program answers to --version and --help without starting its window.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include "ErrorHandler.h"
#include "Identity.h"

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built program with no display at all: the answers must not need one.
ProgramRun RunProgram(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VOSTREL_PROGRAM), args);
    ProgramRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

TEST(AppIdentity, NamesVersionDesktopEntryAndCaption) {
    SetApplicationIdentity();
    EXPECT_EQ(QCoreApplication::applicationName(), "Vostrel");
    EXPECT_EQ(QCoreApplication::applicationVersion(), VOSTREL_VERSION);
    EXPECT_EQ(QGuiApplication::desktopFileName(), "vostrel");
    // No display name of its own: it follows the application's name, and so does the error box.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Vostrel");
    QCoreApplication::setApplicationName(QStringLiteral("Renamed"));
    EXPECT_EQ(ErrorBox::Caption(), "Renamed") << "the caption follows the name";
    SetApplicationIdentity();
    EXPECT_EQ(ErrorBox::Caption(), "Vostrel");
}

TEST(AppIdentity, TheWindowIconIsTheWheelOnAClearBackground) {
    SetApplicationIdentity();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    ASSERT_FALSE(image.isNull());
    // The background, starting from the bottom-left corner, is transparent; the wheel is not.
    EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 0);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    EXPECT_GT(opaque, image.width() * image.height() / 8);
}

TEST(AppCommandLine, VersionAndHelpAnswerWithoutADisplay) {
    struct Case {
        QStringList args;
        QString out;
    };
    const QString version = QStringLiteral("vostrel " VOSTREL_VERSION "\n");
    for (const Case& c :
         {Case{{"--version"}, version}, Case{{"-v"}, version}, Case{{"--help"}, HelpText()},
          Case{{"-h"}, HelpText()}, Case{{"-platform", "offscreen", "--version"}, version}}) {
        const ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(run.out, c.out) << c.args.join(' ').toStdString();
    }
    EXPECT_TRUE(HelpText().startsWith("Usage: vostrel [options]\n"));
    EXPECT_TRUE(HelpText().contains("--version"));
}

TEST(AppCommandLine, TheToolkitsOwnWordsStartTheProgram) {
    // -reverse holds a "v" and -stylesheet an "h": neither is taken for --version or --help.
    char prog[] = "vostrel";
    char reverse[] = "-reverse";
    char sheet[] = "-stylesheet";
    char file[] = "x.qss";
    char* argv[] = {prog, reverse, sheet, file, nullptr};
    EXPECT_EQ(AnswerCommandLine(4, argv), -1);
    char* plain[] = {prog, nullptr};
    EXPECT_EQ(AnswerCommandLine(1, plain), -1);
}

} // namespace
