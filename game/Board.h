// SPDX-License-Identifier: MIT
#pragma once
// The number board: the last 21 numbers, newest in row 0, each in the column of its colour
// (0 black, 1 zero, 2 red).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vostrel {

class Board {
  public:
    static constexpr int kRows = 21;
    static constexpr int kCols = 3;

    Board() { ClearBoard(); }

    // Every row down one place, row 0 emptied; the 21st-newest number leaves.
    void ShiftBoard() {
        // Without a branch: the wrap comes every 21st spin, too seldom for the predictor.
        int t = top_ - 1;
        t += (t >> 31) & kRows;
        top_ = t;
        rows_[t] = kEmptyRow;
    }
    // Writes n ("  7", "17") into row 0 in the column of its colour.
    void WriteBoardNumber(std::uint32_t n);
    // Replaces row 0 by a packed row (NumberInfo::boardRow: one number in its column).
    void SetTopRow(std::uint32_t row) { rows_[top_] = row; }
    void ClearBoard();

    std::string CellText(int row, int col) const;
    // True for a cell that holds nothing at all (not even the single space of a restore).
    bool CellIsEmpty(int row, int col) const { return Cell(row, col) == kEmpty; }
    // The cell's number, or -1 when it holds no number.
    int CellNumber(int row, int col) const;

    // Column text: each cell's text followed by CR LF, rows 0 to 20.
    std::string ColumnText(int col) const;
    // Writes a column text back as a row text is written: empty lines give " ". Lines that are
    // not a number as this board writes it show as " " too, since the board holds only numbers.
    void SetColumnText(int col, std::string_view text);

    // What writing back this board's own column texts gives: empty cells become " ".
    void EmptyCellsToSpace();

    bool operator==(const Board& o) const;

  private:
    static constexpr std::uint8_t kEmpty = 0xFF;
    static constexpr std::uint8_t kSpace = 0xFE;
    static constexpr std::uint32_t kEmptyRow = 0xFFFFFF;

    // A ring of rows so that a shift moves nothing: row r is rows_[(top_ + r) % kRows]; a row
    // packs its three cells into bytes 0..2.
    std::uint32_t& Row(int r) { return rows_[(top_ + r) % kRows]; }
    std::uint32_t Row(int r) const { return rows_[(top_ + r) % kRows]; }
    std::uint8_t Cell(int r, int c) const { return static_cast<std::uint8_t>(Row(r) >> (8 * c)); }
    void SetCell(int r, int c, std::uint8_t v) {
        Row(r) = (Row(r) & ~(0xFFu << (8 * c))) | (static_cast<std::uint32_t>(v) << (8 * c));
    }

    std::array<std::uint32_t, kRows> rows_{};
    int top_ = 0;
};

} // namespace vostrel
