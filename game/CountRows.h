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
    // Cell index of a chance column or a number's column.
    static constexpr int ChanceCell(Chance c) { return c; }
    static constexpr int NumberCell(std::uint32_t n) { return 6 + static_cast<int>(n); }

    // Every count "0".
    void SetAllZero();

    // Adds one to a cell: converts its text, adds one, writes the decimal text back. Throws
    // ConversionError when the text is not an integer and CountOverflowError at the top of the
    // 32-bit range; the cell is unchanged then.
    void AddOne(int cell) {
        if (((textMask_ >> cell) & 1u) != 0 || value_[cell] == INT32_MAX) {
            AddOneSlow(cell);
        } else {
            ++value_[cell];
        }
    }

    // Adds one to each of a number's cells (kNoCell skipped), in order; the first that fails
    // stops the rest.
    void AddCells(const std::uint8_t (&cells)[4]) {
        const std::uint64_t mask =
            (1ull << cells[0]) | (1ull << cells[1]) | (1ull << cells[2]) | (1ull << cells[3]);
        // Sums of 0/1 rather than || so the common case takes one predictable branch.
        const int atTop = int(value_[cells[0]] == INT32_MAX) + int(value_[cells[1]] == INT32_MAX) +
                          int(value_[cells[2]] == INT32_MAX) + int(value_[cells[3]] == INT32_MAX);
        if (int((textMask_ & mask) != 0) + atTop != 0) {
            for (std::uint8_t c : cells) {
                if (c < kCells) {
                    AddOne(c);
                }
            }
            return;
        }
        ++value_[cells[0]];
        ++value_[cells[1]];
        ++value_[cells[2]];
        ++value_[cells[3]];
        value_[kCells] = 0; // the spare cell that stands for "no cell"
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
    void SetCellText(int cell, std::string_view text);
    std::array<std::string, kCells>& MutableTexts();

    std::array<std::int32_t, kCells + 1> value_{};
    std::uint64_t textMask_ = 0;
    // Shared between copies (the undo ring copies rows every spin); copied before a write.
    std::shared_ptr<std::array<std::string, kCells>> texts_;
};

} // namespace vostrel
