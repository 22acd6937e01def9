// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "UpDown.h"

namespace {

// Drives an UpDown control the way a user, a screen reader or a stored layout would, and checks
// what it does to the line edit bound to it. Make builds a fresh window from a Config, binds the
// edit box and only then attaches the signal spies, so each count starts after setup. The tests
// then click, press keys or type, and compare the position, the shown text and the number of
// signals. The last two tests add an observer for accessibility events and a control configured
// through properties alone.
struct Config {
    int min, max, increment, position;
    bool wrap, thousands;
};
// The four controls of the main window.
constexpr Config kBeszp{1, 100, 1, 10, false, true};
// The range is not a whole number of steps wide, so a step can overshoot either end: 32755 + 10
// would be 32765, past the maximum. The clamping test relies on this.
constexpr Config kMaxp{2, 32760, 10, 320, false, true};
// Wraps with a minimum of 1, so a step up from 20 has to land on 1 and not on 0.
constexpr Config kIsmbe{1, 20, 1, 3, true, true};
// The one setting without a separator: 1000 and 5000 must show as plain digits.
constexpr Config kUpDown1{0, 5000, 50, 1000, true, false};

// An edit box with its up-down beside it, on a shown window, as in the main window's layout.
class UpDownTest : public testing::Test {
  protected:
    // May be called more than once in a test. Each call starts again with a new window, new
    // controls and new spies, so earlier counts and positions do not carry over.
    void Make(const Config& s) {
        // Assigning the new window deletes the previous one together with its child edit box and
        // up-down, so edit and ud must be set again before anything uses them.
        window = std::make_unique<QWidget>();
        window->resize(200, 150);
        edit = new QLineEdit(window.get());
        edit->setGeometry(32, 96, 49, 21);
        ud = new UpDown(window.get());
        ud->setGeometry(81, 96, 15, 21);
        ud->SetMin(s.min);
        ud->SetMax(s.max);
        ud->SetIncrement(s.increment);
        ud->SetWrap(s.wrap);
        ud->SetThousands(s.thousands);
        ud->SetPosition(s.position);
        ud->SetAssociate(edit);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Attached after SetAssociate and show, so the text written by binding is not counted and
        // a test's first step gives a count of 1.
        edits = std::make_unique<QSignalSpy>(edit, &QLineEdit::textChanged);
        moves = std::make_unique<QSignalSpy>(ud, &UpDown::PositionChanged);
    }
    void ClickUp() { QTest::mouseClick(ud->UpButton(), Qt::LeftButton); }
    void ClickDown() { QTest::mouseClick(ud->DownButton(), Qt::LeftButton); }
    // Clears the box and then sends one key at a time, so the control sees every intermediate
    // text. Typing "25" passes through the empty text and "2" before "25", and each of these may
    // move the position.
    void Type(const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // The fallback lies outside every range used here, so a missing signal cannot pass for a real
    // position.
    int LastMove() const { return moves->isEmpty() ? -99999 : moves->last().at(0).toInt(); }

    // Owns edit and ud as its children. It is declared before the spies, so it is destroyed after
    // them.
    std::unique_ptr<QWidget> window;
    QLineEdit* edit = nullptr;
    UpDown* ud = nullptr;
    std::unique_ptr<QSignalSpy> edits;
    std::unique_ptr<QSignalSpy> moves;
};

} // namespace

// Make sets the position before it names the edit box, so the text 320 shows that binding brings
// the box up to date without a later move.
TEST_F(UpDownTest, BindingWritesThePosition) {
    Make(kMaxp);
    EXPECT_EQ(edit->text(), QStringLiteral("320"));
    EXPECT_EQ(ud->Position(), 320);
    EXPECT_EQ(ud->Associate(), edit);
}

TEST_F(UpDownTest, ArrowsStepAndNotify) {
    Make(kMaxp);
    ClickUp();
    EXPECT_EQ(ud->Position(), 330);
    EXPECT_EQ(edit->text(), QStringLiteral("330"));
    EXPECT_EQ(edits->count(), 1); // the edit box's change handler fires for the arrow
    EXPECT_EQ(moves->count(), 1);
    EXPECT_EQ(LastMove(), 330);
    // The spies keep counting from the first click: one step up and two down give 3, and the
    // position goes 330, 320, 310.
    ClickDown();
    ClickDown();
    EXPECT_EQ(ud->Position(), 310);
    EXPECT_EQ(edit->text(), QStringLiteral("310"));
    EXPECT_EQ(edits->count(), 3);
    EXPECT_EQ(moves->count(), 3);
}

TEST_F(UpDownTest, UpDownKeysInTheEditBoxStep) {
    Make(kBeszp);
    // The keys go to the edit box and not to the up-down, so the steps show that the control
    // handles keys pressed in its bound box.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(ud->Position(), 12);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(ud->Position(), 11);
    EXPECT_EQ(edit->text(), QStringLiteral("11"));
    EXPECT_EQ(edits->count(), 3);
    EXPECT_EQ(moves->count(), 3);
}

TEST_F(UpDownTest, ClampsAtTheEndsWithoutWrap) {
    Make(kBeszp);
    ud->SetPosition(100);
    // Moving from 10 to 100 was itself a change, so its signals are dropped before the clicks at
    // the end are counted.
    moves->clear();
    edits->clear();
    ClickUp();
    EXPECT_EQ(ud->Position(), 100);
    EXPECT_EQ(edit->text(), QStringLiteral("100"));
    ud->SetPosition(1);
    ClickDown();
    EXPECT_EQ(ud->Position(), 1);
    EXPECT_EQ(moves->count(), 1); // only the SetPosition moved it

    // A step that would overshoot stops at the end.
    Make(kMaxp);
    ud->SetPosition(32755);
    ClickUp();
    EXPECT_EQ(ud->Position(), 32760);
    EXPECT_EQ(edit->text(), QStringLiteral("32,760"));
    ud->SetPosition(5);
    // 5 - 10 would be -5, so the step stops at the minimum, 2.
    ClickDown();
    EXPECT_EQ(ud->Position(), 2);
    // SetPosition holds the range too.
    ud->SetPosition(40000);
    EXPECT_EQ(ud->Position(), 32760);
}

TEST_F(UpDownTest, WrapsFromOneEndToTheOther) {
    Make(kUpDown1);
    ud->SetPosition(5000);
    // The step is not carried over the end: 5050 becomes 0, the minimum, and -50 on the way back
    // becomes 5000, the maximum.
    ClickUp();
    EXPECT_EQ(ud->Position(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    ClickDown();
    EXPECT_EQ(ud->Position(), 5000);
    EXPECT_EQ(edit->text(), QStringLiteral("5000")); // plain digits
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(ud->Position(), 0);

    Make(kIsmbe);
    ud->SetPosition(20);
    ClickUp();
    EXPECT_EQ(ud->Position(), 1);
    ClickDown();
    EXPECT_EQ(ud->Position(), 20);
}

TEST_F(UpDownTest, ThousandsSeparatorFromOneThousand) {
    Make(kMaxp);
    ud->SetPosition(990);
    EXPECT_EQ(edit->text(), QStringLiteral("990"));
    ClickUp();
    EXPECT_EQ(edit->text(), QStringLiteral("1,000"));
    EXPECT_EQ(ud->Position(), 1000); // its own text reads back
    ClickUp();
    EXPECT_EQ(edit->text(), QStringLiteral("1,010"));
    ClickDown();
    ClickDown();
    EXPECT_EQ(edit->text(), QStringLiteral("990"));

    // The same crossing of one thousand, 950 + 50, with the separator turned off.
    Make(kUpDown1);
    ud->SetPosition(950);
    ClickUp();
    EXPECT_EQ(edit->text(), QStringLiteral("1000"));
}

TEST_F(UpDownTest, PositionFollowsTypedText) {
    Make(kMaxp);
    // The rows run in order on one control, and a text that is no number keeps the position the
    // row before it left. "abc" expects 1500 only because "1,500" came first, so moving rows
    // changes the expected values.
    const struct {
        const char* typed;
        int position;
    } cases[] = {
        {"1500", 1500},
        {"1,500", 1500},
        {"abc", 1500}, // not a number: unchanged
        {"", 1500},
        {" 700 ", 700},
        {"1,50", 2}, // misplaced separator: the '1' typed first already counted
        {"99999", 32760},
        {"-5", 2},
        {"12345678901234567890", 32760},
        {"+40", 40},
    };
    for (const auto& c : cases) {
        Type(QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed)); // typing is never rewritten
        // Values outside the range are clamped in the position while the text stays as typed. For
        // the twenty-digit row the prefix 123456 already exceeds the maximum, so the position
        // reaches 32760 long before the last digit.
        EXPECT_EQ(ud->Position(), c.position) << c.typed;
    }
    EXPECT_EQ(LastMove(), 40);

    // An arrow steps from the typed value.
    Type(QStringLiteral("25"));
    ClickUp();
    EXPECT_EQ(edit->text(), QStringLiteral("35"));
    // From a text that is not a number the arrow steps from the last position and shows it.
    Type(QStringLiteral("x"));
    // Clearing the box and typing "x" leaves the position at 35 from the click before, so this
    // step gives 45.
    ClickUp();
    EXPECT_EQ(edit->text(), QStringLiteral("45"));
}

TEST_F(UpDownTest, DisabledIgnoresClicksAndKeys) {
    Make(kBeszp);
    ud->setEnabled(false);
    ClickUp();
    ClickDown();
    edit->setFocus();
    // Only the up-down is disabled. The edit box still takes the key, so it is the control that
    // has to ignore it.
    QTest::keyClick(edit, Qt::Key_Up);
    // Called directly, past the buttons and the keys, to show that the step itself respects the
    // disabled state.
    ud->StepUp();
    EXPECT_EQ(ud->Position(), 10);
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
    EXPECT_EQ(edits->count(), 0);
    EXPECT_EQ(moves->count(), 0);
    ud->setEnabled(true);
    ClickUp();
    EXPECT_EQ(ud->Position(), 11);
}

TEST_F(UpDownTest, ArrowsSitInsideTheControlAndAreAccessible) {
    Make(kMaxp);
    // The control is 21 pixels high, so the halves are uneven: 10 rows for the upper button and
    // the remaining 11 for the lower one.
    EXPECT_EQ(ud->UpButton()->geometry(), QRect(0, 0, 15, 10));
    EXPECT_EQ(ud->DownButton()->geometry(), QRect(0, 10, 15, 11));
    QAccessibleInterface* up = QAccessible::queryAccessibleInterface(ud->UpButton());
    QAccessibleInterface* down = QAccessible::queryAccessibleInterface(ud->DownButton());
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(up->text(QAccessible::Name), QStringLiteral("Up"));
    EXPECT_EQ(down->text(QAccessible::Name), QStringLiteral("Down"));
    EXPECT_EQ(up->role(), QAccessible::Button);
    ASSERT_NE(up->actionInterface(), nullptr);
    // Pressing through the accessibility interface must step like a mouse click: 320 to 330, and
    // back with the other button.
    up->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(ud->Position(), 330);
    down->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(ud->Position(), 320);
}

// A screen reader hears the bound edit box's new value on every change of the position.
std::vector<std::pair<QObject*, int>>& ValueEvents() {
    // Kept in a static so that the observer, which captures nothing, can reach it. It outlives a
    // single test, so it has to be cleared before use.
    static std::vector<std::pair<QObject*, int>> events;
    return events;
}

TEST_F(UpDownTest, EveryNewPositionIsToldAsTheEditBoxsValue) {
    Make(kIsmbe);
    EXPECT_EQ(UpDown::BoundTo(edit), ud);
    EXPECT_EQ(UpDown::BoundTo(window.get()), nullptr);
    ValueEvents().clear();
    UpDown::AccessibleEventObserver() = [](const QAccessibleEvent& event) {
        if (event.type() == QAccessible::ValueChanged) {
            // The cast holds only because the event type was compared first.
            ValueEvents().emplace_back(
                event.object(),
                static_cast<const QAccessibleValueChangeEvent&>(event).value().toInt());
        }
    };
    ud->StepUp();                      // 4
    QTest::keyClick(edit, Qt::Key_Up); // 5
    edit->setText(QStringLiteral("12"));
    edit->setText(QStringLiteral("x")); // no number: the position stays, nothing is told
    // The observer is shared by all controls, so it is removed before the comparison, and later
    // changes are no longer recorded.
    UpDown::AccessibleEventObserver() = nullptr;
    EXPECT_EQ(ValueEvents(),
              (std::vector<std::pair<QObject*, int>>{{edit, 4}, {edit, 5}, {edit, 12}}));
    // Unbound, the edit box names no control.
    ud->SetAssociate(nullptr);
    EXPECT_EQ(UpDown::BoundTo(edit), nullptr);
}

TEST(UpDownStored, PropertiesInAnyOrderAndAssociateByName) {
    // As a stored layout sets them: by property, the position before the range, and the edit
    // box named before it exists.
    QWidget window;
    auto* ud = new UpDown(&window);
    ud->setProperty("Associate", QStringLiteral("Edit3"));
    ud->setProperty("Position", 320);
    ud->setProperty("Increment", 10);
    ud->setProperty("Min", 2);
    ud->setProperty("Max", 32760);
    auto* edit = new QLineEdit(&window);
    edit->setObjectName(QStringLiteral("Edit3"));
    edit->setText(QStringLiteral("320"));
    // Attached after the text is set, so a count of zero means that showing the window and finding
    // the edit box by name did not change its text.
    QSignalSpy edits(edit, &QLineEdit::textChanged);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(ud->Associate(), edit);
    EXPECT_EQ(ud->Position(), 320);
    EXPECT_EQ(edit->text(), QStringLiteral("320"));
    EXPECT_EQ(edits.count(), 0);
    edit->setFocus();
    // One key press checks two stored properties together: the box found by name passes the key
    // on, and the increment of 10 turns 320 into 330.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("330"));
}
