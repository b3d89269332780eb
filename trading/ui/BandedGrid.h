// A grid of bands over columns, as the trading tables show their units and bid types: a
// table view whose header draws rows of bands above the column captions (a band spans
// the visible columns below it), a footer row of sums under the table, and a data source
// that answers rows, cells and writes by row and column index. Band and column captions
// can be clickable (underlined); clicks are reported by index.
#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QTableView;

namespace kx {

class TBandedGrid;

struct TGridBand {
    QString Caption;
    int Tag = 0;
    int Parent = -1;  // index of the band above, -1 for a top band
    bool Visible = true;
    bool Underlined = false;
};

struct TGridColumn {
    QString Caption;
    int Band = -1;
    int Decimals = 2;  // -1: the value is shown as text
    bool Editable = false;
    bool Visible = true;
    bool FooterSum = false;
    bool Underlined = false;
};

// The data source of a banded grid: the grid asks it for the number of rows and for each
// cell; an edit is handed to SetValue. Values are numbers (shown with the column's
// decimals) or texts; an invalid value is an empty cell.
class TGridDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetGrid(TBandedGrid* Grid) { FGrid = Grid; }
    TBandedGrid* Grid() const { return FGrid; }

    virtual int GetRecordCount() const = 0;
    virtual QVariant GetValue(int ARecord, int AItem) const = 0;
    // The value the footer adds up: GetValue unless a source shows rounded values.
    virtual QVariant GetSumValue(int ARecord, int AItem) const { return GetValue(ARecord, AItem); }
    virtual void SetValue(int ARecord, int AItem, const QVariant& AValue) { (void)ARecord, (void)AItem, (void)AValue; }
    // Tells the view that everything may have changed.
    void DataChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The text of a cell as shown.
    QString CellText(int ARecord, int AItem) const;

private:
    TBandedGrid* FGrid = nullptr;
};

// The header: one row per band level above the captions.
class TBandedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit TBandedHeaderView(TBandedGrid* Grid);
    QSize sizeHint() const override;
    // The band drawn at Pos (header coordinates), or -1.
    int BandAt(const QPoint& Pos) const;
    // The rectangle of band Ndx in header coordinates (empty when it shows no column).
    QRect BandRect(int Ndx) const;
    int Levels() const;
    int RowHeight() const;

signals:
    void bandClicked(int Band);

protected:
    void paintEvent(QPaintEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TBandedGrid* FGrid;
    int FPressedBand = -1;
};

// The row of footer texts below the table.
class TGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit TGridFooter(TBandedGrid* Grid);
    QSize sizeHint() const override;
    // The text under column Col.
    QString Text(int Col) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TBandedGrid* FGrid;
};

class TBandedGrid : public QWidget {
    Q_OBJECT
public:
    explicit TBandedGrid(QWidget* Parent = nullptr);

    QTableView* View() const { return FView; }
    TBandedHeaderView* Header() const { return FHeader; }
    TGridFooter* Footer() const { return FFooter; }
    void SetDataSource(TGridDataSource* Source);
    TGridDataSource* DataSource() const { return FSource; }

    std::vector<TGridBand> Bands;
    std::vector<TGridColumn> Columns;
    // Columns and bands changed: the model's columns, visibility and header follow.
    void Rebuild();
    // Visibility changed only.
    void ApplyVisibility();
    // A column is shown: its own flag and every band above it.
    bool ColumnShown(int Col) const;
    bool BandShown(int Band) const;
    // The depth of a band (0 for a top band).
    int BandLevel(int Band) const;
    void SetFooterVisible(bool Value);
    bool FooterVisible() const;
    // Footer text of a column that has no sum (the "Time" column's "Total [MWh]").
    std::function<QString(int Col)> FooterTextOf;
    // The tool tip of a column's head; empty for none.
    std::function<QString(int Col)> HeaderHintOf;
    // Painting suspended while rebuilds run (nested).
    void BeginUpdate();
    void EndUpdate();

signals:
    void bandClicked(int Band);
    void columnHeaderClicked(int Col);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void FitColumns();
    QTableView* FView;
    TBandedHeaderView* FHeader;
    TGridFooter* FFooter;
    TGridDataSource* FSource = nullptr;
    int FLockCount = 0;
};

// Painting of a grid suspended for the life of the guard (also when what runs in
// between raises).
class TGridPaintLock {
public:
    explicit TGridPaintLock(TBandedGrid* G) : FGrid(G)
    {
        if (FGrid) FGrid->BeginUpdate();
    }
    ~TGridPaintLock()
    {
        if (FGrid) FGrid->EndUpdate();
    }
    TGridPaintLock(const TGridPaintLock&) = delete;
    TGridPaintLock& operator=(const TGridPaintLock&) = delete;

private:
    TBandedGrid* FGrid;
};

}  // namespace kx
