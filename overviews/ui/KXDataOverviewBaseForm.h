// The overview grid of a data category and the program-wide register of the grid
// objects: one grid per category base id, created on first request and handed to every
// alternative's host from then on (the grids move between the hosts). The grids of the
// categories derive from TKXDataOverviewBaseForm and register their factories by class
// name; a category whose grid class has no factory gets the data group overview
// (TKXDataGroupOverview), which uses only the host's side of this class.
//
// The editable grid (a descendant that calls FormCreate): one row per data-tree node
// below the shown category node, edits wait as changed cells until Apply (validated,
// then written through the descendant's ApplyNodeToData) or Revert; the item commands
// on its own ribbon tab refuse while edits wait.
#pragma once

#include "overviews/ui/KXOverviewGrid.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;

class QLabel;

namespace kx {

class TKVBaseForm;
class TKVMain;
class TKVSubData;
class TKXRibbon;

enum TSelectedButton { sbOpen, sbDelete, sbSave, sbCopy, sbSaveJSON };
using TOnCloseOverview = std::function<void()>;

// A data kind has JSON commands when its form names a JSON extension of its own.
bool DataKindSupportsJson(const QString& JsonFileExt);

// The texts of the grid.
inline constexpr const char* PendingChangesText =
    "Items can not be %s while changes are made. Either apply or revert the changes before editing";
inline constexpr const char* ApplyErrorsText = "Changes could not be applied due to errors in the following cells:";
inline constexpr const char* SaveChangesText = "Do you want to save your changes?";
inline constexpr const char* RevertText = "Are you sure you want to revert the changes you have made?";
inline constexpr const char* EditWhileChangedText =
    "Items cannot be edited while changes are made. Do you want to save your changes before editing the item?";
inline constexpr const char* LoadMismatchText = "The loaded data does not match the type you selected to load";

// What the grids need of windows of other folders; empty while none is there.
struct TOverviewGridHooks {
    // One graph window of the items' series from From to To, captioned Caption: all in one
    // chart, or each item in a chart of its own (SeparateCharts).
    std::function<void(const QString& Caption, const QList<class TKVBaseData*>& Items, double From, double To,
                       bool SeparateCharts)>
        ShowLineCharts;
    // The add-unit menu of the units grid: entries of the types (UnitClick) and the
    // rejection kinds (RejectionClick) under their group captions.
    std::function<void(class QMenu* Menu, const std::function<void(int32_t)>& UnitClick,
                       const std::function<void(int32_t)>& RejectionClick, bool ShowCaptions)>
        BuildAddUnitMenu;
    // The editor class of a production-unit type, and the presets of a new unit of it.
    std::function<QString(int32_t Type)> UnitTypeToFormClassName;
    std::function<void(class TKVBaseData* Item, class TKVSubData* Node, int32_t Type)> SetupNewProductionUnit;
};
TOverviewGridHooks& OverviewGridHooks();

class TKXDataOverviewBaseForm : public QWidget {
    Q_OBJECT
public:
    explicit TKXDataOverviewBaseForm(QWidget* parent = nullptr);
    ~TKXDataOverviewBaseForm() override;

    // --- what the host uses ----------------------------------------------------------------
    // Width and height the grid asks for (client pixels of its host).
    virtual int GetMinWidth() const;
    virtual int GetIdealWidth() const;
    virtual int GetIdealHeight() const;
    // Expanded: all columns; collapsed: the narrow form. Every setting shows the
    // columns of that state (ShowExpandedColumns).
    bool FExpanded = false;
    virtual void SetExpanded(bool Value);
    bool Expanded() const { return FExpanded; }
    int MaxHeight = 0;
    int FPreviousWidth = 0;  // the host's client width when it was last closed
    bool FIsReadOnly = false;
    int BaseID = 0;  // the category base id the grid was requested for

    // The grid's ribbon tab (caption), shown while the grid is; empty: none.
    QString FRibbonTab;
    virtual void PrepareRibbon(TKXRibbon* Ribbon, TKVSubData* Node);
    // Rebuilds the rows below Node (the changed cells go).
    virtual void UpdateData(TKVSubData* Node, bool Full, void* ExtraData);
    // Rebuilds and focuses the row of DataToFocus (nullptr: keeps the focus).
    virtual void RefreshData(TKVSubData* DataToFocus);
    // The close question; false when it holds edits the user keeps.
    virtual bool OkToClose();
    // Its tree list: cleared and unsorted when the host closes.
    virtual QTreeView* tlMain() const;
    virtual void ClearRows();

    TKVSubData* Node() const { return FNode; }
    TKVSubData* SubData() const { return FNode; }
    // Its node is about to be freed: no row or node pointer stays behind.
    void ForgetNode()
    {
        FNode = nullptr;
        ClearRows();
    }

    std::function<void(TKXDataOverviewBaseForm* Sender)> FOnIdealWidthChanged;
    std::function<void(TKXDataOverviewBaseForm* Sender)> FOnExpandButtonClicked;
    std::function<void(TKXDataOverviewBaseForm* Sender)> FOnNodeAmountChanged;
    TOnCloseOverview FOnCloseOverview;

