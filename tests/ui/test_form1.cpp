// SPDX-License-Identifier: MIT
// The main window for real: the real TForm1 and TForm2, driven by mouse clicks and key presses.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Cologrid.h"
#include "DXTimer.h"
#include "ErrorHandler.h"
#include "HotImage.h"
#include "MainWindowTest.h"
#include "Resources.h"
#include "Unit1.h"
#include "Unit2.h"
#include "UpDown.h"

using vostrel::Label;
using vostrel::TMgrid;

// Readable QString values in failure messages.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// One error box as the recorder saw it. Entries are built as {caption, text}, so the field order
// must match that.
struct Shown {
    QString caption;
    QString text;
};

// Names of the displays that a change of the maximum sets back to "0".
// MaximumChangeResetsOnlyTheProgressionDisplays uses this list to split the snapshot: these names
// must read "0" afterwards, and every other entry must keep its text.
const char* const kProgressionLabels[] = {"ap_d", "csp_d", "mp_d", "buk_d",
                                          "ap_r", "csp_r", "mp_r", "buk_r"};

// Fixture for the main window. It gathers error boxes in a list instead of showing them, and
// offers helpers that act through mouse and key events, so the tests pass through the same signals
// as a user's input. Expectations are read from two sides: the texts of the widgets and the state
// of the engine behind form->Game().
class Form1Test : public MainWindowTest {
  protected:
    void SetUp() override {
        // The recorder goes in before the base class sets up, so an error reported during that
        // set-up already lands in the list. It captures this and is therefore valid only while the
        // fixture lives.
        ErrorBox::SetRecorder([this](const QString& caption, const QString& text) {
            errors.push_back({caption, text});
        });
        MainWindowTest::SetUp();
    }

    QString Text(const char* label) const { return W<QLabel>(label)->text(); }
    QLineEdit* Edit(const char* name) const { return W<QLineEdit>(name); }

    // Replaces an edit box's whole text in one change, as pasting over a selection does.
    void Paste(QLineEdit* edit, const QString& text) {
        // Selecting everything first lets the next key replace the whole text in one change.
        // Typing letter by letter would trigger the change handling once per letter, with
        // half-written values in between, and tests that count error boxes or settings copies
        // would see too many.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // An empty text needs no clipboard: Delete on the selection clears the box in a single
        // change as well.
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        // Checks that the box took the text unaltered. A fatal assertion in a helper ends only the
        // helper, so the calling test still runs on after a failure here.
        ASSERT_EQ(edit->text(), text);
    }

    // With no position given, QTest clicks the centre of the widget.
    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // One spin with a chosen number, as a click on the table plays it.
    void Play(int n) {
        vostrel::THotImage* table = Table();
        const vostrel::TSpot* spot = table->HotSpots().FindByID(n);
        ASSERT_NE(spot, nullptr) << n;
        // A rectangular spot is clicked at its centre. Any other shape gets the fixed point (97,
        // 30), which lies on the field of 0, so this works only while 0 is the sole spot that is
        // not a rectangle. A wrong hit would show in the check of CurrentNumber below.
        const QPoint at =
            spot->Shape() == vostrel::TSpot::kRectangle ? spot->Rect().center() : QPoint(97, 30);
        // Taken before the click, so that exactly one spin can be demanded. Checking the number
        // alone would not notice a click that did nothing when the same number had come up last.
        const std::uint32_t spins = form->Game().State().SpinCount;
        QTest::mouseClick(table, Qt::LeftButton, {}, at);
        ASSERT_EQ(form->Game().State().SpinCount, spins + 1) << n;
        ASSERT_EQ(form->Game().State().CurrentNumber, static_cast<std::uint32_t>(n));
    }
    vostrel::THotImage* Table() const { return table; }
    // The button toggles: one click puts Auto down and starts the spin timer, the next brings it
    // up again. Callers have to keep track of which state they are in.
    void ClickAuto() { Click(W<QToolButton>("SpeedButton1")); }

    // Runs automatic spins at delay 0 until cond holds (or a generous bound passes).
    template <class F> bool SpinUntil(F cond) {
        // The delay is set while the timer is still off, so the first automatic spin already comes
        // without the usual wait of a second. The box keeps "0" afterwards, which later steps of a
        // test must reckon with.
        Paste(Edit("Edit1"), QStringLiteral("0"));
        // This is a toggle, so Auto must be up on entry; otherwise the click would stop the spins
        // that the wait depends on.
        ClickAuto();
        // qWaitFor runs the event loop while it waits, which is what lets the timer tick. It gives
        // up after 20 seconds and returns false.
        const bool met = QTest::qWaitFor(cond, 20000);
        // Auto goes up whether or not the condition came true, so the caller goes on with the
        // spins stopped.
        ClickAuto();
        return met;
    }

    // The texts of every display and board cell.
    std::map<QString, QString> Displays() const {
        // A snapshot keyed by display name. Board cells get keys such as "cell 2,0", column first,
        // so one map comparison covers labels and board together and a mismatch names its place.
        std::map<QString, QString> out;
        for (int i = 0; i < vostrel::kLabelCount; ++i) {
            const char* name = vostrel::LabelName(static_cast<Label>(i));
            out[QString::fromLatin1(name)] = Text(name);
        }
        auto* grid = W<TMgrid>("Mgrid1");
        for (int row = 0; row < 21; ++row) {
            for (int col = 0; col < 3; ++col) {
                out[QStringLiteral("cell %1,%2").arg(col).arg(row)] = grid->Cell(col, row);
            }
        }
        return out;
    }

    // Every display shows what the engine holds.
    void ExpectDisplaysMatchEngine() const {
        const vostrel::Engine& game = form->Game();
        for (int i = 0; i < vostrel::kLabelCount; ++i) {
            const auto l = static_cast<Label>(i);
            EXPECT_EQ(Text(vostrel::LabelName(l)), QString::fromStdString(game.LabelText(l)))
                << vostrel::LabelName(l);
        }
        auto* grid = W<TMgrid>("Mgrid1");
        for (int row = 0; row < 21; ++row) {
            for (int col = 0; col < 3; ++col) {
                // The two sides take their indices in opposite order: the grid wants column then
                // row, the engine's board row then column.
                EXPECT_EQ(grid->Cell(col, row),
                          QString::fromStdString(game.Board().CellText(row, col)))
                    << col << "," << row;
            }
        }
    }

    // Boxes in the order they were reported. Tests clear the list before a step whose boxes they
    // count, and many end by demanding that it is empty.
    std::vector<Shown> errors;
};

