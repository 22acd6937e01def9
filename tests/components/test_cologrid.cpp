// SPDX-License-Identifier: MIT
// The colour grid as a real widget: rendered pixels, paint events, mouse and keys.
#include "Cologrid.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using vostrel::clAqua;
using vostrel::clBlack;
using vostrel::clBlue;
using vostrel::clHighlight;
using vostrel::clLime;
using vostrel::clRed;
using vostrel::clSilver;
using vostrel::clWhite;
using vostrel::clYellow;
using vostrel::ColorFromTColor;
using vostrel::TColor;
using vostrel::TColorFromColor;
using vostrel::TMgrid;

namespace {

// The conversion gets a default-constructed palette, not the grid's, so the expected colours in
// the tests don't vary with the palette of the widget under test.
QColor Rgb(TColor c) {
    return ColorFromTColor(c, QPalette());
}

// Each channel is compared by itself and the limit is inclusive. With the default of 24, (231, 24,
// 24) is near pure red but (230, 0, 0) is not, because 255 - 230 = 25.
bool Near(const QColor& a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Number of pixels in the area close to the colour.
int CountPixels(const QImage& image, const QRect& area, const QColor& color, int tolerance = 24) {
    // Cutting the area to the image keeps pixel() within its valid range. An area wholly outside
    // gives an empty rectangle and a count of 0, so a test that expects 0 must look at an area
    // that really lies in the image.
    int n = 0;
    const QRect r = area & image.rect();
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Near(QColor(image.pixel(x, y)), color, tolerance))
                ++n;
    return n;
}

// grab() paints the widget synchronously, so a render also runs the OnSetting handler, and pending
// updates need not be flushed first. The common RGB32 format lets two renders be compared with ==.
QImage Render(TMgrid& grid) {
    return grid.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A point of the cell well away from where its text is drawn.
QPoint Inside(const TMgrid& grid, int col, int row) {
    // bottomRight() is still inside the cell, so for a 30 x 20 cell the point is 27 across and 17
    // down from its top left corner.
    return grid.CellRect(col, row).bottomRight() - QPoint(2, 2);
}

// Records the paint events of a widget with their regions.
class PaintSpy : public QObject {
  public:
    // Only paints after construction are recorded. The filter does not own the widget, and Qt
    // drops it when the spy is destroyed.
    explicit PaintSpy(QWidget* w) { w->installEventFilter(this); }
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* e) override {
        // The event type has to be tested before the cast, as the filter sees the widget's other
        // events too.
        if (e->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(e)->region());
        // False passes the event on to the widget; true would swallow it and the grid would not
        // paint.
        return false;
    }
};

// A 3 x 4 grid, one fixed column and one fixed row, 30 x 20 cells, no frame, shown on screen.
class GridTest : public ::testing::Test {
  protected:
    // With the default line of 1 pixel the columns start at x = 0, 31 and 62 and the rows at y =
    // 0, 21, 42 and 63. The cells end at 92 x 83, which fits in 140 x 100 and leaves space on the
    // right for text that overhangs the last column.
    void SetUp() override {
        grid = std::make_unique<TMgrid>();
        grid->setFrameStyle(QFrame::NoFrame);
        grid->SetColCount(3);
        grid->SetRowCount(4);
        grid->SetDefaultColWidth(30);
        grid->SetDefaultRowHeight(20);
        grid->resize(140, 100);
        grid->show();
        // A fatal failure here makes googletest skip the test body, so no test runs against a grid
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        // Handles the events left over from showing the window, so that a spy installed later
        // starts without stray paints.
        QApplication::processEvents();
    }
    // Delivers the paints that update requests have queued; tests call it before they count paint
    // events or handler calls.
    void Flush() { QApplication::processEvents(); }

