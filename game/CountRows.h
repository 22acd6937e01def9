// SPDX-License-Identifier: MIT
#pragma once
// The statistics counts: the count rows of the chance grid (Red, Black, Even, Odd, Low, High),
// of numbers 0-18 and of numbers 19-36. A cell is an integer; only after a row text was written
// (a loaded file, a restore) can it hold verbatim text, kept aside so the common path stays
// integer arithmetic.

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vostrel {

enum class CountGrid : std::uint8_t { Chances = 0, LowNumbers = 1, HighNumbers = 2 };

enum Chance : std::uint8_t { kRed = 0, kBlack = 1, kEven = 2, kOdd = 3, kLow = 4, kHigh = 5 };

class CountRows {
  public:
    static constexpr int kCells = 43;

    CountRows() { SetAllZero(); }

    static constexpr int Columns(CountGrid g) {
        return g == CountGrid::Chances ? 6 : g == CountGrid::LowNumbers ? 19 : 18;
    }
    static constexpr int First(CountGrid g) {
        return g == CountGrid::Chances ? 0 : g == CountGrid::LowNumbers ? 6 : 25;
    }
    // Cell index of a number's column (a chance's cell is its Chance value).
    static constexpr int NumberCell(std::uint32_t n) { return 6 + static_cast<int>(n); }

    // Every count "0".
    void SetAllZero();

    // Adds one to a cell: converts its text, adds one, writes the decimal text back. Throws
    // ConversionError when the text is not an integer and CountOverflowError at the top of the
    // 32-bit range; the cell is unchanged then.
    void AddOne(int cell) {
        if (((textMask_ >> cell) & 1u) != 0 || headroom_ == 0) {
            AddOneSlow(cell);
        } else {
            ++value_[cell];
            --headroom_;
        }
    }

    // Adds one to each of a number's cells (kNoCell skipped), in order; the first that fails
    // stops the rest. mask has the bits of those cells.
    void AddCells(const std::uint8_t (&cells)[4], std::uint64_t mask) {
        if ((textMask_ & mask) != 0 || headroom_ == 0) {
            AddCellsSlow(cells);
            return;
        }
        ++value_[cells[0]];
        ++value_[cells[1]];
        ++value_[cells[2]];
        ++value_[cells[3]];
        value_[kCells] = 0; // the spare cell that stands for "no cell"
        --headroom_;
    }

    std::string Text(int cell) const;
    std::string Text(CountGrid g, int col) const { return Text(First(g) + col); }
    // The integer a cell holds, when it holds one as this system writes it.
    bool HoldsInteger(int cell) const { return ((textMask_ >> cell) & 1u) == 0; }
    std::int32_t Value(int cell) const { return value_[cell]; }

    // Row text: each cell's text followed by CR LF.
    std::string RowText(CountGrid g) const;
    // Writes a row text back: cells emptied, the text cut into lines (CR LF, CR or LF end a
    // line; the text ends at its first NUL), line i into column i, an empty line giving " ",
    // surplus lines dropped, cells without a line left empty.
    void SetRowText(CountGrid g, std::string_view text);

    // What a restore of this row's saved text would give: empty cells become " ".
    void EmptyCellsToSpace();

    bool operator==(const CountRows& o) const;

  private:
    void AddOneSlow(int cell);
    void AddCellsSlow(const std::uint8_t (&cells)[4]);
    // How many more spins can add to integer cells before one could reach the top.
    void RecomputeHeadroom();
    // Sets a cell; the caller recomputes the headroom once the row is written.
    void SetCellText(int cell, std::string_view text);
    std::array<std::string, kCells>& MutableTexts();

    std::array<std::int32_t, kCells + 1> value_{};
    std::uint64_t textMask_ = 0;
    std::uint32_t headroom_ = 0;
    // Shared between copies (the undo ring copies rows every spin); copied before a write.
    std::shared_ptr<std::array<std::string, kCells>> texts_;
};

} // namespace vostrel