TEST_F(Form1Test, StartsWithTheStoredLayoutAndEmptyDisplays) {
    EXPECT_EQ(form->windowTitle(), "Vostrel");
    EXPECT_EQ(form->size(), QSize(777, 496));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);

    for (int i = 0; i < vostrel::kLabelCount; ++i) {
        const auto l = static_cast<Label>(i);
        // The status display is the one label that starts with words; all the others start at "0".
        EXPECT_EQ(Text(vostrel::LabelName(l)), l == Label::status ? "Out of Play" : "0")
            << vostrel::LabelName(l);
    }
    auto* grid = W<TMgrid>("Mgrid1");
    EXPECT_EQ(grid->ColCount(), 3);
    EXPECT_EQ(grid->RowCount(), 21);
    EXPECT_FALSE(grid->isEnabled());
    for (int row = 0; row < 21; ++row) {
        for (int col = 0; col < 3; ++col) {
            EXPECT_TRUE(grid->Cell(col, row).isEmpty()) << col << "," << row;
        }
    }

    EXPECT_FALSE(W<QToolButton>("SpeedButton1")->isChecked());
    EXPECT_FALSE(W<QToolButton>("SpeedButton1")->icon().isNull()) << "the wheel picture";
    // Two timers are at work. DXTimer1 gives the automatic spins, and its 1000 ms match the text
    // in Edit1. Timer1 repeats a held Back or Forward button.
    EXPECT_FALSE(form->DXTimer1->Enabled());
    EXPECT_EQ(form->DXTimer1->Interval(), 1000);
    EXPECT_FALSE(form->Timer1->isActive());
    // This is only the interval before the first hold. The tests of the held buttons see 100 ms
    // during the repeats and 800 ms after a release.
    EXPECT_EQ(form->Timer1->interval(), 500);
    for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3"}) {
        EXPECT_TRUE(W<QCheckBox>(box)->isChecked()) << box;
    }

    // One row for each pair of arrows and edit box. The rows are filled by position: the two
    // names, the text, then minimum, maximum, position, step and wrap.
    struct UpDownCase {
        const char* upDown;
        const char* edit;
        const char* text;
        int min, max, position, step;
        bool wrap;
    };
    // Only the repeats and the delay wrap at their ends. The maximum, for example, goes from 320
    // to 330 with one click on its up arrow, within 2 to 32760.
    for (const UpDownCase& c : {UpDownCase{"ismbe", "Edit5", "3", 1, 20, 3, 1, true},
                                UpDownCase{"beszp", "Edit2", "10", 1, 100, 10, 1, false},
                                UpDownCase{"maxp", "Edit3", "320", 2, 32760, 320, 10, false},
                                UpDownCase{"UpDown1", "Edit1", "1000", 0, 5000, 1000, 50, true}}) {
        auto* upDown = W<UpDown>(c.upDown);
        EXPECT_EQ(upDown->Associate(), Edit(c.edit)) << c.upDown;
        EXPECT_EQ(Edit(c.edit)->text(), c.text) << c.upDown;
        EXPECT_EQ(upDown->Min(), c.min) << c.upDown;
        EXPECT_EQ(upDown->Max(), c.max) << c.upDown;
        EXPECT_EQ(upDown->Position(), c.position) << c.upDown;
        EXPECT_EQ(upDown->Increment(), c.step) << c.upDown;
        EXPECT_EQ(upDown->Wrap(), c.wrap) << c.upDown;
    }

    // The engine starts with the window's settings and both bankrolls at 2 x 320 - 10.
    const vostrel::Settings& s = form->Game().Settings();
    // The values follow the boxes checked above: starting bet 10 from Edit2, maximum 320 from
    // Edit3, repeats 3 from Edit5, then the three check boxes, all ticked.
    EXPECT_EQ(s, (vostrel::Settings{10, 320, 3, true, true, true}));
    EXPECT_EQ(form->Game().State().Martingale.Bankroll, 630);
    EXPECT_EQ(form->Game().State().ModifiedMartingale.Bankroll, 630);
    // -1 stands for no highlighted number, since 0 is a real field.
    EXPECT_EQ(form->Game().Highlighted(), -1);
    EXPECT_FALSE(form2->isVisible());
    EXPECT_TRUE(errors.empty());
}

// Compares positions and sizes pixel by pixel, then fonts and names. Moving a control on purpose
// means changing its row here too.
TEST_F(Form1Test, ControlsSitWhereTheLayoutPutsThem) {
    struct Place {
        const char* name;
        QRect rect;
    };
    // Each rectangle is x, y, width, height relative to the control's parent, so controls in
    // different group boxes may have the same numbers. The arrows sit flush against their edit
    // box: Edit1 starts at 664 and is 41 wide, so UpDown1 starts at 705.
    for (const Place& p :
         {Place{"GroupBox1", {344, 16, 161, 137}},  Place{"GroupBox2", {520, 16, 121, 137}},
          Place{"GroupBox3", {344, 176, 185, 145}}, Place{"GroupBox4", {568, 176, 185, 145}},
          Place{"GroupBox6", {344, 384, 185, 97}},  Place{"GroupBox5", {568, 384, 185, 97}},
          Place{"Mgrid1", {8, 16, 89, 465}},        Place{"Panel1", {120, 16, 200, 376}},
          Place{"HotImage1", {3, 4, 193, 368}},     Place{"Button3", {128, 408, 75, 25}},
          Place{"Button4", {240, 408, 75, 25}},     Place{"Button2", {184, 456, 75, 25}},
          Place{"SpeedButton1", {664, 24, 73, 41}}, Place{"Button1", {664, 80, 75, 25}},
          Place{"Edit1", {664, 132, 41, 21}},       Place{"UpDown1", {705, 132, 16, 21}},
          Place{"Edit5", {104, 100, 25, 21}},       Place{"ismbe", {129, 100, 16, 21}},
          Place{"Edit2", {32, 32, 49, 21}},         Place{"beszp", {81, 32, 15, 21}},
          Place{"Edit3", {32, 96, 49, 21}},         Place{"maxp", {81, 96, 15, 21}},
          Place{"CheckBox3", {24, 24, 113, 17}}}) {
        EXPECT_EQ(W<QWidget>(p.name)->geometry(), p.rect) << p.name;
    }
    // The runs of spaces belong to the title and line up its column headings over the displays, so
    // they are compared exactly.
    EXPECT_EQ(W<QGroupBox>("GroupBox6")->title(), "Repetitions              with 0  without 0");
    EXPECT_EQ(W<QGroupBox>("GroupBox5")->title(), "Max.Repetitions      with 0  without 0");
    // The same numbers turn up in HeldButton while a button is held: 1 for Button3, which steps
    // back, and 2 for Button4, which steps forward.
    EXPECT_EQ(W<QPushButton>("Button3")->property("Tag").toInt(), 1);
    EXPECT_EQ(W<QPushButton>("Button4")->property("Tag").toInt(), 2);
    for (const char* bold : {"Label18", "status", "Label16", "porsz"}) {
        EXPECT_TRUE(W<QLabel>(bold)->font().bold()) << bold;
    }
    EXPECT_FALSE(W<QLabel>("Label5")->font().bold());
    EXPECT_EQ(W<QLabel>("Label5")->font().pixelSize(), 11);

    // Every control can be told apart through the accessibility interface.
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        const bool named = qobject_cast<QLineEdit*>(widget) || qobject_cast<UpDown*>(widget) ||
                           qobject_cast<QLabel*>(widget) ||
                           qobject_cast<QAbstractButton*>(widget) ||
                           qobject_cast<QGroupBox*>(widget);
        // The buttons inside an UpDown are left out, while the UpDown itself has to carry a name.
        // Containers and other plain widgets are not asked for one.
        if (!named || widget->parent() == nullptr ||
            qobject_cast<UpDown*>(widget->parentWidget())) {
            continue;
        }
        QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(widget);
        // Fatal, because the next line goes through the pointer.
        ASSERT_NE(acc, nullptr) << widget->objectName().toStdString();
        EXPECT_FALSE(acc->text(QAccessible::Name).trimmed().isEmpty())
            << widget->objectName().toStdString();
    }
}

TEST_F(Form1Test, AutoDisablesExactlyTheBetControls) {
    // The starting bet and the maximum, each as edit box and arrows, are locked while Auto is
    // down. Everything in the second list must stay usable during automatic play.
    const char* const betControls[] = {"beszp", "Edit2", "maxp", "Edit3"};
    const char* const alwaysUsable[] = {"ismbe",     "Edit5",   "CheckBox1", "CheckBox2",
                                        "CheckBox3", "Edit1",   "UpDown1",   "Button1",
                                        "Button2",   "Button3", "Button4",   "SpeedButton1"};
    ClickAuto();
    EXPECT_TRUE(W<QToolButton>("SpeedButton1")->isChecked());
    EXPECT_TRUE(form->DXTimer1->Enabled());
    for (const char* name : betControls) {
        EXPECT_FALSE(W<QWidget>(name)->isEnabled()) << name;
    }
    for (const char* name : alwaysUsable) {
        EXPECT_TRUE(W<QWidget>(name)->isEnabled()) << name;
    }

    // The second click must undo all of it: timer off, bet controls usable again, and the picture
    // still on the button.
    ClickAuto();
    EXPECT_FALSE(W<QToolButton>("SpeedButton1")->isChecked());
    EXPECT_FALSE(W<QToolButton>("SpeedButton1")->icon().isNull()) << "the wheel picture";
    EXPECT_FALSE(form->DXTimer1->Enabled());
    for (const char* name : betControls) {
        EXPECT_TRUE(W<QWidget>(name)->isEnabled()) << name;
    }
}

