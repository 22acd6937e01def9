// SPDX-License-Identifier: MIT
// The main window at a window scale of 1.5 (QT_SCALE_FACTOR, set by this test program), as a
// screen reader or a magnifier sees it: every accessible position in the screen's own pixels,
// so that a click on a reported place lands on what was reported there.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <QtMath>

#include <cmath>

#include "AccessiblePixels.h"
#include "Cologrid.h"
#include "MainWindowTest.h"

namespace {

constexpr double kScale = 1.5;

// Before main makes the application, which reads the scale once.
const bool kScaleSet = qputenv("QT_SCALE_FACTOR", "1.5");

// A screen point, in the widget pixels that the test's own mouse events use.
QPoint FromScreen(QPoint p) {
    return QPoint(static_cast<int>(std::floor(p.x() / kScale)),
                  static_cast<int>(std::floor(p.y() / kScale)));
}

QRect ToScreen(QRect global) {
    return QRect(qRound(global.x() * kScale), qRound(global.y() * kScale),
                 qRound(global.width() * kScale), qRound(global.height() * kScale));
}

class Form1Scaled : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(kScaleSet);
        ASSERT_EQ(form->windowHandle()->devicePixelRatio(), kScale);
    }
    QAccessibleInterface* Acc(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }
};

TEST_F(Form1Scaled, TheWindowAndItsControlsStandWhereTheyAreReported) {
    QAccessibleInterface* window = Acc(form.get());
    ASSERT_NE(window, nullptr);
    const QRect frame(form->mapToGlobal(QPoint(0, 0)), form->size());
    EXPECT_EQ(window->rect(), ToScreen(frame));
    EXPECT_EQ(window->rect().size(), QSize(1166, 744));
    // Each control: its reported place is its place on the screen, and the window's child at
    // the middle of that place is the control itself.
    for (const char* name : {"Button1", "Button2", "Button3", "Edit1", "Edit5", "CheckBox2",
                             "porsz", "Label17", "Mgrid1", "HotImage1", "SpeedButton1"}) {
        auto* w = W<QWidget>(name);
        QAccessibleInterface* acc = Acc(w);
        ASSERT_NE(acc, nullptr) << name;
        EXPECT_EQ(acc->rect(), ToScreen(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) << name;
        const QPoint middle = acc->rect().center();
        QAccessibleInterface* found = window->childAt(middle.x(), middle.y());
        // A control inside a group box is found through the group.
        while (found != nullptr && found->object() != w) {
            QAccessibleInterface* deeper = found->childAt(middle.x(), middle.y());
            if (deeper == nullptr || deeper == found) {
                break;
            }
            found = deeper;
        }
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->object(), w) << name;
    }
}

TEST_F(Form1Scaled, AClickOnAReportedFieldPlaysTheNumberItNames) {
    QAccessibleInterface* acc = Acc(table);
    ASSERT_EQ(acc->childCount(), 37);
    const std::uint32_t start = form->Game().State().SpinCount;
    for (int i = 0; i < acc->childCount(); ++i) {
        QAccessibleInterface* field = acc->child(i);
        ASSERT_NE(field, nullptr);
        const QRect r = field->rect();
        // Where a screen reader would click: the middle of the reported place, in screen pixels.
        const QPoint middle = r.center();
        EXPECT_EQ(acc->childAt(middle.x(), middle.y()), field) << i;
        const QPoint local = table->mapFromGlobal(FromScreen(middle));
        QTest::mouseClick(table, Qt::LeftButton, {}, local);
        const QString name = field->text(QAccessible::Name);
        EXPECT_EQ(QString::number(form->Game().State().CurrentNumber),
                  name.section(QLatin1Char(' '), 0, 0))
            << name.toStdString() << " at " << middle.x() << "," << middle.y();
        EXPECT_EQ(form->Game().State().SpinCount, start + static_cast<std::uint32_t>(i + 1))
            << name.toStdString();
    }
}

