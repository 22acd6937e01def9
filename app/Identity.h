// SPDX-License-Identifier: MIT
#pragma once
// The program's identity as the desktop sees it: name, version, desktop entry and window icon,
// and the answers to --version and --help.

#include <QString>

// The version of the program, "1.0.0".
QString VostrelVersion();

// Names the application "Vostrel" (the error box's caption follows it), sets its version and
// desktop entry "vostrel", and gives every window the wheel of the Auto button as its icon
// (the icon theme's "vostrel" where one is installed). Call after the application object is made.
void SetApplicationIdentity();

// The texts printed for --version ("vostrel 1.0.0") and --help.
QString VersionText();
QString HelpText();

// What the command line asks for.
struct CommandLine {
    // The exit status when the program ends at once: 0 after --help or --version, 2 for a
    // command line it refuses; -1 when the windows start.
    int exitCode = -1;
    // The statistics file to open in the statistics window; empty for none.
    QString file;
    // --study: the Study window opens alone, with the main window's starting settings.
    bool study = false;
};

// Reads the command line before any window or display is needed. --help/-h and --version/-V
// print their text on standard output; an unknown option or a second file is refused with one
// line on standard error. The toolkit's own options (-platform, -style, ...) are let through.
CommandLine ReadCommandLine(int argc, char** argv);
