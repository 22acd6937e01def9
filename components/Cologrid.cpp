// SPDX-License-Identifier: MIT
#include "Cologrid.h"

#include "CologridAccessible.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace vostrel {

namespace {

// Bounds that keep every pixel sum of the grid well inside int.
constexpr int MaxCount = 4096;
// With these limits the longest sum is 4096 columns of 10000 pixels plus 100-pixel lines: 4096 *
// 10100 = 41,369,600.
constexpr int MaxExtent = 10000;
constexpr int MaxLineWidth = 100;

// std::clamp is undefined when low is above high, so callers must bring the fixed counts below the
// cell counts before using them as a lower bound.
int Clamp(int value, int low, int high) {
    return std::clamp(value, low, high);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TMgrid::TMgrid(QWidget* parent) : QFrame(parent) {
    InstallMgridAccessibleFactory();

    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background before a paint, so painting has to cover every pixel of
    // the widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    setFont(f);
    // The counts passed are the ones the members already hold, so this only allocates the blank
    // cells for the starting shape.
    ResizeCells(colCount_, rowCount_);
    colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
    rowHeights_.assign(static_cast<std::size_t>(rowCount_), defaultRowHeight_);
    // Last, because the sums are built from the widths and heights assigned just above.
    RebuildGeometry();
}

TMgrid::~TMgrid() = default;

// --- shape -----------------------------------------------------------------------------------

void TMgrid::ResizeCells(int cols, int rows) {
    // Cells are stored row by row, so a cell's index depends on the column count: column 1, row 2
    // is index 2 * 3 + 1 = 7 in a grid of 3 columns but 2 * 5 + 1 = 11 in one of 5. The kept texts
    // therefore move one by one into a new vector, and those outside the new shape are dropped.
    std::vector<QString> cells(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    const int keepCols = std::min(cols, colCount_);
    const int keepRows = std::min(rows, rowCount_);
    if (!cells_.empty())
        for (int r = 0; r < keepRows; ++r)
            for (int c = 0; c < keepCols; ++c)
                cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                      static_cast<std::size_t>(c)] =
                    std::move(
                        cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(colCount_) +
                               static_cast<std::size_t>(c)]);
    cells_ = std::move(cells);
    // Columns and rows that stay keep their own sizes; only added ones get the default.
    colWidths_.resize(static_cast<std::size_t>(cols), defaultColWidth_);
    rowHeights_.resize(static_cast<std::size_t>(rows), defaultRowHeight_);
    // The counts change last, since the copy above still needs the old colCount_ to find the old
    // cells. The position sums are stale until the caller runs RebuildGeometry.
    colCount_ = cols;
    rowCount_ = rows;
}

// Lines that are switched off take no room, so a change of options_ moves the cells just as a
// change of width does.
int TMgrid::VertLineWidth() const {
    return (options_ & goVertLine) ? gridLineWidth_ : 0;
}
int TMgrid::HorzLineWidth() const {
    return (options_ & goHorzLine) ? gridLineWidth_ : 0;
}

// Builds running sums with one entry more than there are columns or rows. Widths 50 and 30 with a
// line of 1 give 0, 51, 82: each column's left edge, then the total, which includes the line after
// the last column. It must run after any change to the counts, sizes, line width or line options,
// because CellRect, ColAt, RowAt and sizeHint read only these sums.
void TMgrid::RebuildGeometry() {
    colLefts_.assign(static_cast<std::size_t>(colCount_) + 1, 0);
    for (int c = 0; c < colCount_; ++c)
        colLefts_[static_cast<std::size_t>(c) + 1] = colLefts_[static_cast<std::size_t>(c)] +
                                                     colWidths_[static_cast<std::size_t>(c)] +
                                                     VertLineWidth();
    rowTops_.assign(static_cast<std::size_t>(rowCount_) + 1, 0);
    for (int r = 0; r < rowCount_; ++r)
        rowTops_[static_cast<std::size_t>(r) + 1] = rowTops_[static_cast<std::size_t>(r)] +
                                                    rowHeights_[static_cast<std::size_t>(r)] +
                                                    HorzLineWidth();
}

// The order matters: cells first, then the fixed count, then the cursor and anchor, whose lower
// bound is the fixed count. Going from 5 columns with 2 fixed to 2 columns leaves 1 fixed, and the
// cursor and anchor both land on column 1.
void TMgrid::SetColCount(int count) {
    count = Clamp(count, 1, MaxCount);
    if (count == colCount_)
        return;
    ResizeCells(count, rowCount_);
    if (fixedCols_ >= count)
        fixedCols_ = count - 1;
    col_ = Clamp(col_, fixedCols_, count - 1);
    anchorCol_ = Clamp(anchorCol_, fixedCols_, count - 1);
    RebuildGeometry();
    updateGeometry();
    update();
    // Comes after the rebuild, so counts, cells and positions agree again by the time it is
    // called.
    NotifyAccessibleReset();
}

void TMgrid::SetRowCount(int count) {
    count = Clamp(count, 1, MaxCount);
    if (count == rowCount_)
        return;
    ResizeCells(colCount_, count);
    // At least one row always stays outside the fixed ones, so the cursor has somewhere to be.
    if (fixedRows_ >= count)
        fixedRows_ = count - 1;
    row_ = Clamp(row_, fixedRows_, count - 1);
    anchorRow_ = Clamp(anchorRow_, fixedRows_, count - 1);
    RebuildGeometry();
    updateGeometry();
    update();
    NotifyAccessibleReset();
}

void TMgrid::SetFixedCols(int count) {
    // The limit of colCount_ - 1 leaves one column free for the cursor. Cursor and anchor then
    // return to the first cell that is not fixed, on both axes, which drops any range.
    fixedCols_ = Clamp(count, 0, colCount_ - 1);
    col_ = anchorCol_ = fixedCols_;
    row_ = anchorRow_ = fixedRows_;
    update();
}

void TMgrid::SetFixedRows(int count) {
    fixedRows_ = Clamp(count, 0, rowCount_ - 1);
    col_ = anchorCol_ = fixedCols_;
    row_ = anchorRow_ = fixedRows_;
    update();
}

// Overwrites every column's width, including those set one by one with SetColWidth, so individual
// widths have to be set after this.
void TMgrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = Clamp(width, 0, MaxExtent);
    colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
    RebuildGeometry();
    updateGeometry();
    update();
}