    // googletest builds a new fixture for each test, so the grid and its selection start fresh
    // each time.
    std::unique_ptr<TMgrid> grid;
};

TEST(MgridDefaults, ConstructorGivesColoursFontAndBaseShape) {
    TMgrid g;
    EXPECT_EQ(g.BorderColor(), clSilver);
    EXPECT_EQ(g.OddRowColor(), clAqua);
    EXPECT_EQ(g.EvenRowColor(), clLime);
    EXPECT_TRUE(g.BorderPattern().isNull());
    EXPECT_TRUE(g.OddRowPattern().isNull());
    EXPECT_TRUE(g.EvenRowPattern().isNull());
    EXPECT_FALSE(static_cast<bool>(g.OnSetting()));
    EXPECT_EQ(g.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(g.font().pointSize(), 10);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.DefaultColWidth(), 64);
    EXPECT_EQ(g.DefaultRowHeight(), 24);
    EXPECT_EQ(g.GridLineWidth(), 1);
    EXPECT_EQ(g.Options(), TMgrid::DefaultOptions);
    EXPECT_EQ(Rgb(clSilver), QColor(192, 192, 192));
    EXPECT_EQ(Rgb(clAqua), QColor(0, 255, 255));
    // A plain colour value is 0x00BBGGRR: 0x82 = 130 is blue, 0xE3 = 227 is green and 0xDC = 220
    // is red. The next line checks the way back.
    EXPECT_EQ(Rgb(0x82E3DC), QColor(220, 227, 130));
    EXPECT_EQ(TColorFromColor(QColor(220, 227, 130)), 0x82E3DC);
}

TEST(MgridShape, CellsKeepTextAcrossResizeAndIgnoreOutsideAddresses) {
    TMgrid g;
    g.SetCell(2, 3, "a");
    g.SetCell(4, 4, "b");
    // A default grid has 5 columns, so 4 is the last valid index and 5 the first outside. Both
    // writes must be dropped quietly, and reading such an address gives a null string.
    g.SetCell(5, 0, "outside");
    g.SetCell(-1, 0, "outside");
    EXPECT_EQ(g.Cell(5, 0), QString());
    EXPECT_EQ(g.Cell(-1, 0), QString());
    EXPECT_EQ(g.Cell(0, 99), QString());
    // Going from 5 to 3 columns discards columns 3 and 4 for good, while column 2 survives.
    // Growing to 6 afterwards brings back empty cells, not the old text.
    g.SetColCount(3);
    EXPECT_EQ(g.Cell(2, 3), "a");
    g.SetColCount(6);
    EXPECT_EQ(g.Cell(4, 4), QString()); // cut off when the grid shrank
    EXPECT_EQ(g.Cell(2, 3), "a");
    // With a single row the fixed count of 1 has to fall to 0, so that at least one normal row
    // remains.
    g.SetRowCount(1);
    EXPECT_EQ(g.FixedRows(), 0); // fixed rows stay below the row count
    EXPECT_EQ(g.RowCount(), 1);
    // A count below 1 is raised to 1. The fixed columns are then limited to one less than that, so
    // the request for 7 ends as 0.
    g.SetColCount(0);
    EXPECT_EQ(g.ColCount(), 1);
    g.SetFixedCols(7);
    EXPECT_EQ(g.FixedCols(), 0);
}

// Geometry is worked out from the settings alone; this grid is never shown.
TEST(MgridShape, BoardGeometryWithoutLines) {
    TMgrid g;
    g.setFrameStyle(QFrame::NoFrame);
    g.SetColCount(3);
    g.SetRowCount(21);
    g.SetFixedCols(0);
    g.SetFixedRows(0);
    g.SetDefaultColWidth(28);
    g.SetDefaultRowHeight(22);
    g.SetGridLineWidth(0);
    EXPECT_EQ(g.CellRect(0, 0), QRect(0, 0, 28, 22));
    // Without lines the cells touch: x = 2 * 28 = 56 and y = 20 * 22 = 440. The size hint is the
    // whole board, 3 * 28 = 84 by 21 * 22 = 462.
    EXPECT_EQ(g.CellRect(2, 20), QRect(56, 440, 28, 22));
    EXPECT_EQ(g.sizeHint(), QSize(84, 462));
    g.SetGridLineWidth(1);
    // Each column or row before the cell now adds one pixel of line: x = 2 * (28 + 1) = 58 and y =
    // 1 * (22 + 1) = 23.
    EXPECT_EQ(g.CellRect(2, 1), QRect(58, 23, 28, 22));
    // Starting from -1, an address no cell can have, shows that the call really fills in both
    // outputs.
    int col = -1;
    int row = -1;
    EXPECT_TRUE(g.MouseToCell(QPoint(60, 30), col, row));
    EXPECT_EQ(std::pair(col, row), std::pair(2, 1));
    // Three columns with their lines end at x = 3 * 29 = 87, so x = 200 hits no cell and the call
    // returns false.
    EXPECT_FALSE(g.MouseToCell(QPoint(200, 30), col, row));
}

TEST_F(GridTest, BackgroundsByCellKind) {
    grid->SetBorderColor(clRed);
    grid->SetOddRowColor(clBlue);
    grid->SetEvenRowColor(clYellow);
    const QImage img = Render(*grid);
    struct Case {
        int col, row;
        TColor expected;
    };
    // Being fixed takes precedence over row parity, and parity comes from the row's index in the
    // whole grid, header included: the first normal row is 1 and therefore odd.
    const Case cases[] = {
        {0, 0, clRed},    // fixed row and fixed column: one fixed cell
        {1, 0, clRed},    // fixed row over an odd column
        {0, 1, clRed},    // fixed column in an odd row
        {0, 2, clRed},    // fixed column in an even row
        {1, 1, clBlue},   // odd row
        {2, 2, clYellow}, // even row, painted right after an odd one
        {2, 3, clBlue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QColor(img.pixel(Inside(*grid, c.col, c.row))), Rgb(c.expected))
            << "cell " << c.col << "," << c.row;
}

// Parity does not shift when the fixed row goes away: index 0 takes the even colour and index 1
// the odd one.
TEST_F(GridTest, WithoutFixedCellsRowZeroIsEven) {
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetOddRowColor(clBlue);
    grid->SetEvenRowColor(clYellow);
    const QImage img = Render(*grid);
    EXPECT_EQ(QColor(img.pixel(Inside(*grid, 0, 0))), Rgb(clYellow));
    EXPECT_EQ(QColor(img.pixel(Inside(*grid, 0, 1))), Rgb(clBlue));
}

TEST_F(GridTest, PatternTilesFromTheWidgetOriginAndEmptyPatternRestoresColour) {
    // A QImage made from a size has uninitialised pixels, so all four are set. Red lies where x +
    // y is even, blue where it is odd.
    QImage checker(2, 2, QImage::Format_RGB32);
    checker.setPixel(0, 0, qRgb(255, 0, 0));
    checker.setPixel(1, 1, qRgb(255, 0, 0));
    checker.setPixel(1, 0, qRgb(0, 0, 255));
    checker.setPixel(0, 1, qRgb(0, 0, 255));
    grid->SetEvenRowColor(clYellow);
    grid->SetOddRowPattern(checker);
    checker.fill(Qt::white); // the grid keeps its own copy
    // Painting through a buffer must not move the origin of the tiles, so both ways of painting
    // are held to the same pixels.
    for (bool buffered : {false, true}) {
        grid->SetDoubleBuffered(buffered);
        const QImage img = Render(*grid);
        const QRect cell = grid->CellRect(1, 1).adjusted(4, 4, -1, -1);
        int mismatches = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                // The expected colour follows from widget coordinates. Cell (1, 1) starts at (31,
                // 21), so the first pixel looked at is (35, 25); the sum 60 is even, which means
                // red.
                const QColor want = (x + y) % 2 == 0 ? QColor(255, 0, 0) : QColor(0, 0, 255);
                if (QColor(img.pixel(x, y)) != want)
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << "double buffered " << buffered;
        EXPECT_EQ(QColor(img.pixel(Inside(*grid, 1, 2))), Rgb(clYellow));
        EXPECT_EQ(QColor(img.pixel(Inside(*grid, 1, 0))), Rgb(clSilver));
    }
    // A null image means no pattern, and the row falls back to its colour, still the default aqua
    // here.
    grid->SetOddRowPattern(QImage());
    EXPECT_TRUE(grid->OddRowPattern().isNull());
    EXPECT_EQ(QColor(Render(*grid).pixel(Inside(*grid, 1, 1))), Rgb(clAqua));
}

TEST_F(GridTest, BorderPatternCoversFixedCells) {
    // ARGB32 stores colour and alpha independently, so 10, 20, 30 survive an alpha of 0; a
    // premultiplied format would lose them.
    QImage solid(3, 3, QImage::Format_ARGB32);
    solid.fill(QColor(10, 20, 30, 0)); // fully transparent pixels still give an opaque fill
    grid->SetBorderPattern(solid);
    const QImage img = Render(*grid);
    EXPECT_EQ(QColor(img.pixel(Inside(*grid, 0, 2))), QColor(10, 20, 30));
    EXPECT_EQ(QColor(img.pixel(Inside(*grid, 2, 0))), QColor(10, 20, 30));
}

TEST_F(GridTest, TextColourFollowsFcolor) {
    struct Case {
        int col, row;
        int fcolor; // what the handler returns
        TColor expected;
    };
    const Case cases[] = {
        {1, 1, -1, clBlue},       // negative: the font colour stays
        {1, 2, -5, clBlue},       // any negative value
        {2, 1, 0x0000FF, clRed},  // 0x00BBGGRR
        {2, 2, 0, clBlack},       // zero is black, not "unchanged"
        {0, 1, -1, clBlack},      // fixed cells are black
        {0, 2, 0x00FF00, clLime}, // unless the handler chooses
    };
    // With white behind all the cells, any blue, red, lime or black found in a cell under test can
    // be put down to its text.
    grid->SetFontColor(clBlue);
    grid->SetOddRowColor(clWhite);
    grid->SetEvenRowColor(clWhite);
    grid->SetBorderColor(clWhite);
    for (const Case& c : cases)
        grid->SetCell(c.col, c.row, "WW");
    // The handler is given the row before the column, the reverse of SetCell. Cells not in the
    // table keep the incoming Fcolor.
    grid->SetOnSetting([&](int ARow, int ACol, int& Fcolor, bool&, bool&, bool&) {
        for (const Case& c : cases)
            if (c.col == ACol && c.row == ARow)
                Fcolor = c.fcolor;
    });
    // Selected text may be drawn in the highlight text colour, which would upset the counts. The
    // current cell therefore goes to (2, 3), which no case uses.
    grid->SetCol(2); // keep the selection off the cells looked at
    grid->SetRow(3);
    const QImage img = Render(*grid);
    for (const Case& c : cases) {
        const QRect cell = grid->CellRect(c.col, c.row);
        EXPECT_GT(CountPixels(img, cell, Rgb(c.expected)), 5) << c.col << "," << c.row;
        // Finding the expected colour is not enough: the other candidates must be absent, or text
        // drawn twice in different colours would pass.
        for (TColor other : {clBlue, clRed, clLime, clBlack}) {
            if (other != c.expected) {
                EXPECT_EQ(CountPixels(img, cell, Rgb(other)), 0) << c.col << "," << c.row;
            }
        }
    }
}

TEST_F(GridTest, OnSettingGetsRowThenColumnAndMinusOneAndTheFontStyle) {
    QFont f = grid->font();
    f.setBold(true);
    f.setUnderline(true);
    grid->setFont(f);
    // A set, because a cell may be painted more than once in a render; what counts is which
    // addresses were asked for.
    std::set<std::pair<int, int>> seen;
    bool allMinusOne = true;
    bool styleFromFont = true;
    grid->SetOnSetting(
        [&](int ARow, int ACol, int& Fcolor, bool& Bold, bool& Italic, bool& underline) {
            seen.insert({ARow, ACol});
            // The flags collect the result over all calls, so one wrong call leaves them false
            // until they are checked after the render.
            allMinusOne = allMinusOne && Fcolor == -1;
            styleFromFont = styleFromFont && Bold && !Italic && underline;
            Fcolor = ARow == 1 ? 0x0000FF : 0x00FF00; // red in row 1, green elsewhere
        });
    // SetCell takes the column first, so these are row 1 and row 2. If the handler got its
    // arguments swapped, red and green would trade places in the checks below.
    grid->SetCell(2, 1, "WW");
    grid->SetCell(1, 2, "WW");
    const QImage img = Render(*grid);
    std::set<std::pair<int, int>> expected;
    // The 4 x 3 shape is deliberately uneven: (3, 0) is a valid (row, col) pair but (0, 3) is not,
    // so swapped arguments give a different set.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            expected.insert({row, col});
    EXPECT_EQ(seen, expected); // (row, col) for each of the 3 x 4 cells; no row index 3 as col
    EXPECT_TRUE(allMinusOne);
    EXPECT_TRUE(styleFromFont);
    EXPECT_GT(CountPixels(img, grid->CellRect(2, 1), QColor(255, 0, 0)), 5);
    EXPECT_GT(CountPixels(img, grid->CellRect(1, 2), QColor(0, 255, 0)), 5);
}

TEST_F(GridTest, BoldItalicUnderlineComeFromTheCallback) {
    grid->SetOddRowColor(clWhite);
    grid->SetCell(1, 1, "WWW");
    // Moves the current cell to (2, 2) so that the cell measured is drawn as ordinary text.
    grid->SetCol(2);
    grid->SetRow(2);
    // The area reaches 40 pixels past the cell because the text, and more so its bold form, can be
    // wider than the 30 pixel column.
    const QRect cell = grid->CellRect(1, 1).adjusted(0, 0, 40, 0);
    auto darkPixels = [&](bool bold) {
        // Bold is captured by value, as the grid keeps the handler after this lambda has returned.
        grid->SetOnSetting([bold](int, int, int& Fcolor, bool& Bold, bool&, bool&) {
            Fcolor = 0;
            Bold = bold;
        });
        return CountPixels(Render(*grid), cell, QColor(0, 0, 0), 60);
    };
    const int regular = darkPixels(false);
    const int bold = darkPixels(true);
    EXPECT_GT(regular, 10);
    // Bold must give more than a fifth extra dark pixels: with 50 for regular text, over 60. The
    // margin keeps a slight rendering difference from passing as bold.
    EXPECT_GT(bold, regular + regular / 5);

    // A bold font with a handler that changes nothing still draws bold.
    QFont f = grid->font();
    // The handler's Bold argument starts from the font, so leaving it alone must give exactly the
    // count measured when the handler asked for bold.
    f.setBold(true);
    grid->setFont(f);
    grid->SetOnSetting([](int, int, int& Fcolor, bool&, bool&, bool&) { Fcolor = 0; });
    EXPECT_EQ(CountPixels(Render(*grid), cell, QColor(0, 0, 0), 60), bold);

    // Strike-out in the grid's font is dropped while a handler is assigned.
    const QImage plain = Render(*grid);
    f.setStrikeOut(true);
    grid->setFont(f);
    EXPECT_EQ(Render(*grid), plain);
    // Assigning nullptr removes the handler, and the grid's font is then used with its strike-out,
    // so the picture has to change.
    grid->SetOnSetting(nullptr);
    EXPECT_NE(Render(*grid), plain);
}

TEST_F(GridTest, TextIsNotClippedToItsCell) {
    grid->SetFontColor(clRed);
    grid->SetCol(1);
    grid->SetRow(3);
    grid->SetCell(2, 1, "WWWWWWWW"); // last column: nothing painted after it covers the overhang
    const QImage img = Render(*grid);
    const QRect cell = grid->CellRect(2, 1);
    // The strip starts at x = 92, just past the last column, and would run to 151. CountPixels
    // cuts it at the image edge, 139.
    const QRect beyond(cell.right() + 1, cell.top(), 60, cell.height());
    EXPECT_GT(CountPixels(img, beyond, QColor(255, 0, 0)), 10);
}

TEST_F(GridTest, EmptyCellShowsItsBackgroundOnly) {
    grid->SetOddRowColor(clBlue);
    const QImage img = Render(*grid);
    const QRect cell = grid->CellRect(2, 3);
    // With a tolerance of 0 each of the 30 * 20 = 600 pixels has to be exactly the row colour. The
    // cell is not the current one, so no selection or focus mark interferes.
    EXPECT_EQ(CountPixels(img, cell, Rgb(clBlue), 0), cell.width() * cell.height());
}

TEST_F(GridTest, SelectionNeverChangesTheBackground) {
    // Two rows by four columns gives row 1 three normal cells side by side, and the last still
    // ends at x = 122, within the widget.
    grid->SetRowCount(2);
    grid->SetColCount(4);
    grid->SetOddRowColor(clWhite);
    grid->SetOptions(grid->Options() | TMgrid::goDrawFocusSelected);
    grid->SetCell(1, 1, "WW");
    grid->SetCell(2, 1, "WW");
    grid->SetOnSetting([](int, int, int& Fcolor, bool&, bool&, bool&) { Fcolor = 0; });
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, grid->CellRect(1, 1).center());
    // The plain click sets the anchor at (1, 1) and the shift click extends to (3, 1). QRect built
    // from two points includes both corners, so the selection is three cells wide.
    QTest::mouseClick(grid.get(), Qt::LeftButton, Qt::ShiftModifier, grid->CellRect(3, 1).center());
    ASSERT_EQ(grid->Selection(), QRect(QPoint(1, 1), QPoint(3, 1)));
    const QImage img = Render(*grid);
    for (int col = 1; col <= 3; ++col) {
        // One pixel is left off each side, since the focus rectangle runs along the cell's edge
        // and is not background.
        const QRect cell = grid->CellRect(col, 1).adjusted(1, 1, -1, -1);
        EXPECT_EQ(CountPixels(img, cell, Rgb(clHighlight), 0), 0) << col;
        EXPECT_EQ(QColor(img.pixel(Inside(*grid, col, 1))), QColor(255, 255, 255)) << col;
    }
    EXPECT_GT(CountPixels(img, grid->CellRect(2, 1), QColor(0, 0, 0)), 5); // Fcolor, selected
}

TEST_F(GridTest, SelectedCellTextUsesHighlightTextUnlessDisabled) {
    grid->SetFontColor(clBlue);
    grid->SetOddRowColor(clWhite);
    grid->SetEvenRowColor(clWhite);
    grid->SetCell(1, 1, "WW"); // the current cell of a fresh grid
    const QColor highlightText = grid->palette().color(QPalette::HighlightedText);
    // The test tells the two text colours apart by looking for blue, so it means nothing on a
    // palette whose highlight text is itself close to blue.
    ASSERT_FALSE(Near(highlightText, QColor(0, 0, 255)));
    const QRect cell = grid->CellRect(1, 1);
    grid->clearFocus(); // without focus the current cell is shown selected
    Flush();
    EXPECT_EQ(CountPixels(Render(*grid), cell, QColor(0, 0, 255)), 0);
    // A disabled grid no longer shows the cell as selected, so the font's blue comes back although
    // the current cell has not moved.
    grid->setEnabled(false);
    EXPECT_GT(CountPixels(Render(*grid), cell, QColor(0, 0, 255)), 5);
}

TEST_F(GridTest, FocusedCellShowsTheFocusRectangle) {
    grid->activateWindow();
    // Qt gives keyboard focus only within the active window, so the window has to be active before
    // setFocus() can be relied on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->setFocus();
    Flush();
    ASSERT_TRUE(grid->hasFocus());
    const QRect cell = grid->CellRect(1, 1);
    const QImage focused = Render(*grid);
    // Aqua inverted by the dotted mark.
    EXPECT_GT(
        CountPixels(focused, QRect(cell.left(), cell.top(), cell.width(), 1), QColor(255, 0, 0), 0),
        cell.width() / 3);
    grid->clearFocus();
    Flush();
    EXPECT_EQ(CountPixels(Render(*grid), cell, QColor(255, 0, 0), 0), 0);
}

TEST_F(GridTest, EverySetterRepaintsEvenWithTheSameValue) {
    PaintSpy spy(grid.get());
    QImage pattern(2, 2, QImage::Format_RGB32);
    pattern.fill(Qt::red);
    // The colour setters are handed the value already in place, and OddRowPattern a null image
    // while it has none, so a setter that returned early on equal values would fail here. The name
    // only labels a failure.
    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"BorderColor", [&] { grid->SetBorderColor(grid->BorderColor()); }},
        {"OddRowColor", [&] { grid->SetOddRowColor(grid->OddRowColor()); }},
        {"EvenRowColor", [&] { grid->SetEvenRowColor(grid->EvenRowColor()); }},
        {"BorderPattern", [&] { grid->SetBorderPattern(pattern); }},
        {"OddRowPattern", [&] { grid->SetOddRowPattern(QImage()); }},
        {"EvenRowPattern", [&] { grid->SetEvenRowPattern(pattern); }},
    };
    for (const auto& [name, set] : setters) {
        const std::size_t before = spy.regions.size();
        set(); // repaints at once, without waiting for the event loop
        // Exactly one more paint must have arrived without Flush(), which a queued update() would
        // not give. The region has to reach the last cell, (2, 3).
        ASSERT_EQ(spy.regions.size(), before + 1) << name;
        EXPECT_TRUE(spy.regions.back().contains(grid->CellRect(2, 3))) << name;
    }
    const std::size_t before = spy.regions.size();
    grid->SetOnSetting([](int, int, int&, bool&, bool&, bool&) {});
    Flush();
    EXPECT_EQ(spy.regions.size(), before); // storing the handler does not repaint
}

