// The alternative as far as the data tree needs it: its root collection, the queries
// of its data, the project list with the current alternative, the main window's flags
// that the tree operations read, and the observers that windows and calculation-side
// objects install. The full alternative and project list build on this.
#pragma once

#include "document/Calculation.h"
#include "document/FormDataRegister.h"
#include "document/KVSubData.h"
#include "document/ReferenceRegistry.h"
#include "document/RootDataRegister.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kx {

// One entry of an alternative's report tree (not stored in the project file).
struct TKVReport {
    QString FName;
    int32_t FBaseReportNdx = -1;  // position in the report register = report form index
    TExpandType FExpandType = etNone;
    QString FPrePeriodText;
    int32_t FBaseID = 0;
    // Copies name, report index and base id (not the expand type and pre-period text).
    void AssignTo(TKVReport& Dest) const
    {
        Dest.FName = FName;
        Dest.FBaseReportNdx = FBaseReportNdx;
        Dest.FBaseID = FBaseID;
    }
};
using TKVReportColl = std::vector<TKVReport>;

// What the report tree view shows: each node's text and the report index it opens
// (-1 for a node that only groups year windows). The windows layer mirrors it.
struct TReportTreeNode {
    QString Text;
    int32_t Data = -1;
    std::vector<TReportTreeNode> Children;
};
struct TReportTreeView {
    int32_t Tag = 0;  // 1: the view is not rebuilt
    std::vector<TReportTreeNode> Nodes;
};

// What a report window tells the decision whether it must be calculated first.
struct TReportCalcNeeds {
    bool NeedCalculationUncond = false;
    // A comparison asks this of each alternative in turn (it is the current one then):
    // whether the results the report shows are missing there (the hourly series, which
    // a project file does not hold). Unset: NeedCalculationUncond for every alternative.
    std::function<bool()> ResultsMissing;
    bool NeedCalculation = true;
    bool IsCompareReport = false;  // needs every alternative calculated
    QString ReportName;            // the report window's class name (the export set-up's type)
};
enum class TShowReportOutcome {
    NoReport,       // no report for the node (a group of year windows)
    ExportCancelled,  // the export set-up was cancelled
    NotReady,       // an alternative has errors: the error list is shown
    CalcFailed,     // a calculation answered false
    Calculated,     // the current alternative was calculated; the report is not shown now
    ShowReport,     // the report gathers its data and is shown (after calculating the
                    // alternatives of a comparison where they needed it)
};

class TKVBaseReportForm;
class TSettings;
class TZipFile;
class TZipEntryList;
class TStream;
class TKVMain;
// Creates a new alternative, adds it to the project list and answers it (the main
// window's; during a load it copies nothing into the new alternative).
using TKVMainCreateAlternativeCB = std::function<TKVMain*(bool duringLoad, int32_t basedOnNdx)>;

// The property (the register index) that marks a report window's page in the report
// page control.
inline constexpr const char* kReportPageProperty = "kxReportNdx";

class TKVMain {
public:
    TKVMain();
    ~TKVMain();
    TKVMain(const TKVMain&) = delete;
    TKVMain& operator=(const TKVMain&) = delete;

    TKVSubDataColl& Root() { return FRoot; }
    // The alternative's calculation-side objects, one per category, made from the
    // factory list when the alternative was created and freed with it.
    TRootDataRegister& RootDataRegister() { return FRootDataRegister; }
    const TRootDataRegister& RootDataRegister() const { return FRootDataRegister; }

    // --- categories and nodes --------------------------------------------------
    TKVBaseData* GetDataLevel0(int32_t BaseID);
    TKVSubData* SubDataById(int32_t BaseId);
    TKVSubData* GetSubData(const TKVBaseData* BaseData);
    int32_t GetDataCount(const TKVBaseData* BaseData);
    TKVBaseData* GetData(const TKVBaseData* BaseData, int32_t Ndx);
    QString GetDataName(const TKVBaseData* BaseData, int32_t Ndx);
    QString GetDataNameData(const TKVBaseData* Data);

    // --- by id ---------------------------------------------------------------
    TKVSubData* GetSubDataById(uint32_t lUID);
    TKVSubData* GetSubDataByIdAndBaseData(const TKVBaseData* lBD);
    TKVSubData* GetSubDataByIdAndDataClassName(uint32_t lUID, const QString& lDataClassName);
    TKVBaseData* GetDataByID(const TKVBaseData* BaseData, uint32_t ID);
    TKVBaseData* GetDataByDataName(const TKVBaseData* BaseData, const QString& ADataName, const QString& AParent,
                                   const QString& AGroupName);