TEST_F(Form1Test, TimerSpinsAtDelayZeroCountRoundsAndStopWithAuto) {
    // SpinCount starts at 1 and not at 0, so a value above 5 means at least five rounds played.
    // That is why the rounds display is later checked against 5.
    ASSERT_TRUE(SpinUntil([&] { return form->Game().State().SpinCount > 5; }));
    // Auto is up again: the displays show the engine at once and no more spins come.
    const std::uint32_t spins = form->Game().State().SpinCount;
    EXPECT_TRUE(form->DisplaysCurrent());
    ExpectDisplaysMatchEngine();
    EXPECT_EQ(Text("porsz").toLongLong(), form->Game().LabelValue(Label::rounds));
    EXPECT_GE(Text("porsz").toInt(), 5);
    // A spin fills row 0 in one of the three columns, depending on the number, so the test asks
    // only that the row is not wholly empty.
    EXPECT_FALSE(W<TMgrid>("Mgrid1")->Cell(0, 0).isEmpty() &&
                 W<TMgrid>("Mgrid1")->Cell(1, 0).isEmpty() &&
                 W<TMgrid>("Mgrid1")->Cell(2, 0).isEmpty());
    // At delay 0 a timer that was still running would tick during these passes and move SpinCount.
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(form->Game().State().SpinCount, spins);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Test, DisplaysCatchUpWithoutAnyActionAfterABurstOfTicks) {
    // Ticks as the spin timer gives them, faster than a frame, then nothing more.
    for (int i = 0; i < 200; ++i) {
        // Calling the handler directly never returns to the event loop between spins, so a refresh
        // that waits for the loop gets no chance until the burst is over.
        form->DXTimer1Timer(form->DXTimer1, 1);
    }
    // 1 at the start plus 200 ticks. The rounds display shows one less than SpinCount, here 200.
    EXPECT_EQ(form->Game().State().SpinCount, 201u);
    // Only the event loop runs here, with no click or key, so the displays have to catch up by
    // themselves.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->DisplaysCurrent(); }, 5000));
    EXPECT_EQ(Text("porsz"), "200");
    ExpectDisplaysMatchEngine();
    // Far fewer refreshes than spins.
    EXPECT_LT(form->RefreshCount(), 100u);
}

// Runs valid and invalid texts through the delay box. An invalid one must give exactly one box and
// leave the old interval in force; a valid one takes effect without a box.
TEST_F(Form1Test, DelayEditSetsTheIntervalOrShowsTheConversionError) {
    struct Case {
        const char* text;
        int interval;      // -1: unchanged, with an error
        const char* error; // box text, or null
    };
    // A negative delay becomes 0. 10000 is accepted although the arrows stop at 5000, so the
    // arrows' range does not limit typed text. 4294967296 is 2 to the power of 32, too large for a
    // 32-bit integer. A thousands comma is an error here, while the box of the maximum accepts it.
    for (const Case& c : {
             Case{"abc", -1, "'abc' is not a valid integer value."},
             Case{"", -1, "'' is not a valid integer value."},
             Case{"1,500", -1, "'1,500' is not a valid integer value."},
             Case{"4294967296", -1, "'4294967296' is not a valid integer value."},
             Case{"-5", 0, nullptr},
             Case{"10000", 10000, nullptr},
             Case{"250", 250, nullptr},
         }) {
        // Every case starts from a known interval, so "unchanged" can be told from "set", and
        // boxes left from the case before are cleared.
        Paste(Edit("Edit1"), QStringLiteral("1000"));
        ASSERT_EQ(form->DXTimer1->Interval(), 1000);
        errors.clear();
        Paste(Edit("Edit1"), QString::fromLatin1(c.text));
        EXPECT_EQ(Edit("Edit1")->text(), c.text) << "the text stays as typed";
        if (c.error != nullptr) {
            EXPECT_EQ(form->DXTimer1->Interval(), 1000) << c.text;
            ASSERT_EQ(errors.size(), 1u) << c.text;
            EXPECT_EQ(errors[0].text, c.error);
            EXPECT_EQ(errors[0].caption, ErrorBox::Caption());
        } else {
            EXPECT_EQ(form->DXTimer1->Interval(), c.interval) << c.text;
            EXPECT_TRUE(errors.empty()) << c.text;
        }
    }

    // Typing letter by letter gives one box per change, each for the text as it then stands.
    Paste(Edit("Edit1"), QStringLiteral("7"));
    errors.clear();
    QTest::keyClicks(Edit("Edit1"), QStringLiteral("x"));
    QTest::keyClick(Edit("Edit1"), Qt::Key_Backspace);
    // Two changes but one box: "7x" fails to convert, and the Backspace restores "7", which is
    // valid again and leaves the interval at 7.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "'7x' is not a valid integer value.");
    EXPECT_EQ(form->DXTimer1->Interval(), 7);
}

TEST_F(Form1Test, BadDelayUnderAutoShowsTheErrorAndSpinsGoOn) {
    Paste(Edit("Edit1"), QStringLiteral("0"));
    ClickAuto();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Game().State().SpinCount > 3; }, 20000));
    // The box comes up in the middle of automatic play, and the interval stays at the earlier 0.
    // The wait further down proves that spins keep coming at that pace.
    Paste(Edit("Edit1"), QStringLiteral("zz"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "'zz' is not a valid integer value.");
    EXPECT_TRUE(form->DXTimer1->Enabled());
    EXPECT_TRUE(W<QToolButton>("SpeedButton1")->isChecked());
    const std::uint32_t spins = form->Game().State().SpinCount;
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Game().State().SpinCount > spins + 3; }, 20000));
    ClickAuto();
    ExpectDisplaysMatchEngine();
}

// Count cells that hold no number make every spin stop with the conversion error.
void BreakCounts(vostrel::Engine& game) {
    // Builds the text of both count rows, one cell per line.
    std::string low, high;
    for (int i = 0; i < 19; ++i) {
        low += "x\r\n";
        // The low row covers 0 to 18 and so has 19 cells, the high row covers 19 to 36 and has 18,
        // hence nothing is added on the last pass. Together all 37 numbers meet an "x", so the
        // failure does not depend on which number comes up.
        high += i < 18 ? "x\r\n" : "";
    }
    game.SetCountRowText(vostrel::CountGrid::LowNumbers, low);
    game.SetCountRowText(vostrel::CountGrid::HighNumbers, high);
}

TEST_F(Form1Test, AFailingAutomaticSpinBringsAutoUpBeforeItsOneBox) {
    BreakCounts(form->Game());
    int ticks = 0;
    int ticksWhileOpen = 0;
    // The form's own handler is kept and wrapped, so each tick is counted and then handled as
    // usual. The wrapper holds references to locals of this test, so the timer must be off by the
    // time the test returns.
    const TDXTimer::TimerEvent spin = form->DXTimer1->OnTimer;
    form->DXTimer1->OnTimer = [&](QObject* sender, int lag) {
        ++ticks;
        spin(sender, lag);
    };
    auto* autoButton = W<QToolButton>("SpeedButton1");
    // A box that stays open for a while, running its own event loop as a modal box does.
    ErrorBox::SetRecorder([&](const QString& caption, const QString& text) {
        errors.push_back({caption, text});
        EXPECT_FALSE(autoButton->isChecked()) << "Auto is up before the box shows";
        EXPECT_FALSE(form->DXTimer1->Enabled());
        EXPECT_TRUE(Edit("Edit2")->isEnabled());
        EXPECT_TRUE(Edit("Edit3")->isEnabled());
        ExpectDisplaysMatchEngine();
        // The nested loop runs for 30 ms inside the recorder. At delay 0 a timer that was still on
        // would tick in that time, and each such tick would fail again and open a further box on
        // top of this one.
        const int before = ticks;
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
        ticksWhileOpen += ticks - before;
    });

    Paste(Edit("Edit1"), QStringLiteral("0"));
    for (int round = 1; round <= 3; ++round) {
        ClickAuto();
        // Waits for this round's box. The passes after it give a surplus tick or box the chance to
        // appear before the counts are compared.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return errors.size() >= static_cast<std::size_t>(round); }, 20000));
        // Passes of the loop at delay 0 would each tick while Auto were down.
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
        }
        EXPECT_EQ(errors.size(), static_cast<std::size_t>(round));
        // One tick for each press of Auto: the first failing spin already ends the run.
        EXPECT_EQ(ticks, round);
        EXPECT_FALSE(autoButton->isChecked());
    }
    EXPECT_EQ(ticksWhileOpen, 0);
    for (const Shown& e : errors) {
        EXPECT_EQ(e.text, "'x' is not a valid integer value.");
    }
    // Each failed spin got as far as shifting the board; nothing was counted.
    EXPECT_EQ(Text("porsz"), "0");
    ExpectDisplaysMatchEngine();
}