TEST_F(GridTest, OnlyChangedCellsAreRepainted) {
    std::set<std::pair<int, int>> painted; // (col, row)
    grid->SetOnSetting([&](int ARow, int ACol, int&, bool&, bool&, bool&) {
        painted.insert({ACol, ARow});
    });
    // The first text and its paint are dealt with before the spy is installed and the record
    // cleared, so what follows is due to the later changes alone.
    grid->SetCell(1, 1, "7");
    Flush();
    PaintSpy spy(grid.get());
    painted.clear();

    grid->SetCell(1, 1, "7"); // unchanged
    Flush();
    EXPECT_TRUE(spy.regions.empty());
    EXPECT_TRUE(painted.empty());

    grid->SetCell(1, 1, "8");
    grid->SetCell(1, 1, "9");
    grid->SetCell(2, 3, "1");
    Flush();
    ASSERT_EQ(spy.regions.size(), 1u); // changes within one frame share one paint
    const QRegion expected = QRegion(grid->CellRect(1, 1)) | QRegion(grid->CellRect(2, 3));
    // Subtracting the expected area leaves nothing when the paint stayed within the two cells. The
    // handler's record then shows that no other cell was drawn.
    EXPECT_TRUE((spy.regions[0] - expected).isEmpty());
    EXPECT_EQ(painted, (std::set<std::pair<int, int>>{{1, 1}, {2, 3}}));
    EXPECT_EQ(grid->Cell(1, 1), "9");

    // Text wider than its cell: what it covers beyond the cell is repainted too, and the cells
    // there are painted again so the picture is the same as after a full repaint.
    spy.regions.clear();
    painted.clear();
    // The text starts in the cell at x = 31..60 and runs on into (2, 1), which begins at 62. That
    // neighbour must be drawn again, while (1, 3), two rows below, and the corner cell stay
    // untouched.
    grid->SetCell(1, 1, "WWWWWWWW");
    Flush();
    ASSERT_EQ(spy.regions.size(), 1u);
    EXPECT_TRUE(spy.regions[0].contains(grid->CellRect(1, 1)));
    EXPECT_FALSE(spy.regions[0].intersects(grid->CellRect(1, 3)));
    EXPECT_TRUE(painted.count({1, 1}));
    EXPECT_TRUE(painted.count({2, 1}));
    EXPECT_FALSE(painted.count({1, 3}));
    EXPECT_FALSE(painted.count({0, 0}));
}