    // --- lists (appended to the caller's list) ---------------------------------
    void DataList(const TKVBaseData* BaseData, int32_t SubDataType, QList<std::pair<QString, uint32_t>>& SL);
    void GetBDList(QList<TKVBaseData*>& ABDList, bool IncludeAlternatives);
    void GetUniqueIDList(QList<uint32_t>& AUidList, bool IncludeAlternatives);
    void GetDataNameList(QStringList& ADataNameList, bool IncludeAlternatives, int32_t AMaxBaseID);
    void GetDataSymbolList(QStringList& ADataSymbolList, bool IncludeAlternatives);
    std::vector<int32_t> GetCurrentBaseIDs();
    // Appends every diagram component of every node of this alternative, in tree order.
    void GetAllGraphicalComponents(QList<TGraphicalComponent*>& ReturnList);

    QString GetAltName() const { return FRoot.AlternativeName; }
    QString GetName() const { return GetAltName(); }
    void SetAltName(const QString& Value) { FRoot.AlternativeName = Value; }

    // Told when an item's calculation-relevant data changed.
    // Recalculated data: while a report is showing, the report windows release their
    // data, the forms take over their edits and a site (or the diagram's last node) is
    // shown again.
    void HandleCalcDataChanged();
    // The opened report windows of the visible report entries release their data; the
    // alternative shows no report any more. KeepGraphicalWindows: the graphical reports
    // in windows of their own (the production chart, the duration curves) keep theirs,
    // so that opening another report does not blank a window the user has open.
    void HideReportForms(bool KeepGraphicalWindows = false);
    // The same for the report windows of the given report tree entries (and the entries
    // below them).
    void HideReportForms(const std::vector<TReportTreeNode>& Nodes);

    // --- report windows: one per report register entry, made on first use ----------------
    // As many empty slots as the report register has entries; the windows made later get
    // their pages in PageControl (none: windowless, e.g. command-file runs).
    void InsertReports(QObject* PageControl);
    // The window at a register index: made (with its page) when missing and Create is
    // true, else nullptr. An index outside the slots raises std::out_of_range.
    TKVBaseReportForm* GetReportForm(int32_t Ndx, bool Create);
    // The window of the first register entry with that root base id (made when
    // missing); nullptr for an id no entry has or a window class nobody registered.
    TKVBaseReportForm* ReportFormByID(int32_t ID);
    // Frees every report window of the alternative and its page (the slots stay).
    void ReleaseReportForms();
    int32_t ReportFormSlots() const { return int32_t(FReportFormsLazy.size()); }
    QObject* PageControlRep() const { return FPageControlRep; }
    // The node last shown in the plant diagram (none: nullptr); read only while the
    // tree still holds it.
    TKVSubData* GLastShownGraphical = nullptr;
    int32_t CalcDataChangedCount() const { return FCalcDataChangedCount; }

    TReferenceRegistry& DataReferenceRegistry() { return FDataReferenceRegistry; }
    // SD nullptr: clear the registry and walk the whole tree.
    void SetupDataReferenceRegistry(TKVSubDataColl* SD = nullptr);

    // The node last shown in the diagram (cleared when that node goes away).
    TKVSubData* LastShownDiagramNode = nullptr;
    bool DataNameChangeInProgress = false;

    bool IsReference() const;

    // --- category nodes and report tree ------------------------------------------
    void InitializeDataTree(bool Check);
    TKVBaseData* InsertRootData(const QString& lRootName, int32_t lRootID, const QString& lDataClassName,
                                const QString& lFormClassName, const QString& ParentFormClassName, bool Update);
    void RemoveRootData(const QString& lFormClassName, const QString& ParentFormClassName);
    void InitializeReportTree();
    void InsertRootReport(const QString& lRootName, int32_t lFormNdx, TExpandType lExpandType,
                          const QString& lPrePeriodText, int32_t lBaseID);
    void UpdateReportTree(TDateTime CalcBegin, TDateTime CalcEnd);
    void ClearReport() { FReport.clear(); }
    // The report index of the first entry with that base id, -1 when none.
    int32_t GetReportNdxById(int32_t ID) const;
    int32_t ReportNdxByName(const QString& Text) const;
    TKVReportColl& Report() { return FReport; }
    TReportTreeView& ReportTV() { return FReportTV; }
    std::function<void()> onReportsUpdated;

