// SPDX-License-Identifier: MIT
#pragma once
// Help for the windows: the rule book (F1), shown from the copy installed with the program, and
// the About box with the version and the licence.

#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;

// Where the installed rule book may be, first choice first: beside the program's own
// installation (<prefix>/games/vostrel finds <prefix>/share/doc/vostrel/rules.md), then where
// the build meant to install it.
QStringList RuleBookPlaces(const QString& programDir);
// The rule book's text (Markdown) from the first of the places that holds it; the copy built
// into the program when none does. place is set to the file read, or to the built-in copy's
// resource path.
QString RuleBookText(const QStringList& places, QString* place = nullptr);

// The rule book in a window of its own: made on first use, shown and brought to the front on
// every call; not modal.
class RuleBookWindow : public QWidget {
    Q_OBJECT
  public:
    explicit RuleBookWindow(QWidget* parent = nullptr);
    // Where the text shown was read from.
    const QString& Place() const { return place_; }
    QTextBrowser* Browser() const { return browser_; }

  private:
    QTextBrowser* browser_;
    QString place_;
};
// Shows the rule book window of owner's window (made on first use).
RuleBookWindow* ShowRuleBook(QWidget* owner);

// The About box's text: the program's name, version, purpose, and its licence.
QString AboutText();
// Shows the About box over parent and returns when it is closed.
void ShowAbout(QWidget* parent);