TEST_F(GridTest, PartialAndDoubleBufferedPaintMatchAFullPaint) {
    grid->SetFontColor(clRed);
    grid->SetCell(1, 1, "WWWWWWWW");
    grid->SetCell(2, 1, "x");
    grid->SetCell(1, 2, "W");
    Flush();
    const QImage direct = Render(*grid);
    grid->SetDoubleBuffered(true);
    EXPECT_TRUE(grid->DoubleBuffered());
    EXPECT_EQ(Render(*grid), direct);
    // Repaint only the right-hand cell: the overhang of its neighbour is covered as in a full
    // paint, and nothing else changes.
    QImage partial = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // render() places the top left of the source region at the target offset, so passing the
    // cell's own corner puts it back where it came from.
    grid->render(&partial, grid->CellRect(2, 1).topLeft(), QRegion(grid->CellRect(2, 1)));
    EXPECT_EQ(partial, direct);
}

TEST_F(GridTest, MouseAndKeysMoveTheSelectionWithinNormalCells) {
    QSignalSpy clicked(grid.get(), &TMgrid::Clicked);
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, grid->CellRect(2, 3).center());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(std::pair(grid->Col(), grid->Row()), std::pair(2, 3));
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, grid->CellRect(0, 0).center());
    EXPECT_EQ(std::pair(grid->Col(), grid->Row()), std::pair(2, 3)); // fixed cells don't select
    // From (2, 3), Up gives (2, 2) and Left gives (1, 2). Another Left would enter the fixed
    // column, so the position holds.
    QTest::keyClick(grid.get(), Qt::Key_Up);
    QTest::keyClick(grid.get(), Qt::Key_Left);
    EXPECT_EQ(std::pair(grid->Col(), grid->Row()), std::pair(1, 2));
    QTest::keyClick(grid.get(), Qt::Key_Left); // stops at the fixed column
    EXPECT_EQ(grid->Col(), 1);
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
    // Shift keeps the anchor at (1, 2) while Down and Right take the other corner to (2, 3), a
    // block of two by two cells.
    EXPECT_EQ(grid->Selection(), QRect(QPoint(1, 2), QPoint(2, 3)));
    QTest::keyClicks(grid.get(), "12");
    EXPECT_EQ(grid->Cell(2, 3), QString()); // no editing

    // Clears this one flag and keeps the other options. Shift+Up then acts as a plain move from
    // (2, 3) to (2, 2).
    grid->SetOptions(grid->Options() & ~TMgrid::goRangeSelect);
    QTest::keyClick(grid.get(), Qt::Key_Up, Qt::ShiftModifier);
    // This QRect constructor takes x, y, width and height, so the value is the single cell (2, 2),
    // unlike the two-corner form used above.
    EXPECT_EQ(grid->Selection(), QRect(2, 2, 1, 1));
    QTest::mousePress(grid.get(), Qt::LeftButton, {}, grid->CellRect(1, 1).center());
    QTest::mouseMove(grid.get(), grid->CellRect(2, 3).center());
    QTest::mouseRelease(grid.get(), Qt::LeftButton, {}, grid->CellRect(2, 3).center());
    // Without range selection the drag to (2, 3) is ignored and the pressed cell (1, 1) stays
    // selected alone.
    EXPECT_EQ(grid->Selection(), QRect(1, 1, 1, 1));
}