    // --- results kept in the project file ------------------------------------------
    // What reports keep of this alternative's results in the project file, by name
    // (KeptResultWriters): a reopened project holds no hourly series. Read with the
    // project; they stand for the results while CalcDataChanged() is false.
    QHash<QString, QByteArray>& KeptResults() { return FKeptResults; }

    // --- change flags --------------------------------------------------------------
    // Also true while edits made before the last calculation are still unsaved.
    bool DataChanged() const;
    bool GraphicalChanged() const;
    bool CalcDataChanged() const;
    bool UpdateTimeseries() const;
    // The project was saved (or its changes dealt with): nothing counts as unsaved.
    void ResetDataChanged();
    void ResetGraphicalChanged();
    void ResetUpdateTimeseries();
    void ResetNameSymbolError();
    void ResetCalcDataChanged();
    void ResetModifiedInAlternative();
    void ClearWarningList();
    void BackupDataChanged();
    void RestoreDataChanged(const std::function<void(TKVBaseData*)>& Cb);
    // Empties the data tree; the calculation-side objects drop what they held of it.
    void ClearSingleData();

    // --- status, error and warning lists ------------------------------------------
    void CalcGetStatus();
    void UpdateErrorInAlternatives();
    void UpdateErrorListVisibility();
    bool PopulateErrorlist();
    bool PopulateWarningList();
    void CheckForDublicateUniqueIDs(QStringList* ASl = nullptr);
    QStringList& ErrorList() { return FErrorList; }
    QStringList& WarningList() { return FWarningList; }
    // The timed warning of line Index of WarningList (nullptr for plain lines).
    std::shared_ptr<TWarningItem> WarningItem(int32_t Index) const;
    // Appends the warning lines of an item with their timed warnings.
    void AppendWarnings(TKVBaseData& Item);

    // Renames a node with the cleaned name; false when nothing was renamed.
    // lCheckSameName has no effect.
    bool SetName(TKVSubData* SD, const QString& lName, bool lStartEditAfter, bool lCheckSameName, bool lRenameOnly);

    // --- traversals -----------------------------------------------------------------
    void WeatherSymbolUpdateAnyWhere(uint32_t aOldUID, uint32_t aNewUID, const QString& aOldSymbol,
                                     const QString& aNewSymbol);
    void HandleConversionUnitChange(const QHash<QString, QStringList>& AOldConversionTypes);

    // --- calculating ------------------------------------------------------------------
    bool Calculate();
    bool ReadyForCalculation(bool ADoCheckTimeSeries);
    bool ReadyForCalculationCalc(bool ADoCheckTimeSeries);
    bool CalculateQorn();
    bool CalculateQornNew();
    bool CalculateOPTI();
    // The alternatives' side of showing a report: checks and calculates what the report
    // needs and tells the caller whether to show it.
    TShowReportOutcome ShowReport(const TReportCalcNeeds* F, bool FromNode = true);

    // --- inserted items (UniqueIds.cpp) ------------------------------------------------
    // New ids, name and symbol for an inserted node and its subtree.
    void MakeSubdataUnique(TKVSubData* lSD, bool lCopying);
    void ResetAllUIDs();
    // The category nodes (and the categories below them) take the reference's ids at
    // the same positions; nothing while the reference is current or the root counts
    // differ.
    void SyncMainNodesToReference();
    // True outside a load, or when Uid is already taken in the project.
    bool ResetUIdNeeded(uint32_t Uid) const;
    // During a single-item load: the ids the project had before it.
    std::unique_ptr<QList<uint32_t>> LoadUidList;
    // The ids the reference gave to a loaded item, pre-order, for the other alternatives.
    std::unique_ptr<QList<uint32_t>> Load2UidList;
    int32_t fCount = 0;

    // --- single-item files (SingleItemFiles.cpp) ------------------------------------------------
    // Writes the node with its subtree; the file's items are not marked modified.
    void SaveData(TKVSubData* SD, const QString& Filename);
    // Inserts the file's node under (NewLevel) or beside lSD with fresh ids; nullptr when
    // nothing was inserted. From the reference the load is repeated in the other
    // alternatives with the same ids.
    TKVSubData* LoadData(TKVSubData* lSD, const QString& Filename, bool NewLevel, bool NewData,
                         const QString& lDataClassName, const QString& lFormClassName, bool AIsUpdatingAlternative);

