// The base of every data-entry window: it edits one node of an alternative's data tree
// (or one item assigned directly), reads and writes the item's description, builds the
// item menu of the data tree (open, synchronise with the reference, uses / used by, add,
// add group, copy, rename, delete, load and save as a single-item file, save as JSON,
// reset unique id) and keeps the formula fields of its descendants. The data window of
// an alternative keeps one per form class (KVMainDataForms.h); the data-entry dialog
// makes a fresh one each time.
#pragma once

#include "document/ui/ChartType.h"
#include "document/ui/InterfacedUI.h"
#include "formula/KVCPersistent.h"
#include "platform/rtl/DateUtils.h"
#include "document/ui/KVCategoryForm.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kx {

class TKVBaseData;
class TKVMain;
class TKVSubData;

// What the base windows ask of the main window, the sites, the diagram and the function
// list; every member may stay empty (then the base does without).
struct TBaseFormHooks {
    // The in-place rename of the main window's selected data-tree node (below the top).
    std::function<void()> RenameSelectedNode;
    // The main window's colour for the next diagram components.
    std::function<void(int32_t Color)> SetTempComponentColor;
    // The site names of the project, each with its site id.
    std::function<QList<std::pair<QString, uint32_t>>()> SiteNames;
    // The diagram palette's colours.
    std::function<std::vector<int32_t>()> DiagramPalette;
    // The function list for a formula field (its formula context, the item); a changed
    // formula is written back into the edit.
    std::function<void(QLineEdit* Edit, int32_t Context, TKVBaseData* Item)> ShowFunctionList;
    // Tests a formula text in its context and tells the user the result.
    std::function<void(const QString& Text, int32_t Context, TKVBaseData* Item)> TestFormula;
    // The file dialogs of the single-item files: true with the file chosen.
    std::function<bool(const QString& Filter, const QString& Ext, const QString& InitialDir, QString& File)> OpenFileName;
    std::function<bool(const QString& Filter, const QString& Ext, const QString& InitialDir, QString& File)> SaveFileName;
    // The JSON text of an item and its file extension (empty: the item has no JSON
    // form); raises when the text cannot be written completely.
    std::function<QString(TKVBaseData* Item, QString& Json)> SaveDataAsJsonText;
    // The extension of the JSON form that fits Item (no item: an item of DataClassName);
    // empty when the kind has none.
    std::function<QString(const TKVBaseData* Item, const QString& DataClassName)> JsonFileExtOf;
    // The item a JSON file holds (the caller owns it; nullptr when no JSON form fits the
    // file); raises with a message that names the file when the file is not readable.
    std::function<TPersistent*(const QString& FileName)> LoadDataFromJsonFile;
    // The graph window of an item (Item) or of a named list (List, handed over), over
    // StartTime .. EndTime (both 0: the calculation period), as lines or duration curves,
    // with the input series (IsInputTS) or the results.
    std::function<void(TPersistent* Item, std::unique_ptr<TNamedList> List, TDateTime StartTime, TDateTime EndTime,
                       TChartType ChartType, bool IsInputTS)>
        ShowTimeSeriesGraph;
    // The graph windows let go of a node's items before the node is freed.
    std::function<void(TKVSubData* Node)> ReleaseNodeGraphs;
    // The graph windows close that show Item (a window's private copy that goes).
    std::function<void(const TPersistent* Item)> ReleaseItemGraphs;
    // The time-series overview of the current alternative, modal.
    std::function<void()> ShowTimeSeriesOverview;
};
TBaseFormHooks& BaseFormHooks();
// The single-item files' questions for a file name ("Name|*.ext|" filters): the hook
// where it is set, else the file dialog; true with the file chosen.
bool AskOpenFileName(const QString& Filter, const QString& Ext, const QString& Dir, QString& File);
bool AskSaveFileName(const QString& Filter, const QString& Ext, const QString& Dir, QString& File);
// Shows Item's series in the graph window over the calculation period (nothing when the
// program has no graph window).
void ShowItemTimeSeriesGraph(TPersistent* Item, TChartType ChartType, bool IsInputTS = true);

// A formula field of a window: its formula context for the function list and its edit.
struct TFunctionEdit {
    int32_t FunctionEditType = 0;
    QLineEdit* Edit = nullptr;
    static TFunctionEdit Create(int32_t Kind, QLineEdit* Edit) { return {Kind, Edit}; }
};