// The same with the real box, closed with the mouse: the user can always get out.
TEST_F(Form1Test, AfterTheBoxOfAFailingAutomaticSpinAutoStaysUp) {
    BreakCounts(form->Game());
    // An empty recorder takes the place of the fixture's, so the real QMessageBox comes up. The
    // errors list stays unused here, which is why this test counts the boxes itself.
    ErrorBox::SetRecorder({});
    int boxes = 0;
    // Clicks OK on every box that comes up.
    QTimer closer;
    // The modal box runs its own event loop, in which this timer goes on firing. That is how the
    // box gets closed although the code that opened it is still waiting for it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Most ticks find no box and do nothing; a box that is not yet visible is left for a later
        // tick.
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        ++boxes;
        // The click goes to the box's window at the place of its OK button and not straight to the
        // button, so it takes the path of a real mouse click through the window.
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                          ok->mapTo(box, ok->rect().center()));
    });
    closer.start(5);
    Paste(Edit("Edit1"), QStringLiteral("0"));
    auto* autoButton = W<QToolButton>("SpeedButton1");
    for (int round = 1; round <= 2; ++round) {
        // Sent through the main window for the same reason: a modal box still open would keep this
        // click from reaching the button, whereas an event sent directly to the widget would get
        // past it.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                          autoButton->mapTo(form.get(), autoButton->rect().center()));
        // Both conditions are needed: the counter goes up before the click on OK is sent, so the
        // count alone could be right while the box is still open.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return boxes == round && QApplication::activeModalWidget() == nullptr; }, 20000));
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
        }
        EXPECT_EQ(boxes, round);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(autoButton->isChecked());
        EXPECT_FALSE(form->DXTimer1->Enabled());
    }
    closer.stop();
}

TEST_F(Form1Test, UpDown1WrapsAtBothEnds) {
    auto* upDown = W<UpDown>("UpDown1");
    Paste(Edit("Edit1"), QStringLiteral("5000"));
    EXPECT_EQ(form->DXTimer1->Interval(), 5000);

    // 5000 + 50 passes the maximum, and the value jumps to the other end, 0. It does not carry the
    // excess over, so the result is not 49 or 50.
    Click(upDown->UpButton());
    EXPECT_EQ(Edit("Edit1")->text(), "0");
    EXPECT_EQ(form->DXTimer1->Interval(), 0);

    Click(upDown->DownButton());
    EXPECT_EQ(Edit("Edit1")->text(), "5000");
    EXPECT_EQ(form->DXTimer1->Interval(), 5000);

    // The arrow keys in the edit box step the same way.
    QTest::keyClick(Edit("Edit1"), Qt::Key_Down);
    EXPECT_EQ(Edit("Edit1")->text(), "4950");
    EXPECT_EQ(form->DXTimer1->Interval(), 4950);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Test, ResetUnderAutoKeepsAutoAndStartsFromTheResetState) {
    Paste(Edit("Edit1"), QStringLiteral("0"));
    ClickAuto();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Game().State().SpinCount > 30; }, 20000));
    // A long delay, so that no spin comes between the Reset and the checks.
    Paste(Edit("Edit1"), QStringLiteral("100000"));
    Click(W<QPushButton>("Button1"));

    EXPECT_TRUE(W<QToolButton>("SpeedButton1")->isChecked());
    EXPECT_TRUE(form->DXTimer1->Enabled());
    // Auto is still down, so the bet controls must stay locked; Reset may not unlock them as a
    // side effect.
    for (const char* name : {"beszp", "Edit2", "maxp", "Edit3"}) {
        EXPECT_FALSE(W<QWidget>(name)->isEnabled()) << name;
    }
    // The reset state has the same SpinCount of 1 as a new window, with zero rounds played.
    EXPECT_EQ(form->Game().State().SpinCount, 1u);
    for (int i = 0; i < vostrel::kLabelCount; ++i) {
        const auto l = static_cast<Label>(i);
        EXPECT_EQ(Text(vostrel::LabelName(l)), l == Label::status ? "Out of Play" : "0")
            << vostrel::LabelName(l);
    }
    ExpectDisplaysMatchEngine();
    // Settings are untouched.
    EXPECT_EQ(Edit("Edit1")->text(), "100000");
    EXPECT_EQ(Edit("Edit3")->text(), "320");

    // Spins go on from the reset state.
    Paste(Edit("Edit1"), QStringLiteral("0"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text("porsz") != "0"; }, 20000));
    ClickAuto();
    ExpectDisplaysMatchEngine();
}

TEST_F(Form1Test, ResetWithAutoUpLeavesTheTimerOff) {
    ASSERT_TRUE(SpinUntil([&] { return form->Game().State().SpinCount > 10; }));
    // With the delay at 0, a timer started by the Reset or by the change of the delay would show
    // itself at once in the passes below.
    Paste(Edit("Edit1"), QStringLiteral("0"));
    Click(W<QPushButton>("Button1"));
    EXPECT_FALSE(form->DXTimer1->Enabled());
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(form->Game().State().SpinCount, 1u);
    EXPECT_EQ(Text("porsz"), "0");
    for (const char* name : {"beszp", "Edit2", "maxp", "Edit3"}) {
        EXPECT_TRUE(W<QWidget>(name)->isEnabled()) << name;
    }
}

TEST_F(Form1Test, MaximumChangeResetsOnlyTheProgressionDisplays) {
    const vostrel::Engine& game = form->Game();
    ASSERT_TRUE(SpinUntil([&] {
        // The progression displays must hold something other than zero before the change;
        // otherwise their return to "0" would prove nothing.
        return game.State().SpinCount > 50 && game.LabelValue(Label::martingaleBottom) != 0 &&
               game.LabelValue(Label::modifiedTopWin) != 0;
    }));
    const std::map<QString, QString> before = Displays();
    const std::uint32_t spins = game.State().SpinCount;

    Click(W<UpDown>("maxp")->UpButton());
    EXPECT_EQ(Edit("Edit3")->text(), "330");
    EXPECT_EQ(game.Settings().MaxBet, 330);
    // 2 x 330 - 10 = 650, for both progressions.
    EXPECT_EQ(game.State().Martingale.Bankroll, 650);
    EXPECT_EQ(game.State().ModifiedMartingale.Bankroll, 650);
    // The change restarts the progressions but does not count as a spin.
    EXPECT_EQ(game.State().SpinCount, spins);

    const std::map<QString, QString> after = Displays();
    for (const auto& [name, text] : before) {
        const bool progression =
            std::find(std::begin(kProgressionLabels), std::end(kProgressionLabels),
                      name.toStdString()) != std::end(kProgressionLabels);
        if (progression) {
            EXPECT_EQ(after.at(name), "0") << name.toStdString();
        } else {
            // Board cells come through here as well, since their "cell" keys are not in the list:
            // the board must survive the change.
            EXPECT_EQ(after.at(name), text) << name.toStdString();
        }
    }
    ExpectDisplaysMatchEngine();

    // Any text in the maximum's box is taken without an error, and any new text restarts the
    // progressions even when the maximum stays what it was.
    ASSERT_TRUE(SpinUntil([&] { return game.LabelValue(Label::martingaleActualWin) != 0; }));
    Paste(Edit("Edit3"), QStringLiteral("lots"));
    EXPECT_TRUE(errors.empty());
    // A text that is no number leaves the maximum at 330, yet the progressions start over, with
    // the bankroll back at 650.
    EXPECT_EQ(game.Settings().MaxBet, 330);
    EXPECT_EQ(Text("ap_d"), "0");
    EXPECT_EQ(game.State().Martingale.Bankroll, 650);
}

TEST_F(Form1Test, SettingsFollowTheControls) {
    // A reference to the engine's live settings. It is read again after each click, so no check
    // below needs to fetch them anew.
    const vostrel::Settings& s = form->Game().Settings();
    // Each check box drives one setting: CheckBox1 RedBlack, CheckBox2 EvenOdd and CheckBox3
    // LowHigh. The first is switched off and on again to see both directions.
    Click(W<QCheckBox>("CheckBox2"));
    EXPECT_FALSE(s.EvenOdd);
    EXPECT_TRUE(s.LowHigh);
    Click(W<QCheckBox>("CheckBox2"));
    EXPECT_TRUE(s.EvenOdd);
    Click(W<QCheckBox>("CheckBox3"));
    EXPECT_FALSE(s.LowHigh);
    Click(W<QCheckBox>("CheckBox1"));
    EXPECT_FALSE(s.RedBlack);

    Click(W<UpDown>("ismbe")->DownButton());
    EXPECT_EQ(s.Repeats, 2);
    Paste(Edit("Edit2"), QStringLiteral("25"));
    EXPECT_EQ(s.StartBet, 25);
    Paste(Edit("Edit3"), QStringLiteral("1,000"));
    EXPECT_EQ(s.MaxBet, 1000);
    // 2 x 1000 - 10 = 1990. The starting bet is 25 by now, so the 10 in this sum does not follow
    // the starting bet.
    EXPECT_EQ(form->Game().State().Martingale.Bankroll, 1990);
}