    // --- editing the tree across alternatives (KVMainEditing.cpp) -------------------------
    // What the reference does is done again on the counterparts (same unique id) in the
    // other alternatives unless they are marked modified there; what another alternative
    // does stays there and marks its items modified.
    using TAfterNewDataCB = void (*)(TKVBaseData* Item, TKVSubData* Node, void* Data);
    // The full form; nullptr when lSD is nullptr. lUID 0 draws a random id.
    TKVBaseData* NewData(TKVSubData* lSD, int32_t DType, bool NewLevel, const QString& DefNew, const QString& DefName,
                         const QString& lDataClassName, const QString& lFormClassName, TAfterNewDataCB newDataCB,
                         void* data, bool Silent, bool AddNew, bool lStartEdit, bool lAddGraphical, uint32_t lUID,
                         const QString& ASymbol, const QString& ADataName);
    // Ends editing in every alternative's forms, then the full form (not silent, AddNew).
    TKVBaseData* NewData(TKVSubData* SD, int32_t DType, bool NewLevel, const QString& DefNew, const QString& DefName,
                         const QString& lDataClassName, const QString& lFormClassName,
                         TAfterNewDataCB newDataCB = nullptr, void* data = nullptr);
    // A copy of lSD beside it with new ids and a "_Copy" name; nullptr for a root node.
    // StartRename and ASymbol have no effect.
    TKVSubData* CopyData(TKVSubData* lSD, bool StartRename, TAfterNewDataCB copyDataCb, const QString& ASymbol,
                         bool AIsUpdatingAlternative);
    // A copy of lNewData among lOwnerData's children; CheckName numbers a clashing name.
    TKVSubData* CopyAndInsertData(TKVSubData* lNewData, TKVSubData* lOwnerData, bool CheckName, bool IsMoving);
    // BeforeDeleteCB must be set by the caller; with ISMovingData the counterparts stay
    // and AfterDeleteCB is not called.
    void DelData(TKVSubData* SD, bool ISMovingData);
    // b takes a's index in b's collection, in every alternative that has both.
    void Move(TKVSubData* a, TKVSubData* b);
    // The tree view's expanded state goes into the item.
    void NodeExpanded(TKVSubData* SD, bool Expanded);
    // The node's edit in the modal dialog (when the tree has roots and SD is given);
    // true when the dialog was accepted.
    bool StartEditInDlg(TKVSubData* SD);
    // Carries an item's edit to the counterparts in the other alternatives that are not
    // marked modified there (the RestoreDataChanged callback after an edit); in another
    // alternative the item is marked modified instead.
    void PropagateEditToAlternatives(TKVBaseData* Item);
    // a's index minus b's; 0 when either is nullptr.
    static int32_t Compare(const TKVSubData* a, const TKVSubData* b);
    void CopySubData(TKVSubData* ParentSubData, TKVSubDataColl& SColl);
    void PasteSubData(TKVSubData* ParentSubData, const TKVSubDataColl& SColl);
    bool SetNamesAndId(const QString& lFormClassName, const QString& lDataClassName, int32_t lBaseID,
                       TKVBaseData* BaseData, const TKVBaseData* NewBaseData);
    std::function<void(TKVSubData*)> BeforeDeleteCB;
    std::function<void()> AfterDeleteCB;
    // The node selected after a deletion (the tree view follows it); nullptr for none.
    TKVSubData* SelectedAfterDelete = nullptr;

    // --- files (ProjectFiles.cpp) ------------------------------------------------------
    // One alternative's tree entry (and for myNdx 0 the meta information) into an
    // archive open for writing; this alternative must be current.
    void SaveToZip(TZipFile& zipFile, int32_t myNdx);
    void SaveToZip(TZipEntryList& Entries, int32_t myNdx);
    // This alternative alone with the settings object: a zip name ("...x") or the
    // single-stream form (plain or raw-deflated when read). A failed load is reported,
    // empties this tree and raises EAbort.
    bool LoadSingle(const QString& Filename, TSettings* SettingsToUse, bool Silent);
    void SaveSingle(const QString& Filename, bool forBackup);
    bool LoadSingleFromStream(TStream& Stream);
    void SaveSingleToStream(TStream& Stream);

    TCalculationClass FCalculationClass;
    bool FUpdateAutomatic = true;
    bool FTempStopGetStatus = false;
    bool FFullUpdateTimeseriesFlag = false;
    bool ForceCalulation = false;
    bool NewAlternativeAdded = false;
    bool fCurrentlyShowingReport = false;

private:
    QHash<QString, QByteArray> FKeptResults;
    // Declared first: the data tree goes before the objects that read it.
    TRootDataRegister FRootDataRegister;
    TKVSubDataColl FRoot;
    TKVReportColl FReport;
    TReportTreeView FReportTV;
    QStringList FErrorList;
    QStringList FWarningList;
    std::vector<std::shared_ptr<TWarningItem>> FWarningItems;  // beside FWarningList
    // Edits made before a calculation that the project has not saved yet.
    bool FEditedBeforeCalculation = false;
    bool FGraphicalEditedBeforeCalculation = false;
    void CheckOneAlternative();
    int32_t FCalcDataChangedCount = 0;
    TReferenceRegistry FDataReferenceRegistry;
    // Declared last: the report windows go before the data they show.
    QPointer<QObject> FPageControlRep;
    std::vector<std::unique_ptr<TKVBaseReportForm>> FReportFormsLazy;
};

