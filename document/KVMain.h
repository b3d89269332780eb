// The alternative as far as the data tree needs it: its root collection, the queries
// of its data, the project list with the current alternative, the main window's flags
// that the tree operations read, and the observers that windows and calculation-side
// objects install. The full alternative and project list build on this.
#pragma once

#include "document/KVSubData.h"
#include "document/ReferenceRegistry.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kx {

class TKVMain {
public:
    TKVMain();
    ~TKVMain();
    TKVMain(const TKVMain&) = delete;
    TKVMain& operator=(const TKVMain&) = delete;

    TKVSubDataColl& Root() { return FRoot; }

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

    QString GetAltName() const { return FRoot.AlternativeName; }
    QString GetName() const { return GetAltName(); }
    void SetAltName(const QString& Value) { FRoot.AlternativeName = Value; }

    // Told when an item's calculation-relevant data changed.
    void HandleCalcDataChanged() { ++FCalcDataChangedCount; }
    int32_t CalcDataChangedCount() const { return FCalcDataChangedCount; }

    TReferenceRegistry& DataReferenceRegistry() { return FDataReferenceRegistry; }
    // SD nullptr: clear the registry and walk the whole tree.
    void SetupDataReferenceRegistry(TKVSubDataColl* SD = nullptr);

    // The node last shown in the diagram (cleared when that node goes away).
    TKVSubData* LastShownDiagramNode = nullptr;
    bool DataNameChangeInProgress = false;

private:
    TKVSubDataColl FRoot;
    int32_t FCalcDataChangedCount = 0;
    TReferenceRegistry FDataReferenceRegistry;
};

// The project's alternatives; the first is the reference.
class TKVMainList {
public:
    int32_t Count() const { return int32_t(FItems.size()); }
    TKVMain* Items(int32_t Index) const { return FItems.at(size_t(Index)).get(); }
    TKVMain& Add();
    void Clear();
    int32_t IndexOf(const TKVMain* Main) const;

private:
    std::vector<std::unique_ptr<TKVMain>> FItems;
};

// The one project list of the process and its current alternative.
TKVMainList& KVMainList();
TKVMain* CurrentKVMain();
void SetCurrentKVMain(TKVMain* Value);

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

// The item types of other subsystems that the tree's rules name.
inline constexpr const char* ReferenceAlternativeName = "Reference";

}  // namespace kx
