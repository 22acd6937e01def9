// SPDX-License-Identifier: MIT
#include "Help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "Resources.h"
#include "Version.h"
#include "WindowLook.h"

namespace {

// Finds the rule book's text, shows it in a window and shows the About box. ShowRuleBook looks for
// an open or hidden book under the topmost window and makes one if there is none; the new window
// then asks RuleBookPlaces for the files to try and RuleBookText for the first that has text. The
// copy under this resource path is the last resort, so the book does not depend on an installed
// file.
constexpr char kBuiltInRuleBook[] = ":/vostrel/rules.md";

// A file that cannot be opened and a file with nothing in it both give an empty string, so
// RuleBookText passes over either in the same way.
QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

QStringList RuleBookPlaces(const QString& programDir) {
    QStringList places;
    if (!programDir.isEmpty()) {
        // With programDir "/opt/v/games" this gives "/opt/v/share/doc/vostrel/rules.md". The ".."
        // is resolved in the text alone, which also lets the comparison below recognise the same
        // path and list it once.
        places << QDir::cleanPath(programDir + QStringLiteral("/../share/doc/vostrel/rules.md"));
    }
    const QString installed = QStringLiteral(VOSTREL_DOC_DIR "/rules.md");
    if (!places.contains(installed)) {
        places << installed;
    }
    return places;
}

QString RuleBookText(const QStringList& places, QString* place) {
    for (const QString& candidate : places) {
        const QString text = ReadText(candidate);
        if (!text.isEmpty()) {
            if (place != nullptr) {
                *place = candidate;
            }
            return text;
        }
    }
    // Comes before the read below, which takes its text from Qt's resource system.
    InitVostrelResources();
    if (place != nullptr) {
        *place = QString::fromLatin1(kBuiltInRuleBook);
    }
    return ReadText(QString::fromLatin1(kBuiltInRuleBook));
}

RuleBookWindow::RuleBookWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("RuleBook"));
    setWindowTitle(QStringLiteral("The rules of the game"));
    setFont(WindowFont());
    browser_->setObjectName(QStringLiteral("ruleText"));
    browser_->setOpenExternalLinks(true);
    browser_->document()->setDocumentMargin(12);
    browser_->setAccessibleName(QStringLiteral("The rules of the game"));
    // The text is read once, here. Closing the window merely hides it, so a book opened again
    // shows the same text even if the file has changed since.
    browser_->setMarkdown(
        RuleBookText(RuleBookPlaces(QCoreApplication::applicationDirPath()), &place_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // Escape closes it, as a help window does.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    resize(640, 560);
}

RuleBookWindow* ShowRuleBook(QWidget* owner) {
    // One book for the program: the statistics window's F1 finds the main window's.
    QWidget* top = owner != nullptr ? owner->window() : nullptr;
    // Climbs from window to parent window until one has no parent: a dialog of the statistics
    // window leads to that window, and from there to the main one.
    while (top != nullptr && top->parentWidget() != nullptr) {
        top = top->parentWidget()->window();
    }
    // The empty name matches any object name, so the type alone decides. Direct children are
    // enough, as the book is created below with top as its parent.
    auto* book = top != nullptr
                     ? top->findChild<RuleBookWindow*>(QString(), Qt::FindDirectChildrenOnly)
                     : nullptr;
    if (book == nullptr) {
        book = new RuleBookWindow(top);
        // Closing it leaves the program running.
        book->setAttribute(Qt::WA_QuitOnClose, false);
    }
    // show() does nothing for a book already on screen, so raise() and activateWindow() are needed
    // to bring it forward and give it the keyboard.
    book->show();
    book->raise();
    book->activateWindow();
    return book;
}

QString AboutText() {
    return QStringLiteral("<p><b>Vostrel %1</b></p>"
                          "<p>Simulates two betting systems on the even-money chances of "
                          "single-zero roulette: the Martingale and a modified Martingale "
                          "with a hedge on the opposite chance.</p>"
                          "<p>Press F1 for the rules of the game.</p>"
                          "<p>Free software under the MIT licence: you may use, copy, change "
                          "and share it; it comes without any warranty.</p>")
        .arg(QStringLiteral(VOSTREL_VERSION));
}

void ShowAbout(QWidget* parent) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setWindowTitle(QStringLiteral("About Vostrel"));
    box.setTextFormat(Qt::RichText);
    box.setText(AboutText());
    box.setIconPixmap(parent != nullptr ? parent->window()->windowIcon().pixmap(48, 48)
                                        : QPixmap());
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