// The tag that marks formula fields (the data-entry dialog looks for it).
inline constexpr int FormulaFieldTag = 100;

// The placeholder of an empty description.
inline constexpr const char* CommentsPlaceholder = "Comments:";

// The category noun put into "%s" captions: unchanged in German, else with its first
// character in lower case and "CO2", "NOx", "SO2" restored.
QString CategoryNoun(const QString& DefName, const QString& LanguageExt);
// A caption template formatted with the noun: in German always, elsewhere only when
// DefName is not empty (else the template stays).
QString FormatMenuCaption(const QString& Caption, const QString& DefName, const QString& LanguageExt);

// Sets the tab order of Root's windowed children by position, top first, then left,
// recursively.
void SetTabOrderByPosition(QWidget* Root);

class TKVBaseForm : public QWidget, public IKVCategoryForm, public IPeriodRestrictedUI {
    Q_OBJECT
public:
    explicit TKVBaseForm(QWidget* parent = nullptr);
    ~TKVBaseForm() override;

    // The window's class name as the registers know it ("TEconomyFinancingform").
    virtual QString FormClassName() const { return QStringLiteral("TKVBaseForm"); }

    // --- properties --------------------------------------------------------------------
    TKVBaseData* Data() const;
    void SetData(TKVBaseData* Item);
    TKVSubData* KVSubData() const { return FKVSubData; }
    void SetKVSubData(TKVSubData* Node) { FKVSubData = Node; }
    TKVSubData* FKVSubData = nullptr;
    bool FDuringShow = true;
    bool Editing = false;
    QString DefName, DefNew, DefFormClassName, DefDataClassName, FileExt;
    int32_t DefSubType = 0;
    bool FNewLevel = false;
    // A value set here wins; otherwise the extension of the JSON form of the item (or of
    // the form's data kind when no item is bound).
    QString JsonFileExt() const;
    void SetJsonFileExt(const QString& Value) { FJsonFileExt = Value; }
    // "Save as JSON": the item's JSON text into a file the user names.
    void SaveAsJsonClick();
    // Lets the user pick a JSON file of the form's kind and adds the item it holds beside
    // (or below, NewLevel) the form's node, in every alternative when done in the
    // reference; the new node, or nullptr when nothing was added.
    TKVSubData* LoadJsonData();
    bool ShowInSplash = true;
    bool ShowAsGraphicsEnabled = false, ShowAsDurationCurveEnabled = false, ShowAsCarpetsEnabled = false,
         ShowFunctionListEnabled = false, ExportTSToClipboardEnabled = false;
    TKVBaseData* TempData = nullptr;
    std::function<void()> UpdateParentControls;
    // The alternative whose tree the window edits (the current one when unset).
    TKVMain* Alternative() const;

    // --- IKVCategoryForm ----------------------------------------------------------------
    TKVSubData* Node() const override { return FKVSubData; }
    void SetNode(TKVSubData* Node) override { FKVSubData = Node; }
    bool NewLevel() const override { return FNewLevel; }
    void SetNewLevel(bool Value) override { FNewLevel = Value; }
    QMenu* PopupMenu() override { return FPopupMenu; }

    // --- virtual operations ----------------------------------------------------------------
    virtual void AddItemClick();
    virtual void DeleteItemClick();
    // What a person's Delete runs (menu, grid, ribbon): asked first, unless the form's
    // own delete asks in its words (sites).
    void AskAndDeleteItem();
    virtual bool DeleteAsksItself() const { return false; }
    virtual void LoadItemClick();
    virtual void SaveItemClick();
    virtual void Synchronizetoreference1Click();
    // The time-series overview (the item menu's "Overview"); the main window gets the
    // focus back afterwards.
    void ShowTimeSeriesOverviewClick();
    virtual void GetData();
    virtual void SetData();
    void SetUpMenuLocal() override;
    virtual void CopyData();
    virtual TKVBaseData* AddData();
    virtual bool CheckDataBeforeClose() { return true; }
    virtual QPixmap GetKXFormImage();
    virtual bool WantsToBeWidder() const { return false; }
    virtual bool WantsToBeHigher() const { return false; }
    // The item in the graph window, as lines or as a duration curve.
    virtual void ShowAsGraphics();
    virtual void ShowAsDurationCurve();
    virtual void ShowAsCarpet() {}
    virtual void ShowFunctionList();
    virtual void CheckFormula();
    virtual void ExportTSToClipboard() {}