    // --- the editable grid ---------------------------------------------------------------------
    TKXOverviewTreeList* Grid() const { return FGrid; }
    TKXCellsDict& ChangedCells() { return FChangedCells; }
    const QStringList& CellErrorList() const { return FCellErrorList; }
    TKVBaseForm* KVBaseForm() const;
    TKXRibbon* Ribbon() const;
    const TOverviewColors& Colors() const { return ColorCache; }
    bool ChangesPending() const { return FChangedCells.Count() > 0; }

    virtual void UpdateControls();
    void DisableControls();
    // The commands.
    void ApplyChanges();
    void RevertChanges();
    void OpenClick();
    void DeleteClick();
    void SaveClick();
    void CopyClick();
    void DefaultAddClick();
    void DefaultLoadClick();
    // "Load %s from JSON": the data form's JSON load into the grid's category; the new
    // item's row is focused.
    void LoadJsonClick();
    // "Save as JSON" of the selected row's item (runs while edits wait, as saving them
    // changes nothing).
    void SaveJsonClick();
    void CopyToClipboard();
    // The items of the rows whose Chart cell is ticked, in row order, in one graph window
    // (in one chart, or each in a chart of its own).
    void ShowLineChartsClick(bool SeparateCharts = false);
    QList<class TKVBaseData*> CheckedItems() const;
    // The Edit cell's ellipsis button (and Enter on it) for that row.
    void EditButtonClick(TKXOverviewRow* Row);
    // The double-click rule (the name column opens, other columns edit).
    void tlMainDblClick(const QModelIndex& Index);
    // A drop of one row onto another as the tree list's drop runs it.
    bool CanDragRow(TKXOverviewRow* Dragged) const;
    bool CanDropRow(TKXOverviewRow* Dragged, TKXOverviewRow* Target) const;
    void DropRow(TKXOverviewRow* Dragged, TKXOverviewRow* Target);
    // The header click of the sort rule.
    void HeaderClicked(int Col);

    // The controls.
    QWidget* gbTopBox = nullptr;
    QPushButton* btApplyChanges = nullptr;
    QPushButton* btRevertChanges = nullptr;
    QToolButton* imgCopyData = nullptr;
    QToolButton* imgExpand = nullptr;
    QToolButton* imgClose = nullptr;
    // The filter box under the grid, shown while a column filter is set.
    QWidget* FilterBox = nullptr;
    QLabel* lbFilter = nullptr;
    QToolButton* btClearFilter = nullptr;
    // The ribbon groups' buttons, by caption.
    QList<QToolButton*> SelectedButtons() const { return FSelectedGroupButtons; }
    QList<QToolButton*> OwnRibbonButtons() const { return FOwnButtons; }
    QToolButton* ShowLineChartsButton() const { return FGraphsButton; }
    QToolButton* SaveJsonButton() const { return FSaveJSONButton; }
    // The JSON extension of the grid's data kind (empty: none); the category form's.
    virtual QString JsonFileExt() const;

    // Base columns (item indexes).
    int colBaseData = -1, colName = -1, colOpenEdit = -1, colColor = -1, colShowAsChart = -1;

protected:
    // The set-up of an editable grid; descendants call it first in their constructor.
    void FormCreate();
    bool Created() const { return FGrid != nullptr; }

