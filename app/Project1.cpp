// SPDX-License-Identifier: MIT
// Project1: the program's start-up. The main window is created first and is the main window; the
// statistics window is created hidden; the loop runs until the main window is closed. A
// statistics file named on the command line opens in the statistics window; --study opens the
// Study window alone.

#include <QApplication>
#include <QTimer>

#include "Identity.h"
#include "Startup.h"
#include "StudyWindow.h"
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char** argv) {
    // --version, --help and a refused command line need no display.
    const CommandLine line = ReadCommandLine(argc, argv);
    if (line.exitCode >= 0) {
        return line.exitCode;
    }
    QApplication app(argc, argv);
    SetApplicationIdentity();

    TForm1 Form1;
    TForm2 Form2(&Form1);
    // Closing the main window ends the program, whether or not the statistics window is open.
    Form2.setAttribute(Qt::WA_QuitOnClose, false);
    Form1.SetForm2(&Form2);

    if (line.study) {
        // The main window stays hidden; closing the Study window ends the program.
        StudyWindow* study = Form1.Study();
        QObject::connect(study, &StudyWindow::Closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        Form1.OpenStudy();
        return QApplication::exec();
    }
    Form1.ShowAtStart();
    if (!line.file.isEmpty()) {
        // Once the loop runs, so that an error box stands over windows already shown.
        QTimer::singleShot(0, &Form1,
                           [&Form1, file = line.file] { OpenStatisticsFile(Form1, file); });
    }
    return QApplication::exec();
}