// The project's alternatives; the first is the reference.
class TKVMainList {
public:
    int32_t Count() const { return int32_t(FItems.size()); }
    TKVMain* Items(int32_t Index) const { return FItems.at(size_t(Index)).get(); }
    TKVMain& Add();
    // Removes and frees the alternative at Index.
    void Delete(int32_t Index);
    void Clear();
    int32_t IndexOf(const TKVMain* Main) const;

    // What the close-without-saving question reads.
    bool DataChanged() const;
    bool GraphicalChanged() const;
    // The project save: every alternative counts as saved.
    void ResetDataChanged();
    void ResetCalcDataChanged();
    void ResetGraphicalChanged();
    void StopEditFormsAll();
    void ClearData(bool deleteBackup);
    void UpdateAndValidateGraphicalComponents();

    // --- project files (ProjectFiles.cpp) ----------------------------------------------
    // Replaces the project by the file's content. A file that cannot be read is
    // reported, leaves every alternative empty and raises EAbort.
    bool Load(const QString& Filename, const TKVMainCreateAlternativeCB& createAltCb, TSettings* SettingsToUse,
              bool Silent);
    // The data fields the last load met and did not know (a newer version's), which a
    // save drops; empty again after a save.
    const QStringList& UnknownDataFieldsRead() const { return FUnknownDataFieldsRead; }
    // The last load's values of known keys that were refused (each line names the item,
    // the key and the value); a save stores the keys' values instead.
    const QStringList& RejectedValuesRead() const { return FRejectedValuesRead; }
    // Writes the whole project; the old file is kept under its ".~" name and the new
    // one replaces it only when completely written.
    void Save(const QString& Filename, bool forBackup);

    // --- auto-backup (ProjectBackup.cpp) ------------------------------------------------
    // Writes "backup<pid>.kxpx" and its text file into the current-project folder when
    // forced or more than a minute after the last one. A lock file next to it is held
    // from the first backup until CloseBackupFiles, also across rewrites.
    void Backup(bool lForce);
    // The first backup of this user in the current-project folder whose program has
    // ended, or "" (also when the folder is not the user's own).
    static QString BackupFileIfExits();
    // The project file name a backup belongs to, from its text file (deleted afterwards).
    static void BackupMetaData(const QString& lBackupName, QStringList& sl);
    // Deletes an abandoned backup with its text and lock files (recovery declined or done).
    static void DiscardBackup(const QString& lBackupName);
    // Deletes this run's backup with its text file and gives up the lock.
    void CloseBackupFiles();
    // Waits until the backup being written (if any) is on disk, or its write has failed;
    // a failure is shown to the user here, on the calling (main) thread.
    void FinishBackupWrite();
    // The buffers of the backup being written (or written last) are freed once it is on
    // disk instead of being kept for the next backup: a calculation that follows holds
    // its results meanwhile, and the next backup after it streams a tree of another size.
    void FreeBackupBuffersWhenWritten();

    TKVMainList();
    ~TKVMainList();
    TKVMainList(const TKVMainList&) = delete;
    TKVMainList& operator=(const TKVMainList&) = delete;

    uint32_t FLastBackupTick = 0;
    int32_t FBackupLockFileHandle = 0;
    QString FCurFilename;

private:
    QStringList FUnknownDataFieldsRead;
    // The last load's values that are no number (NonFiniteValuesRead of each tree).
    QStringList FNonFiniteValuesRead;
    // The last load's refused values (RejectedValuesRead of each tree).
    QStringList FRejectedValuesRead;
    // Adds the last read's unknown data fields to FUnknownDataFieldsRead and, unless
    // Silent, reports them.
    void KeepUnknownDataFields(bool Silent = false);
    // The whole project's archive entries, read from the tree (main thread).
    void ArchiveEntries(TSettings& settings, TZipEntryList& entries);
    void BackupEntries(TZipEntryList& entries);
    // Waits for the backup's writer; the failures it met, shown or not by the caller.
    QStringList JoinBackupWrite();

