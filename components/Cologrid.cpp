// SPDX-License-Identifier: MIT
#include "Cologrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vostrel {

namespace {

// Bounds that keep every pixel sum of the grid well inside int.
constexpr int MaxCount = 4096;
constexpr int MaxExtent = 10000;
constexpr int MaxLineWidth = 100;

int Clamp(int value, int low, int high) {
    return std::clamp(value, low, high);
}

} // namespace

QColor ColorFromTColor(TColor color, const QPalette& palette) {
    const auto bits = static_cast<std::uint32_t>(color);
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        switch (bits & 0xFFu) {
        case 0x05:
            return palette.color(QPalette::Active, QPalette::Base);
        case 0x08:
            return palette.color(QPalette::Active, QPalette::Text);
        case 0x0D:
            return palette.color(QPalette::Active, QPalette::Highlight);
        case 0x0E:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        case 0x0F:
            return palette.color(QPalette::Active, QPalette::Button);
        case 0x10:
            return palette.color(QPalette::Active, QPalette::Dark);
        case 0x11:
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 0x12:
            return palette.color(QPalette::Active, QPalette::ButtonText);
        case 0x14:
            return palette.color(QPalette::Active, QPalette::Light);
        default:
            return QColor(Qt::black);
        }
    }
    return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                  static_cast<int>((bits >> 16) & 0xFFu));
}