void TMgrid::SetDefaultRowHeight(int height) {
    // The default also serves keyPressEvent as the row height for working out how far a page key
    // moves.
    defaultRowHeight_ = Clamp(height, 0, MaxExtent);
    rowHeights_.assign(static_cast<std::size_t>(rowCount_), defaultRowHeight_);
    RebuildGeometry();
    updateGeometry();
    update();
}

// An index outside the grid gives 0, the same answer as a column of zero width.
int TMgrid::ColWidth(int col) const {
    return (col >= 0 && col < colCount_) ? colWidths_[static_cast<std::size_t>(col)] : 0;
}

void TMgrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= colCount_)
        return;
    colWidths_[static_cast<std::size_t>(col)] = Clamp(width, 0, MaxExtent);
    // One changed width shifts every column to its right, so all the sums are built anew on each
    // call.
    RebuildGeometry();
    updateGeometry();
    update();
}

int TMgrid::RowHeight(int row) const {
    return (row >= 0 && row < rowCount_) ? rowHeights_[static_cast<std::size_t>(row)] : 0;
}

void TMgrid::SetRowHeight(int row, int height) {
    if (row < 0 || row >= rowCount_)
        return;
    rowHeights_[static_cast<std::size_t>(row)] = Clamp(height, 0, MaxExtent);
    RebuildGeometry();
    updateGeometry();
    update();
}

void TMgrid::SetGridLineWidth(int width) {
    gridLineWidth_ = Clamp(width, 0, MaxLineWidth);
    RebuildGeometry();
    updateGeometry();
    update();
}

void TMgrid::SetOptions(unsigned options) {
    options_ = options;
    // Without range selection a range may not survive, so the anchor joins the cursor and the
    // selection shrinks to one cell.
    if (!(options_ & goRangeSelect)) {
        anchorCol_ = col_;
        anchorRow_ = row_;
    }
    // The line flags decide whether lines take room, so positions can change here too.
    RebuildGeometry();
    updateGeometry();
    update();
}

