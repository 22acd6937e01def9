// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Board.h"
#include "CountRows.h"
#include "Engine.h"
#include "Errors.h"
#include "Numbers.h"
#include "Play.h"

using namespace vostrel;
using vostrel::test::Play;

namespace {
// Checks the table of spin counts and the board of recent numbers, both directly and through an
// engine that updates them on each spin. Count cells are written and read as whole row texts with
// one line per cell, and they can hold text that is not a number until a count is added to it.
// Board rows move down as numbers arrive, and the oldest leaves at the bottom. Failed additions
// are followed by a look at the cells, to show what was changed and what was kept.
std::string Zeros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += "0\r\n";
    }
    return s;
}
} // namespace

TEST(CountRows, FreshRowsReadZeroRowTexts) {
    CountRows rows;
    EXPECT_EQ(rows.RowText(CountGrid::Chances), Zeros(6));
    // Each zero cell takes three bytes with its line ending: 19 cells for 0 to 18 give 57, and 18
    // cells for 19 to 36 give 54.
    EXPECT_EQ(rows.RowText(CountGrid::LowNumbers).size(), 57u);
    EXPECT_EQ(rows.RowText(CountGrid::HighNumbers).size(), 54u);
    rows.SetRowText(CountGrid::LowNumbers, Zeros(19));
    // Writing zeros as text must end in the same state as never having written, or equality would
    // depend on history.
    EXPECT_EQ(rows, CountRows{});
}

TEST(CountRows, WritingRowTextsSplitsLinesAsTheGridDoes) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> cells; // the six chance cells afterwards
    } cases[] = {
        {"CR LF", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", {"1", "2", "3", "4", "5", "6"}},
        {"LF alone", "1\n2\n3\n4\n5\n6\n", {"1", "2", "3", "4", "5", "6"}},
        {"CR alone, last line unended", "1\r2\r3\r4\r5\r6", {"1", "2", "3", "4", "5", "6"}},
        {"fewer lines", "7\r\n8\r\n", {"7", "8", "", "", "", ""}},
        {"surplus lines dropped", "1\n2\n3\n4\n5\n6\n7\n8\n", {"1", "2", "3", "4", "5", "6"}},
        {"empty line gives a space", "1\r\n\r\n3\r\n", {"1", " ", "3", "", "", ""}},
        {"NUL ends the text",
         std::string("1\r\n2\0"
                     "3\r\n4",
                     9),
         {"1", "2", "", "", "", ""}},
        {"empty text", "", {"", "", "", "", "", ""}},
        {"foreign text kept", "x\r\n007\r\n-0\r\n", {"x", "007", "-0", "", "", ""}},
    };
    // Each case starts from fresh rows, so a cell expected to be empty shows that missing lines
    // clear the old zero and do not leave it.
    for (const auto& c : cases) {
        CountRows rows;
        rows.SetRowText(CountGrid::Chances, c.text);
        for (int col = 0; col < 6; ++col) {
            EXPECT_EQ(rows.Text(CountGrid::Chances, col), c.cells[col]) << c.name << " col " << col;
        }
        // Other rows are not touched.
        EXPECT_EQ(rows.RowText(CountGrid::LowNumbers), Zeros(19)) << c.name;
    }
}

TEST(CountRows, AddingOneConvertsForeignTextOrFails) {
    CountRows rows;
    // Three lines fill Red, Black and Even in that order. The other cells, Odd among them, become
    // empty.
    rows.SetRowText(CountGrid::Chances, "007\r\nabc\r\n2147483647\r\n");
    // The text 007 converts to 7 and is written back as plain 8, so the leading zeros are lost on
    // the first addition.
    rows.AddOne(kRed);
    EXPECT_EQ(rows.Text(kRed), "8");
    EXPECT_THROW(
        {
            try {
                // The inner handler checks the message and throws again, because the outer check
                // needs to see the exception itself.
                rows.AddOne(kBlack);
            } catch (const ConversionError& e) {
                EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
                throw;
            }
        },
        ConversionError);
    EXPECT_EQ(rows.Text(kBlack), "abc");
    // The top of the 32-bit range is never wrapped to a negative count.
    EXPECT_THROW(rows.AddOne(kEven), CountOverflowError);
    EXPECT_EQ(rows.Text(kEven), "2147483647");
    // An empty cell does not convert either.
    EXPECT_THROW(rows.AddOne(kOdd), ConversionError);
}

// A copy must own its foreign texts, or writing to b would show up in a.
TEST(CountRows, CopiesDoNotShareForeignTexts) {
    CountRows a;
    a.SetRowText(CountGrid::Chances, "x\r\n");
    CountRows b = a;
    b.SetRowText(CountGrid::Chances, "y\r\n");
    EXPECT_EQ(a.Text(kRed), "x");
    EXPECT_EQ(b.Text(kRed), "y");
}