    // --- interface-bound user interfaces (made by the form register for the item) --------
    // Made at the first GetData of an item that supports their interface.
    void CreateInterfacedUIs();
    std::vector<QObject*> InterfacedUIs() const;
    // A panel below the group box, shown once a frame is placed into it; descendants
    // return a container of their own.
    QWidget* GetOperationRestrictionControlParent() override;
    void OnOperationRestrictionsChanged(QObject*) override {}

    // The first showing: "%s" captions, tab order, the group box to the back.
    virtual void FormShow();
    bool WasShown() const { return FShown; }

    // --- single-item files -------------------------------------------------------------------
    TKVSubData* Load(const QString& SpecFilter, const QString& Ext, const QString& IniName, bool NewLevel,
                     bool NewData, const QString& DataClassName, const QString& FormClassName, TKVSubData* aSubData);
    void Save(const QString& SpecFilter, const QString& Ext, const QString& IniName);
    // "<DefName>|*.<FileExt>|"
    QString CategoryFilter() const;

    // --- formula fields --------------------------------------------------------------------------
    void AddFunctionEdits(const std::vector<TFunctionEdit>& Edits);
    void ShowFunctionListTrigger(QObject* Sender);
    void CheckFormularTrigger(QObject* Sender);
    QLineEdit* LastFocusedFormulaField() const { return FLastFunctionEdit >= 0 ? FFunctionEdits[size_t(FLastFunctionEdit)].Edit : nullptr; }

    // --- the item menu -------------------------------------------------------------------------
    // Rebuilds "Uses"/"Used by" and copies the item menu into the bar popup menu, which
    // is shown at Pos (global) unless Pos is null.
    void PopupMenuPopup(const QPoint* Pos = nullptr);
    QMenu* BarPopupMenu() const { return FNewPopupMenu; }
    QMenu* DummyPopupMenu() const { return FDummyPopupMenu; }
    QAction* MenuItem(const QString& ObjectName) const;
    // Opens the item with the unique id from "Uses"/"Used by" (see the categories searched).
    void OpenReferencedItem(uint32_t UniqueID);

    // Controls.
    QGroupBox* gboxBase = nullptr;
    QPushButton* EditBtn = nullptr;
    QPlainTextEdit* meUserDescription = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;
    // Set by the base SetData: nothing is to be written (no GetData before, or no item).
    bool _Exit = false;
    // Whether the chosen single-item file may be loaded here; a form that refuses tells
    // the user why.
    virtual bool AcceptLoadFile(const QString& /*File*/) { return true; }
    // The folder the file dialogs of an extension start in, and the one last chosen.
    void RememberFolder(const QString& Ext, const QString& File);
    QString InitialFolder(const QString& Ext) const;

private:
    void BuildMenu();
    void FillReferences(QAction* Root, const QList<TKVBaseData*>& Items);
    void CopyMenu(QMenu* From, QMenu* To);

    TKVBaseData* FDirectData = nullptr;
    QString FJsonFileExt;
    std::unique_ptr<TKVBaseData> FScratch;
    std::vector<TFunctionEdit> FFunctionEdits;
    int FLastFunctionEdit = -1;
    bool FShown = false;
    QMenu* FPopupMenu = nullptr;
    QMenu* FDummyPopupMenu = nullptr;
    QMenu* FNewPopupMenu = nullptr;
    std::vector<std::pair<QAction*, QString>> FCaptionTemplates;
    std::vector<QPointer<QObject>> FInterfacedUIs;
    QWidget* FRestrictionPanel = nullptr;
};

// The form whose item menu is the data tree's popup menu now (set by SetUpMenuLocal);
// null when none.
TKVBaseForm* DataTreeMenuForm();

// --- the factory of data forms by class name ---------------------------------------------
using TDataFormFactory = std::function<TKVBaseForm*()>;
void RegisterDataFormClass(const QString& FormClassName, TDataFormFactory Factory);
// A new form of the class; null when none is registered.
TKVBaseForm* CreateDataForm(const QString& FormClassName);
bool HasDataFormClass(const QString& FormClassName);
void ClearDataFormClasses();

}  // namespace kx