QSize TMgrid::sizeHint() const {
    const int fw = 2 * frameWidth();
    // The last sums are the full width and height of the grid; the frame adds its width on both
    // sides.
    return QSize(colLefts_.back() + fw, rowTops_.back() + fw);
}

// --- cells -----------------------------------------------------------------------------------

QString TMgrid::Cell(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return {};
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(colCount_) +
                  static_cast<std::size_t>(col)];
}

void TMgrid::SetCell(int col, int row, const QString& text) {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return;
    QString& cell = cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(colCount_) +
                           static_cast<std::size_t>(col)];
    // An unchanged text causes neither a repaint nor a notification, so callers may set the same
    // value repeatedly at little cost.
    if (cell == text)
        return;
    if (isVisible()) {
        // The text is drawn unclipped, so what it covered before and covers now both change.
        QRect area = CellRect(col, row);
        // The old text has to be measured before the assignment: cell is a reference into the
        // grid, and afterwards it holds the new text.
        area |= TextExtent(col, row, cell);
        area |= TextExtent(col, row, text);
        cell = text;
        update(area);
    } else {
        cell = text;
    }
    // Sent for hidden grids too, as the content changed whether or not anything was drawn.
    NotifyAccessibleCell(col, row);
}

// The rectangle is in widget coordinates, inside the frame, and leaves out the grid line to the
// right and below. A cell outside the grid gives a null rectangle, which adds nothing when united
// with another.
QRect TMgrid::CellRect(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return {};
    const QPoint origin = contentsRect().topLeft();
    return QRect(origin.x() + colLefts_[static_cast<std::size_t>(col)],
                 origin.y() + rowTops_[static_cast<std::size_t>(row)],
                 colWidths_[static_cast<std::size_t>(col)],
                 rowHeights_[static_cast<std::size_t>(row)]);
}

int TMgrid::ColAt(int x) const {
    // The last sum is the total and not the start of a column, so an x at or past it must be
    // turned away here or the search would return colCount_.
    if (x < 0 || x >= colLefts_.back())
        return -1;
    // Finds the first left edge beyond x; the column before it holds x. With edges 0, 51, 82, x =
    // 50 gives column 0, so a line belongs to the column on its left, and x = 51 gives column 1. A
    // column that takes no room shares its edge with the next one and is never returned.
    const auto it = std::upper_bound(colLefts_.begin(), colLefts_.end(), x);
    return static_cast<int>(it - colLefts_.begin()) - 1;
}

int TMgrid::RowAt(int y) const {
    if (y < 0 || y >= rowTops_.back())
        return -1;
    const auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), y);
    return static_cast<int>(it - rowTops_.begin()) - 1;
}

bool TMgrid::MouseToCell(const QPoint& point, int& col, int& row) const {
    // The sums start at the inside of the frame, so the frame is taken off before the lookup.
    const QPoint p = point - contentsRect().topLeft();
    const int c = ColAt(p.x());
    const int r = RowAt(p.y());
    // On failure col and row keep the caller's values, so they mean something only after a true
    // result.
    if (c < 0 || r < 0)
        return false;
    col = c;
    row = r;
    return true;
}

// Gives the area of a text that runs out of its cell, or a null rectangle when it is empty or
// fits. Callers can unite the result with the cell's own rectangle without testing it.
QRect TMgrid::TextExtent(int col, int row, const QString& text) const {
    if (text.isEmpty())
        return {};
    // The style callback may make any cell bold, italic or underlined: measure the widest case.
    QFont f = font();
    f.setBold(true);
    f.setItalic(true);
    const QFontMetrics fm(f, this);
    const QRect cell = CellRect(col, row);
    // The text starts 2 pixels inside the cell; the extra average character leaves room for glyphs
    // that lean past their advance.
    const QRect extent(cell.left() + 2, cell.top() + 2,
                       fm.horizontalAdvance(text) + fm.averageCharWidth(), fm.height() + 2);
    return cell.contains(extent) ? QRect() : extent;
}

// --- colours and patterns --------------------------------------------------------------------

void TMgrid::SetColor(TColor color) {
    color_ = color;
    update();
}

void TMgrid::SetFixedColor(TColor color) {
    fixedColor_ = color;
    update();
}

void TMgrid::SetFontColor(TColor color) {
    fontColor_ = color;
    update();
}

