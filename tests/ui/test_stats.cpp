// SPDX-License-Identifier: MIT
// The statistics window as a real window: its layout, the counts it shows from the engine, the
// grids' style, and Load and Save through the real buttons and the real file dialogs.
#include "Unit2.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Cologrid.h"
#include "Engine.h"
#include "ErrorHandler.h"
#include "WindowLook.h"

using vostrel::clSilver;
using vostrel::clWhite;
using vostrel::TMgrid;
using vostrel::TSettingEvent;

namespace {

using vostrel::Engine;

// --- Driving modal windows ------------------------------------------------------------------

// Runs action on the first shown top-level widget of type T as soon as there is one. Gives up
// after about five seconds and closes every open dialog, so that a test fails rather than hangs.
template <class T> void WhenShown(std::function<void(T*)> action, int triesLeft = 500) {
    // The look is put off by a timer so that this call returns at once. The caller then makes the
    // click that opens the modal window, and the timer fires inside that window's own event loop.
    // The lambda is mutable so that action can be moved on to the next try.
    QTimer::singleShot(10, [action = std::move(action), triesLeft]() mutable {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Hidden windows are passed over, because a dialog object can exist without being on
            // screen.
            if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible()) {
                // Keys go where the user's would only once the window is active.
                if (!QTest::qWaitForWindowActive(t)) {
                    // This failure does not stop the run: action still goes ahead, since it is
                    // what closes the window and lets the blocked click return.
                    ADD_FAILURE() << t->metaObject()->className() << " never became active";
                }
                // The return after this ends the chain of timers, so action runs at most once for
                // a call of WhenShown.
                action(t);
                return;
            }
        }
        // The count falls by one for each look 10 ms apart, so the default of 500 tries comes to
        // about five seconds.
        if (triesLeft <= 0) {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown";
            // Dialogs of other types are rejected too, because one of them may be what holds the
            // test in a nested event loop.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QDialog*>(w); d != nullptr && d->isVisible()) {
                    d->reject();
                }
            }
            return;
        }
        // Each single-shot timer fires once, so the next try needs a new one. Moving action away
        // is fine because this lambda does not run again.
        WhenShown<T>(std::move(action), triesLeft - 1);
    });
}

// Types a file name into a file dialog as the user would and presses Enter.
void TypeFileNameAndEnter(QFileDialog* dialog, const QString& name) {
    // fileNameEdit is the object name inside Qt's own file dialog. A native dialog has no such
    // child, so the lookup would give null there.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit == nullptr) {
        ADD_FAILURE() << "the file dialog has no file name box";
        dialog->reject();
        return;
    }
    edit->setFocus();
    // Ctrl+A selects whatever name the box already holds, so the typed one replaces it and is not
    // added to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, name);
    // The completer's list would take the Enter key.
    if (edit->completer() != nullptr && edit->completer()->popup()->isVisible()) {
        edit->completer()->popup()->hide();
    }
    QTest::keyClick(edit, Qt::Key_Return);
    // A dialog that did not take the name must not leave the test hanging.
    QPointer<QFileDialog> guard(dialog);
    // This timer can fire after the function has returned, so it holds copies and a QPointer that
    // turns null when the dialog is destroyed. A dialog that has closed by then is left alone.
    QTimer::singleShot(5000, [guard, name] {
        if (guard != nullptr && guard->isVisible()) {
            ADD_FAILURE() << "the file dialog did not take " << name.toStdString();
            guard->reject();
        }
    });
}

// What the dialog looked like when it was driven.
struct DialogSeen {
    // Stays false when no dialog came up, which tells a dialog that was never opened from one that
    // was driven.
    bool shown = false;
    QStringList filters;
    QString selectedFilter;
    QString defaultSuffix;
    // Starts as true so that a test expecting Qt's own dialog fails unless Remember really ran.
    bool native = true;
};

// Copies the dialog's settings before the caller types or presses Escape, so the values are those
// the dialog opened with and not those left after it was driven.
void Remember(QFileDialog* d, DialogSeen& seen) {
    seen.shown = true;
    seen.filters = d->nameFilters();
    seen.selectedFilter = d->selectedNameFilter();
    seen.defaultSuffix = d->defaultSuffix();
    seen.native = !d->testOption(QFileDialog::DontUseNativeDialog);
}

