// SPDX-License-Identifier: MIT
#include "CologridAccessible.h"

#include "Cologrid.h"
#include "ScreenPixels.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

namespace vostrel {

// ---------------------------------------------------------------------------------------------
// Accessibility: the grid is a table whose children are its cells, row by row.

namespace {

// Declared ahead because the two classes need each other: a cell points back to its table, and the
// table creates cells. The cell methods that call into the table are therefore defined below both
// classes.
class MgridAccessible;

// A cell keeps just its position and two pointers it does not own. Texts, rectangle, role and
// state are read from the grid on each call, so a changed text or selection needs no update here.
class MgridAccessibleCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    MgridAccessibleCell(MgridAccessible* table, TMgrid* grid, int col, int row)
        : table_(table), grid_(grid), col_(col), row_(row) {}

    // Fails once the grid has shrunk past this position: a cell in column 4 is invalid when 4
    // columns remain. Negative positions need no test, since cellAt refuses them before creating a
    // cell.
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
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return grid_->CellName(col_, row_);
        case QAccessible::Value:
            return grid_->Cell(col_, row_);
        case QAccessible::Description:
            return grid_->CellHint(col_, row_);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        // Two steps: widget to global coordinates for the corner, then to screen pixels for the
        // whole rectangle. childAt goes the opposite way, so the two must stay in step.
        const QRect r = grid_->CellRect(col_, row_);
        return ToScreenPixels(grid_, QRect(grid_->mapToGlobal(r.topLeft()), r.size()));
    }
    QAccessible::Role role() const override {
        // Rows are tested first, so a corner cell that lies in both a fixed row and a fixed column
        // reports itself as a column header.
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
        // Leaves before the selectable and focusable flags are set, so a disabled grid offers
        // neither; isSelected and SelectedRange apply the same rule.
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
        // The cast to the interface type must come before the conversion to void*. This is the
        // second base class, so its address can differ from that of the object, and the caller
        // casts the pointer straight back to that interface.
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override {
        if (!isValid() || !grid_->isEnabled())
            return false;
        if (col_ < grid_->FixedCols() || row_ < grid_->FixedRows())
            return false;
        // QRect counts its right and bottom edges as inside, so a selection of columns 1 to 2 and
        // rows 1 to 3 includes the cell at column 2, row 3.
        return grid_->Selection().contains(col_, row_);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }
    TMgrid* Grid() const { return grid_; }

  private:
    MgridAccessible* table_;
    TMgrid* grid_;
    int col_;
    int row_;
};

// Creates cells on demand and keeps them, so a large grid costs nothing until its cells are asked
// for. Children are numbered row by row; child, indexOfChild and NotifyAccessibleCell must all use
// that numbering.
class MgridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit MgridAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Table) {
        widget->setProperty(kScreenPixelChildren, true);
    }
    // Cells hold a plain pointer to this table, so they have to go when it does.
    ~MgridAccessible() override { ClearCells(); }

    TMgrid* Grid() const { return static_cast<TMgrid*>(widget()); }

    int childCount() const override { return Grid()->ColCount() * Grid()->RowCount(); }
    QAccessibleInterface* child(int index) const override {
        const int cols = Grid()->ColCount();
        if (index < 0 || index >= childCount())
            return nullptr;
        // With 5 columns, index 7 gives row 1, column 2.
        return cellAt(index / cols, index % cols);
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        auto* cell = const_cast<QAccessibleInterface*>(iface)->tableCellInterface();
        const auto* own = dynamic_cast<const MgridAccessibleCell*>(iface);
        // Turns away foreign interfaces, cells of another grid and cells left over from a larger
        // shape, whose computed index would name a different cell.
        if (cell == nullptr || own == nullptr || !iface->isValid() || own->Grid() != Grid())
            return -1;
        return cell->rowIndex() * Grid()->ColCount() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        int col = 0;
        int row = 0;
        const QPoint global = FromScreenPixels(Grid(), QPoint(x, y));
        if (!Grid()->MouseToCell(Grid()->mapFromGlobal(global), col, row))
            return nullptr;
        return cellAt(row, col);
    }
    QAccessibleInterface* focusChild() const override {
        if (!Grid()->hasFocus())
            return nullptr;
        // Row comes first here, while the grid's own cell methods take the column first.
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
        // Row in the upper 32 bits, column in the lower. Unlike a child index, the key does not
        // depend on the column count, so it names the same position after columns are added or
        // removed.
        const quint64 key = (static_cast<quint64>(row) << 32) | static_cast<quint32>(column);
        const auto found = cells_.constFind(key);
        if (found != cells_.constEnd())
            return QAccessible::accessibleInterface(found.value());
        auto* cell =
            new MgridAccessibleCell(const_cast<MgridAccessible*>(this), Grid(), column, row);
        // A cell has no QObject behind it, so Qt's registry holds it under an id. Repeated
        // requests then return the same object until ClearCells deletes it through that id.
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
        // For a disabled grid the range is a null QRect, whose right and bottom are -1, so neither
        // loop runs.
        for (int r = s.top(); r <= s.bottom(); ++r)
            for (int c = s.left(); c <= s.right(); ++c)
                result.append(cellAt(r, c));
        return result;
    }
    QString columnDescription(int column) const override { return Grid()->ColumnName(column); }
    QString rowDescription(int row) const override { return Grid()->RowName(row); }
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
    // Drops the cells on every kind of model change; later requests create new ones.
    void modelChange(QAccessibleTableModelChangeEvent*) override { ClearCells(); }

  private:
    QRect SelectedRange() const {
        if (!Grid()->isEnabled())
            return {};
        return Grid()->Selection();
    }
    void ClearCells() {
        // The ids are copied and the hash emptied before anything is deleted, so a lookup made
        // during a deletion cannot find an id that is going away.
        const auto ids = cells_.values();
        cells_.clear();
        for (QAccessible::Id id : ids)
            QAccessible::deleteAccessibleInterface(id);
    }

    // Mutable because the const cellAt fills it.
    mutable QHash<quint64, QAccessible::Id> cells_;
};