void TMgrid::SetBorderColor(TColor color) {
    borderColor_ = color;
    // repaint() draws at once, whereas update() waits for the event loop and merges requests, so
    // several of these calls in a row paint several times.
    repaint();
}

void TMgrid::SetOddRowColor(TColor color) {
    oddRowColor_ = color;
    repaint();
}

void TMgrid::SetEvenRowColor(TColor color) {
    evenRowColor_ = color;
    repaint();
}

namespace {
// A pattern is an opaque bitmap: the selection colour painted under a cell must never show.
QImage OpaqueCopy(const QImage& pattern) {
    // A null image stays null, so passing one clears the stored pattern.
    if (pattern.isNull())
        return {};
    return pattern.convertToFormat(QImage::Format_RGB32);
}
} // namespace

void TMgrid::SetBorderPattern(const QImage& pattern) {
    borderPattern_ = OpaqueCopy(pattern);
    repaint();
}

void TMgrid::SetOddRowPattern(const QImage& pattern) {
    oddRowPattern_ = OpaqueCopy(pattern);
    repaint();
}

void TMgrid::SetEvenRowPattern(const QImage& pattern) {
    evenRowPattern_ = OpaqueCopy(pattern);
    repaint();
}

void TMgrid::SetOnSetting(TSettingEvent handler) {
    // An empty handler switches the callback off, since CellFont tests it before calling.
    onSetting_ = std::move(handler);
}

void TMgrid::SetCtl3D(bool on) {
    ctl3D_ = on;
    update();
}

void TMgrid::SetDoubleBuffered(bool on) {
    doubleBuffered_ = on;
}

// --- selection -------------------------------------------------------------------------------

QRect TMgrid::Selection() const {
    // The rectangle counts cells, not pixels, and includes both corners. Anchor (1, 4) with cursor
    // (3, 2) gives columns 1 to 3 and rows 2 to 4, whichever corner the cursor is on.
    return QRect(QPoint(std::min(col_, anchorCol_), std::min(row_, anchorRow_)),
                 QPoint(std::max(col_, anchorCol_), std::max(row_, anchorRow_)));
}

void TMgrid::SetSelection(const QRect& selection) {
    const QRect s = selection.normalized();
    const int maxCol = colCount_ - 1;
    const int maxRow = rowCount_ - 1;
    // The clamps below need a lower bound no higher than the upper one.
    if (fixedCols_ > maxCol || fixedRows_ > maxRow)
        return;
    const int left = Clamp(s.left(), fixedCols_, maxCol);
    const int top = Clamp(s.top(), fixedRows_, maxRow);
    const int right = Clamp(s.right(), fixedCols_, maxCol);
    const int bottom = Clamp(s.bottom(), fixedRows_, maxRow);
    const QRect old = Selection();
    const bool range = (options_ & goRangeSelect) != 0;
    // The cursor goes to the bottom right corner and the anchor to the top left. Without range
    // selection both take the bottom right cell, so only that cell of the request is selected.
    anchorCol_ = range ? left : right;
    anchorRow_ = range ? top : bottom;
    col_ = right;
    row_ = bottom;
    if (old != Selection()) {
        update(SelectionArea(old.left(), old.top(), old.right(), old.bottom()) |
               SelectionArea(anchorCol_, anchorRow_, col_, row_));
        emit SelectionChanged();
    }
}

void TMgrid::SetCol(int col) {
    // Passing false drops any range; MoveTo brings an index outside the grid back to the nearest
    // cell that may be selected.
    MoveTo(col, row_, false);
}
void TMgrid::SetRow(int row) {
    MoveTo(col_, row, false);
}

// Pixel area to repaint for a block of cells. The corners may come in any order, so anchor and
// cursor can be passed as they are.
QRect TMgrid::SelectionArea(int left, int top, int right, int bottom) const {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // Positions never decrease from one cell to the next, so the two corner cells span the whole
    // block. The loop then adds each text that sticks out, which measures every cell in the block.
    QRect area = CellRect(left, top) | CellRect(right, bottom);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            area |= TextExtent(c, r, Cell(c, r));
    return area;
}

