// SPDX-License-Identifier: MIT
// TMgrid: a string grid that paints its own cells, with three kinds of cell background (fixed
// cells, odd rows, even rows), each a colour or a tiling pattern, and a per-cell style callback.
#pragma once

#include "TColor.h"

#include <QFrame>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vostrel {

// Per-cell style callback: row first, then column. Fcolor comes in as -1 and becomes the text
// colour (0x00BBGGRR) when 0 or more on return; Bold, Italic and underline come in from the
// grid's font and are the text's style on return.
using TSettingEvent =
    std::function<void(int ARow, int ACol, int& Fcolor, bool& Bold, bool& Italic, bool& underline)>;

class TMgrid : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(int FixedCols READ FixedCols WRITE SetFixedCols)
    Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
    Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE SetGridLineWidth)
    Q_PROPERTY(int Options READ OptionBits WRITE SetOptionBits)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int FixedColor READ FixedColor WRITE SetFixedColor)
    Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(int OddRowColor READ OddRowColor WRITE SetOddRowColor)
    Q_PROPERTY(int EvenRowColor READ EvenRowColor WRITE SetEvenRowColor)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)

  public:
    enum GridOption : unsigned {
        goFixedVertLine = 0x01,     // lines between fixed columns
        goFixedHorzLine = 0x02,     // lines between fixed rows
        goVertLine = 0x04,          // lines between normal columns (they take GridLineWidth)
        goHorzLine = 0x08,          // lines between normal rows (they take GridLineWidth)
        goRangeSelect = 0x10,       // a range of cells may be selected
        goDrawFocusSelected = 0x20, // the focused cell is drawn as selected too
    };
    static constexpr unsigned DefaultOptions =
        goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

    explicit TMgrid(QWidget* parent = nullptr);
    ~TMgrid() override;

    // Shape. Counts are at least 1 and the fixed counts stay below them.
    int ColCount() const { return colCount_; }
    void SetColCount(int count);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int count);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width); // also sets every column to this width
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height); // also sets every row to this height
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int height);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int width);
    unsigned Options() const { return options_; }
    void SetOptions(unsigned options);

    // Cell texts, addressed column first. Outside the grid: empty, and setting does nothing.
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);

    // Geometry in widget coordinates; an empty rectangle outside the grid.
    QRect CellRect(int col, int row) const;
    // The cell under a widget point; false when the point is on no cell.
    bool MouseToCell(const QPoint& point, int& col, int& row) const;

    // The focused cell and the selected range (left = first column, top = first row).
    int Col() const { return col_; }
    int Row() const { return row_; }
    void SetCol(int col);
    void SetRow(int row);
    QRect Selection() const;
    void SetSelection(const QRect& selection); // focused cell at its bottom-right

    // Colours: the grid's background outside the cells, the fixed-cell colour of the base grid
    // (used for fixed line strips), and the text colour of non-fixed cells.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor color);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);

    // The three cell backgrounds. Each setter repaints, also when the value is unchanged.
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor color);
    TColor OddRowColor() const { return oddRowColor_; }
    void SetOddRowColor(TColor color);
    TColor EvenRowColor() const { return evenRowColor_; }
    void SetEvenRowColor(TColor color);
    // Patterns are copied in; a pattern holding an image is tiled instead of the colour, an
    // empty (null) image brings the colour back.
    const QImage& BorderPattern() const { return borderPattern_; }
    void SetBorderPattern(const QImage& pattern);
    const QImage& OddRowPattern() const { return oddRowPattern_; }
    void SetOddRowPattern(const QImage& pattern);
    const QImage& EvenRowPattern() const { return evenRowPattern_; }
    void SetEvenRowPattern(const QImage& pattern);

    // Style callback, called for every cell painted. Storing it does not repaint.
    const TSettingEvent& OnSetting() const { return onSetting_; }
    void SetOnSetting(TSettingEvent handler);

    // Texts that fit: a text wider than the room in its cell (2 pixels in on either side) is
    // drawn narrowed to fit, down to kMinTextSqueeze of its width; one wider still is cut with
    // an ellipsis. Off (the start), a text runs on past its cell's right edge as it is.
    bool FitText() const { return fitText_; }
    void SetFitText(bool on);
    static constexpr double kMinTextSqueeze = 0.5;
    // The text as a cell shows it: the whole text, or its start and an ellipsis.
    QString ShownText(int col, int row) const;
    // How much narrower than its own width the cell's text is drawn (1: not narrowed).
    double TextSqueeze(int col, int row) const;

    // What a cell tells a screen reader (its accessible name) and the mouse (its tooltip).
    // The name starts as the cell's whole text, the hint as that text when the cell shows it
    // cut and else as nothing; the callbacks may change either.
    using TCellTextEvent = std::function<void(int ACol, int ARow, QString& text)>;
    void SetOnGetCellName(TCellTextEvent handler) { onGetCellName_ = std::move(handler); }
    void SetOnGetCellHint(TCellTextEvent handler) { onGetCellHint_ = std::move(handler); }
    QString CellName(int col, int row) const;
    QString CellHint(int col, int row) const;
    // What a screen reader hears of a column or a row besides its cells (a board has no header
    // cells of its own): the header cells' text when there are fixed rows or columns, else
    // these texts.
    void SetColumnNames(const QStringList& names) { columnNames_ = names; }
    void SetRowNames(const QStringList& names) { rowNames_ = names; }
    QString ColumnName(int col) const;
    QString RowName(int row) const;

    // Raised edges on fixed cells.
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool on);
    // Paint each update into an off-screen image first, then show it in one go.
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool on);

    QSize sizeHint() const override;

  signals:
    // A mouse click on the grid (press and release of the left button on it).
    void Clicked();
    // The focused cell or the selected range changed.
    void SelectionChanged();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int OptionBits() const { return static_cast<int>(options_); }
    void SetOptionBits(int bits) { SetOptions(static_cast<unsigned>(bits)); }

    bool IsFixed(int col, int row) const { return col < fixedCols_ || row < fixedRows_; }
    int VertLineWidth() const;
    int HorzLineWidth() const;
    void RebuildGeometry();
    void ResizeCells(int cols, int rows);
    int ColAt(int x) const; // column whose cell-and-line span holds x, or -1
    int RowAt(int y) const;
    QRect TextExtent(int col, int row, const QString& text) const;
    QRect SelectionArea(int left, int top, int right, int bottom) const;
    bool ShownSelected(int col, int row) const;
    void MoveTo(int col, int row, bool extend);
    void PaintArea(QPainter& painter, const QRegion& region);
    void PaintLines(QPainter& painter, int col, int row);
    QRectF CellArea(const QPainter& painter, int col, int row, const QRect& cell) const;
    void DrawCell(QPainter& painter, int col, int row, const QRect& rect);
    // The font a cell's text is drawn in, after the style callback.
    QFont CellFont(int col, int row) const;
    // How a text is fitted into its cell: what is drawn and how much narrower.
    struct FittedText {
        QString text;
        double squeeze = 1;
    };
    FittedText Fit(const QString& text, const QFont& font, int cellWidth) const;
    void NotifyAccessibleCell(int col, int row);
    void NotifyAccessibleReset();

    int colCount_ = 5;
    int rowCount_ = 5;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    int gridLineWidth_ = 1;
    unsigned options_ = DefaultOptions;
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    std::vector<int> colLefts_; // offset of each column from the client left, plus the end
    std::vector<int> rowTops_;
    std::vector<QString> cells_; // row-major, rowCount_ x colCount_

    int col_ = 1;
    int row_ = 1;
    int anchorCol_ = 1; // the other corner of a range selection
    int anchorRow_ = 1;
    bool pressed_ = false;

    TColor color_ = clWindow;
    TColor fixedColor_ = clBtnFace;
    TColor fontColor_ = clWindowText;
    TColor borderColor_ = clSilver;
    TColor oddRowColor_ = clAqua;
    TColor evenRowColor_ = clLime;
    QImage borderPattern_;
    QImage oddRowPattern_;
    QImage evenRowPattern_;
    TSettingEvent onSetting_;
    bool fitText_ = false;
    TCellTextEvent onGetCellName_;
    TCellTextEvent onGetCellHint_;
    QStringList columnNames_;
    QStringList rowNames_;
    bool ctl3D_ = true;
    bool doubleBuffered_ = false;
};

} // namespace vostrel