TEST_F(Form1Scaled, BoardCellsAndEditsAsAScreenReaderHearsThem) {
    auto* board = W<vostrel::TMgrid>("Mgrid1");
    QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(30, 100)); // 7, red
    QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(97, 30));  // 0
    // The table's value is the number last played, within the numbers of the table.
    QAccessibleValueInterface* played = Acc(table)->valueInterface();
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->currentValue().toInt(), 0);
    EXPECT_EQ(played->minimumValue().toInt(), 0);
    EXPECT_EQ(played->maximumValue().toInt(), 36);
    EXPECT_EQ(Acc(table)->text(QAccessible::Value), QStringLiteral("0 green"));
    QAccessibleInterface* grid = Acc(board);
    ASSERT_NE(grid->tableInterface(), nullptr);
    struct Cell {
        int row, col;
        const char* name;
    };
    for (const Cell& c : {Cell{0, 1, "0 green"}, Cell{1, 2, "7 red"}, Cell{0, 0, ""}}) {
        QAccessibleInterface* cell = grid->tableInterface()->cellAt(c.row, c.col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromLatin1(c.name));
        const QRect r = board->CellRect(c.col, c.row);
        EXPECT_EQ(cell->rect(), ToScreen(QRect(board->mapToGlobal(r.topLeft()), r.size())));
        EXPECT_EQ(cell->parent(), grid);
    }
    EXPECT_EQ(grid->tableInterface()->columnDescription(2), QStringLiteral("Red numbers"));
    EXPECT_EQ(grid->tableInterface()->rowDescription(0), QStringLiteral("Latest spin"));
    EXPECT_EQ(grid->tableInterface()->rowDescription(3), QStringLiteral("3 spins before"));

    // The edit boxes of the up-down controls are spin boxes with their value and range.
    struct Edit {
        const char* name;
        int value, min, max, step;
    };
    for (const Edit& e : {Edit{"Edit5", 3, 1, 20, 1}, Edit{"Edit2", 10, 1, 100, 1},
                          Edit{"Edit3", 320, 2, 32760, 10}, Edit{"Edit1", 1000, 0, 5000, 50}}) {
        QAccessibleInterface* edit = Acc(W<QLineEdit>(e.name));
        EXPECT_EQ(edit->role(), QAccessible::SpinBox) << e.name;
        QAccessibleValueInterface* value = edit->valueInterface();
        ASSERT_NE(value, nullptr) << e.name;
        EXPECT_EQ(value->currentValue().toInt(), e.value) << e.name;
        EXPECT_EQ(value->minimumValue().toInt(), e.min) << e.name;
        EXPECT_EQ(value->maximumValue().toInt(), e.max) << e.name;
        EXPECT_EQ(value->minimumStepSize().toInt(), e.step) << e.name;
        EXPECT_TRUE(edit->text(QAccessible::Description).contains(QStringLiteral(" to ")));
    }
    // Setting the value through the interface moves the up-down and the text.
    Acc(W<QLineEdit>("Edit5"))->valueInterface()->setCurrentValue(7);
    EXPECT_EQ(W<QLineEdit>("Edit5")->text(), QStringLiteral("7"));
}

} // namespace

namespace {

// At 1.5 too a long count is narrowed to fit its cell, every digit shown.
TEST_F(Form1Scaled, LongCountsFitTheirCells) {
    form->Button2Click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form2));
    vostrel::TMgrid* grid = form2->Mgrid2();
    grid->SetCell(3, 1, QStringLiteral("9999999"));
    EXPECT_EQ(grid->ShownText(3, 1), QStringLiteral("9999999"));
    EXPECT_LT(grid->TextSqueeze(3, 1), 1.0);
    // On the screen: the digits end inside their cell, and do not stop at its edge as a text
    // cut by the next cell does.
    const QImage shown = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect cell = grid->CellRect(3, 1);
    int last = -1;
    for (int x = qFloor(cell.left() * kScale); x < qCeil((cell.right() + 1) * kScale); ++x) {
        for (int y = qFloor(cell.top() * kScale) + 2; y < qFloor((cell.bottom() - 1) * kScale);
             ++y) {
            if (qGray(shown.pixel(x, y)) < 120) {
                last = x;
            }
        }
    }
    EXPECT_GT(last, qFloor((cell.left() + 20) * kScale));
    EXPECT_LT(last, qFloor((cell.right() - 1) * kScale));
}

} // namespace

namespace {

// Qt's own children that are no widgets (a table's cells, a tab bar's tabs) stand where they
// are reported too, in any window of the program.
TEST(ScaledChildren, CellsAndTabsOfQtsViewsInScreenPixels) {
    ASSERT_TRUE(kScaleSet);
    vostrel::InstallScreenPixelAccessibility();
    QWidget window;
    auto* tabs = new QTabWidget(&window);
    auto* cells = new QTableWidget(3, 2);
    tabs->addTab(cells, QStringLiteral("Answers"));
    tabs->addTab(new QWidget, QStringLiteral("Pictures"));
    tabs->setGeometry(10, 10, 300, 200);
    cells->setItem(1, 1, new QTableWidgetItem(QStringLiteral("42")));
    window.resize(330, 230);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.windowHandle()->devicePixelRatio(), kScale);

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(cells);
    ASSERT_NE(table, nullptr);
    QAccessibleInterface* cell = nullptr;
    for (int i = 0; i < table->childCount() && cell == nullptr; ++i) {
        QAccessibleInterface* c = table->child(i);
        if (c != nullptr && c->text(QAccessible::Name) == QStringLiteral("42")) {
            cell = c;
        }
    }
    ASSERT_NE(cell, nullptr);
    const QRect visual = cells->visualItemRect(cells->item(1, 1));
    const QRect global(cells->viewport()->mapToGlobal(visual.topLeft()), visual.size());
    EXPECT_EQ(cell->rect(), ToScreen(global));
    EXPECT_EQ(table->indexOfChild(cell) >= 0, true);
    EXPECT_EQ(cell->parent(), table);
    const QPoint middle = cell->rect().center();
    QAccessibleInterface* found = table->childAt(middle.x(), middle.y());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text(QAccessible::Name), QStringLiteral("42"));

    QTabBar* bar = tabs->tabBar();
    QAccessibleInterface* barAcc = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(barAcc, nullptr);
    ASSERT_GE(barAcc->childCount(), 2);
    QAccessibleInterface* second = barAcc->child(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("Pictures"));
    const QRect tab = bar->tabRect(1);
    EXPECT_EQ(second->rect(), ToScreen(QRect(bar->mapToGlobal(tab.topLeft()), tab.size())));
}

} // namespace
