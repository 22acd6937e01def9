#include "Board.h"

#include <cstring>

#include "Numbers.h"
#include "RowText.h"

namespace vostrel {

void Board::ShiftBoard() {
    std::memmove(cells_.data() + kCols, cells_.data(), (kRows - 1) * kCols);
    cells_[0] = cells_[1] = cells_[2] = kEmpty;
}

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
    cells_[col] = static_cast<std::uint8_t>(n);
}

void Board::ClearBoard() {
    cells_.fill(kEmpty);
}

std::string Board::CellText(int row, int col) const {
    const std::uint8_t c = cells_[row * kCols + col];
    if (c == kEmpty) {
        return {};
    }
    if (c == kSpace) {
        return " ";
    }
    if (c < 10) {
        const char t[3] = {' ', ' ', static_cast<char>('0' + c)};
        return std::string(t, 3);
    }
    const char t[2] = {static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10)};
    return std::string(t, 2);
}

int Board::CellNumber(int row, int col) const {
    const std::uint8_t c = cells_[row * kCols + col];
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

void Board::SetColumnText(int col, std::string_view text) {
    for (int r = 0; r < kRows; ++r) {
        cells_[r * kCols + col] = kEmpty;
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
            code = v < static_cast<int>(kNumberCount) ? static_cast<std::uint8_t>(v) : kSpace;
        }
        cells_[row * kCols + col] = code;
        ++row;
        return row < kRows;
    });
}

void Board::EmptyCellsToSpace() {
    for (auto& c : cells_) {
        if (c == kEmpty) {
            c = kSpace;
        }
    }
}

} // namespace vostrel
