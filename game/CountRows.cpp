// SPDX-License-Identifier: MIT
#include "CountRows.h"

#include "Convert.h"
#include "Errors.h"
#include "RowText.h"

namespace vostrel {

// Holds each count as an integer in value_ or, when its bit in textMask_ is set, as a string in
// texts_. Row texts enter through SetRowText, which sorts each line into one form or the other.
// Adding to a text cell converts it to an integer for good or throws. headroom_ must be recomputed
// after any write that could raise the largest integer, because the fast adds in the header trust
// it instead of checking each cell.
void CountRows::SetAllZero() {
    value_.fill(0);
    textMask_ = 0;
    texts_.reset();
    RecomputeHeadroom();
}

// One distance serves all cells, measured from the largest integer. Fast adds lower it whichever
// cell they touch, so it may fall too low but not too high; at 0 the slow path measures again.
// Starting top at 0 keeps negative counts from overflowing the subtraction.
void CountRows::RecomputeHeadroom() {
    std::int32_t top = 0;
    for (int c = 0; c < kCells; ++c) {
        if (HoldsInteger(c) && value_[c] > top) {
            top = value_[c];
        }
    }
    headroom_ = static_cast<std::uint32_t>(INT32_MAX - top);
}

// If a cell throws, the cells before it keep their added one.
void CountRows::AddCellsSlow(const std::uint8_t (&cells)[4]) {
    for (std::uint8_t c : cells) {
        if (c < kCells) {
            AddOneSlow(c);
        }
    }
}

// Copies the strings when another CountRows shares them, so a write here does not change a saved
// snapshot.
std::array<std::string, CountRows::kCells>& CountRows::MutableTexts() {
    if (!texts_) {
        texts_ = std::make_shared<std::array<std::string, kCells>>();
    } else if (texts_.use_count() > 1) {
        texts_ = std::make_shared<std::array<std::string, kCells>>(*texts_);
    }
    return *texts_;
}

void CountRows::SetCellText(int cell, std::string_view text) {
    // Text that this system would have written for an integer is kept as that integer.
    char buf[24];
    // Formatting the value again tells "7", kept as an integer, from "007" or "+7", which must
    // stay verbatim.
    if (auto v = TryStrToInt(text); v && std::string_view(buf, FormatInt(*v, buf)) == text) {
        value_[cell] = *v;
        textMask_ &= ~(1ull << cell);
        return;
    }
    MutableTexts()[cell] = std::string(text);
    value_[cell] = 0;
    textMask_ |= 1ull << cell;
}

// Both throws come before the first store, which leaves a failing cell unchanged.
void CountRows::AddOneSlow(int cell) {
    std::int32_t v = HoldsInteger(cell) ? value_[cell] : StrToInt((*texts_)[cell]);
    if (v == INT32_MAX) {
        throw CountOverflowError();
    }
    value_[cell] = v + 1;
    textMask_ &= ~(1ull << cell);
    RecomputeHeadroom();
}

std::string CountRows::Text(int cell) const {
    if (HoldsInteger(cell)) {
        return IntToStr(value_[cell]);
    }
    return (*texts_)[cell];
}

std::string CountRows::RowText(CountGrid g) const {
    std::string out;
    const int first = First(g);
    for (int c = 0; c < Columns(g); ++c) {
        if (HoldsInteger(first + c)) {
            char buf[24];
            std::size_t n = FormatInt(value_[first + c], buf);
            out.append(buf, n);
        } else {
            out += (*texts_)[first + c];
        }
        out += "\r\n";
    }
    return out;
}

void CountRows::SetRowText(CountGrid g, std::string_view text) {
    const int first = First(g);
    const int cols = Columns(g);
    // The strings must exist before any mask bit is set, since readers dereference texts_ for such
    // cells.
    auto& texts = MutableTexts();
    for (int c = first; c < first + cols; ++c) {
        texts[c].clear();
        value_[c] = 0;
        textMask_ |= 1ull << c;
    }
    int col = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (col < cols) {
            SetCellText(first + col, line.empty() ? std::string_view(" ") : line);
        }
        ++col;
        return col < cols;
    });
    RecomputeHeadroom();
}

void CountRows::EmptyCellsToSpace() {
    if (textMask_ == 0) {
        return;
    }
    for (int c = 0; c < kCells; ++c) {
        if (!HoldsInteger(c) && (*texts_)[c].empty()) {
            MutableTexts()[c].assign(1, ' ');
        }
    }
}

// The form counts too: the text "+5" differs from the integer 5.
bool CountRows::operator==(const CountRows& o) const {
    for (int c = 0; c < kCells; ++c) {
        if (HoldsInteger(c) != o.HoldsInteger(c)) {
            return false;
        }
        if (HoldsInteger(c) ? value_[c] != o.value_[c] : (*texts_)[c] != (*o.texts_)[c]) {
            return false;
        }
    }
    return true;
}

} // namespace vostrel
