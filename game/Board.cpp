// SPDX-License-Identifier: MIT
#include "Board.h"

#include "Numbers.h"
#include "RowText.h"

namespace vostrel {

// Keeps each board cell as one byte and turns whole columns into text and back. ShiftBoard must
// empty row 0 before a number goes in, since WriteBoardNumber sets one byte and leaves the other
// two as they are. Text is built only on request, in the same format that SetColumnText reads.
void Board::WriteBoardNumber(std::uint32_t n) {
    int col;
    if (IsBlack(n)) {
        col = 0;
    } else if (IsRed(n)) {
        col = 2;
    } else if (n == 0) {
        col = 1;
    } else {
        return;
    }
    SetCell(0, col, static_cast<std::uint8_t>(n));
}

void Board::ClearBoard() {
    rows_.fill(kEmptyRow);
    top_ = 0;
}

std::string Board::CellText(int row, int col) const {
    const std::uint8_t c = Cell(row, col);
    if (c == kEmpty) {
        return {};
    }
    if (c == kSpace) {
        return " ";
    }
    // One digit takes two leading blanks, two digits take none: 7 gives "  7", 17 gives "17".
    if (c < 10) {
        const char t[3] = {' ', ' ', static_cast<char>('0' + c)};
        return std::string(t, 3);
    }
    const char t[2] = {static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10)};
    return std::string(t, 2);
}

int Board::CellNumber(int row, int col) const {
    const std::uint8_t c = Cell(row, col);
    return c < kNumberCount ? c : -1;
}

std::string Board::ColumnText(int col) const {
    std::string out;
    for (int r = 0; r < kRows; ++r) {
        out += CellText(r, col);
        out += "\r\n";
    }
    return out;
}

// Emptying the column first leaves rows without a line at kEmpty rather than kSpace.
void Board::SetColumnText(int col, std::string_view text) {
    for (int r = 0; r < kRows; ++r) {
        SetCell(r, col, kEmpty);
    }
    int row = 0;
    ForEachLine(text, [&](std::string_view line) {
        std::uint8_t code = kSpace;
        if (line.size() == 3 && line[0] == ' ' && line[1] == ' ' && line[2] >= '0' &&
            line[2] <= '9') {
            code = static_cast<std::uint8_t>(line[2] - '0');
        } else if (line.size() == 2 && line[0] >= '1' && line[0] <= '3' && line[1] >= '0' &&
                   line[1] <= '9') {
            const int v = (line[0] - '0') * 10 + (line[1] - '0');
            // The digit test lets 37 to 39 through, so the range is checked here and they become
            // kSpace.
            code = v < static_cast<int>(kNumberCount) ? static_cast<std::uint8_t>(v) : kSpace;
        }
        SetCell(row, col, code);
        ++row;
        // Row 21 would wrap round the ring and overwrite row 0.
        return row < kRows;
    });
}

void Board::EmptyCellsToSpace() {
    // Row order does not matter here, so walk the ring as stored.
    for (auto& row : rows_) {
        for (int c = 0; c < kCols; ++c) {
            if (((row >> (8 * c)) & 0xFFu) == kEmpty) {
                row = (row & ~(0xFFu << (8 * c))) | (static_cast<std::uint32_t>(kSpace) << (8 * c));
            }
        }
    }
}

// Compares by distance from the newest row, so boards with different top_ can be equal.
bool Board::operator==(const Board& o) const {
    for (int r = 0; r < kRows; ++r) {
        if (Row(r) != o.Row(r)) {
            return false;
        }
    }
    return true;
}

} // namespace vostrel