// Clicks a button and, in the file dialog it opens, types name and presses Enter.
DialogSeen ClickAndChoose(QPushButton* button, const QString& name) {
    DialogSeen seen;
    // Must be set up before the click: the click does not return while the dialog's event loop
    // runs, so nothing after it could drive the dialog. The lambda writes to the local seen by
    // reference, which relies on the dialog being finished before this function returns.
    WhenShown<QFileDialog>([&seen, name](QFileDialog* d) {
        Remember(d, seen);
        TypeFileNameAndEnter(d, name);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return seen;
}

// Clicks a button and cancels the file dialog it opens with Escape.
DialogSeen ClickAndCancel(QPushButton* button) {
    DialogSeen seen;
    // The settings are read first and Escape is sent last, as in ClickAndChoose, and again the
    // lambda is queued before the click that blocks.
    WhenShown<QFileDialog>([&seen](QFileDialog* d) {
        Remember(d, seen);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return seen;
}

// --- Files -----------------------------------------------------------------------------------

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, just as an empty file does. Callers compare the
    // result with the expected bytes, so a missing file shows up as a mismatch.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

// Returns void because the ASSERT macros leave the function with a plain return. Such a failure
// ends this helper but not the test that called it. The file is closed, and its buffer flushed,
// when f goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// One block of the file: L as 4 bytes and as 1 byte, then the text.
QByteArray Block(const QByteArray& text) {
    QByteArray b;
    // The length has to fit in one byte, so text may be at most 255 bytes long. The longest fresh
    // block holds 19 cells of 3 bytes, 57 in all. The 4-byte length is this byte followed by three
    // zeros, lowest byte first.
    const auto n = static_cast<char>(text.size());
    b.append(n).append('\0').append('\0').append('\0').append(n).append(text);
    return b;
}

// Every cell ends in CR LF, the last one too: six cells of "0" make 6 x 3 = 18 bytes.
QByteArray Repeat(const char* cell, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i) {
        out.append(cell).append("\r\n");
    }
    return out;
}

// The 144 bytes of a fresh window's counts, written out by hand.
QByteArray FreshFile() {
    // The order is chances, numbers 0 to 18, numbers 19 to 36. With 5 length bytes for each block
    // the sizes are 23 + 62 + 59 = 144.
    return Block(Repeat("0", 6)) + Block(Repeat("0", 19)) + Block(Repeat("0", 18));
}

// --- The window ------------------------------------------------------------------------------

// Expected count texts: every count cell "0" unless listed. Key: (grid 1..3, column).
using Counts = std::map<std::pair<int, int>, QString>;

// Gives each test its own folder, engine and hidden window, and collects error boxes in a list in
// place of showing them. ExpectCounts compares the cells on screen with a short list of the counts
// that are not zero.
class StatsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a folder the file tests would work on meaningless paths, so the test stops here.
        ASSERT_TRUE(dir.isValid());
        // The error box's caption is the application's name, as the program sets it.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Vostrel"));
        // With a recorder set, an error adds to boxes and no modal window opens, so a test can
        // look at the message after the click has returned.
        ErrorBox::SetRecorder([this](const QString& caption, const QString& text) {
            boxes.push_back({caption, text});
        });
    }
    // The recorder holds this fixture's address, so it has to go before the fixture is destroyed.
    void TearDown() override { ErrorBox::SetRecorder({}); }

    // Takes the grid numbers 1 to 3 used as keys in Counts; any value other than 1 or 2 gives
    // Mgrid3.
    TMgrid* Grid(int g) const {
        return g == 1 ? form.Mgrid1() : g == 2 ? form.Mgrid2() : form.Mgrid3();
    }

    // Every count cell of the three grids against the expectation.
    void ExpectCounts(const Counts& expected) const {
        for (int g = 1; g <= 3; ++g) {
            // Walks the cells and not the expected list, so a stray count in an unlisted cell
            // fails too. An entry whose column lies outside its grid would never be looked at.
            for (int col = 0; col < Grid(g)->ColCount(); ++col) {
                const auto found = expected.find({g, col});
                const QString want = found != expected.end() ? found->second : QStringLiteral("0");
                EXPECT_EQ(Grid(g)->Cell(col, 1), want) << "Mgrid" << g << " column " << col;
            }
        }
    }

    // Only builds the path; the file need not exist.
    QString Path(const QString& name) const { return dir.filePath(name); }

    // The folder and what the test wrote in it are removed when the fixture is destroyed.
    QTemporaryDir dir;
    // Declared before form, which is built on a reference to it. Members are destroyed in reverse
    // order, so the engine also outlives the window.
    Engine engine;
    TForm2 form{engine};
    std::vector<std::pair<QString, QString>> boxes; // caption, text
};

TEST_F(StatsWindow, LayoutOfTheWindowAndItsControls) {
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.objectName(), QStringLiteral("Form2"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Statistics"));
    EXPECT_EQ(form.size(), QSize(731, 306));

    struct Place {
        const char* name;
        QRect rect;
    };
    // Rectangles are left, top, width, height. The grids are a little wider than their bare
    // columns: 6 x 64 = 384 of 394 for Mgrid1, 19 x 36 = 684 of 708 for Mgrid2 and 18 x 36 = 648
    // of 670 for Mgrid3.
    const Place places[] = {
        {"Mgrid1", {8, 168, 394, 54}},   {"Mgrid2", {8, 24, 708, 54}},
        {"Mgrid3", {8, 96, 670, 54}},    {"Button1", {640, 208, 75, 25}},
        {"Button2", {640, 256, 75, 25}},
    };
    for (const Place& p : places) {
        // Found by object name, so this also checks that the controls carry these names.
        auto* w = form.findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->geometry(), p.rect) << p.name;
    }
    EXPECT_EQ(form.Button1()->text(), QStringLiteral("Load"));
    EXPECT_EQ(form.Button2()->text(), QStringLiteral("Save"));

    struct Shape {
        int g, cols, width;
        const char* accessibleName;
        bool rangeSelect;
    };
    // The third number is the width of one column, not of the grid.
    const Shape shapes[] = {{1, 6, 64, "Chances", false},
                            {2, 19, 36, "Numbers 0 to 18", true},
                            {3, 18, 36, "Numbers 19 to 36", true}};
    for (const Shape& s : shapes) {
        TMgrid* grid = Grid(s.g);
        EXPECT_EQ(grid->ColCount(), s.cols) << s.g;
        EXPECT_EQ(grid->RowCount(), 2) << s.g;
        EXPECT_EQ(grid->FixedCols(), 0) << s.g;
        EXPECT_EQ(grid->FixedRows(), 1) << s.g;
        for (int c = 0; c < s.cols; ++c) {
            EXPECT_EQ(grid->ColWidth(c), s.width) << s.g;
        }
        EXPECT_EQ(grid->RowHeight(0), 24);
        EXPECT_EQ(grid->RowHeight(1), 24);
        const unsigned lines = TMgrid::goFixedVertLine | TMgrid::goFixedHorzLine |
                               TMgrid::goVertLine | TMgrid::goHorzLine |
                               TMgrid::goDrawFocusSelected;
        // The whole option set is compared, so an extra option fails as surely as a lost one.
        // Range selection is the one difference: Mgrid1 goes without it.
        EXPECT_EQ(grid->Options(), lines | (s.rangeSelect ? TMgrid::goRangeSelect : 0u)) << s.g;
        EXPECT_EQ(grid->BorderColor(), clSilver);
        EXPECT_EQ(grid->OddRowColor(), clWhite);
        EXPECT_EQ(grid->EvenRowColor(), clWhite);
        EXPECT_EQ(grid->font().pixelSize(), 13);
        EXPECT_FALSE(grid->font().bold());
        EXPECT_FALSE(grid->font().italic());

        // Qt owns the interface it returns, so it is not deleted here. It can be null, hence the
        // assert before it is used.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(grid);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromLatin1(s.accessibleName));
        EXPECT_EQ(a->role(), QAccessible::Table);
    }
    for (QPushButton* b : {form.Button1(), form.Button2()}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), b->text());
    }

    // Tab order: the three grids, then Load, then Save.
    std::vector<QWidget*> order{form.Mgrid1()};
    // Four steps from Mgrid1 give the five entries. The chain also passes through widgets that
    // take no focus, so any other widget standing between these five would break the comparison.
    for (int i = 0; i < 4; ++i) {
        order.push_back(order.back()->nextInFocusChain());
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{form.Mgrid1(), form.Mgrid2(), form.Mgrid3(),
                                            form.Button1(), form.Button2()}));
}