TEST_F(GridTest, DisabledGridTakesNoFocusClicksOrKeys) {
    grid->setEnabled(false);
    // Both signals are watched, so a change that was made and then undone would still be noticed.
    QSignalSpy clicked(grid.get(), &TMgrid::Clicked);
    QSignalSpy changed(grid.get(), &TMgrid::SelectionChanged);
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, grid->CellRect(2, 3).center());
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QTest::keyClicks(grid.get(), "9");
    grid->setFocus();
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(std::pair(grid->Col(), grid->Row()), std::pair(1, 1));
    EXPECT_FALSE(grid->hasFocus());
    EXPECT_EQ(grid->Cell(1, 1), QString());
}

TEST_F(GridTest, CellsAreReadableThroughAccessibility) {
    grid->setAccessibleName("Counts");
    grid->SetCell(0, 0, "Head");
    grid->SetCell(2, 1, "17");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid.get());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    EXPECT_EQ(iface->text(QAccessible::Name), "Counts");
    EXPECT_EQ(iface->childCount(), 12);
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->rowCount(), 4);
    // The accessible table is addressed by row and then column, so (1, 2) here is the cell that
    // SetCell calls (2, 1).
    QAccessibleInterface* cell = table->cellAt(1, 2); // row, column
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "17");
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    // Children are numbered row by row: row 1 times 3 columns plus column 2 gives 5. Comparing
    // pointers also checks that the same interface object is handed out for a cell each time.
    EXPECT_EQ(iface->child(1 * 3 + 2), cell);
    EXPECT_EQ(iface->indexOfChild(cell), 5);
    EXPECT_EQ(cell->parent(), iface);
    // An accessible rectangle is in screen coordinates while CellRect is in widget coordinates, so
    // only the sizes can be compared directly.
    EXPECT_EQ(cell->rect().size(), grid->CellRect(2, 1).size());
    grid->SetCell(2, 1, "18");
    // The interface fetched earlier reads the text from the grid when asked, so it follows the
    // change without being fetched again.
    EXPECT_EQ(cell->text(QAccessible::Name), "18");
    QAccessibleInterface* head = iface->child(0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(head->text(QAccessible::Name), "Head");
    // childAt() expects screen coordinates, hence the mapping from the widget.
    const QPoint global = grid->mapToGlobal(grid->CellRect(2, 1).center());
    EXPECT_EQ(iface->childAt(global.x(), global.y()), cell);
    EXPECT_TRUE(table->cellAt(1, 1)->state().selected);
    EXPECT_EQ(table->cellAt(9, 9), nullptr);
}

