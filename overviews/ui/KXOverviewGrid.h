// The tree list of the overview grids: rows that point at data-tree nodes (group rows
// above their items), columns in two bands with their editors, the dictionary of the
// changed cells, the named cell styles, and the QTreeView that shows, edits, sorts
// and drags the rows. The grid window (TKXDataOverviewBaseForm) decides what a cell
// may do through the callbacks of the model; the rows never own project data.
#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTreeView>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMenu;

namespace kx {

class TKVSubData;

// A cell: the absolute index of its row (all rows in tree order from 0) and the
// column's item index.
struct TKXCellIdentifier {
    int32_t RowNdx = 0;
    int32_t ColNdx = 0;
    bool operator==(const TKXCellIdentifier& O) const { return RowNdx == O.RowNdx && ColNdx == O.ColNdx; }
};
inline size_t qHash(const TKXCellIdentifier& C, size_t Seed = 0)
{
    return ::qHash((quint64(quint32(C.RowNdx)) << 32) | quint32(C.ColNdx), Seed);
}

struct TKXOverviewRow;

// The changed cells of a grid, each with its row.
class TKXCellsDict {
public:
    void AddRowCol(int32_t RowNdx, int32_t ColNdx, TKXOverviewRow* Node) { FCells.insert({RowNdx, ColNdx}, Node); }
    bool HasItem(int32_t RowNdx, int32_t ColNdx) const { return FCells.contains({RowNdx, ColNdx}); }
    void Remove(int32_t RowNdx, int32_t ColNdx) { FCells.remove({RowNdx, ColNdx}); }
    bool AnyWithRowNdx(int32_t RowNdx) const;
    int32_t CountCellsWithRowNdx(int32_t RowNdx) const;
    std::vector<TKXCellIdentifier> AllCellsWithColNdx(int32_t ColNdx) const;
    bool EditedInColumnsOtherThan(const std::vector<int32_t>& Columns) const;
    int32_t Count() const { return int32_t(FCells.size()); }
    void Clear() { FCells.clear(); }

private:
    QHash<TKXCellIdentifier, TKXOverviewRow*> FCells;
};

// What a cell edits with (the edit repository of a grid).
// CheckList: the value is a state text, one character per entry of Items ("1" ticked, "0" not).
enum class TKXEditorKind { Blank, Text, EditButton, Formula, Color, Check, ReadOnlyCheck, Date, Currency, Combo, CheckList };

struct TKXEditorProps {
    TKXEditorProps(TKXEditorKind K = TKXEditorKind::Text, QString Format = {}, int Decimal = -1,
                   Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter, QStringList List = {})
        : Kind(K), DisplayFormat(std::move(Format)), Decimals(Decimal), Align(Alignment), Items(std::move(List))
    {
    }
    TKXEditorKind Kind = TKXEditorKind::Text;
    // Numbers: "0", "0 years", "0 %", "#.## %"; dates: "MM-YYYY". Empty: plain.
    QString DisplayFormat;
    int Decimals = -1;  // -1: as typed
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    QStringList Items;  // combo lists
    // A text editor of a cell that holds a number (the grid refuses to apply other text).
    bool Numeric = false;
    bool IsReadOnly() const { return Kind == TKXEditorKind::Blank || Kind == TKXEditorKind::ReadOnlyCheck; }
    bool HoldsNumber() const { return Kind == TKXEditorKind::Currency || Numeric; }
};

struct TKXOverviewColumn {
    QString Name;     // "colName"
    QString Caption;  // may hold line breaks
    int Band = 0;
    int Tag = 0;  // 1: never hidden for being empty
    bool Visible = true;
    bool Sortable = true;
    bool Filterable = true;
    int Width = 80;
    int MinWidth = 20;
    int BestFitMaxWidth = 0;  // 0: none
    Qt::Alignment HeaderAlign = Qt::AlignHCenter | Qt::AlignBottom;
    const TKXEditorProps* Properties = nullptr;  // the column's editor
    // The editor of one row (the edit-properties event); unset: Properties.
    std::function<const TKXEditorProps*(TKXOverviewRow* Row)> GetEditProperties;
};

struct TKXOverviewRow {
    TKVSubData* Data = nullptr;
    TKXOverviewRow* Parent = nullptr;
    std::vector<std::unique_ptr<TKXOverviewRow>> Children;
    std::vector<QVariant> Values;  // by column item index
    int32_t AbsoluteIndex = 0;
    int32_t Level() const;
    bool IsDescendantOf(const TKXOverviewRow* Other) const;
    const TKXOverviewRow* Level0() const;
    QVariant Value(int Col) const { return Col >= 0 && size_t(Col) < Values.size() ? Values[size_t(Col)] : QVariant(); }
};

// Empty as the grids count it: unassigned, null or an empty text.
bool OverviewValueIsEmpty(const QVariant& V);
// The text a cell shows for its value under a display format.
QString OverviewDisplayText(const QVariant& V, const TKXEditorProps* Props);
// The sort rule of a clicked column: empty cells last in both orders, numbers by value.
int CompareOverviewValues(const QVariant& A, const QVariant& B, bool Descending);

class TKXOverviewModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TKXOverviewModel(QObject* parent = nullptr);
    ~TKXOverviewModel() override;