QAccessibleInterface* MgridAccessibleCell::parent() const {
    // The grid's interface as everyone else finds it (which may wrap table_).
    return grid_ != nullptr ? QAccessible::queryAccessibleInterface(grid_) : table_;
}

// The header cells of a column are its fixed cells, for every cell of it, a header cell too:
// a screen reader's bridge asks the cell at row 0 for the column's header, and row 0 of a grid
// with a fixed row is the header itself.
QList<QAccessibleInterface*> MgridAccessibleCell::columnHeaderCells() const {
    // Stays empty without fixed rows; columnDescription can still give the column's name then.
    QList<QAccessibleInterface*> result;
    if (isValid())
        for (int r = 0; r < grid_->FixedRows(); ++r)
            result.append(table_->cellAt(r, col_));
    return result;
}

QList<QAccessibleInterface*> MgridAccessibleCell::rowHeaderCells() const {
    QList<QAccessibleInterface*> result;
    if (isValid())
        for (int c = 0; c < grid_->FixedCols(); ++c)
            result.append(table_->cellAt(row_, c));
    return result;
}

QAccessibleInterface* MgridAccessibleFactory(const QString& key, QObject* object) {
    // Qt tries the class names from the object's own up through its bases, so a class derived from
    // TMgrid gets this interface too. Null leaves the object to other factories.
    if (key == QLatin1String(TMgrid::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType())
        return new MgridAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

bool InstallMgridAccessibleFactory() {
    // The initialiser of a static local runs on the first call only; later calls just return the
    // stored value.
    static const bool installed = [] {
        QAccessible::installFactory(MgridAccessibleFactory);
        return true;
    }();
    return installed;
}

// ---------------------------------------------------------------------------------------------
// What the grid tells assistive technology.

void TMgrid::NotifyAccessibleCell(int col, int row) {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent ev(this, QAccessible::NameChanged);
    // Qt finds the cell through child(), so this must be its row-by-row index: column 1, row 2 of
    // 5 columns is 11.
    ev.setChild(row * colCount_ + col);
    QAccessible::updateAccessibility(&ev);
}

void TMgrid::NotifyAccessibleReset() {
    if (!QAccessible::isActive())
        return;
    // Qt hands this event to the table's modelChange, which is what discards the cells created so
    // far.
    QAccessibleTableModelChangeEvent ev(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&ev);
}

} // namespace vostrel