TColor TColorFromColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return static_cast<TColor>(static_cast<std::uint32_t>(rgb.red()) |
                               (static_cast<std::uint32_t>(rgb.green()) << 8) |
                               (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

// ---------------------------------------------------------------------------------------------
// Accessibility: the grid is a table whose children are its cells, row by row.

namespace {

class MgridAccessible;

class MgridAccessibleCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    MgridAccessibleCell(MgridAccessible* table, TMgrid* grid, int col, int row)
        : table_(table), grid_(grid), col_(col), row_(row) {}

    bool isValid() const override {
        return grid_ != nullptr && col_ < grid_->ColCount() && row_ < grid_->RowCount();
    }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return grid_->Cell(col_, row_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = grid_->CellRect(col_, row_);
        return QRect(grid_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        if (isValid() && row_ < grid_->FixedRows())
            return QAccessible::ColumnHeader;
        if (isValid() && col_ < grid_->FixedCols())
            return QAccessible::RowHeader;
        return QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.readOnly = true;
        if (!grid_->isEnabled()) {
            s.disabled = true;
            return s;
        }
        const bool fixed = col_ < grid_->FixedCols() || row_ < grid_->FixedRows();
        if (!fixed) {
            s.selectable = true;
            s.focusable = true;
            s.selected = isSelected();
            s.focused = grid_->hasFocus() && col_ == grid_->Col() && row_ == grid_->Row();
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override {
        if (!isValid() || !grid_->isEnabled())
            return false;
        if (col_ < grid_->FixedCols() || row_ < grid_->FixedRows())
            return false;
        return grid_->Selection().contains(col_, row_);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    MgridAccessible* table_;
    TMgrid* grid_;
    int col_;
    int row_;
};

class MgridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit MgridAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Table) {}
    ~MgridAccessible() override { ClearCells(); }

    TMgrid* Grid() const { return static_cast<TMgrid*>(widget()); }

    int childCount() const override { return Grid()->ColCount() * Grid()->RowCount(); }
    QAccessibleInterface* child(int index) const override {
        const int cols = Grid()->ColCount();
        if (index < 0 || index >= childCount())
            return nullptr;
        return cellAt(index / cols, index % cols);
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        auto* cell = const_cast<QAccessibleInterface*>(iface)->tableCellInterface();
        if (cell == nullptr || !iface->isValid() || iface->parent() != this)
            return -1;
        return cell->rowIndex() * Grid()->ColCount() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        int col = 0;
        int row = 0;
        if (!Grid()->MouseToCell(Grid()->mapFromGlobal(QPoint(x, y)), col, row))
            return nullptr;
        return cellAt(row, col);
    }
    QAccessibleInterface* focusChild() const override {
        if (!Grid()->hasFocus())
            return nullptr;
        return cellAt(Grid()->Row(), Grid()->Col());
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= Grid()->RowCount() || column >= Grid()->ColCount())
            return nullptr;
        const quint64 key = (static_cast<quint64>(row) << 32) | static_cast<quint32>(column);
        const auto found = cells_.constFind(key);
        if (found != cells_.constEnd())
            return QAccessible::accessibleInterface(found.value());
        auto* cell =
            new MgridAccessibleCell(const_cast<MgridAccessible*>(this), Grid(), column, row);
        cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int selectedCellCount() const override {
        const QRect s = SelectedRange();
        return s.isEmpty() ? 0 : s.width() * s.height();
    }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> result;
        const QRect s = SelectedRange();
        for (int r = s.top(); r <= s.bottom(); ++r)
            for (int c = s.left(); c <= s.right(); ++c)
                result.append(cellAt(r, c));
        return result;
    }
    QString columnDescription(int column) const override {
        return Grid()->FixedRows() > 0 ? Grid()->Cell(column, 0) : QString();
    }
    QString rowDescription(int row) const override {
        return Grid()->FixedCols() > 0 ? Grid()->Cell(0, row) : QString();
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return Grid()->ColCount(); }
    int rowCount() const override { return Grid()->RowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { ClearCells(); }

  private:
    QRect SelectedRange() const {
        if (!Grid()->isEnabled())
            return {};
        return Grid()->Selection();
    }
    void ClearCells() {
        const auto ids = cells_.values();
        cells_.clear();
        for (QAccessible::Id id : ids)
            QAccessible::deleteAccessibleInterface(id);
    }

    mutable QHash<quint64, QAccessible::Id> cells_;
};

QAccessibleInterface* MgridAccessibleCell::parent() const {
    return table_;
}

QList<QAccessibleInterface*> MgridAccessibleCell::columnHeaderCells() const {
    QList<QAccessibleInterface*> result;
    if (isValid() && row_ >= grid_->FixedRows())
        for (int r = 0; r < grid_->FixedRows(); ++r)
            result.append(table_->cellAt(r, col_));
    return result;
}

QList<QAccessibleInterface*> MgridAccessibleCell::rowHeaderCells() const {
    QList<QAccessibleInterface*> result;
    if (isValid() && col_ >= grid_->FixedCols())
        for (int c = 0; c < grid_->FixedCols(); ++c)
            result.append(table_->cellAt(row_, c));
    return result;
}

QAccessibleInterface* MgridAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String(TMgrid::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType())
        return new MgridAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TMgrid::TMgrid(QWidget* parent) : QFrame(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(MgridAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;

    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    setFont(f);
    ResizeCells(colCount_, rowCount_);
    colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
    rowHeights_.assign(static_cast<std::size_t>(rowCount_), defaultRowHeight_);
    RebuildGeometry();
}

TMgrid::~TMgrid() = default;

// --- shape -----------------------------------------------------------------------------------

void TMgrid::ResizeCells(int cols, int rows) {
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
    colWidths_.resize(static_cast<std::size_t>(cols), defaultColWidth_);
    rowHeights_.resize(static_cast<std::size_t>(rows), defaultRowHeight_);
    colCount_ = cols;
    rowCount_ = rows;
}

int TMgrid::VertLineWidth() const {
    return (options_ & goVertLine) ? gridLineWidth_ : 0;
}
int TMgrid::HorzLineWidth() const {
    return (options_ & goHorzLine) ? gridLineWidth_ : 0;
}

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
    NotifyAccessibleReset();
}

void TMgrid::SetRowCount(int count) {
    count = Clamp(count, 1, MaxCount);
    if (count == rowCount_)
        return;
    ResizeCells(colCount_, count);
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

void TMgrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = Clamp(width, 0, MaxExtent);
    colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
    RebuildGeometry();
    updateGeometry();
    update();
}

void TMgrid::SetDefaultRowHeight(int height) {
    defaultRowHeight_ = Clamp(height, 0, MaxExtent);
    rowHeights_.assign(static_cast<std::size_t>(rowCount_), defaultRowHeight_);
    RebuildGeometry();
    updateGeometry();
    update();
}

int TMgrid::ColWidth(int col) const {
    return (col >= 0 && col < colCount_) ? colWidths_[static_cast<std::size_t>(col)] : 0;
}

void TMgrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= colCount_)
        return;
    colWidths_[static_cast<std::size_t>(col)] = Clamp(width, 0, MaxExtent);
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
    if (!(options_ & goRangeSelect)) {
        anchorCol_ = col_;
        anchorRow_ = row_;
    }
    RebuildGeometry();
    updateGeometry();
    update();
}

QSize TMgrid::sizeHint() const {
    const int fw = 2 * frameWidth();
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
    if (cell == text)
        return;
    if (isVisible()) {
        // The text is drawn unclipped, so what it covered before and covers now both change.
        QRect area = CellRect(col, row);
        area |= TextExtent(col, row, cell);
        area |= TextExtent(col, row, text);
        cell = text;
        update(area);
    } else {
        cell = text;
    }
    NotifyAccessibleCell(col, row);
}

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
    if (x < 0 || x >= colLefts_.back())
        return -1;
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
    const QPoint p = point - contentsRect().topLeft();
    const int c = ColAt(p.x());
    const int r = RowAt(p.y());
    if (c < 0 || r < 0)
        return false;
    col = c;
    row = r;
    return true;
}

QRect TMgrid::TextExtent(int col, int row, const QString& text) const {
    if (text.isEmpty())
        return {};
    // The style callback may make any cell bold, italic or underlined: measure the widest case.
    QFont f = font();
    f.setBold(true);
    f.setItalic(true);
    const QFontMetrics fm(f, this);
    const QRect cell = CellRect(col, row);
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
    return QRect(QPoint(std::min(col_, anchorCol_), std::min(row_, anchorRow_)),
                 QPoint(std::max(col_, anchorCol_), std::max(row_, anchorRow_)));
}

void TMgrid::SetSelection(const QRect& selection) {
    const QRect s = selection.normalized();
    const int maxCol = colCount_ - 1;
    const int maxRow = rowCount_ - 1;
    if (fixedCols_ > maxCol || fixedRows_ > maxRow)
        return;
    const int left = Clamp(s.left(), fixedCols_, maxCol);
    const int top = Clamp(s.top(), fixedRows_, maxRow);
    const int right = Clamp(s.right(), fixedCols_, maxCol);
    const int bottom = Clamp(s.bottom(), fixedRows_, maxRow);
    const QRect old = Selection();
    const bool range = (options_ & goRangeSelect) != 0;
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
    MoveTo(col, row_, false);
}
void TMgrid::SetRow(int row) {
    MoveTo(col_, row, false);
}

QRect TMgrid::SelectionArea(int left, int top, int right, int bottom) const {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    QRect area = CellRect(left, top) | CellRect(right, bottom);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            area |= TextExtent(c, r, Cell(c, r));
    return area;
}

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
    if (old == Selection() && oldCol == col_ && oldRow == row_)
        return;
    update(SelectionArea(old.left(), old.top(), old.right(), old.bottom()) |
           SelectionArea(anchorCol_, anchorRow_, col_, row_));
    if (hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::Focus);
        ev.setChild(row_ * colCount_ + col_);
        QAccessible::updateAccessibility(&ev);
    }
    emit SelectionChanged();
}