    std::vector<TKXOverviewColumn> Columns;
    int ColumnIndex(const QString& Name) const;
    TKXOverviewColumn& Column(int Ndx) { return Columns[size_t(Ndx)]; }
    // Adds a column at the end; gives its item index.
    int AddColumn(TKXOverviewColumn C);
    void RemoveColumn(const QString& Name);

    // The editor of a cell: the column's edit-properties event, else its editor.
    const TKXEditorProps* EditProps(TKXOverviewRow* Row, int Col) const;
    // Set by the grid: whether a cell may be edited at all (read-only grid, focus
    // rules), and what follows an edit of a value.
    std::function<bool(TKXOverviewRow* Row, int Col)> CanEdit;
    std::function<void(TKXOverviewRow* Row, int Col)> OnValueEdited;
    std::function<QVariant(TKXOverviewRow* Row, int Col, int Role)> ExtraData;

    // Rows.
    void Clear();
    TKXOverviewRow* AddRow(TKXOverviewRow* Parent, TKVSubData* Data);  // between Begin/EndRebuild
    void BeginRebuild();
    void EndRebuild();
    const std::vector<std::unique_ptr<TKXOverviewRow>>& TopRows() const { return FRoot.Children; }
    // Every row in tree order (collapsed groups included).
    std::vector<TKXOverviewRow*> AllRows() const;
    int32_t RowCount() const { return FCount; }
    TKXOverviewRow* RowOf(const QModelIndex& I) const;
    QModelIndex IndexOf(const TKXOverviewRow* Row, int Col = 0) const;
    // A value written by the grid itself (no edit recorded).
    void SetValue(TKXOverviewRow* Row, int Col, const QVariant& V);
    // Sorts the children of every row by the column.
    void SortRows(int Col, bool Descending);
    void Reindex();

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    TKXOverviewRow FRoot;
    int32_t FCount = 0;
    bool FResetting = false;
};

// The six overview colours of the skin.
struct TOverviewColors {
    QColor ContentEven, ContentOddFirstBand, ContentOddOtherBand, Background, Highlight, BoldText;
};

// One named cell style: colour, font and text colour.
struct TKXCellStyle {
    QString Name;
    QColor Color;
    QFont Font;
    QColor TextColor;
};

// Font styles of a style request, in the order their digits are appended.
enum TKXFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The named styles of a grid: one object per name, made on first request.
class TKXOverviewStyles {
public:
    explicit TKXOverviewStyles(const TOverviewColors& Colors) : FColors(Colors) {}
    // The style of a base name, font styles, band kind (2: band 0, 1: another band, each
    // giving an even or odd row's style; 0: the name itself) and row index.
    TKXCellStyle* Style(const QString& BaseName, uint8_t FontStyles, int BandKind, int RowIndex);
    TKXCellStyle* Named(const QString& Name);
    int Count() const { return int(FStyles.size()); }

private:
    const TOverviewColors& FColors;
    QHash<QString, std::shared_ptr<TKXCellStyle>> FStyles;
};

class TKXOverviewTreeList;

class TKXOverviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TKXOverviewDelegate(TKXOverviewTreeList& List);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A click anywhere in a check-box cell ticks or clears it (the box is drawn centred).
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    TKXOverviewTreeList& FList;
};

// Column headers drawn in the band colours with rounded outer corners.
class TKXOverviewHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TKXOverviewHeader(TKXOverviewTreeList& List);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    TKXOverviewTreeList& FList;
};

// The band-0 columns of a tree list, laid over its left part so that they stay put while
// the other columns scroll: the same model, selection and callbacks as the tree list.
class TKXOverviewFrozenView : public QTreeView {
    Q_OBJECT
public:
    explicit TKXOverviewFrozenView(TKXOverviewTreeList& List);
    bool EditCell(const QModelIndex& I, EditTrigger Trigger, QEvent* e) { return edit(I, Trigger, e); }
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    void CloseEditorOf(const QModelIndex& I);

protected:
    // The grid's own Ctrl+Shift keys (apply, revert, fold) come before the window's
    // shortcuts of the same keys (the desktop's "Save as" is Ctrl+Shift+S).
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;

private:
    TKXOverviewTreeList& FList;
};

