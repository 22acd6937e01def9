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

// Looks at the command line before any window or display is needed: for --version/-v or
// --help/-h prints the text on standard output and gives the exit code 0; otherwise -1 (the
// program starts; options it does not know are left to the toolkit).
int AnswerCommandLine(int argc, char** argv);