TEST_F(StatsWindow, FreshWindowShowsHeadersAndZeroCounts) {
    // This order fixes the columns that the keys {1, 0} to {1, 5} stand for in the later
    // expectations.
    const char* chances[] = {"Red", "Black", "Even", "Odd", "Low", "High"};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(form.Mgrid1()->Cell(c, 0), QString::fromLatin1(chances[c]));
    }
    for (int c = 0; c < 19; ++c) {
        EXPECT_EQ(form.Mgrid2()->Cell(c, 0), QString::number(c));
    }
    for (int c = 0; c < 18; ++c) {
        // Mgrid3 goes on where Mgrid2 ends: column 0 is number 19 and column 17 is number 36.
        EXPECT_EQ(form.Mgrid3()->Cell(c, 0), QString::number(c + 19));
    }
    ExpectCounts({});
    // Nothing beyond the two rows and the columns.
    EXPECT_EQ(form.Mgrid3()->Cell(18, 1), QString());
}

// Spins played on the engine reach the window's cells on the next refresh, hidden or not.
TEST_F(StatsWindow, CountsFollowTheEngine) {
    struct Case {
        std::vector<std::uint32_t> spins;
        Counts expected;
    };
    const QString one = QStringLiteral("1");
    // Zero adds to its own cell and to no chance, while 18 also counts as red, even and low. In
    // the last case 18, 19, 19 and 36 are the four reds, 19, 19 and 36 the three highs, and 36
    // lands in column 17 of Mgrid3.
    const Case cases[] = {
        {{0}, {{{2, 0}, one}}},
        {{18}, {{{2, 18}, one}, {{1, 0}, one}, {{1, 2}, one}, {{1, 4}, one}}},
        {{19}, {{{3, 0}, one}, {{1, 5}, one}, {{1, 3}, one}, {{1, 0}, one}}},
        {{0, 18, 19, 19, 36},
         {{{2, 0}, one},
          {{2, 18}, one},
          {{3, 0}, QStringLiteral("2")},
          {{3, 17}, one},
          {{1, 0}, QStringLiteral("4")},
          {{1, 2}, QStringLiteral("2")},
          {{1, 3}, QStringLiteral("2")},
          {{1, 4}, one},
          {{1, 5}, QStringLiteral("3")}}},
    };
    for (const Case& c : cases) {
        // The window is kept from case to case, so counts of the case before must be cleared in
        // the engine and then on screen. The check that follows shows that a refresh also brings
        // counts back down to zero.
        engine.Reset(Engine::Reseed::Keep);
        form.RefreshFromEngine();
        ExpectCounts({});
        for (std::uint32_t n : c.spins) {
            engine.SpinNumber(n);
        }
        ExpectCounts({}); // not yet refreshed
        form.RefreshFromEngine();
        ExpectCounts(c.expected);
        EXPECT_FALSE(form.isVisible());
    }
}