// The grid's tree list (tlMain).
class TKXOverviewTreeList : public QTreeView {
    Q_OBJECT
public:
    explicit TKXOverviewTreeList(const TOverviewColors& Colors, QWidget* parent = nullptr);
    ~TKXOverviewTreeList() override;

    TKXOverviewModel* Model() const { return FModel; }
    TKXOverviewStyles& Styles() { return FStyles; }
    const TOverviewColors& Colors() const { return FColors; }
    TKXCellsDict* ChangedCells = nullptr;  // the grid's, for the frames of changed cells
    int NameColumn = -1;
    int ColorColumn = -1;
    int DefaultRowHeight = 32;
    int BandLineHeight = 25;
    bool ShowBands = true;

    TKXOverviewRow* FocusedRow() const;
    int FocusedColumn() const { return currentIndex().isValid() ? currentIndex().column() : -1; }
    // Index of the row among the visible rows (for the even/odd colours).
    int VisibleIndex(const TKXOverviewRow* Row) const;
    // The column's visibility and width follow the model's columns.
    void ApplyColumns();
    // Best fit of every visible column within its minimum and best-fit maximum.
    void BestFitColumns();
    // The captions of the bands (empty: no band header text).
    QStringList BandCaptions;
    int BandOf(int Col) const;
    bool IsFirstVisibleInBand(int Col) const;
    bool IsLastVisibleInBand(int Col) const;
    // The sort state of the last header click.
    int SortColumn = -1;
    bool SortDescending = false;
    // A row edit is running.
    bool Editing() const;
    void CancelEdit();

    // The fixed band-0 columns at the left.
    TKXOverviewFrozenView* Frozen() const { return FFrozen; }
    int FrozenWidth() const;
    // Band 0 is at least this wide (its name column takes the rest).
    int MinFirstBandWidth = 400;
    // Band 0 stays fixed only while it leaves the other columns at least this much room.
    int MinScrollRoom = 80;
    void SyncFrozen();
    void PaintRowIndent(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index,
                        const QTreeView& View) const;

    // Column filters: a row shows when the displayed text of each filtered column contains
    // the column's filter text (any case), or when a row below it shows.
    bool CanFilter(int Col) const;
    void SetColumnFilter(int Col, const QString& Text);  // empty: no filter on that column
    QString ColumnFilter(int Col) const { return FFilters.value(Col); }
    void ClearFilters();
    bool Filtered() const { return !FFilters.isEmpty(); }
    QString FilterText() const;  // what the filter box shows
    void ApplyFilter();
    bool RowFilteredOut(const TKXOverviewRow* Row) const;
    // The header's menu of a column: its filter commands, or none for a column without filter.
    QMenu* HeaderMenu(int Col, QWidget* Parent);
    std::function<void()> OnFilterChanged;

    // Set by the grid.
    std::function<bool(QKeyEvent* e)> OnKey;         // true: consumed
    std::function<bool(TKXOverviewRow* Dragged)> CanStartDrag;
    std::function<bool(TKXOverviewRow* Dragged, TKXOverviewRow* Target)> CanDrop;
    std::function<void(TKXOverviewRow* Dragged, TKXOverviewRow* Target)> OnDrop;
    std::function<void(int Col)> OnHeaderClicked;
    std::function<void(TKXOverviewRow* Row)> OnEditButton;
    // For a grid that draws some header sections or cells itself: true when it drew them.
    std::function<bool(QPainter* Painter, const QRect& Rect, int Col)> OnCustomDrawHeader;
    std::function<bool(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index)>
        OnCustomDrawCell;

    // The drop handling as a drop of Dragged at Pos would run (tests and the view).
    bool DragMoveAt(TKXOverviewRow* Dragged, const QPoint& Pos);
    bool CanDropOn(TKXOverviewRow* Dragged, TKXOverviewRow* Target) const
    {
        return Dragged && Target && CanDrop && CanDrop(Dragged, Target);
    }
    void DropOn(TKXOverviewRow* Target);
    TKXOverviewRow* DraggedRow() const { return FDragged; }
    void SetDraggedRow(TKXOverviewRow* Row) { FDragged = Row; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* e) override;

public:
    using QTreeView::edit;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    int horizontalOffset() const override { return QTreeView::horizontalOffset(); }

private:
    void ShowHeaderMenu(QHeaderView* Header, const QPoint& Pos);
    bool FilterRows(const QModelIndex& Parent);
    const TOverviewColors& FColors;
    TKXOverviewFrozenView* FFrozen = nullptr;
    bool FSyncing = false;
    QMap<int, QString> FFilters;
    TKXOverviewStyles FStyles;
    TKXOverviewModel* FModel = nullptr;
    TKXOverviewRow* FDragged = nullptr;
};

}  // namespace kx