// Keys, mouse and SetCol/SetRow all move the cursor through here. Targets are clamped, so callers
// may pass col_ - 1 or a whole page without checking the edges. With extend and range selection
// on, the anchor stays and the range grows from it; otherwise the anchor follows the cursor.
void TMgrid::MoveTo(int col, int row, bool extend) {
    if (fixedCols_ >= colCount_ || fixedRows_ >= rowCount_)
        return;
    col = Clamp(col, fixedCols_, colCount_ - 1);
    row = Clamp(row, fixedRows_, rowCount_ - 1);
    const QRect old = Selection();
    const int oldCol = col_;
    const int oldRow = row_;
    col_ = col;
    row_ = row;
    if (!extend || !(options_ & goRangeSelect)) {
        anchorCol_ = col;
        anchorRow_ = row;
    }
    // A key pressed against the edge ends here, with no repaint and no signal.
    if (old == Selection() && oldCol == col_ && oldRow == row_)
        return;
    // The old area is included so that the highlight it leaves behind is cleared.
    update(SelectionArea(old.left(), old.top(), old.right(), old.bottom()) |
           SelectionArea(anchorCol_, anchorRow_, col_, row_));
    if (hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::Focus);
        // Children are numbered row by row like the cells: column 2, row 3 of a grid with 5
        // columns is child 3 * 5 + 2 = 17.
        ev.setChild(row_ * colCount_ + col_);
        QAccessible::updateAccessibility(&ev);
    }
    // Emitted last, so a slot reads the new selection and may itself move the cursor.
    emit SelectionChanged();
}

bool TMgrid::ShownSelected(int col, int row) const {
    if (!isEnabled() || IsFixed(col, row) || !Selection().contains(col, row))
        return false;
    // The cursor cell is normally left out of the highlight while the grid has focus, and joins it
    // when focus goes. That is why both focus handlers repaint that cell.
    const bool focusedCell = hasFocus() && col == col_ && row == row_;
    return !focusedCell || (options_ & goDrawFocusSelected);
}

// --- input -----------------------------------------------------------------------------------

void TMgrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Set even when the press hits a fixed cell or empty space: the cursor stays put, but the
    // release can still count as a click.
    pressed_ = true;
    int col = 0;
    int row = 0;
    if (MouseToCell(event->position().toPoint(), col, row) && !IsFixed(col, row))
        MoveTo(col, row, (event->modifiers() & Qt::ShiftModifier) != 0);
    event->accept();
}

void TMgrid::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) || !(options_ & goRangeSelect)) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    int col = 0;
    int row = 0;
    // Dragging over a fixed cell selects up to the nearest free one, through the clamp in MoveTo;
    // dragging off the cells leaves the range as it was.
    if (MouseToCell(event->position().toPoint(), col, row))
        MoveTo(col, row, true);
    event->accept();
}

void TMgrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the signal, so a slot already finds the press finished.
    pressed_ = false;
    event->accept();
    // Letting go outside the widget cancels the click.
    if (rect().contains(event->position().toPoint()))
        emit Clicked();
}

void TMgrid::keyPressEvent(QKeyEvent* event) {
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    int visibleRows = 1;
    {
        // The top of the first free row is also the height of all fixed rows with their lines.
        const int fixedHeight = rowTops_[static_cast<std::size_t>(fixedRows_)];
        // A default height of 0 without lines would otherwise divide by zero below.
        const int rowSpan = std::max(1, defaultRowHeight_ + HorzLineWidth());
        // Counts whole rows of the default height: 200 pixels inside the frame, 18 of them fixed,
        // with rows of 18 give 182 / 18 = 10. The minimum of 1 keeps the page keys moving in a
        // very low grid.
        visibleRows = std::max(1, (contentsRect().height() - fixedHeight) / rowSpan);
    }
    switch (event->key()) {
    case Qt::Key_Left:
        MoveTo(col_ - 1, row_, extend);
        break;
    case Qt::Key_Right:
        MoveTo(col_ + 1, row_, extend);
        break;
    case Qt::Key_Up:
        MoveTo(col_, row_ - 1, extend);
        break;
    case Qt::Key_Down:
        MoveTo(col_, row_ + 1, extend);
        break;
    case Qt::Key_PageUp:
        MoveTo(col_, row_ - visibleRows, extend);
        break;
    case Qt::Key_PageDown:
        MoveTo(col_, row_ + visibleRows, extend);
        break;
    case Qt::Key_Home:
        // Stays in the row and goes to its first free cell; with Ctrl it goes to the first free
        // cell of the grid.
        MoveTo(fixedCols_, ctrl ? fixedRows_ : row_, extend);
        break;
    case Qt::Key_End:
        MoveTo(colCount_ - 1, ctrl ? rowCount_ - 1 : row_, extend);
        break;
    default:
        // No editing: typed text never reaches a cell.
        QFrame::keyPressEvent(event);
        // Leaves before accept(), so a key the grid does not use can go on to the parent widget.
        return;
    }
    event->accept();
}