// An arrow click changes both the arrows' position and the text of the edit box. Counting the
// copies makes sure that such a change does not reach the engine twice, which would restart the
// progressions twice for a new maximum.
TEST_F(Form1Test, EveryChangeOfASettingCopiesTheSettingsOnce) {
    const vostrel::Settings& s = form->Game().Settings();
    // The cases share one window and build on each other: the maximum goes 320, 330, 320, 1000,
    // the repeats 3, 4, 7. Changing the order or removing a row alters the values expected further
    // down.
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<bool()> taken;
    } cases[] = {
        {"maximum's up arrow", [&] { Click(W<UpDown>("maxp")->UpButton()); },
         [&] { return s.MaxBet == 330; }},
        {"maximum's down key",
         [&] {
             Edit("Edit3")->setFocus();
             QTest::keyClick(Edit("Edit3"), Qt::Key_Down);
         },
         [&] { return s.MaxBet == 320; }},
        {"maximum pasted", [&] { Paste(Edit("Edit3"), QStringLiteral("1,000")); },
         [&] { return s.MaxBet == 1000; }},
        {"starting bet's down arrow", [&] { Click(W<UpDown>("beszp")->DownButton()); },
         [&] { return s.StartBet == 9; }},
        {"repeats' up arrow", [&] { Click(W<UpDown>("ismbe")->UpButton()); },
         [&] { return s.Repeats == 4; }},
        {"repeats typed", [&] { Paste(Edit("Edit5"), QStringLiteral("7")); },
         [&] { return s.Repeats == 7; }},
        {"check box", [&] { Click(W<QCheckBox>("CheckBox1")); }, [&] { return !s.RedBlack; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = form->SettingsSyncCount();
        c.change();
        EXPECT_TRUE(c.taken());
        // Read after the change has been made, with no waiting: the copy has to happen within the
        // event itself.
        EXPECT_EQ(form->SettingsSyncCount(), before + 1);
    }
}

TEST_F(Form1Test, BackAndForwardStepThroughTheRingAndShowItAtOnce) {
    ASSERT_TRUE(SpinUntil([&] { return form->Game().State().SpinCount > 5; }));
    // Taken with Auto up and nothing moving, so it can be compared with what Forward brings back.
    const std::map<QString, QString> latest = Displays();
    const int rounds = Text("porsz").toInt();

    Click(W<QPushButton>("Button3"));
    EXPECT_EQ(Text("porsz").toInt(), rounds - 1);
    ExpectDisplaysMatchEngine();

    // A restored board writes its empty cells back as a single space, which shows nothing.
    Click(W<QPushButton>("Button4"));
    std::map<QString, QString> forward = Displays();
    for (auto& [name, text] : forward) {
        if (text == " ") {
            text.clear();
        }
    }
    EXPECT_EQ(forward, latest);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Test, StatisticsOpensOneWindowAndBringsItToTheFront) {
    // Counts the windows of the statistics class among all top-level widgets, hidden ones
    // included. The count is 1 even before the first click because the window already exists and
    // is only shown later.
    auto countForms = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            n += qobject_cast<TForm2*>(w) != nullptr ? 1 : 0;
        }
        return n;
    };
    ASSERT_EQ(countForms(), 1);
    Click(W<QPushButton>("Button2"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form2));
    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(form2->windowTitle(), "Statistics");

    // The main window is brought to the front first. Without this step the statistics window would
    // already be active and the second click would have nothing to prove.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Click(W<QPushButton>("Button2"));
    EXPECT_TRUE(QTest::qWaitForWindowActive(form2));
    EXPECT_EQ(countForms(), 1);
    EXPECT_TRUE(errors.empty());
}

// The count row of each statistics grid, cell by cell.
QStringList CountRow(TMgrid* grid, int cells) {
    QStringList row;
    for (int col = 0; col < cells; ++col) {
        // The counts stand in row 1 of each grid.
        row << grid->Cell(col, 1);
    }
    return row;
}

QStringList Zeros(int n) {
    QStringList row;
    for (int i = 0; i < n; ++i) {
        row << QStringLiteral("0");
    }
    return row;
}

TEST_F(Form1Test, StatisticsCountsFollowSpinsResetAndBack) {
    // The statistics window reads the very engine that the main window plays on, so the two cannot
    // drift apart.
    ASSERT_EQ(form2->Game(), &form->Game());
    Play(0);
    Play(18);
    Play(19);
    // Hidden, yet up to date.
    EXPECT_FALSE(form2->isVisible());
    // Expected rows after 0, 18 and 19. The low grid is indexed by the number itself, the high
    // grid by the number minus 19, so 19 lands in high[0]. 18 is red, even and low; 19 is red, odd
    // and high, which gives two reds and one of each of the other four.
    QStringList low = Zeros(19);
    low[0] = "1";
    low[18] = "1";
    QStringList high = Zeros(18);
    high[0] = "1";
    // Red, Black, Even, Odd, Low, High: zero adds to no chance.
    const QStringList chances{"2", "0", "1", "1", "1", "1"};
    EXPECT_EQ(CountRow(form2->Mgrid1(), 6), chances);
    EXPECT_EQ(CountRow(form2->Mgrid2(), 19), low);
    EXPECT_EQ(CountRow(form2->Mgrid3(), 18), high);

    // Back to the state before the 19, then forward again.
    Click(W<QPushButton>("Button3"));
    // Only 0 and 18 remain counted: one red, one even, one low.
    EXPECT_EQ(CountRow(form2->Mgrid1(), 6), (QStringList{"1", "0", "1", "0", "1", "0"}));
    EXPECT_EQ(CountRow(form2->Mgrid3(), 18), Zeros(18));
    EXPECT_EQ(CountRow(form2->Mgrid2(), 19), low);
    Click(W<QPushButton>("Button4"));
    EXPECT_EQ(CountRow(form2->Mgrid1(), 6), chances);
    EXPECT_EQ(CountRow(form2->Mgrid3(), 18), high);

    // Shown or not, Reset sets every count to "0" at once.
    Click(W<QPushButton>("Button2"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form2));
    Click(W<QPushButton>("Button1"));
    EXPECT_EQ(CountRow(form2->Mgrid1(), 6), Zeros(6));
    EXPECT_EQ(CountRow(form2->Mgrid2(), 19), Zeros(19));
    EXPECT_EQ(CountRow(form2->Mgrid3(), 18), Zeros(18));
    // Back after the Reset has only the reset state to go to.
    Click(W<QPushButton>("Button3"));
    // The counts from before the Reset must not come back through the ring.
    EXPECT_EQ(CountRow(form2->Mgrid2(), 19), Zeros(19));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Test, TheTableHoldsItsPicturesAndThirtySevenSpots) {
    vostrel::THotImage* table = Table();
    EXPECT_EQ(table->parentWidget(), W<QWidget>("Panel1"));
    EXPECT_EQ(table->Picture().size(), QSize(193, 368));
    // Both pictures have the same size, so one point refers to the same place in each. Rendered
    // relies on this.
    EXPECT_EQ(table->MaskPicture().size(), QSize(193, 368));
    EXPECT_TRUE(table->HotAreasOnly());
    EXPECT_EQ(table->HotCursor().shape(), Qt::PointingHandCursor);
    ASSERT_EQ(table->HotSpots().Count(), 37);
    for (int n = 0; n < 37; ++n) {
        // Index and ID agree for 0 to 36, so a spot can be reached by its number either way.
        EXPECT_EQ(table->HotSpots().Items(n)->ID, n);
    }
    EXPECT_EQ(table->HighlightedSpot(), nullptr);
    EXPECT_FALSE(table->HighlightVisible());
}