// A refresh touches only the cells that changed, and a shown grid repaints only those.
TEST_F(StatsWindow, RefreshSetsAndRepaintsOnlyChangedCells) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Lets the first full paint finish before the spies are installed; otherwise they would record
    // it as a repaint of every cell.
    QCoreApplication::processEvents();

    struct PaintSpy : QObject {
        std::vector<QRegion> regions;
        // Copies the region, because the event is gone once it has been handled. Returning false
        // passes the event on, so the grid still paints itself.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                regions.push_back(static_cast<QPaintEvent*>(e)->region());
            }
            return false;
        }
    };
    PaintSpy spies[3];
    for (int g = 1; g <= 3; ++g) {
        Grid(g)->installEventFilter(&spies[g - 1]);
    }

    // Filling the window has already set cells, so the test works with the difference from here.
    const std::uint64_t before = form.CellsSet();
    engine.SpinNumber(5); // number 5, Red, Odd, Low
    form.RefreshFromEngine();
    // The four are column 5 of Mgrid2 and the Red, Odd and Low cells of Mgrid1.
    EXPECT_EQ(form.CellsSet() - before, 4u);
    form.RefreshFromEngine(); // nothing new
    EXPECT_EQ(form.CellsSet() - before, 4u);
    // Repaints asked for by the refresh wait in the event queue, so the spies have seen nothing
    // until this runs.
    QCoreApplication::processEvents();

    EXPECT_TRUE(spies[2].regions.empty()) << "Mgrid3 did not change";
    ASSERT_FALSE(spies[1].regions.empty());
    for (const QRegion& r : spies[1].regions) {
        // Columns 3 and 7 are checked, not the direct neighbours 4 and 6, so a repaint that
        // reaches slightly over the cell's edge still passes.
        const QRect box = r.boundingRect();
        EXPECT_TRUE(box.intersects(form.Mgrid2()->CellRect(5, 1)));
        EXPECT_FALSE(box.intersects(form.Mgrid2()->CellRect(3, 1)));
        EXPECT_FALSE(box.intersects(form.Mgrid2()->CellRect(7, 1)));
        EXPECT_FALSE(box.intersects(form.Mgrid2()->CellRect(5, 0)));
    }
    ASSERT_FALSE(spies[0].regions.empty());
    // The changed cells are columns 0, 3 and 4, with unchanged ones between them. A bounding box
    // would cover Black and Even as well, so the exact regions are joined and tested, however many
    // paint events they came in.
    QRegion chances;
    for (const QRegion& r : spies[0].regions) {
        chances += r;
    }
    for (int c : {1, 2, 5}) { // Black, Even, High stay
        EXPECT_FALSE(chances.intersects(form.Mgrid1()->CellRect(c, 1))) << c;
    }
    // The spies are locals and the grids belong to the fixture, so the filters come off before the
    // spies are destroyed.
    for (int g = 1; g <= 3; ++g) {
        Grid(g)->removeEventFilter(&spies[g - 1]);
    }
}

TEST_F(StatsWindow, HeadersBoldItalicBlackCountsRegularBlack) {
    for (int g = 1; g <= 3; ++g) {
        const TSettingEvent& setting = Grid(g)->OnSetting();
        ASSERT_TRUE(static_cast<bool>(setting));
        for (int row : {0, 1}) {
            for (bool under : {false, true}) {
                // The starting values differ from what a header should get, so the test sees
                // whether the handler really wrote them. Underline is tried both ways because the
                // handler must leave it as it came.
                int fcolor = -1;
                bool bold = false;
                bool italic = false;
                bool underline = under;
                setting(row, 3, fcolor, bold, italic, underline);
                EXPECT_EQ(fcolor, 0);
                EXPECT_EQ(bold, row == 0);
                EXPECT_EQ(italic, row == 0);
                EXPECT_EQ(underline, under);
            }
        }
    }

    // On screen: a silver header over a white count row, dark text in both, and the header's
    // text drawn heavier than the same digits in the count row would be.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    engine.SpinNumber(1);
    form.RefreshFromEngine();
    // A fixed pixel format makes the colour comparisons independent of the format that grab
    // returns.
    const QImage image = form.Mgrid2()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect header = form.Mgrid2()->CellRect(1, 0);
    const QRect count = form.Mgrid2()->CellRect(1, 1);
    // A point 10 right of and 6 below the centre is still inside the 36 by 24 cell but clear of
    // the single digit, so it shows the background.
    EXPECT_EQ(QColor(image.pixel(header.center() + QPoint(10, 6))), QColor(192, 192, 192));
    EXPECT_EQ(QColor(image.pixel(count.center() + QPoint(10, 6))), QColor(255, 255, 255));
    auto dark = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                // The limit of 100 lies well below the grey of both backgrounds, 192 for silver
                // and 255 for white, so text is counted and background is not.
                if (qGray(image.pixel(x, y)) < 100) {
                    ++n;
                }
            }
        }
        return n;
    };
    // Both cells say "1": the bold header has more ink.
    EXPECT_EQ(form.Mgrid2()->Cell(1, 0), form.Mgrid2()->Cell(1, 1));
    // One pixel is trimmed from each side to keep grid lines out of the count. Ink in the count
    // cell is checked first, or a blank cell would make the comparison below pass too easily.
    EXPECT_GT(dark(count.adjusted(1, 1, -1, -1)), 0);
    EXPECT_GT(dark(header.adjusted(1, 1, -1, -1)), dark(count.adjusted(1, 1, -1, -1)));
}