void TMgrid::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update(SelectionArea(col_, row_, col_, row_));
}

void TMgrid::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update(SelectionArea(col_, row_, col_, row_));
}

// --- texts that fit, names and hints ------------------------------------------------------------

void TMgrid::SetFitText(bool on) {
    fitText_ = on;
    update();
}

QFont TMgrid::CellFont(int col, int row) const {
    QFont f = font();
    // The handler starts from the widget's own font flags, so whatever it leaves alone stays as it
    // is. It takes the row before the column, unlike the methods here, and the colour it sets is
    // dropped because only the font matters.
    if (onSetting_) {
        bool bold = f.bold();
        bool italic = f.italic();
        bool underline = f.underline();
        int fcolor = -1;
        onSetting_(row, col, fcolor, bold, italic, underline);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        f.setStrikeOut(false);
    }
    return f;
}

QString TMgrid::ShownText(int col, int row) const {
    const QString text = Cell(col, row);
    // The cell's own font is used because bold or italic changes how much of the text fits.
    return Fit(text, CellFont(col, row), CellRect(col, row).width()).text;
}

double TMgrid::TextSqueeze(int col, int row) const {
    const QString text = Cell(col, row);
    return Fit(text, CellFont(col, row), CellRect(col, row).width()).squeeze;
}

QString TMgrid::CellName(int col, int row) const {
    QString name = Cell(col, row);
    // The handler receives the cell's text as the starting name and may replace it; it is not
    // called for cells outside the grid.
    if (onGetCellName_ && col >= 0 && row >= 0 && col < colCount_ && row < rowCount_)
        onGetCellName_(col, row, name);
    return name;
}

QString TMgrid::CellHint(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return {};
    const QString text = Cell(col, row);
    // The full text is offered only when the cell shows something else, such as a shortened form.
    // The handler runs either way, so it can add a hint to a text that fits or clear one that does
    // not.
    QString hint = ShownText(col, row) != text ? text : QString();
    if (onGetCellHint_)
        onGetCellHint_(col, row, hint);
    return hint;
}

QString TMgrid::ColumnName(int col) const {
    if (col < 0 || col >= colCount_)
        return {};
    // With fixed rows the top one serves as the header, and the separate list of names is ignored.
    // That list may be shorter than the grid; columns past its end have an empty name.
    if (fixedRows_ > 0)
        return Cell(col, 0);
    return col < columnNames_.size() ? columnNames_.at(col) : QString();
}

QString TMgrid::RowName(int row) const {
    if (row < 0 || row >= rowCount_)
        return {};
    if (fixedCols_ > 0)
        return Cell(0, row);
    return row < rowNames_.size() ? rowNames_.at(row) : QString();
}

bool TMgrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        int col = 0;
        int row = 0;
        const QString hint = MouseToCell(help->pos(), col, row) ? CellHint(col, row) : QString();
        // With neither a cell hint nor a tooltip for the widget, a hint still showing from another
        // cell is taken down.
        if (hint.isEmpty() && toolTip().isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The hint belongs to its cell: moving to another cell asks again.
            QToolTip::showText(help->globalPos(), hint.isEmpty() ? toolTip() : hint, this,
                               hint.isEmpty() ? QRect() : CellRect(col, row));
        }
        return true;
    }
    return QFrame::event(event);
}

void TMgrid::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::EnabledChange:
        // Disabling the grid in the middle of a press forgets it, so a later release does not emit
        // Clicked.
        if (!isEnabled())
            pressed_ = false;
        update();
        break;
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
    QFrame::changeEvent(event);
}

} // namespace vostrel