TEST_F(Form1Test, AClickOnTheTablePlaysTheNumberUnderTheMouse) {
    struct Case {
        QPoint at;
        int number; // -1: no spin
    };
    // The points probe the edges of the fields as well as their insides. In the row at y = 50, x =
    // 64 still belongs to 1, 65 and 66 lie in the gap and play nothing, and 68 belongs to 2.
    for (const Case& c : {Case{{30, 50}, 1}, Case{{97, 30}, 0}, Case{{150, 350}, 36},
                          Case{{66, 50}, -1}, Case{{3, 200}, -1}, Case{{20, 12}, -1},
                          Case{{65, 50}, -1}, Case{{64, 50}, 1}, Case{{68, 50}, 2}}) {
        const std::uint32_t spins = form->Game().State().SpinCount;
        const QString rounds = Text("porsz");
        QTest::mouseClick(Table(), Qt::LeftButton, {}, c.at);
        if (c.number < 0) {
            // A miss must leave both the engine and the shown rounds as they were.
            EXPECT_EQ(form->Game().State().SpinCount, spins) << c.at.x() << "," << c.at.y();
            EXPECT_EQ(Text("porsz"), rounds);
        } else {
            EXPECT_EQ(form->Game().State().SpinCount, spins + 1) << c.at.x() << "," << c.at.y();
            EXPECT_EQ(form->Game().State().CurrentNumber, static_cast<std::uint32_t>(c.number));
            // Shown at once, board included.
            EXPECT_EQ(Text("porsz").toInt(), rounds.toInt() + 1);
            ExpectDisplaysMatchEngine();
        }
    }
    EXPECT_TRUE(errors.empty());
}

// Clicks at a point of the window as quickly as a hand does: presses gapMs apart, each
// released 30 ms after it, stamped so that the platform itself makes every second press a
// double click. Returns how many double-click presses reached the receiver.
int QuickClicks(QWindow* window, QWidget* receiver, QPoint at, int count, int gapMs) {
    struct Counter : QObject {
        int doubles = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // The comparison counts as 0 or 1. Returning false passes the event on, so the filter
            // only watches and the widget still handles every press.
            doubles += e->type() == QEvent::MouseButtonDblClick;
            return false;
        }
    } counter;
    receiver->installEventFilter(&counter);
    const QPointF local(at);
    const QPointF global(window->mapToGlobal(at));
    // Starting a full second after the last stamp used by QTest keeps the first press from pairing
    // with an earlier click.
    int t = QTest::lastMouseTimestamp + 1000;
    for (int i = 0; i < count; ++i, t += gapMs) {
        // The stamp is given explicitly, so whether two presses form a double click depends on
        // gapMs and not on how fast the machine runs the loop. gapMs has to be larger than 30, or
        // the next press would be stamped no later than the release before it.
        qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, {}, t);
        QApplication::processEvents();
        qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, {}, t + 30);
        QApplication::processEvents();
    }
    QTest::lastMouseTimestamp = t + 1000; // later clicks start afresh
    receiver->removeEventFilter(&counter);
    return counter.doubles;
}

TEST_F(Form1Test, QuickClicksOnOneFieldEachPlayIt) {
    QWindow* window = form->windowHandle();
    // The point is given in the table's coordinates and mapped to the window, because the events
    // are sent to the window.
    const QPoint field17 = Table()->mapTo(form.get(), QPoint(97, 188));
    QTest::mouseMove(window, field17);
    struct Case {
        int clicks, gapMs;
    };
    // The number of double clicks is half the clicks, rounded down: 10 give 5, 2 give 1 and 3 give
    // 1, since the press after a double click counts as a single one again.
    for (const Case& c : {Case{10, 100}, Case{2, 200}, Case{3, 60}}) {
        const std::uint32_t spins = form->Game().State().SpinCount;
        const unsigned rounds = Text("porsz").toUInt();
        const int doubles = QuickClicks(window, Table(), field17, c.clicks, c.gapMs);
        // The platform saw double clicks; none of them was lost.
        EXPECT_EQ(doubles, c.clicks / 2) << c.clicks << " at " << c.gapMs;
        // Every press and release pair is one spin, including the pairs whose press arrived as a
        // double click.
        EXPECT_EQ(form->Game().State().SpinCount, spins + c.clicks)
            << c.clicks << " at " << c.gapMs;
        EXPECT_EQ(form->Game().State().CurrentNumber, 17u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->DisplaysCurrent(); }, 5000));
        EXPECT_EQ(Text("porsz").toUInt(), rounds + c.clicks);
        // A double-click press must not leave the table in its pressed state after the last
        // release.
        EXPECT_FALSE(Table()->Pressed());
    }
    ExpectDisplaysMatchEngine();
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Test, PressAndReleaseOnDifferentFieldsPlaysTheFieldOfTheRelease) {
    vostrel::THotImage* table = Table();
    // 8 is in the middle of row 3, 9 right of it.
    QTest::mousePress(table, Qt::LeftButton, {}, {97, 108});
    QTest::mouseMove(table, {157, 108});
    QTest::mouseRelease(table, Qt::LeftButton, {}, {157, 108});
    // 1 at the start plus one spin: the press on 8 played nothing.
    EXPECT_EQ(form->Game().State().SpinCount, 2u);
    EXPECT_EQ(form->Game().State().CurrentNumber, 9u);

    // Pressed on 8, then out of the picture: the field stays highlighted while held; the
    // release outside plays nothing and takes the highlight off.
    QTest::mousePress(table, Qt::LeftButton, {}, {97, 108});
    EXPECT_EQ(table->HighlightedSpot(), table->HotSpots().FindByID(8));
    QTest::mouseMove(table, {250, 108});
    // The spot under the mouse and the highlighted spot are separate states: outside the picture
    // the first is null while the second still holds 8.
    EXPECT_EQ(table->HotSpot(), nullptr);
    EXPECT_EQ(table->HighlightedSpot(), table->HotSpots().FindByID(8));
    QTest::mouseRelease(table, Qt::LeftButton, {}, {250, 108});
    EXPECT_EQ(form->Game().State().SpinCount, 2u);
    EXPECT_EQ(table->HighlightedSpot(), nullptr);
    EXPECT_FALSE(table->HighlightVisible());
    EXPECT_TRUE(errors.empty());
}

// Whether the field of a number shows grey (its mask image) or the plain table, read from what
// the widget paints at a point of the field's felt.
class Rendered {
  public:
    Rendered() : table_(vostrel::LoadTablePicture()), mask_(vostrel::LoadTableMask()) {}
    bool Grey(vostrel::THotImage* widget, QPoint at) const {
        // Paints the widget as it would appear, highlight included. Points are used as pixel
        // positions directly, which fits a device pixel ratio of 1.
        const QImage shown = widget->grab().toImage();
        const QRgb pixel = shown.pixel(at);
        // Where both pictures have the same colour the pixel could not tell which one shows, so
        // points have to be chosen where they differ.
        EXPECT_NE(table_.pixel(at), mask_.pixel(at)) << "a point where the two pictures differ";
        // Demands an exact match with one of the two, so a blended or misplaced picture fails
        // instead of passing as "not grey".
        EXPECT_TRUE(pixel == table_.pixel(at) || pixel == mask_.pixel(at));
        return pixel == mask_.pixel(at);
    }

  private:
    QImage table_;
    QImage mask_;
};

