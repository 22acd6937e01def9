// SPDX-License-Identifier: MIT
// The program's identity: names, version, desktop entry, icon, the error box's caption, and what
// the program answers to --version and --help without starting its window.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorHandler.h"
#include "Identity.h"
#include "Version.h"

namespace {

// The exit code starts at -1, which no case expects, so a run that never finished cannot pass for
// an answer (0) or a refusal (2).
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built program with no display at all: the answers must not need one.
ProgramRun RunProgram(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a test environment set to "offscreen" would let the program bring
    // up its toolkit without a display and hide that it had tried to.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    // The arguments go as a list with no shell between, so the empty argument and the one holding
    // an escape byte reach the program unchanged.
    process.start(QStringLiteral(VOSTREL_PROGRAM), args);
    ProgramRun run;
    // False here means either that 30 seconds passed or that the program could not be started.
    // Both return the untouched run, with -1 and empty texts. The second wait lets a killed
    // process end before its QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into -1
    // as well.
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
    // The name is state of the whole process. Changing it shows that the caption is read at the
    // time of the call and not stored, and the next SetApplicationIdentity puts the name back for
    // later tests.
    QCoreApplication::setApplicationName(QStringLiteral("Renamed"));
    EXPECT_EQ(ErrorBox::Caption(), "Renamed") << "the caption follows the name";
    SetApplicationIdentity();
    EXPECT_EQ(ErrorBox::Caption(), "Vostrel");
}

TEST(AppIdentity, TheWindowIconIsTheWheelOnAClearBackground) {
    SetApplicationIdentity();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // An icon may hand out a pixmap of another size than the one asked for, so the checks below
    // use the image's own width and height.
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    ASSERT_FALSE(image.isNull());
    // The background, starting from the bottom-left corner, is transparent; the wheel is not.
    EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 0);
    // Only fully opaque pixels count, not the soft edge. At 32 by 32 that asks for more than 128
    // of 1024 pixels, which an empty or almost empty picture fails.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    EXPECT_GT(opaque, image.width() * image.height() / 8);
}

TEST(AppCommandLine, AnswersAndRefusalsNeedNoDisplay) {
    struct Case {
        QStringList args;
        int exitCode;
        // Both streams are compared whole, so an empty text means that nothing may be written
        // there: answers leave the error stream silent, refusals the output.
        QString out;
        QString err;
    };
    // The literals are joined at compile time, so VOSTREL_VERSION has to be a string literal.
    const QString version = QStringLiteral("vostrel " VOSTREL_VERSION "\n");
    const Case cases[] = {
        {{"--version"}, 0, version, {}},
        {{"-V"}, 0, version, {}},
        {{"--help"}, 0, HelpText(), {}},
        {{"-h"}, 0, HelpText(), {}},
        {{"-platform", "offscreen", "--version"}, 0, version, {}},
        {{"--style=fusion", "-reverse", "x.rdat", "--help"}, 0, HelpText(), {}},
        {{"--bogus-option"}, 2, {}, "vostrel: unknown option '--bogus-option' (see --help)\n"},
        // One spelling of the version flag, the one vostrel-sim has.
        {{"-v"}, 2, {}, "vostrel: unknown option '-v' (see --help)\n"},
        {{"--version=2"}, 2, {}, "vostrel: unknown option '--version=2' (see --help)\n"},
        {{"-reverse=1"}, 2, {}, "vostrel: unknown option '-reverse=1' (see --help)\n"},
        {{"a.rdat", "b.rdat"},
         2,
         {},
         "vostrel: unexpected argument 'b.rdat': one statistics file at most (see --help)\n"},
        {{"-style"}, 2, {}, "vostrel: option '-style' needs a value (see --help)\n"},
        {{""}, 2, {}, "vostrel: the file name is empty (see --help)\n"},
        {{"-x\x1b[2J"}, 2, {}, "vostrel: unknown option '-x\\x1b[2J' (see --help)\n"},
        {{"--study", "a.rdat"},
         2,
         {},
         "vostrel: --study opens the Study window alone; a statistics file cannot be given with "
         "it (see --help)\n"},
        {{"--study=1"}, 2, {}, "vostrel: unknown option '--study=1' (see --help)\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
        EXPECT_EQ(run.err.toStdString(), c.err.toStdString());
    }
    EXPECT_TRUE(HelpText().startsWith("Usage: vostrel [options] [FILE.rdat]\n"));
    EXPECT_TRUE(HelpText().contains("-V, --version"));
}

TEST(AppCommandLine, HelpThatCannotBeWrittenFails) {
    QProcess process;
    // On Linux every write to /dev/full fails as if the disk were full. The expected exit code 1
    // keeps this failure apart from a refused command line, which gives 2.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(VOSTREL_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().startsWith("vostrel: cannot write the output: "));
}

// The words that start the windows, and the file they name.
TEST(AppCommandLine, WhatStartsTheWindows) {
    struct Case {
        std::vector<std::string> args;
        QString file;
        // Cases that leave this out expect no Study window, among them the one where "--" turns
        // "--study" into a file name.
        bool study = false;
    };
    const Case cases[] = {
        {{}, {}},
        {{"--study"}, {}, true},
        {{"-style=fusion", "--study"}, {}, true},
        {{"--", "--study"}, "--study"},
        {{"counts.rdat"}, "counts.rdat"},
        // The toolkit's own words: -reverse holds a "v" and -stylesheet an "h".
        {{"-reverse", "-stylesheet", "x.qss", "counts.rdat"}, "counts.rdat"},
        {{"--platform", "offscreen", "-style=fusion", "-widgetcount"}, {}},
        {{"-session", "s1", "/tmp/a b.rdat"}, "/tmp/a b.rdat"},
        // After "--" a name may start with a dash; "-" alone is a name.
        {{"--", "-V.rdat"}, "-V.rdat"},
        {{"-"}, "-"},
    };
    for (const Case& c : cases) {
        // The pointers in argv point into these strings, so the list must be complete before they
        // are taken and must outlive the call.
        std::vector<std::string> words{"vostrel"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        // As for main, a null pointer follows the last argument and is not counted: "--study"
        // alone makes two words, three pointers and a count of 2.
        argv.push_back(nullptr);
        const CommandLine line = ReadCommandLine(static_cast<int>(words.size()), argv.data());
        EXPECT_EQ(line.exitCode, -1) << words.size();
        EXPECT_EQ(line.file.toStdString(), c.file.toStdString());
        EXPECT_EQ(line.study, c.study) << words.size();
    }
}

} // namespace