    std::vector<std::unique_ptr<TKVMain>> FItems;
    QString FBackupName;  // set while this run holds the backup lock
    struct TBackupWrite;
    std::unique_ptr<TBackupWrite> FBackupWrite;  // the backup being written, if any
    QList<QByteArray> FBackupRoom;  // the last backup's tree buffers, for the next one
};

// The one project list of the process and its current alternative. The current
// alternative's register is what CurrentRootDataRegister() answers.
TKVMainList& KVMainList();
TKVMain* CurrentKVMain();
void SetCurrentKVMain(TKVMain* Value);
// A calculation keeps its alternative current for its own code and threads while the
// events it lets through (a person looking at reports and data meanwhile) switch and
// read a current alternative of the windows' own. Hold on the main thread before the
// run, release after it: the run's alternative is current again then (false: nothing
// changed, as it was held already or is not held).
// Windows: the windows' alternative to start with (nullptr: the current one).
bool HoldCurrentKVMainForRun(bool Hold, TKVMain* Windows = nullptr);
// True in the handling of a person's act while a held run waits further down the stack.
bool ActingBesideCalculation();
// The alternative a held run calculates (nullptr when none is held).
TKVMain* RunningKVMain();
// The alternative of the windows: during a held run the one they switched to.
TKVMain* WindowsKVMain();

// A calculation's phase binds the alternative it works on to its thread for its scope:
// CurrentKVMain() there gives it from the thread's own record, without asking which
// thread it is on at every call (the model build asks once per payment evaluation, per
// unit and step), and SetCurrentKVMain() there moves that binding, never the global
// current alternative. On the main thread the binding holds for the calculation's own
// code: a person's act handled while it waits further down the stack sees the windows'
// alternative, as without it. Bindings nest; a null alternative binds nothing.
class TThreadKVMainBinding {
public:
    explicit TThreadKVMainBinding(TKVMain* Alternative);
    ~TThreadKVMainBinding();
    TThreadKVMainBinding(const TThreadKVMainBinding&) = delete;
    TThreadKVMainBinding& operator=(const TThreadKVMainBinding&) = delete;

    struct TRecord {
        TKVMain* Alternative = nullptr;
        bool MainThread = false;
        int Level = 0;  // the main thread's waiting level at the binding
    };

private:
    TRecord FSaved;
};

// The question before a person deletes Node of Alt: the items that use it named, since
// they lose what they use (a market its price series, a unit or a demand its series, a
// payment whose formula names it); none named without an alternative.
QString DeleteQuestion(TKVMain* Alt, TKVSubData& Node);

// Makes an alternative current for a scope and restores the previous one at its end,
// also when an exception passes.
class TCurrentKVMainGuard {
public:
    TCurrentKVMainGuard() : FSaved(CurrentKVMain()) {}
    ~TCurrentKVMainGuard() { SetCurrentKVMain(FSaved); }
    TCurrentKVMainGuard(const TCurrentKVMainGuard&) = delete;
    TCurrentKVMainGuard& operator=(const TCurrentKVMainGuard&) = delete;

private:
    TKVMain* FSaved;
};

// The main window's flags that the data tree reads (owned by the main window).
struct TKVMainWindowState {
    bool PropagatedRename = false;
    bool LoadDataObjectInProgress = false;
    // A node loaded directly (not as the copy into another alternative) is being
    // opened for editing.
    bool LoadDataObjectInProgressFirst = false;
    bool DuringReadProject = false;
    bool CloneDataInProgess = false;
    bool CopyDataInProgess = false;
    bool SyncronizeInProgess = false;
    bool StopFlag = false;  // an unattended run met an error and ends
};
TKVMainWindowState& MainWindowState();

// What the windows layer and the calculation-side register do when the data tree
// changes; every member may stay empty (headless, tests).
struct TDataTreeObservers {
    std::function<void()> RefreshCaption;
    std::function<void()> Terminate;
    // The tree view of the current alternative shows Node: give it Text.
    std::function<void(TKVSubData* Node, const QString& Text)> SetNodeText;
    // Shows Node's item in its data form.
    std::function<void(TKVSubData* Node)> StartEdit;
    // A calculation-side rename hook of the current alternative.
    std::function<void(TDataNameChangeHook Hook, const QString& OldName, const QString& NewName)> DataNameChange;
};
TDataTreeObservers& DataTreeObservers();

// How the economy and environment walks treat an item.
enum class TPaymentKind { ptEconomyBase, ptPayment, ptPaymentGroup, ptEnvironment, ptEnvironmentGroup };