// A long run's counts: every digit of 9,999,999 on screen in a 36-pixel cell, and a count too
// long even for that shown cut with an ellipsis, whole in its tooltip and accessible name.
TEST_F(StatsWindow, LongCountsShowEveryDigitOrASignAndTheWholeCount) {
    const QByteArray numbers = Repeat("0", 7) + "9999999\r\n" + Repeat("0", 11);
    WriteFile(Path(QStringLiteral("long.rdat")),
              Block(QByteArray("2147483647\r\n") + Repeat("0", 5)) + Block(numbers) +
                  Block(Repeat("0", 17) + "2147483647\r\n"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.LoadFile(Path(QStringLiteral("long.rdat")));
    ASSERT_TRUE(boxes.empty());
    struct Case {
        TMgrid* grid;
        int col;
        const char* count;
        bool whole;
        const char* name;
        const char* hint;
    };
    const Case cases[] = {
        {form.Mgrid2(), 7, "9999999", true, "Number 7: 9999999", "Spins of number 7: 9999999"},
        {form.Mgrid1(), 0, "2147483647", true, "Red: 2147483647",
         "Spins of red numbers: 2147483647"},
        {form.Mgrid3(), 17, "2147483647", false, "Number 36: 2147483647",
         "Spins of number 36: 2147483647"},
        {form.Mgrid2(), 8, "0", true, "Number 8: 0", "Spins of number 8: 0"},
    };
    for (const Case& c : cases) {
        const QString count = QString::fromLatin1(c.count);
        ASSERT_EQ(c.grid->Cell(c.col, 1), count);
        const QString shown = c.grid->ShownText(c.col, 1);
        EXPECT_EQ(shown == count, c.whole) << c.count;
        if (!c.whole) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        }
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(c.grid);
        ASSERT_NE(table, nullptr);
        QAccessibleInterface* cell = table->tableInterface()->cellAt(1, c.col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromLatin1(c.name));
        EXPECT_EQ(cell->text(QAccessible::Value), count);
        EXPECT_EQ(c.grid->CellHint(c.col, 1), QString::fromLatin1(c.hint));
        // The digits stay inside their cell: the next cell's inside holds no ink.
        const QImage image = c.grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect next = c.grid->CellRect(c.col + 1, 1).adjusted(1, 1, -1, -1);
        int ink = 0;
        for (int y = next.top(); y <= next.bottom(); ++y) {
            for (int x = next.left(); x <= next.right(); ++x) {
                ink += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
            }
        }
        if (c.grid->ColCount() > c.col + 1 && c.grid->Cell(c.col + 1, 1) == QStringLiteral("0")) {
            EXPECT_LT(ink, 40) << c.count; // a "0" of its own, no more
        }
    }
    // The header cells name the columns for a screen reader.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(form.Mgrid2());
    EXPECT_EQ(table->tableInterface()->columnDescription(7), QStringLiteral("7"));
    EXPECT_EQ(table->tableInterface()->rowDescription(1), QStringLiteral("Spins"));
    QAccessibleInterface* cell = table->tableInterface()->cellAt(1, 7);
    const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers.front()->text(QAccessible::Name), QStringLiteral("7"));
    // Asked of the header row itself (as the bridge asks for a column's header), the same.
    QAccessibleInterface* head = table->tableInterface()->cellAt(0, 7);
    ASSERT_EQ(head->tableCellInterface()->columnHeaderCells().size(), 1);
    EXPECT_EQ(head->tableCellInterface()->columnHeaderCells().front(), head);
    EXPECT_TRUE(cell->tableCellInterface()->rowHeaderCells().isEmpty()); // no fixed column
}

// The window keeps its size, as the main window does: made smaller it would hide Load and Save.
TEST_F(StatsWindow, KeepsItsSizeSoNothingIsHidden) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.minimumSize(), QSize(731, 306));
    EXPECT_EQ(form.maximumSize(), QSize(731, 306));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    for (const QSize asked : {QSize(300, 150), QSize(1200, 700)}) {
        form.resize(asked);
        QApplication::processEvents();
        EXPECT_EQ(form.size(), QSize(731, 306));
        for (QWidget* w :
             {static_cast<QWidget*>(form.Button1()), static_cast<QWidget*>(form.Button2()),
              static_cast<QWidget*>(form.Mgrid2())}) {
            EXPECT_TRUE(form.rect().contains(w->geometry())) << w->objectName().toStdString();
        }
    }
    MotifHints hints;
    if (ReadMotifHints(&form, hints)) {
        EXPECT_EQ(hints.functions & 2u, 0u) << "no resizing";
        EXPECT_EQ(hints.decorations & 4u, 0u) << "no resize handles";
    }
}

TEST_F(StatsWindow, CountCellsCannotBeEditedAndSelectionKeepsColours) {
    form.show();
    form.activateWindow(); // a click gives the focus only in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    engine.SpinNumber(7);
    form.RefreshFromEngine();
    // Taken after the spin, so the comparison further down covers just the keys pressed in
    // between.
    const std::uint64_t generation = engine.Generation();

    TMgrid* grid = form.Mgrid2();
    // The click has to give the grid both the focus and column 7, since the keys that follow go to
    // the current cell.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(7, 1).center());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->Col(), 7);
    QTest::keyClicks(grid, QStringLiteral("42"));
    // These are keys that commonly open or change a cell editor. The digit typed after them would
    // show up if one of them had opened it.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return}) {
        QTest::keyClick(grid, key);
    }
    QTest::keyClicks(grid, QStringLiteral("9"));
    EXPECT_EQ(grid->Cell(7, 1), QStringLiteral("1"));
    EXPECT_EQ(grid->Cell(7, 0), QStringLiteral("7"));
    EXPECT_EQ(engine.Generation(), generation);

    // A dragged range on Mgrid2 is selected; the cells keep their white background.
    QTest::mousePress(grid, Qt::LeftButton, {}, grid->CellRect(2, 1).center());
    // The drag runs from column 2 to column 6 with both ends included, hence a selection 5 columns
    // wide.
    QTest::mouseMove(grid, grid->CellRect(6, 1).center());
    QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->CellRect(6, 1).center());
    EXPECT_EQ(grid->Selection().width(), 5);
    const QImage image = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int c = 2; c <= 6; ++c) {
        // Three pixels in from the bottom right corner is clear of the grid line and of the digit,
        // so this reads the cell's background.
        EXPECT_EQ(QColor(image.pixel(grid->CellRect(c, 1).bottomRight() - QPoint(3, 3))),
                  QColor(255, 255, 255))
            << c;
    }
    for (int c = 0; c < 19; ++c) {
        EXPECT_EQ(grid->Cell(c, 1), c == 7 ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

TEST_F(StatsWindow, ShownWithLoadFocusedCentredAndCloseOnlyHides) {
    QWidget owner;
    owner.setGeometry(120, 80, 777, 496);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // Declared after owner and so destroyed before it, as a child widget on the stack must be: a
    // parent deletes the children it still has.
    TForm2 owned(engine, &owner);
    EXPECT_FALSE(owned.isVisible());
    engine.SpinNumber(3);
    owned.RefreshFromEngine();

    owned.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owned));
    // focusWidget names the child that has the focus within this window, which holds even when the
    // window is not the active one.
    EXPECT_EQ(owned.focusWidget(), owned.Button1());
    // A distance of 2 leaves room for rounding when the two window sizes are halved.
    EXPECT_LE((owned.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
              2);
    // Not modal: the main window still takes input.
    EXPECT_FALSE(owned.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Focus elsewhere, then close: only hidden, and shown again with the same counts and the
    // focus back on Load.
    QTest::mouseClick(owned.Mgrid1(), Qt::LeftButton, {}, owned.Mgrid1()->CellRect(2, 1).center());
    EXPECT_EQ(owned.focusWidget(), owned.Mgrid1());
    EXPECT_TRUE(owned.close());
    EXPECT_FALSE(owned.isVisible());
    // The second 3 is played while the window is hidden, so the "2" below shows that closing kept
    // the window and its link to the engine.
    engine.SpinNumber(3);
    owned.RefreshFromEngine();
    owned.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owned));
    EXPECT_EQ(owned.focusWidget(), owned.Button1());
    EXPECT_EQ(owned.Mgrid2()->Cell(3, 1), QStringLiteral("2"));
    EXPECT_EQ(owned.Mgrid1()->Cell(0, 1), QStringLiteral("2")); // 3 is red
}