// The widths of the runs of pixels of one kind along a row of an image.
std::vector<int> Runs(const QImage& image, int y, bool (*kind)(QRgb)) {
    // Runs are listed from left to right. A row of dark, dark, light, dark gives {2, 1}; a row
    // with no matching pixel gives an empty list.
    std::vector<int> runs;
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (kind(image.pixel(x, y))) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    // A run that reaches the right edge has no following pixel to close it, so it is added here.
    if (run > 0) {
        runs.push_back(run);
    }
    return runs;
}

TEST(MgridScale, AtEveryScaleAllLinesOfAKindHaveOneWidth) {
    // A count grid as the statistics window has it: a raised header row over a count row.
    TMgrid grid;
    grid.SetColCount(19);
    grid.SetRowCount(2);
    grid.SetFixedCols(0);
    grid.SetFixedRows(1);
    grid.SetDefaultColWidth(36);
    grid.SetDefaultRowHeight(24);
    grid.SetCtl3D(true);
    grid.SetBorderColor(clSilver);
    grid.SetOddRowColor(clWhite);
    grid.SetEvenRowColor(clWhite);
    grid.resize(708, 54);
    for (const bool buffered : {false, true}) {
        grid.SetDoubleBuffered(buffered);
        for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
            // The image is sized in device pixels: at 1.25 the 708 x 54 grid needs 885 x 68, with
            // 67.5 rounded up. The pixel ratio set next makes the painter scale the grid's logical
            // coordinates to match.
            QImage shown((QSizeF(grid.size()) * scale).toSize(), QImage::Format_RGB32);
            shown.setDevicePixelRatio(scale);
            // Red has a grey value of 87, so a spot in the count row that the grid fails to paint
            // is taken for a line and upsets the run widths.
            shown.fill(Qt::red);
            grid.render(&shown);
            const auto at = std::to_string(scale) + (buffered ? " buffered" : "");
            // The silver header has a grey value of 192 and would pass the looser limit of 200, so
            // the header row is searched for black only. The looser test is used on the white
            // count row.
            const auto black = [](QRgb p) { return qGray(p) < 40; };
            const auto lines = [](QRgb p) { return qGray(p) < 200; }; // grey lines and black
            // The unary plus turns the lambdas into plain function pointers. Both tuples then have
            // one type, which the braced list needs and Runs() accepts. The y values, 12 and 36,
            // are logical and are scaled below.
            for (const auto& [y, kind, count] :
                 {std::tuple{12.0, +black, 19}, std::tuple{36.0, +lines, 19}}) {
                std::vector<int> runs = Runs(shown, static_cast<int>(y * scale), kind);
                // At least one line per column must be found. This also ensures that runs remain
                // once the two outer ones are taken off, so minmax_element has something to point
                // to.
                ASSERT_GE(runs.size(), static_cast<std::size_t>(count)) << at;
                // The first and the last run meet the grid's frame.
                runs = std::vector<int>(runs.begin() + 1, runs.end() - 1);
                const auto [low, high] = std::minmax_element(runs.begin(), runs.end());
                EXPECT_EQ(*low, *high) << at << " row " << y;
            }
        }
    }
}

} // namespace