TEST_F(Form1Test, TheLatestNumberIsHighlightedUntilTheMouseTakesTheHighlight) {
    const Rendered rendered;
    // Points on the felt of the two fields, in the table's coordinates.
    const QPoint field17{70, 178};
    const QPoint field5{70, 71};
    vostrel::THotImage* table = Table();
    EXPECT_FALSE(rendered.Grey(table, field17));

    // Clicked with the mouse, which then leaves the picture.
    Play(17);
    // A point of the window well away from the table, so hovering no longer decides what is
    // highlighted.
    QTest::mouseMove(form->windowHandle(), {600, 450});
    EXPECT_EQ(form->Game().Highlighted(), 17);
    EXPECT_TRUE(rendered.Grey(table, field17));
    EXPECT_FALSE(rendered.Grey(table, field5));

    // A spin from the timer highlights its number too; 17 again, after the mouse had moved the
    // highlight away.
    QTest::mouseMove(form->windowHandle(), table->mapTo(form.get(), QPoint(97, 81)));
    EXPECT_TRUE(rendered.Grey(table, field5));
    EXPECT_FALSE(rendered.Grey(table, field17));
    QTest::mouseMove(form->windowHandle(), {600, 450});
    EXPECT_FALSE(rendered.Grey(table, field5));
    EXPECT_FALSE(rendered.Grey(table, field17));
    form->DXTimer1Timer(nullptr, 17);
    // A timer spin may leave the displays to a later refresh, so the refresh is asked for here
    // before looking at the pixels.
    form->RefreshDisplays();
    EXPECT_TRUE(rendered.Grey(table, field17));

    // Back to the state before the first spin: nothing highlighted; Forward: 17 again.
    Click(W<QPushButton>("Button3"));
    // Two spins were played, the click and the timer call, so two steps lead back to the start.
    Click(W<QPushButton>("Button3"));
    EXPECT_EQ(Text("porsz"), "0");
    EXPECT_FALSE(rendered.Grey(table, field17));
    EXPECT_EQ(table->HighlightedSpot(), nullptr);
    Click(W<QPushButton>("Button4"));
    EXPECT_TRUE(rendered.Grey(table, field17));

    // Reset takes it off.
    Click(W<QPushButton>("Button1"));
    EXPECT_EQ(form->Game().Highlighted(), -1);
    EXPECT_FALSE(rendered.Grey(table, field17));
    EXPECT_FALSE(table->HighlightVisible());
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Test, TheTablePlaysWhileAutoIsDown) {
    // With a delay of 100 seconds no automatic spin comes during the test, so the one round shown
    // must be the click's.
    Paste(Edit("Edit1"), QStringLiteral("100000"));
    ClickAuto();
    Play(36);
    EXPECT_EQ(Text("porsz"), "1");
    EXPECT_TRUE(W<QToolButton>("SpeedButton1")->isChecked());
    EXPECT_TRUE(form->DXTimer1->Enabled());
    ClickAuto();
    EXPECT_TRUE(errors.empty());
}

// Board cells restored from a saved column read back as a single space where they were empty;
// both show nothing.
std::map<QString, QString> Normalised(std::map<QString, QString> displays) {
    // The map is passed by value, so the caller's snapshot stays as it was. Only a text of exactly
    // one space is changed.
    for (auto& [name, text] : displays) {
        if (text == " ") {
            text.clear();
        }
    }
    return displays;
}

// Adds the tools for stepping through the saved states: names for the two buttons, and a record of
// what the window showed after each spin to compare the restored states with.
class NavigationTest : public Form1Test {
  protected:
    QPushButton* Back() const { return W<QPushButton>("Button3"); }
    QPushButton* Forward() const { return W<QPushButton>("Button4"); }
    int Rounds() const { return Text("porsz").toInt(); }
    // The number whose field is highlighted, or -1.
    int HighlightedNumber() const {
        // Read from the table widget and not from the engine, so the tests notice when the two
        // disagree. -1 has the same meaning as in the engine.
        const vostrel::TSpot* spot = Table()->HighlightedSpot();
        return spot != nullptr ? spot->ID : -1;
    }
    bool BoardEmpty() const {
        auto* grid = W<TMgrid>("Mgrid1");
        for (int row = 0; row < 21; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Trimming makes an empty cell and a restored single space count alike.
                if (!grid->Cell(col, row).trimmed().isEmpty()) {
                    return false;
                }
            }
        }
        return true;
    }
    // Plays the numbers by clicks on the table and keeps what the window showed after each.
    void PlayAll(const std::vector<int>& numbers) {
        for (int n : numbers) {
            Play(n);
            shown.push_back(Normalised(Displays()));
        }
    }
    // The state before the first spin is not in here. A test that steps back that far has to take
    // its own snapshot first.
    std::vector<std::map<QString, QString>> shown; // shown[k]: after spin k + 1
};

TEST_F(NavigationTest, BackStepsToTheStartThenRoundToTheNewest) {
    const std::vector<int> numbers{5, 17, 0, 22, 36};
    const std::map<QString, QString> start = Normalised(Displays());
    PlayAll(numbers);
    // With rounds at 4 the window must show shown[3] and highlight 22, the fourth number. At 0 it
    // must match the snapshot from before any spin, with nothing highlighted.
    for (int rounds = 4; rounds >= 0; --rounds) {
        Click(Back());
        ASSERT_EQ(Rounds(), rounds);
        EXPECT_EQ(Normalised(Displays()), rounds > 0 ? shown[rounds - 1] : start) << rounds;
        EXPECT_EQ(HighlightedNumber(), rounds > 0 ? numbers[rounds - 1] : -1) << rounds;
        ExpectDisplaysMatchEngine();
    }
    EXPECT_TRUE(BoardEmpty());
    EXPECT_FALSE(Table()->HighlightVisible());
    // Form2 is back at zero too.
    EXPECT_EQ(CountRow(form2->Mgrid1(), 6), Zeros(6));

    // One more step from the oldest state goes round to the newest, the one after five rounds.
    Click(Back());
    EXPECT_EQ(Rounds(), 5);
    EXPECT_EQ(Normalised(Displays()), shown[4]);
    EXPECT_EQ(HighlightedNumber(), 36);
    EXPECT_TRUE(errors.empty());
}

TEST_F(NavigationTest, ForwardFromTheNewestChangesNothingAndBackThenForwardReturns) {
    PlayAll({1, 2, 3, 4, 5});
    // Six states are saved, so the ring is not full and nothing lies ahead of the newest. Forward
    // stays there, unlike Back, which goes round.
    Click(Forward());
    EXPECT_EQ(Rounds(), 5);
    EXPECT_EQ(Normalised(Displays()), shown[4]);
    EXPECT_EQ(HighlightedNumber(), 5);

    Click(Back());
    EXPECT_EQ(Rounds(), 4);
    EXPECT_EQ(HighlightedNumber(), 4);
    Click(Forward());
    EXPECT_EQ(Rounds(), 5);
    EXPECT_EQ(Normalised(Displays()), shown[4]);
    EXPECT_EQ(HighlightedNumber(), 5);
    EXPECT_TRUE(errors.empty());
}

TEST_F(NavigationTest, ThirtyTwoStatesMakeACircle) {
    std::vector<int> numbers;
    for (int i = 0; i < 40; ++i) {
        // 7 and 37 have no common factor, so the first 37 values cover every number once: 3, 10,
        // 17, 24, 31, 1 and so on.
        numbers.push_back((i * 7 + 3) % 37);
    }
    PlayAll(numbers);
    // From the newest forward to the oldest kept state, 31 spins earlier, and back again.
    Click(Forward());
    // The start and 40 spins make 41 states, of which the ring keeps the last 32: rounds 9 to 40.
    // With the ring full, the slot ahead of the newest holds the oldest, so Forward gives 40 - 31
    // = 9.
    EXPECT_EQ(Rounds(), 9);
    EXPECT_EQ(Normalised(Displays()), shown[8]);
    EXPECT_EQ(HighlightedNumber(), numbers[8]);
    Click(Back());
    EXPECT_EQ(Rounds(), 40);
    EXPECT_EQ(Normalised(Displays()), shown[39]);
    EXPECT_TRUE(errors.empty());
}