TEST_F(StatsWindow, SaveThenLoadThroughTheButtons) {
    // A fresh window saves exactly the 144 bytes, under the name typed plus ".rdat".
    const DialogSeen saveSeen = ClickAndChoose(form.Button2(), Path(QStringLiteral("fresh")));
    // The checks below read what was remembered, which means nothing if no dialog came up.
    ASSERT_TRUE(saveSeen.shown);
    EXPECT_FALSE(saveSeen.native);
    EXPECT_EQ(saveSeen.filters, (QStringList{QStringLiteral("Adat file (*.rdat)"),
                                             QStringLiteral("Minden file (*.*)")}));
    EXPECT_EQ(saveSeen.selectedFilter, QStringLiteral("Adat file (*.rdat)"));
    EXPECT_EQ(saveSeen.defaultSuffix, QStringLiteral("rdat"));
    // The dialog adds the suffix to the typed name, so no file may appear under the bare name.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("fresh"))));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("fresh.rdat"))), FreshFile());

    // Some counts, saved and loaded back after a reset.
    for (std::uint32_t n : {1u, 2u, 2u, 19u, 0u, 36u, 36u, 36u}) {
        engine.SpinNumber(n);
    }
    form.RefreshFromEngine();
    // Held by value, so the Reset further down cannot change it before the final comparison.
    const vostrel::CountRows saved = engine.Counts();
    ClickAndChoose(form.Button2(), Path(QStringLiteral("played.rdat")));
    const QByteArray bytes = ReadFile(Path(QStringLiteral("played.rdat")));
    // Red 5, Black 2, Even 5, Odd 2, Low 3, High 4; every count one digit, so 144 bytes again.
    const QByteArray chances = Block("5\r\n2\r\n5\r\n2\r\n3\r\n4\r\n");
    // The spins are 1, 2, 2, 19, 0 and three times 36. Each pair of chances adds up to 7 and not
    // 8, because zero belongs to none. This block comes first in the file and takes 23 bytes.
    EXPECT_EQ(bytes.left(chances.size()), chances);
    EXPECT_EQ(bytes.size(), 144);
    EXPECT_TRUE(boxes.empty());

    // Cleared and checked to be zero before loading, so that the counts seen afterwards can have
    // come only from the file.
    engine.Reset(Engine::Reseed::Keep);
    form.RefreshFromEngine();
    ExpectCounts({});

    const DialogSeen loadSeen = ClickAndChoose(form.Button1(), Path(QStringLiteral("played.rdat")));
    ASSERT_TRUE(loadSeen.shown);
    EXPECT_FALSE(loadSeen.native);
    EXPECT_EQ(loadSeen.filters, saveSeen.filters);
    EXPECT_EQ(loadSeen.selectedFilter, QStringLiteral("Adat file (*.rdat)"));
    EXPECT_EQ(loadSeen.defaultSuffix, QStringLiteral("rdat"));
    EXPECT_TRUE(boxes.empty());
    // Shown at once, and it is the engine's state that changed.
    ExpectCounts({{{1, 0}, QStringLiteral("5")},
                  {{1, 1}, QStringLiteral("2")},
                  {{1, 2}, QStringLiteral("5")},
                  {{1, 3}, QStringLiteral("2")},
                  {{1, 4}, QStringLiteral("3")},
                  {{1, 5}, QStringLiteral("4")},
                  {{2, 0}, QStringLiteral("1")},
                  {{2, 1}, QStringLiteral("1")},
                  {{2, 2}, QStringLiteral("2")},
                  {{3, 0}, QStringLiteral("1")},
                  {{3, 17}, QStringLiteral("3")}});
    // The cells have been checked above; this compares the engine's own rows with the copy taken
    // before the reset.
    EXPECT_TRUE(engine.Counts() == saved);
}

TEST_F(StatsWindow, LoadAddsTheDefaultExtension) {
    // The chances are all 8 while the numbers are all 0, which no play could give. The file still
    // loads, so loading does not check the rows against each other.
    WriteFile(Path(QStringLiteral("typed.rdat")),
              Block(Repeat("8", 6)) + Block(Repeat("0", 19)) + Block(Repeat("0", 18)));
    ClickAndChoose(form.Button1(), Path(QStringLiteral("typed")));
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().second.toStdString());
    EXPECT_EQ(form.Mgrid1()->Cell(0, 1), QStringLiteral("8"));
}

