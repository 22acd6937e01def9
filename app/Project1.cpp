// SPDX-License-Identifier: MIT
// Project1: the program's start-up. The main window is created first and is the main window; the
// statistics window is created hidden; the loop runs until the main window is closed.

#include <QApplication>

#include "Identity.h"
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char** argv) {
    // --version and --help need no display.
    if (const int answered = AnswerCommandLine(argc, argv); answered >= 0) {
        return answered;
    }
    QApplication app(argc, argv);
    SetApplicationIdentity();

    TForm1 Form1;
    TForm2 Form2(&Form1);
    // Closing the main window ends the program, whether or not the statistics window is open.
    Form2.setAttribute(Qt::WA_QuitOnClose, false);
    Form1.SetForm2(&Form2);

    Form1.ShowAtStart();
    return QApplication::exec();
}
