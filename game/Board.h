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
    void ShiftBoard();
    // Writes n ("  7", "17") into row 0 in the column of its colour.
    void WriteBoardNumber(std::uint32_t n);
    void ClearBoard();

    std::string CellText(int row, int col) const;
    // The cell's number, or -1 when it holds no number.
    int CellNumber(int row, int col) const;

    // Column text: each cell's text followed by CR LF, rows 0 to 20.
    std::string ColumnText(int col) const;
    // Writes a column text back as a row text is written: empty lines give " ". Lines that are
    // not a number as this board writes it show as " " too, since the board holds only numbers.
    void SetColumnText(int col, std::string_view text);

    // What writing back this board's own column texts gives: empty cells become " ".
    void EmptyCellsToSpace();

    bool operator==(const Board&) const = default;

  private:
    static constexpr std::uint8_t kEmpty = 0xFF;
    static constexpr std::uint8_t kSpace = 0xFE;
    // cells_[row * 3 + col]
    std::array<std::uint8_t, kRows * kCols> cells_{};
};

} // namespace vostrel