// Choosing the second filter shows every file, also those without a dot, and keeps the typed
// name as it is.
TEST_F(StatsWindow, AllFilesFilterShowsEveryFileAndKeepsTheName) {
    // One name has no dot and the other has a different extension. Taken literally, the pattern
    // *.* would leave out the first.
    WriteFile(Path(QStringLiteral("plain")), "x");
    WriteFile(Path(QStringLiteral("notes.txt")), "x");
    // No path is typed in this dialog, so it has to start in the test's folder for the list to be
    // known.
    form.OpenDialog1->setDirectory(dir.path());
    QStringList listed;
    WhenShown<QFileDialog>([&listed](QFileDialog* d) {
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
        if (combo == nullptr || view == nullptr) {
            ADD_FAILURE() << "no filter box or file list";
            d->reject();
            return;
        }
        combo->setFocus();
        // One step down goes from the data files, the first filter, to the second one.
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(d->selectedNameFilter(), QStringLiteral("Minden file (*.*)"));
        // The dialog lists the folder in the background.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Emptied on every look, because qWaitFor calls this again until it returns true
                // and names would pile up. Two names end the wait; the comparison after the click
                // catches missing or extra ones.
                listed.clear();
                const QModelIndex root = view->rootIndex();
                for (int r = 0; r < view->model()->rowCount(root); ++r) {
                    listed << view->model()->index(r, 0, root).data().toString();
                }
                return listed.size() >= 2;
            },
            10000));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::mouseClick(form.Button1(), Qt::LeftButton);
    // Sorted so that the comparison does not depend on the order the dialog lists files in.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("notes.txt"), QStringLiteral("plain")}));

    // Saving: the typed name survives the change of filter.
    WhenShown<QFileDialog>([this](QFileDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (combo == nullptr || edit == nullptr) {
            ADD_FAILURE() << "no filter box or name box";
            d->reject();
            return;
        }
        edit->setFocus();
        // The name is typed before the filter is changed, since the change is what could rewrite
        // its extension.
        QTest::keyClicks(edit, Path(QStringLiteral("picked.rdat")));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(edit->text(), Path(QStringLiteral("picked.rdat")));
        // This types the whole name again, so the saved file does not prove that the name
        // survived; the comparison just above does.
        TypeFileNameAndEnter(d, Path(QStringLiteral("picked.rdat")));
    });
    QTest::mouseClick(form.Button2(), Qt::LeftButton);
    EXPECT_EQ(ReadFile(Path(QStringLiteral("picked.rdat"))), FreshFile());
    // Makes sure that the second filter's own extension, the star, was not put into the file name.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("picked.*"))));
    EXPECT_TRUE(boxes.empty());

    // Opened again, the dialogs start on the data files.
    const DialogSeen again = ClickAndCancel(form.Button2());
    EXPECT_EQ(again.selectedFilter, QStringLiteral("Adat file (*.rdat)"));
}

TEST_F(StatsWindow, CancelledDialogsDoNothing) {
    engine.SpinNumber(4);
    form.RefreshFromEngine();
    const std::uint64_t generation = engine.Generation();
    // Checking shown matters here: if no dialog had opened, the checks below would pass without
    // testing anything.
    EXPECT_TRUE(ClickAndCancel(form.Button2()).shown);
    EXPECT_TRUE(ClickAndCancel(form.Button1()).shown);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(engine.Generation(), generation);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(form.Mgrid2()->Cell(4, 1), QStringLiteral("1"));
}

// Failed loads show the runtime's message with a full stop; rows read in full before the
// failure stay loaded, the others keep their counts.
TEST_F(StatsWindow, FailedLoadsShowTheErrorBox) {
    struct Case {
        const char* name;
        bool exists;
        QByteArray bytes;
        const char* message;
        bool firstTwoRowsLoaded;
    };
    // The 300 filler bytes make this file longer than a fresh one of 144, so the failure expected
    // is the damage message and not the end-of-file one.
    const QByteArray damaged =
        QByteArray::fromHex("2c01000012") + Repeat("0", 6) + QByteArray(300, 'x');
    // Cutting one byte off a fresh file spoils just the last of its three blocks, so the first two
    // rows load before the error. The other three files fail before any row is complete.
    const Case cases[] = {
        {"missing.rdat", false, {}, "File not found.", false},
        {"short.rdat", true, FreshFile().chopped(1), "Read beyond end of file.", true},
        {"empty.rdat", true, {}, "Read beyond end of file.", false},
        {"damaged.rdat", true, damaged, "Damaged statistics file.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.Reset(Engine::Reseed::Keep);
        for (std::uint32_t n : {2u, 20u, 20u}) {
            engine.SpinNumber(n);
        }
        form.RefreshFromEngine();
        if (c.exists) {
            WriteFile(Path(QString::fromLatin1(c.name)), c.bytes);
        }
        // The recorder only ever adds to the list, so it is emptied to leave exactly this case's
        // message.
        boxes.clear();
        ClickAndChoose(form.Button1(), Path(QString::fromLatin1(c.name)));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, QStringLiteral("Vostrel"));
        EXPECT_EQ(boxes[0].second, QString::fromLatin1(c.message));
        // Number 20 is column 1 of Mgrid3. That row is the last in the file and none of these
        // files delivers it, so its count of 2 stays in every case.
        Counts expected{{{3, 1}, QStringLiteral("2")}};
        // When two rows did load they brought zeros, so the chances and number 2 must read "0" and
        // are left out of the map. Otherwise the counts from before the load are expected.
        if (!c.firstTwoRowsLoaded) {
            expected[{2, 2}] = QStringLiteral("1");
            expected[{1, 1}] = QStringLiteral("3"); // 2, 20, 20: black and even
            expected[{1, 2}] = QStringLiteral("3");
            expected[{1, 4}] = QStringLiteral("1");
            expected[{1, 5}] = QStringLiteral("2");
        }
        ExpectCounts(expected);
    }
}

