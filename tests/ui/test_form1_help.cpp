// SPDX-License-Identifier: MIT
// What explains the main window to a first-time user: a tooltip on every setting and display,
// F1 for the rule book, and the About box with the version and the licence, in the context
// menu beside "Study...".
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include "Help.h"
#include "MainWindowTest.h"
#include "Version.h"

namespace {

class Form1Help : public MainWindowTest {};

TEST_F(Form1Help, EverySettingAndDisplaySaysWhatItMeans) {
    struct Tip {
        const char* names;
        const char* says; // a part of what the tooltip says
    };
    const Tip tips[] = {
        {"Label17 Edit5 ismbe", "before a bet opens on the other side"},
        {"Label2 Edit2 beszp", "first stake of every new bet"},
        {"Label3 Edit3 maxp", "breakdown"},
        {"Label1 Edit1 UpDown1", "milliseconds"},
        {"CheckBox1 CheckBox2 CheckBox3", "bet on the other"},
        {"SpeedButton1 Button1 Button2 Button3 Button4", ":"},
        {"Label5 ap_d Label8 ap_r", "result since the start"},
        {"Label6 csp_d Label9 csp_r", "highest result"},
        {"Label7 mp_d Label10 mp_r", "lowest result"},
        {"Label11 buk_d Label12 buk_r", "doubled above the maximum bet"},
        {"Label18 status Label16 porsz", " "},
        {"am am2 pp pp2 pf pf2 maxam maxam2 maxpp maxpp2 maxpf maxpf2", "in a row"},
        {"GroupBox3 GroupBox4 Mgrid1", " "},
    };
    for (const Tip& t : tips) {
        for (const QString& name : QString::fromLatin1(t.names).split(QLatin1Char(' '))) {
            auto* w = W<QWidget>(name.toLatin1().constData());
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->toolTip().contains(QString::fromLatin1(t.says)))
                << name.toStdString() << ": " << w->toolTip().toStdString();
        }
    }
    // The captions stay as the layout has them.
    EXPECT_EQ(W<QLabel>("Label17")->text(), QStringLiteral("repeats before play:"));
    EXPECT_EQ(W<QLabel>("Label6")->text(), QStringLiteral("Top Win:"));
    // Shown where the mouse rests.
    auto* edit = W<QWidget>("Edit5");
    const QPoint at = edit->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), edit->toolTip());
    QToolTip::hideText();
    // Over the table where no field lies, what a click does.
    EXPECT_TRUE(table->Hint().contains(QStringLiteral("Click a number")));
}

TEST_F(Form1Help, F1OpensTheRuleBookInBothWindows) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form->windowHandle(), Qt::Key_F1);
    auto* book = form->findChild<RuleBookWindow*>();
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->isVisible());
    const QString text = book->Browser()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("The rules of the game")))
        << text.left(80).toStdString();
    for (const char* section : {"Repetitions", "Opening a bet", "Breakdowns", "Money"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(section))) << section;
    }
    // From the statistics window the same book comes to the front.
    book->close();
    form->Button2Click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form2));
    form2->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form2));
    QTest::keyClick(form2->windowHandle(), Qt::Key_F1);
    EXPECT_EQ(form->findChildren<RuleBookWindow*>().size(), 1);
    EXPECT_TRUE(book->isVisible());
}

TEST(RuleBook, ReadFromWhereItIsInstalledElseTheBuiltInCopy) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString games = prefix.filePath(QStringLiteral("games"));
    const QStringList places = RuleBookPlaces(games);
    ASSERT_FALSE(places.isEmpty());
    EXPECT_EQ(places.front(), prefix.filePath(QStringLiteral("share/doc/vostrel/rules.md")));
    QString place;
    // Nothing installed under this prefix: the built-in copy, the rule book of the source.
    const QString builtIn = RuleBookText({places.front()}, &place);
    EXPECT_EQ(place, QStringLiteral(":/vostrel/rules.md"));
    QFile source(QStringLiteral(VOSTREL_RULES_SOURCE));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(builtIn, QString::fromUtf8(source.readAll()));
    // Installed: that copy.
    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("share/doc/vostrel")));
    QFile installed(places.front());
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.write("# Installed book\n");
    installed.close();
    EXPECT_EQ(RuleBookText(places, &place), QStringLiteral("# Installed book\n"));
    EXPECT_EQ(place, places.front());
}

TEST_F(Form1Help, TheContextMenuOffersStudyRulesAndAbout) {
    QMenu menu;
    form->FillContextMenu(menu);
    QStringList names;
    for (QAction* a : menu.actions()) {
        if (!a->isSeparator()) {
            names << a->objectName();
        }
    }
    EXPECT_EQ(names, (QStringList{"studyAction", "rulesAction", "aboutAction"}));
    QAction* rules = menu.findChild<QAction*>(QStringLiteral("rulesAction"));
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->shortcut(), QKeySequence(Qt::Key_F1));

    // About: the version and the licence, closed with OK.
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->windowTitle() + QLatin1Char('\n') + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    menu.findChild<QAction*>(QStringLiteral("aboutAction"))->trigger();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("About Vostrel"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(VOSTREL_VERSION)));
    EXPECT_TRUE(shown.contains(QStringLiteral("MIT licence")));
}

} // namespace