// What the alternatives need of the settings object, the project identification,
// the calculation-side objects, the auto-backup and the main window. Every member may
// stay empty (headless runs, tests); the defaults are those of a new project without
// modules. The project identification and settings members read the current
// alternative's objects.
struct TKVMainHooks {
    // settings object
    std::function<int32_t()> GetSelectedModule;     // 1, 2, 3, 5; -1 none
    std::function<TByteSet()> GetSelectedSubModules;  // {4} with the network option
    std::function<bool()> GetAutoCalc;
    std::function<void(bool)> SetAutoCalc;
    std::function<bool()> GetPVersionDifferSversion;
    std::function<void(bool)> SetPVersionDifferSversion;
    // project identification of the current alternative
    std::function<bool()> MarketModuleSelected;
    std::function<bool()> HasProjectID;
    std::function<bool()> GetCalcDone;
    std::function<void(bool)> SetCalcDone;
    std::function<bool()> DoCalcOneYear;
    std::function<bool()> CalcDoneOneYear;
    std::function<int32_t()> GetOptimizationPeriodLength;
    std::function<void(int32_t)> SetOptimizationPeriodLength;
    // the calculation-side objects of the current alternative
    std::function<void()> UpdateInternalData;     // the register refreshes (0, 0)
    std::function<void()> UpdatePowercurves;
    std::function<void()> SetupStatusEvaluators;  // the formula checks of the status walk
    std::function<void()> FreeStatusEvaluators;
    std::function<void()> SetupCheckEvaluators;   // the readiness check's; may raise
    std::function<void()> FreeCheckEvaluators;
    // providers, weather, full time-series update and demand collation before a run
    std::function<void()> PrepareCalculation;
    // OPTI: remembers/sets back the external conditions' calculation period and tells
    // the number of years calculated
    std::function<void()> SaveCalcPeriod;
    std::function<void()> RestoreCalcPeriod;
    std::function<int32_t()> YearsInCalculation;
    std::function<void()> ClearOptiChangeFlags;  // project id and ext. cond. flags
    std::function<void()> OptiNeedsFullUpdate;   // LastCalculatiedInOptiStr, CalcDone, full update
    std::function<bool()> VersionConversionInprogress;
    std::function<bool()> VersionConversionInprogressDoNotRunCalcstatus;
    // The payment kind of an economy or environment item; without it, items with
    // children are groups and the others payments.
    std::function<TPaymentKind(const TKVBaseData*)> PaymentKind;
    // auto-backup (ClearData(true) removes it itself)
    std::function<void(bool Forced)> Backup;
    // main window
    std::function<void()> SetMainCaption;
    std::function<void()> Refreshdata;
    std::function<void(bool)> ShowErrorList;
    // The export set-up before a report is shown for an export (the report's name);
    // it writes ExportConfig(), whose resolution rExit abandons the export.
    std::function<void(const QString& ReportName)> ShowExportSetup;
    std::function<void()> UpdateErrButton;
    std::function<void(bool)> SetErrButtonVisible;
    std::function<bool()> MainFormVisible;
    std::function<void()> RedrawMainForm;
    std::function<void(const QString&)> ShowMessage;
    std::function<void(const QString&)> ShowErrorDialog;
    std::function<void(bool Busy)> SetBusyCursor;
    std::function<bool()> ForceCalculation;
    // A comparison whose results are missing in Count alternatives that are calculated
    // otherwise (a reopened project): true calculates them again. Unset: true.
    std::function<bool(int32_t Count)> ConfirmCalculationForResults;
    std::function<bool()> ProjectClosing;
    std::function<bool()> TradingIsMainApplication;
    // The main window saves the project under a name the user chooses (a project must
    // not be written over a ".~" copy).
    std::function<void()> SaveProjectAs;
    // The trading module, as the main application, lists that an alternative was saved.
    std::function<void(const QString& Filename)> TradingProjectSaved;
    std::function<void()> KmarktCalculationCancelled;
    std::function<void(TKVMain&)> StopEditForms;
    // A report window of Alt just made: its page (tab not shown) in Alt's report page
    // control, which holds it from then on.
    std::function<void(TKVMain& Alt, QObject* PageControl, int32_t Ndx, TKVBaseReportForm& Form)> AddReportPage;
    std::function<void(TKVMain&)> UpdateGraphical;  // diagram rebuild of one alternative
    std::function<void(TKVMain&)> UpdateTree;       // data tree view rebuild of one alternative
    std::function<QString()> SolverName;
    // The main window's name check of a rename (true: the name may be used).
    std::function<bool(const QString& Name, TKVSubData* SD, bool)> TestNameOK;
    // The data form of the node's form class shows the node.
    std::function<void(TKVSubData* SD)> EditNodeInForm;
    // diagram and overview of the tree edits
    std::function<void(TKVSubData* SD, bool HoldConnectionUpdates)> CreateAndAddGraphicalComponents;
    std::function<void(TKVSubData* SD)> DeleteGraphicalComponents;
    // After an item of Alt went: its lines leave every diagram (and the items at their
    // other ends), whichever window deleted it.
    std::function<void(TKVMain& Alt)> DropLinesOfDeleted;
    // Before SD and the nodes below it are freed: the data forms of Alt leave editing
    // mode (their SetData then writes nothing), those showing SD or a node below it
    // forget their node, and the tree view frees SD's entry.
    std::function<void(TKVMain& Alt, TKVSubData* SD)> ReleaseNodeViews;
    std::function<void(TKVMain&)> ValidateGraphicalComponents;
    // The node's components are checked and its connections redrawn.
    std::function<void(TKVSubData* SD)> ValidateNodeGraphicalComponents;
    std::function<void(TKVSubData* SD)> UpdateOverview;  // nullptr: no item
    // The main window shows (true) or hides the diagram.
    std::function<void(bool aForceOverview)> ShowGraphical;
    // The data tree view of Alt adds an entry for Node (with entries for the nodes below
    // it) below Parent's entry; false when the view does not show Parent (nothing added).
    std::function<bool(TKVMain& Alt, TKVSubData* Parent, TKVSubData* Node)> AddTreeEntry;
    // Selects Node's entry, expanding its parent's entry first when asked, and puts its
    // text into in-place editing when asked.
    std::function<void(TKVMain& Alt, TKVSubData* Node, bool ExpandParent, bool EditText)> SelectTreeEntry;
    // The modal data dialog bound to the node (the item's changed flag is cleared once
    // the dialog shows its data); on OK it has written its data into the item and
    // answers true with the name entered. Without it nothing is edited.
    std::function<bool(TKVSubData* SD, QString& EnteredName)> RunDataDialog;
    // The data form of the node's form class, when there is one, reads and writes its data.
    std::function<void(TKVSubData* SD)> RefreshDataForm;
    std::function<void()> UpdateWarningListVisibility;
    // A panel of the main window's status bar shows a text at a width.
    std::function<void(int32_t Panel, const QString& Text, int32_t Width)> SetStatusBarPanel;
    // An alternative is being destroyed: what other subsystems keep for it goes.
    std::function<void(TKVMain&)> AlternativeDestroyed;
};
TKVMainHooks& KVMainHooks();