TEST_F(NavigationTest, ASpinAfterBacksKeepsTheOldLineAhead) {
    const std::vector<int> numbers{11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    PlayAll(numbers);
    Click(Back());
    Click(Back());
    Click(Back());
    EXPECT_EQ(Rounds(), 7);
    EXPECT_EQ(Normalised(Displays()), shown[6]);
    // The spin from round 7 takes the place of the old round 8 and leaves the saved rounds 9 and
    // 10 alone.
    Play(33);
    EXPECT_EQ(Rounds(), 8);
    EXPECT_EQ(HighlightedNumber(), 33);
    // Forward leads into the state after the old spin 9, saved before the Backs.
    Click(Forward());
    EXPECT_EQ(Rounds(), 9);
    EXPECT_EQ(Normalised(Displays()), shown[8]);
    EXPECT_EQ(HighlightedNumber(), 19);
    EXPECT_TRUE(errors.empty());
}

TEST_F(NavigationTest, ARestoreAfterAMaximumChangeShowsActualWinAgainstTheNewMaximum) {
    const vostrel::Engine& game = form->Game();
    // The displays compared later must not be zero, and a bankroll other than 630 gives an actual
    // win that a new base can shift.
    ASSERT_TRUE(SpinUntil([&] {
        return game.LabelValue(Label::martingaleBottom) != 0 &&
               game.LabelValue(Label::martingaleTopWin) != 0 &&
               game.LabelValue(Label::modifiedTopWin) != 0 &&
               game.State().Martingale.Bankroll != 630;
    }));
    const std::map<QString, QString> before = Normalised(Displays());
    // Adds one state after the snapshot, so that a single Back lands on the state that was
    // recorded.
    Play(7);
    Click(W<UpDown>("maxp")->UpButton());
    ASSERT_EQ(game.BankrollBase(), 650);
    EXPECT_EQ(Text("csp_d"), "0");

    Click(Back());
    std::map<QString, QString> restored = Normalised(Displays());
    // "Actual Win:" against 650 rather than 630; every saved text as it was.
    EXPECT_EQ(restored["ap_d"].toInt(), before.at("ap_d").toInt() - 20);
    EXPECT_EQ(restored["ap_r"].toInt(), before.at("ap_r").toInt() - 20);
    // The two shifted texts have been checked and are put back, so one comparison covers all the
    // rest.
    restored["ap_d"] = before.at("ap_d");
    restored["ap_r"] = before.at("ap_r");
    EXPECT_EQ(restored, before);
    ExpectDisplaysMatchEngine();
    EXPECT_TRUE(errors.empty());
}

// Watches the repeat timer: when each tick came (ms since the watch began) and what
// "Number of Rounds:" showed after it.
struct RepeatWatch {
    explicit RepeatWatch(TForm1& form) {
        since.start();
        // Connected after the form has set up its own handler. Qt calls handlers in the order of
        // connection, so the values recorded here are those after the step. The lambda holds this
        // and the form by reference, so the watch must stay in place for as long as the timer can
        // tick.
        QObject::connect(form.Timer1, &QTimer::timeout, form.Timer1, [this, &form] {
            ticksMs.push_back(since.elapsed());
            rounds.push_back(form.Game().LabelValue(Label::rounds));
            intervals.push_back(form.Timer1->interval());
        });
    }
    // Started before the button is pressed, so the times include the short stretch up to the
    // press.
    QElapsedTimer since;
    std::vector<qint64> ticksMs;
    std::vector<std::int64_t> rounds;
    std::vector<int> intervals; // the timer's interval after each tick: 100 ms from the first
};

TEST_F(NavigationTest, HoldingBackRepeatsAfter800MsAndStepsOnceMoreOnRelease) {
    std::vector<int> numbers;
    for (int i = 0; i < 31; ++i) {
        numbers.push_back(i);
    }
    PlayAll(numbers); // 32 states in the ring: rounds 0..31 in a circle
    RepeatWatch watch(*form);
    QTest::mousePress(Back(), Qt::LeftButton);
    EXPECT_EQ(form->HeldButton, 1);
    EXPECT_EQ(Rounds(), 31) << "a press alone steps nothing";
    // Held over a few repeats.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.ticksMs.size() >= 3; }, 10000));
    QTest::mouseRelease(Back(), Qt::LeftButton);
    const int ticks = static_cast<int>(watch.ticksMs.size());
    // Only a lower bound, since a busy machine may delay a tick but must not make it come early.
    EXPECT_GE(watch.ticksMs.front(), 800);
    for (int i = 0; i < ticks; ++i) {
        EXPECT_EQ(watch.rounds[i], 30 - i) << "one step back per tick";
        EXPECT_EQ(watch.intervals[i], 100);
    }
    // The release's click made one more step; the repeat has stopped.
    EXPECT_EQ(Rounds(), ((31 - (ticks + 1)) % 32 + 32) % 32);
    EXPECT_EQ(form->HeldButton, 0);
    EXPECT_FALSE(form->Timer1->isActive());
    // The long first wait is in place again for the next hold.
    EXPECT_EQ(form->Timer1->interval(), 800);
    const int after = Rounds();
    // Three repeat intervals long, so a repeat that was still running would show.
    QTest::qWait(300);
    EXPECT_EQ(Rounds(), after);
    EXPECT_EQ(watch.ticksMs.size(), static_cast<std::size_t>(ticks));
    ExpectDisplaysMatchEngine();
    EXPECT_TRUE(errors.empty());
}

TEST_F(NavigationTest, AShortClickAndTheSpaceKeyStepOnceWithoutRepeat) {
    PlayAll({1, 2, 3, 4, 5, 6});
    RepeatWatch watch(*form);
    Click(Back());
    EXPECT_EQ(Rounds(), 5);
    Back()->setFocus();
    // The key works the button without any mouse press, so it must not begin a hold.
    QTest::keyClick(Back(), Qt::Key_Space);
    EXPECT_EQ(Rounds(), 4);
    // Longer than the 800 ms before the first repeat, so a hold that was never ended would have
    // ticked by now.
    QTest::qWait(1000);
    EXPECT_EQ(Rounds(), 4);
    EXPECT_TRUE(watch.ticksMs.empty());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->HeldButton, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(NavigationTest, HoldingWithTheRightButtonRepeatsAndEndsWithoutAClickStep) {
    PlayAll({31, 32, 33, 34, 35, 36, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    Click(Back());
    Click(Back());
    ASSERT_EQ(Rounds(), 18);
    // Forward, held: steps forward while there is a saved state ahead.
    RepeatWatch watch(*form);
    // A push button is clicked only by the left mouse button. The right one still starts the
    // repeat, but its release brings no click and so no extra step.
    QTest::mousePress(Forward(), Qt::RightButton);
    EXPECT_EQ(form->HeldButton, 2);
    // Held over a few repeats.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.ticksMs.size() >= 3; }, 10000));
    QTest::mouseRelease(Forward(), Qt::RightButton);
    const int ticks = static_cast<int>(watch.ticksMs.size());
    EXPECT_GE(watch.ticksMs.front(), 800);
    // After 20 spins the ring is not full, so Forward stops at the newest state: with 3 ticks the
    // rounds go 19, 20 and stay at 20.
    EXPECT_EQ(Rounds(), std::min(18 + ticks, 20));
    EXPECT_EQ(form->HeldButton, 0);
    EXPECT_FALSE(form->Timer1->isActive());
    QTest::qWait(300);
    EXPECT_EQ(watch.ticksMs.size(), static_cast<std::size_t>(ticks));
    EXPECT_TRUE(errors.empty());
}

TEST_F(NavigationTest, BackUnderAutoRestoresAndTheNextTickPlaysOnFromThere) {
    std::vector<std::uint32_t> tickFrom; // SpinCount at each automatic spin
    const TDXTimer::TimerEvent spin = form->DXTimer1->OnTimer;
    form->DXTimer1->OnTimer = [&](QObject* sender, int lag) {
        // Noted before the spin is passed on, so the entry is the state the spin starts from.
        tickFrom.push_back(form->Game().State().SpinCount);
        spin(sender, lag);
    };
    // Spins must keep coming, yet there has to be time for a Back and its checks between two of
    // them.
    Paste(Edit("Edit1"), QStringLiteral("150"));
    ClickAuto();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rounds() >= 3; }, 20000));
    // A Back with no tick between the press and the checks (tried again if one came).
    bool checked = false;
    for (int attempt = 0; attempt < 10 && !checked; ++attempt) {
        const std::size_t ticks = tickFrom.size();
        const int rounds = Rounds();
        Click(Back());
        // A tick during the click makes the round count taken before it stale, so this attempt
        // proves nothing and the next one starts from fresh values.
        if (tickFrom.size() != ticks) {
            continue;
        }
        checked = true;
        EXPECT_EQ(Rounds(), rounds - 1);
        ExpectDisplaysMatchEngine();
        const std::uint32_t restored = form->Game().State().SpinCount;
        ASSERT_TRUE(QTest::qWaitFor([&] { return tickFrom.size() > ticks; }, 20000));
        // The entry at index ticks belongs to the first automatic spin after the Back, so it must
        // equal the restored SpinCount.
        EXPECT_EQ(tickFrom[ticks], restored) << "the next spin plays from the restored state";
    }
    // Fails when each of the ten attempts was crossed by a tick; otherwise the test could pass
    // without having checked anything.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(W<QToolButton>("SpeedButton1")->isChecked());
    ClickAuto();
    ExpectDisplaysMatchEngine();
    EXPECT_TRUE(errors.empty());
}

} // namespace