namespace {

// The columns of the image (x from 0) that hold a pixel darker than the white background in
// the rows [y0, y1).
std::vector<int> InkColumns(const QImage& image, int y0, int y1) {
    // Each column is entered once, at its first dark pixel, and in rising order. front() and
    // back() are therefore the left and right ends of the ink, provided the list is not empty.
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
            if (qGray(image.pixel(x, y)) < 160) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// A count row as the statistics window has it: white cells 36 wide, 13-pixel sans, no lines,
// no frame, so that every dark pixel is text.
struct CountRow {
    CountRow() {
        grid.setFrameStyle(QFrame::NoFrame);
        grid.SetColCount(3);
        grid.SetRowCount(1);
        grid.SetFixedCols(0);
        grid.SetFixedRows(0);
        grid.SetDefaultColWidth(36);
        grid.SetDefaultRowHeight(24);
        grid.SetOptions(0);
        grid.SetOddRowColor(clWhite);
        grid.SetEvenRowColor(clWhite);
        QFont f(QStringLiteral("Arial"));
        // A size in pixels rather than points keeps the text's width, and so which counts fit,
        // independent of the screen's resolution.
        f.setPixelSize(13);
        grid.setFont(f);
        // The widget is exactly three cells wide, which puts the middle cell at x = 36 up to 72.
        grid.resize(3 * 36, 24);
        grid.SetFitText(true);
    }
    TMgrid grid;
};

} // namespace

TEST(MgridFitText, EveryDigitOfALongCountStaysInItsCell) {
    struct Case {
        const char* text;
        bool whole;    // shown with every character
        bool narrowed; // drawn narrower than its own width
    };
    // The cases go through the stages of fitting: drawn as it is, squeezed but whole, and finally
    // squeezed and cut as well.
    const Case cases[] = {
        {"17", true, false},     {"2531", true, false},       {"25318", true, true},
        {"9999999", true, true}, {"2147483647", false, true},
    };
    for (const Case& c : cases) {
        CountRow row;
        row.grid.SetCell(1, 0, QString::fromLatin1(c.text));
        const QString shown = row.grid.ShownText(1, 0);
        EXPECT_EQ(shown == QLatin1String(c.text), c.whole) << c.text;
        if (!c.whole) {
            // Cut with a sign: the start of the count and an ellipsis.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            // chopped(1) takes off the ellipsis, a single QChar. What is left must be the
            // beginning of the count, so the leading digits are the ones kept.
            EXPECT_TRUE(QString::fromLatin1(c.text).startsWith(shown.chopped(1))) << c.text;
        }
        // A squeeze of 1 is the text's own width and smaller values are narrower. It may not go
        // below kMinTextSqueeze, so a text that is still too long there gets cut.
        EXPECT_EQ(row.grid.TextSqueeze(1, 0) < 1, c.narrowed) << c.text;
        EXPECT_GE(row.grid.TextSqueeze(1, 0), TMgrid::kMinTextSqueeze);
        // The whole text stays with the cell: its accessible name, and a tooltip when cut.
        EXPECT_EQ(row.grid.CellName(1, 0), QLatin1String(c.text));
        EXPECT_EQ(row.grid.CellHint(1, 0), c.whole ? QString() : QLatin1String(c.text));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&row.grid);
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->tableInterface(), nullptr) << table->role();
        // Row 0, column 1 is the same cell as (1, 0) in the grid's own calls.
        QAccessibleInterface* cell = table->tableInterface()->cellAt(0, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), QLatin1String(c.text));
        for (const double scale : {1.0, 1.5, 2.0}) {
            QImage image((QSizeF(row.grid.size()) * scale).toSize(), QImage::Format_RGB32);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::white);
            row.grid.render(&image);
            const std::vector<int> ink = InkColumns(image, 0, image.height());
            ASSERT_FALSE(ink.empty()) << c.text;
            // All of it inside the middle cell, from 2 pixels in to 2 before its right edge...
            EXPECT_GE(ink.front(), qFloor(36 * scale)) << c.text << " at " << scale;
            // The cell ends at 72, less 2 gives 70; at a scale of 1.5 the last inked column must
            // be below 105.
            EXPECT_LT(ink.back(), qCeil(70 * scale)) << c.text << " at " << scale;
            // ...and a narrowed text uses most of that room.
            if (c.narrowed) {
                // The room is 36 - 2 - 2 = 32 logical pixels, and 26 of them must be spanned,
                // which is 52 device pixels at a scale of 2.
                EXPECT_GE(ink.back() - ink.front(), qFloor(26 * scale))
                    << c.text << " at " << scale;
            }
        }
    }
    // Without fitting, a long text runs on at its own width, past the room in its cell (the
    // cell after it paints over the rest).
    CountRow plain;
    plain.grid.SetFitText(false);
    plain.grid.SetCell(1, 0, QStringLiteral("9999999"));
    EXPECT_EQ(plain.grid.ShownText(1, 0), QStringLiteral("9999999"));
    EXPECT_EQ(plain.grid.TextSqueeze(1, 0), 1.0);
    QImage image(plain.grid.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    plain.grid.render(&image);
    const std::vector<int> ink = InkColumns(image, 0, 24);
    ASSERT_FALSE(ink.empty());
    // 70 is the limit that fitted text had to stay below, so ink at or beyond it shows that the
    // text was not fitted.
    EXPECT_GE(ink.back(), 70);
}

TEST(MgridFitText, TheTooltipOfACutCellShowsTheWholeText) {
    CountRow row;
    row.grid.SetCell(0, 0, QStringLiteral("2147483647"));
    row.grid.SetCell(1, 0, QStringLiteral("5"));
    row.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row.grid));
    const QPoint at = row.grid.CellRect(0, 0).center();
    // The event carries the position both in the widget and on the screen. sendEvent() delivers it
    // at once, so the tooltip can be checked without waiting for the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, row.grid.mapToGlobal(at));
    QApplication::sendEvent(&row.grid, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("2147483647"));
    // A cell shown whole has no hint of its own; the callback may give one.
    EXPECT_EQ(row.grid.CellHint(1, 0), QString());
    // This callback gets the column first, unlike OnSetting. The hint of "1" for cell (1, 0)
    // confirms the order, as the row would have given "0".
    row.grid.SetOnGetCellHint([](int col, int, QString& hint) { hint = QString::number(col); });
    EXPECT_EQ(row.grid.CellHint(1, 0), QStringLiteral("1"));
    // The tooltip belongs to the application and not to this grid, so it is hidden to keep it from
    // showing into later tests.
    QToolTip::hideText();
}