// The results a report keeps in the project file, one entry per calculated alternative
// ("Results/<alternative>/<Name>", compressed); Make gives the bytes for the current
// alternative (empty: nothing kept). A file without them reads as before: the report
// then needs the calculation.
struct TKeptResultWriter {
    QString Name;
    std::function<QByteArray(TKVMain& Alt)> Make;
};
std::vector<TKeptResultWriter>& KeptResultWriters();

// The millisecond tick count the auto-backup measures with (32 bits, it wraps);
// replaceable for tests.
extern std::function<uint32_t()> BackupTickCount;

// The ids the reference gave to inserted items (old or new id -> id), kept by the main
// window while a load or copy is carried into the other alternatives; nullptr otherwise.
std::unique_ptr<QHash<uint32_t, uint32_t>>& LoadDictList();

// The class that new alternatives calculate with (a run that does nothing and
// succeeds until the calculation run is registered).
void SetDefaultCalculationClass(TCalculationClass Value);
TCalculationClass DefaultCalculationClass();

// Progress of the status walk over root Index of Count roots, for alternative Alt of
// AltCount: the percentage to show, -1 for none. Copes with more than 90 alternatives.
int32_t CalcGetStatusProgress(int32_t Alt, int32_t AltCount, int32_t Index, int32_t Count, int32_t Quantity);

// The category items of the reference get new unique ids, copied to the same
// positions in the other alternatives (the version conversion needs it).
void RenewRootUniqueIDs();

// "name (solver)", the status caption of a calculation.
QString getStatusMsgCaption(const QString& Name);

// The item types of other subsystems that the tree's rules name.
inline constexpr const char* ReferenceAlternativeName = "Reference";

// Offers to add an electricity market for a fuel (Yes/No); on Yes makes one.
void AskAddMatchingMarket(TKVBaseData* Fuel);

}  // namespace kx