    // The virtual operations, in their order.
    virtual void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data);
    virtual void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data);
    virtual void ShowExpandedColumns() {}
    virtual void FillEditorLists();
    virtual void AddOwnRibbonItems() {}
    virtual void ValidateChangedCells() {}
    virtual bool IncludeChild(int Index) const
    {
        (void)Index;
        return true;
    }

    // For the descendants.
    bool NodeHasEditableData(TKXOverviewRow* Row) const;
    void AddNewData(TKVSubData* Parent, int32_t DataType, const QString& DefName, const QString& DataClassName,
                    const QString& FormClassName, void (*NewDataCB)(class TKVBaseData*, TKVSubData*, void*) = nullptr,
                    void* CBData = nullptr);
    void LoadDataFromFile(const QString& FilterText, const QString& FileExt, const QString& DataClassName,
                          const QString& FormClassName, TKVSubData* Parent);
    QToolButton* AddRibbonButton(const QString& Group, const QString& Caption, std::function<void()> Click,
                                 bool Large, int Tag = 0);
    // The checks of ValidateChangedCells: each adds a line to CellErrorList.
    void ValidateFormulaCell(const TKXCellIdentifier& Cell, int32_t Context, TKVSubData* Data);
    void ValidateCellsDifferentValues(int32_t RowNdx, int32_t FirstCol, int32_t SecondCol);
    void ValidateDateWithinCalcPeriod(const TKXCellIdentifier& Cell);
    void AddCellError(const QString& Message) { FCellErrorList << Message; }
    // The column's name in the messages of Apply (its caption on one line).
    virtual QString ColumnCaption(int Col) const;
    // The formula editor of a formula cell.
    void ShowFunctionListForm(TKXOverviewRow* Row, int Col, int32_t Context, TKVSubData* Data);
    const TKXEditorProps* colShowAsChartGetEditProperties(TKXOverviewRow* Row) const;
    // Group rows get the blank editor, the others Props.
    const TKXEditorProps* NotEditableWhenBold(TKXOverviewRow* Row, const TKXEditorProps* Props) const;
    // Adds a column of band 1 (the descendants' columns).
    int AddColumn(const QString& Name, const QString& Caption, const TKXEditorProps* Props, int Band = 1);
    TKXOverviewRow* RowAt(int32_t RowNdx) const;
    QString RowName(int32_t RowNdx) const;
    QVariant CellValue(int32_t RowNdx, int32_t Col) const;
    void ShowMessage(const QString& Text, bool Error = false) const;
    // The grid's alternative (the current one).
    TKVMain* Alternative() const;

    void resizeEvent(QResizeEvent* e) override;
    // A change of style or palette reads the skin colours again.
    void changeEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

    // The edit repository.
    TKXEditorProps erBlankTextEdit{TKXEditorKind::Blank};
    TKXEditorProps erNameTextEdit{TKXEditorKind::Text};
    TKXEditorProps erEditButton{TKXEditorKind::EditButton};
    TKXEditorProps erFormulaTextEdit{TKXEditorKind::Formula, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erColorComboBox{TKXEditorKind::Color};
    TKXEditorProps erChartCheckBox{TKXEditorKind::Check, {}, -1, Qt::AlignCenter};
    TKXEditorProps erEnergyTypeComboBox{TKXEditorKind::Combo};
    TKXEditorProps erEnergyTypeRestrictedTransComboBox{TKXEditorKind::Combo};

    // The form whose JSON load the grid's load runs; the category's data form.
    virtual TKVBaseForm* JsonLoadForm() const;

    bool FUseDefaultAddRibbon = true;
    bool FUseDefaultLoadRibbon = true;
    // "Load %s from JSON" in the load group, for a kind with a JSON form (a grid with a
    // JSON load button of its own clears it).
    bool FUseDefaultJsonLoadRibbon = true;
    QToolButton* FSaveJSONButton = nullptr;
    std::vector<TSelectedButton> FSelectedButtons;
    TOverviewColors ColorCache;
    TKVSubData* FNode = nullptr;

private:
    void ReadColors();
    // Every changed cell whose editor holds a number must hold one (any grid, before its
    // own checks): text such as "abc" is named with its row and column, and nothing is
    // written.
    void ValidateNumberCells();
    bool PrepareItemCommand(const char* Verb, bool NeedsSelection, TKVSubData** Selected);
    void RecordEdit(TKXOverviewRow* Row, int Col);
    bool CanEditCell(TKXOverviewRow* Row, int Col) const;
    QVariant RowLook(TKXOverviewRow* Row, int Col, int Role) const;
    bool KeyPressed(QKeyEvent* e);
    void AddRows(TKXOverviewRow* Parent, TKVSubData& Node);
    void StretchNameColumn();
    // The columns shown are those with a value in some row, at their best widths.
    void FitColumnsToRows();
    void PlaceTopButtons();
    void ShowItemMenu();
    void ToggleExpanded(bool Value);

    TKXOverviewTreeList* FGrid = nullptr;
    TKXCellsDict FChangedCells;
    QStringList FCellErrorList;
    // Neither belongs to the grid, which may outlive them.
    QPointer<TKVBaseForm> FKVBaseForm;
    QPointer<TKXRibbon> FRibbon;
    QList<QToolButton*> FSelectedGroupButtons;
    QList<QToolButton*> FOwnButtons;
    QToolButton* FGraphsButton = nullptr;
    int FButtonSerial = 0;
    // No rebuild while Apply walks the rows or a drop moves them (each holds rows a
    // rebuild would free, and rebuilds at its end).
    bool FBusy = false;
};

using TOverviewFormFactory = std::function<TKXDataOverviewBaseForm*()>;

// The grid objects of the program: the windows side of the form/data register.
class TOverviewFormRegister {
public:
    // The factory of a grid class named in the form/data register's entries.
    void RegisterOverviewFormClass(const QString& ClassName, TOverviewFormFactory Factory);
    void UnregisterOverviewFormClass(const QString& ClassName) { FFactories.remove(ClassName); }
    bool OverviewFormClassRegistered(const QString& ClassName) const { return FFactories.contains(ClassName); }
    // The single grid of a category base id, created on first request (its BaseID then
    // set); nullptr when the register has no entry of that base id.
    TKXDataOverviewBaseForm* GetOverviewForm(int BaseID);
    // Frees the grids made so far (a project is closed, the program ends).
    void ClearOverviewForms();
    int CreatedCount() const;

private:
    QHash<QString, TOverviewFormFactory> FFactories;
    QHash<int, TKXDataOverviewBaseForm*> FForms;
};
TOverviewFormRegister& OverviewFormRegister();

}  // namespace kx