bool TMgrid::ShownSelected(int col, int row) const {
    if (!isEnabled() || IsFixed(col, row) || !Selection().contains(col, row))
        return false;
    const bool focusedCell = hasFocus() && col == col_ && row == row_;
    return !focusedCell || (options_ & goDrawFocusSelected);
}

// --- input -----------------------------------------------------------------------------------

void TMgrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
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
    if (MouseToCell(event->position().toPoint(), col, row))
        MoveTo(col, row, true);
    event->accept();
}

void TMgrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    event->accept();
    if (rect().contains(event->position().toPoint()))
        emit Clicked();
}

void TMgrid::keyPressEvent(QKeyEvent* event) {
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    int visibleRows = 1;
    {
        const int fixedHeight = rowTops_[static_cast<std::size_t>(fixedRows_)];
        const int rowSpan = std::max(1, defaultRowHeight_ + HorzLineWidth());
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
        MoveTo(fixedCols_, ctrl ? fixedRows_ : row_, extend);
        break;
    case Qt::Key_End:
        MoveTo(colCount_ - 1, ctrl ? rowCount_ - 1 : row_, extend);
        break;
    default:
        // No editing: typed text never reaches a cell.
        QFrame::keyPressEvent(event);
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

void TMgrid::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::EnabledChange:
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

// --- painting --------------------------------------------------------------------------------

namespace {

// Where the painter puts grid coordinates on the screen's pixels. At a fractional scale a
// line of one grid pixel would cover one or two screen pixels by where it falls; lines are
// given one width in screen pixels instead, and the cells fill what lies between them.
struct ScreenPixels {
    qreal scale = 1, dx = 0, dy = 0;

    explicit ScreenPixels(const QPainter& painter) {
        const QTransform t = painter.deviceTransform();
        scale = t.m11() > 0 ? t.m11() : 1;
        dx = t.dx();
        dy = t.dy();
    }
    int X(int x) const { return qRound(dx + scale * x); }
    int Y(int y) const { return qRound(dy + scale * y); }
    int Width(int w) const { return w <= 0 ? 0 : std::max(1, qRound(scale * w)); }
    // Screen pixels [x0, x1) x [y0, y1) in the painter's coordinates.
    QRectF Area(int x0, int y0, int x1, int y1) const {
        return {(x0 - dx) / scale, (y0 - dy) / scale, (x1 - x0) / scale, (y1 - y0) / scale};
    }
};

} // namespace

// The screen pixels of a cell: from the end of the line before it to the start of the line
// after it.
QRectF TMgrid::CellArea(const QPainter& painter, int col, int row, const QRect& cell) const {
    const ScreenPixels px(painter);
    const int vw = VertLineWidth();
    const int hw = HorzLineWidth();
    const int left = col > 0 && vw > 0 ? px.X(cell.left() - vw) + px.Width(vw) : px.X(cell.left());
    const int top = row > 0 && hw > 0 ? px.Y(cell.top() - hw) + px.Width(hw) : px.Y(cell.top());
    return px.Area(left, top, std::max(left, px.X(cell.right() + 1)),
                   std::max(top, px.Y(cell.bottom() + 1)));
}

void TMgrid::paintEvent(QPaintEvent* event) {
    const QRegion region = event->region();
    QPainter painter(this);
    if (!doubleBuffered_) {
        painter.setClipRegion(region);
        PaintArea(painter, region);
        return;
    }
    QRect bounds = region.boundingRect();
    const qreal dpr = painter.deviceTransform().m11(); // the screen's scale, also when rendered
    // The buffer starts on a whole screen pixel, so that every repaint puts the lines on the
    // same screen pixels (at a scale of 1.5 every second grid pixel, at 1.25 every fourth).
    for (int i = 0; i < 4 && std::abs(bounds.left() * dpr - std::round(bounds.left() * dpr)) > 1e-6;
         ++i)
        bounds.setLeft(bounds.left() - 1);
    for (int i = 0; i < 4 && std::abs(bounds.top() * dpr - std::round(bounds.top() * dpr)) > 1e-6;
         ++i)
        bounds.setTop(bounds.top() - 1);
    QImage buffer((QSizeF(bounds.size()) * dpr).toSize(), QImage::Format_RGB32);
    buffer.setDevicePixelRatio(dpr);
    // Fonts are sized for the widget's resolution, not the image's default one.
    buffer.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    buffer.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    {
        QPainter offscreen(&buffer);
        offscreen.translate(-bounds.topLeft());
        offscreen.setClipRegion(region);
        offscreen.setFont(font());
        PaintArea(offscreen, region);
    }
    painter.setClipRegion(region);
    painter.drawImage(bounds.topLeft(), buffer);
}

void TMgrid::PaintArea(QPainter& painter, const QRegion& region) {
    const QRect bounds = region.boundingRect();
    painter.setBrushOrigin(0, 0);
    painter.fillRect(bounds, ColorFromTColor(color_, palette()));

    const QPoint origin = contentsRect().topLeft();
    const QRect client = bounds.translated(-origin);
    if (client.left() < colLefts_.back() && client.top() < rowTops_.back() && client.right() >= 0 &&
        client.bottom() >= 0) {
        const int c0 = std::max(0, ColAt(std::max(0, client.left())));
        const int r0 = std::max(0, RowAt(std::max(0, client.top())));
        int c1 = ColAt(client.right());
        int r1 = RowAt(client.bottom());
        if (c1 < 0)
            c1 = colCount_ - 1;
        if (r1 < 0)
            r1 = rowCount_ - 1;
        // Text runs right and down from its cell, so cells left of or above the area may reach
        // into it.
        const int overhang = QFontMetrics(font(), this).height() * 2 + 4;
        const int rStart = std::max(0, RowAt(std::max(0, client.top() - overhang)));

        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                PaintLines(painter, c, r);

        for (int r = rStart; r <= r1; ++r) {
            for (int c = 0; c <= c1; ++c) {
                const QRect cell = CellRect(c, r);
                if (region.intersects(cell)) {
                    DrawCell(painter, c, r, cell);
                    continue;
                }
                const QString& text =
                    cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(colCount_) +
                           static_cast<std::size_t>(c)];
                if (!text.isEmpty()) {
                    const QRect extent = TextExtent(c, r, text);
                    if (!extent.isEmpty() && region.intersects(extent))
                        DrawCell(painter, c, r, cell);
                }
            }
        }
    }
    drawFrame(&painter);
}

void TMgrid::PaintLines(QPainter& painter, int col, int row) {
    const int vw = VertLineWidth();
    const int hw = HorzLineWidth();
    if (vw == 0 && hw == 0)
        return;
    const QRect cell = CellRect(col, row);
    const bool fixed = IsFixed(col, row);
    QColor lineColor;
    if (fixed) {
        lineColor = ColorFromTColor(fixedColor_, palette());
    } else {
        const QColor background = ColorFromTColor(color_, palette());
        lineColor =
            background == QColor(192, 192, 192) ? QColor(128, 128, 128) : QColor(192, 192, 192);
    }
    const QColor black(Qt::black);
    const QColor vertical = fixed && (options_ & goFixedVertLine) ? black : lineColor;
    const QColor horizontal = fixed && (options_ & goFixedHorzLine) ? black : lineColor;
    const ScreenPixels px(painter);
    const QRectF area = CellArea(painter, col, row, cell);
    const int left = px.X(cell.right() + 1);
    const int top = px.Y(cell.bottom() + 1);
    const int cellLeft = qRound(px.dx + px.scale * area.left());
    const int cellTop = qRound(px.dy + px.scale * area.top());
    if (vw > 0)
        painter.fillRect(px.Area(left, cellTop, left + px.Width(vw), top + px.Width(hw)), vertical);
    if (hw > 0)
        painter.fillRect(px.Area(cellLeft, top, left, top + px.Width(hw)), horizontal);
}

void TMgrid::DrawCell(QPainter& painter, int col, int row, const QRect& rect) {
    // What the paint loop sets before each cell: the grid's font and the text colour of a
    // selected or an ordinary cell.
    QFont cellFont = font();
    QColor textColor =
        ColorFromTColor(ShownSelected(col, row) ? clHighlightText : fontColor_, palette());

    const bool fixed = IsFixed(col, row);
    QBrush brush;
    if (fixed) {
        brush = borderPattern_.isNull() ? QBrush(ColorFromTColor(borderColor_, palette()))
                                        : QBrush(borderPattern_);
        textColor = QColor(Qt::black);
    } else if (row % 2 != 0) {
        brush = oddRowPattern_.isNull() ? QBrush(ColorFromTColor(oddRowColor_, palette()))
                                        : QBrush(oddRowPattern_);
    } else {
        brush = evenRowPattern_.isNull() ? QBrush(ColorFromTColor(evenRowColor_, palette()))
                                         : QBrush(evenRowPattern_);
    }
    const QRectF area = CellArea(painter, col, row, rect);
    painter.fillRect(area, brush);

    if (onSetting_) {
        bool bold = cellFont.bold();
        bool italic = cellFont.italic();
        bool underline = cellFont.underline();
        int fcolor = -1;
        onSetting_(row, col, fcolor, bold, italic, underline);
        if (fcolor >= 0)
            textColor = ColorFromTColor(fcolor, palette());
        cellFont.setBold(bold);
        cellFont.setItalic(italic);
        cellFont.setUnderline(underline);
        cellFont.setStrikeOut(false);
    }

    const QString& text =
        cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(colCount_) +
               static_cast<std::size_t>(col)];
    if (!text.isEmpty()) {
        painter.setFont(cellFont);
        painter.setPen(textColor);
        const QFontMetrics fm(cellFont, this);
        painter.drawText(QPoint(rect.left() + 2, rect.top() + 2 + fm.ascent()), text);
    }

    if (fixed && ctl3D_ && rect.width() > 0 && rect.height() > 0) {
        // Raised edges one grid pixel wide, as whole screen pixels along the cell's own.
        const ScreenPixels px(painter);
        const int l = qRound(px.dx + px.scale * area.left());
        const int t = qRound(px.dy + px.scale * area.top());
        const int r = qRound(px.dx + px.scale * area.right());
        const int b = qRound(px.dy + px.scale * area.bottom());
        const int w = px.Width(1);
        const QColor light = ColorFromTColor(clBtnHighlight, palette());
        const QColor shadow = ColorFromTColor(clBtnShadow, palette());
        painter.fillRect(px.Area(l, t, r, t + w), light);
        painter.fillRect(px.Area(l, t, l + w, b), light);
        painter.fillRect(px.Area(l, b - w, r, b), shadow);
        painter.fillRect(px.Area(r - w, t, r, b), shadow);
    }

    if (isEnabled() && hasFocus() && col == col_ && row == row_ && rect.width() > 1 &&
        rect.height() > 1) {
        // A dotted rectangle that inverts what is under it, as the platform's focus mark does.
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        QPen pen(Qt::white);
        pen.setWidth(0);
        pen.setDashPattern({1.0, 1.0});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

// --- accessibility ---------------------------------------------------------------------------

void TMgrid::NotifyAccessibleCell(int col, int row) {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent ev(this, QAccessible::NameChanged);
    ev.setChild(row * colCount_ + col);
    QAccessible::updateAccessibility(&ev);
}

void TMgrid::NotifyAccessibleReset() {
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent ev(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&ev);
}

} // namespace vostrel