// Column 0 takes black, column 1 zero and column 2 red. A single digit gets two blanks in front,
// while two digits get none.
TEST(Board, WritesNumbersInTheColumnOfTheirColour) {
    const struct {
        unsigned n;
        int col;
        const char* text;
    } cases[] = {{17, 0, "17"}, {0, 1, "  0"}, {3, 2, "  3"}, {10, 0, "10"}, {36, 2, "36"}};
    for (const auto& c : cases) {
        Board b;
        b.WriteBoardNumber(c.n);
        for (int col = 0; col < 3; ++col) {
            EXPECT_EQ(b.CellText(0, col), col == c.col ? c.text : "") << c.n;
        }
        for (int r = 1; r < Board::kRows; ++r) {
            for (int col = 0; col < 3; ++col) {
                EXPECT_EQ(b.CellText(r, col), "");
            }
        }
    }
}

TEST(Board, ShiftCopiesRowsDownAndDropsTheOldest) {
    Engine e;
    for (unsigned i = 1; i <= 21; ++i) {
        e.SpinNumber(i);
    }
    // Newest on top: row r holds spin 21 - r.
    for (int r = 0; r < Board::kRows; ++r) {
        const unsigned n = 21 - static_cast<unsigned>(r);
        // The numbers 1 to 21 include no zero, so each is either black or red and the middle
        // column has to stay empty.
        const int col = IsBlack(n) ? 0 : 2;
        EXPECT_EQ(e.Board().CellNumber(r, col), static_cast<int>(n)) << r;
        EXPECT_EQ(e.Board().CellText(r, 1), "");
    }
    // The board is copied before the next spin, so each row can be compared with the one that was
    // above it.
    Board before = e.Board();
    e.SpinNumber(0);
    for (int r = 1; r < Board::kRows; ++r) {
        for (int col = 0; col < 3; ++col) {
            EXPECT_EQ(e.Board().CellText(r, col), before.CellText(r - 1, col));
        }
    }
    EXPECT_EQ(e.Board().CellText(0, 1), "  0");
    // Spin 1 (number 1) has left the bottom.
    EXPECT_EQ(e.Board().CellNumber(20, 2), -1);
    // The bottom row held 1, in the red column. It now holds 2, which is black, so the red cell
    // reads -1 for empty.
    EXPECT_EQ(e.Board().CellNumber(20, 0), 2);
}

TEST(Board, ColumnTextRoundTripTurnsEmptyCellsIntoSpaces) {
    Board b;
    b.WriteBoardNumber(7);
    b.ShiftBoard();
    b.WriteBoardNumber(26);
    const std::string col0 = b.ColumnText(0);
    EXPECT_EQ(col0.substr(0, 6), "26\r\n\r\n");
    // The filled cell gives "26" and a line ending, four bytes, and the 20 empty cells give a bare
    // line ending of two bytes each, 44 in all.
    EXPECT_EQ(col0.size(), 4u + 20 * 2);
    Board c;
    for (int col = 0; col < 3; ++col) {
        c.SetColumnText(col, b.ColumnText(col));
    }
    EXPECT_EQ(c.CellText(0, 0), "26");
    EXPECT_EQ(c.CellText(1, 2), "  7");
    EXPECT_EQ(c.CellText(1, 0), " ");
    EXPECT_EQ(c.CellText(20, 1), " ");
    b.EmptyCellsToSpace();
    // The round trip turns empty cells into a blank, so b needs the same change before the two
    // boards can be equal.
    EXPECT_EQ(b, c);
}

TEST(CountRows, SpinsStopAtTheTopOfTheRangeWithoutWrapping) {
    // Red is one below the top: the next red spin reaches it, the one after fails.
    Engine e;
    e.SetCountRowText(CountGrid::Chances, "2147483646\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    e.SpinNumber(1);
    EXPECT_EQ(e.Counts().Text(kRed), "2147483647");
    // The failing spin is not rolled back: the cells added before Red keep their increase, while
    // Red stays at the top of the range.
    EXPECT_THROW(e.SpinNumber(3), CountOverflowError);
    EXPECT_EQ(e.Counts().Text(kRed), "2147483647");
    EXPECT_EQ(e.Counts().Text(CountRows::NumberCell(3)), "1"); // added before Red, in order
    // Both 1 and 3 are odd, so 2 shows that Odd was also added before the failure at Red.
    EXPECT_EQ(e.Counts().Text(kOdd), "2");
    // Numbers that do not reach Red still count.
    e.SpinNumber(2);
    EXPECT_EQ(e.Counts().Text(kBlack), "1");
}