TEST_F(StatsWindow, ErrorGoesToTheRealErrorBox) {
    // Takes away the recorder from SetUp, so the error opens a real modal box that has to be
    // closed.
    ErrorBox::SetRecorder({});
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    // This search starts before the file dialog opens and runs alongside it, looking only for a
    // message box. Its five seconds therefore have to cover the time spent in the file dialog as
    // well.
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        icon = box->icon();
        caption = box->windowTitle();
        text = box->text();
        // The box is read before this click, which closes it and lets the Load click return.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    ClickAndChoose(form.Button1(), Path(QStringLiteral("nowhere.rdat")));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(caption, QStringLiteral("Vostrel"));
    EXPECT_EQ(text, QStringLiteral("File not found."));
}

TEST_F(StatsWindow, ReadOnlyFileLoads) {
    const QString path = Path(QStringLiteral("locked.rdat"));
    WriteFile(path, Block(Repeat("0", 6)) + Block(Repeat("0", 19)) + Block(Repeat("5", 18)));
    // Without write permission, a load that opened the file for writing as well would fail for an
    // ordinary user.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ClickAndChoose(form.Button1(), path);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().second.toStdString());
    Counts expected;
    for (int c = 0; c < 18; ++c) {
        expected[{3, c}] = QStringLiteral("5");
    }
    ExpectCounts(expected);
    // Index 17 is the last of the 18 rows, number 36, read from the engine itself and not from the
    // grid.
    EXPECT_EQ(engine.Counts().Text(vostrel::CountGrid::HighNumbers, 17), "5");
}

// A name the system cannot hold exactly is refused, in either dialog, and no other file (the
// name up to a NUL, a name with "?" for a lost character) is written or read.
TEST_F(StatsWindow, NamesTheSystemCannotHoldAreRefused) {
    // This is what a name cut off at the NUL would reach. It is a valid file, so loading it by
    // mistake would give no error box, and saving to it is caught by the folder and content checks
    // at the end.
    WriteFile(Path(QStringLiteral("a")), FreshFile());
    const struct {
        QString name;
        const char* message;
    } cases[] = {
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b.rdat"),
         "Invalid filename: it holds a NUL byte, which no file name can hold."},
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b.rdat"),
         "Invalid filename: it holds a character that no file name can hold."},
    };
    for (const auto& c : cases) {
        for (QPushButton* button : {form.Button1(), form.Button2()}) {
            boxes.clear();
            WhenShown<QFileDialog>([&](QFileDialog* d) {
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // A failed assert leaves the lambda only, not the test.
                ASSERT_NE(edit, nullptr);
                edit->setText(Path(c.name)); // no key types a NUL
                QTest::keyClick(edit, Qt::Key_Return);
                // If the dialog is still open after Enter it is closed here, or the click would
                // never return.
                if (d->isVisible()) {
                    d->reject();
                }
            });
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].second, QString::fromLatin1(c.message));
        }
    }
    // Hidden files are listed too, so a file written under any altered name in this folder would
    // show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a"});
    EXPECT_EQ(ReadFile(Path(QStringLiteral("a"))), FreshFile());
}

// Saving over an existing file asks first; No leaves it, Yes replaces it.
TEST_F(StatsWindow, SaveAsksBeforeReplacingAFile) {
    const QString path = Path(QStringLiteral("old.rdat"));
    // Three bytes that differ from a saved file, so it is plain whether the file was replaced.
    WriteFile(path, "old");

    // No comes first because Yes destroys the old contents that the No case has to find unchanged.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Yes" : "No");
        QString question;
        WhenShown<QFileDialog>([&](QFileDialog* d) {
            // The search for the question starts before the name is entered, because Enter may
            // open the box and not return until it is answered.
            WhenShown<QMessageBox>([&, d](QMessageBox* box) {
                question = box->text();
                QTest::mouseClick(box->button(replace ? QMessageBox::Yes : QMessageBox::No),
                                  Qt::LeftButton);
                // After No the file dialog is still up. Escape is put off to the next turn of the
                // event loop so that the message box can finish closing first. With d as the
                // timer's context, it is dropped if the dialog is destroyed.
                if (!replace && d->isVisible()) {
                    // Back in the file dialog: give up there.
                    QTimer::singleShot(0, d, [d] { QTest::keyClick(d, Qt::Key_Escape); });
                }
            });
            TypeFileNameAndEnter(d, path);
        });
        QTest::mouseClick(form.Button2(), Qt::LeftButton);
        // The text stays empty if no box appeared, so this also proves that the question was
        // asked.
        EXPECT_TRUE(question.contains(QStringLiteral("old.rdat"))) << question.toStdString();
        EXPECT_EQ(ReadFile(path), replace ? FreshFile() : QByteArray("old"));
        EXPECT_FALSE(form.SaveDialog1->isVisible());
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StatsWindow, WithoutAnEngineShowsZerosAndRefreshDoesNothing) {
    // Built without an engine, so Game() is null and the refresh must cope with that.
    TForm2 alone;
    EXPECT_EQ(alone.Game(), nullptr);
    alone.RefreshFromEngine();
    EXPECT_EQ(alone.Mgrid2()->Cell(0, 1), QStringLiteral("0"));
    engine.SpinNumber(0);
    // The spin was made before the engine was attached and no refresh is called afterwards, so
    // SetGame itself must bring the cells up to date. The engine is a fixture member and outlives
    // this local window.
    alone.SetGame(&engine);
    EXPECT_EQ(alone.Mgrid2()->Cell(0, 1), QStringLiteral("1"));
}

} // namespace
