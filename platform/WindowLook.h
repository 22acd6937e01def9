// SPDX-License-Identifier: MIT
#pragma once
// What makes every window of the program look of one piece, and file dialogs that stay
// responsive whatever folder they show.

#include <QFileIconProvider>
#include <QFont>

class QFileDialog;
class QWidget;

// The windows' font: an Arial-metric sans at the 11 pixels the layouts were made for.
QFont WindowFont();

// Icons and type names of files taken from their names and kinds alone. A file's contents are
// never read: reading one can block for good (a device, a FIFO, a file under /proc).
class NameOnlyIconProvider : public QFileIconProvider {
  public:
    NameOnlyIconProvider();
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Sets up one of the program's file dialogs: the windows' font, names-only file types, no
// completion list left on the screen once the dialog has closed, a click outside that list that
// still reaches the button under it, and a side bar of places wide enough for their names.
void PrepareFileDialog(QFileDialog* dialog);
// Widens the dialog's side bar to its longest name; returns the width it needs (0 without one).
int FitSidebar(QFileDialog* dialog);

// Tells the window manager that a top-level window of fixed size cannot be resized: no resize
// function and no resize handles in its Motif hints (Qt always offers both under X11). Call it
// once the native window exists and before it is mapped (from the first show event). Does
// nothing on other platforms.
void AdvertiseFixedSize(QWidget* window);

// The Motif hints that the window manager reads for a window: flags, functions, decorations;
// none where there are none or the platform has no such hints.
struct MotifHints {
    unsigned flags = 0, functions = 0, decorations = 0;
};
bool ReadMotifHints(QWidget* window, MotifHints& hints);
