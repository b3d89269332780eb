// The data tree of an alternative: nodes that own one data item and a collection of
// child nodes, stored with their items in the project file.
#pragma once

#include "document/KVBaseData.h"
#include "document/ObjectStreaming.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace kx {

class TKVSubDataColl;
class TKVMain;

class TKVSubData : public TPersistent, public IDeprecatedDataPropertiesInterface {
    KX_STREAMED_CLASS(TKVSubData)
public:
    TKVSubData();
    ~TKVSubData() override;
    TKVSubData(const TKVSubData&) = delete;
    TKVSubData& operator=(const TKVSubData&) = delete;

    // The collection holding this node, and its parent node (nullptr for a root).
    TKVSubDataColl* Collection() const { return FCollection; }
    TKVSubData* GetOwner() const;
    // The node's sequence number in its collection (the first node added is 0).
    int32_t ID() const { return FID; }

    TKVBaseData* BaseData() const { return FBaseData.get(); }
    // Copies Value into the node's own item; nullptr makes the node forget its item.
    void SetBaseData(const TKVBaseData* Value);
    TKVSubDataColl& SubData() { return *FSubData; }
    const TKVSubDataColl& SubData() const { return *FSubData; }
    void SetSubData(const TKVSubDataColl& Value);

    TKVDataType DataType() const { return FDataType; }
    // Sets up form class, data class (creating the item) and base id of the kind.
    void SetDataType(TKVDataType Value);
    const QString& DataClassName() const { return FDataClassName; }
    // A different name frees the item; a node without item creates one of the named
    // registered class (none when the class is unknown or its constructor raises).
    void SetDataClassName(const QString& Value);
    QString FormClassName;
    int32_t BaseID() const { return FBaseID; }
    void SetBaseID(int32_t Value) { FBaseID = Value; }
    QString SaveVersionData;
    bool SaveName = true;
    bool IsNameStored() const { return SaveName; }
    bool DataChanged = false;
    bool CalcDataChanged = false;
    bool UpdateTimeseries = false;
    // Made by "New" and not yet kept with its editor's OK: its editor's caption says
    // "(Modified)" only once there is something to say (never stored).
    bool Fresh = false;
    int32_t StatusVal = 0;

    QString GetName() const;
    void SetName(const QString& Value);
    bool RenameAllowed();
    TKVSubData* New(int32_t DType, const QString& DefNew, const QString& DefName, const QString& lDataClassName,
                    const QString& lFormClassName, bool AddNew, uint32_t AUID);
    QString MakeNameUnique();

    TKVSubData* GetItemByBaseData(const TKVBaseData* BD);
    // The node that owns the item, from an index of every node's item (no search and no
    // look at the item itself: a caller may hold the address of an item already freed);
    // nullptr when no node owns it.
    static TKVSubData* NodeOfItem(const TKVBaseData* BD);
    TKVBaseData* GetItemByID(uint32_t lID);
    TKVBaseData* GetItemByDataName(const QString& ADataName, const QString& AParent, QString GroupName);
    void DataList(int32_t SubDataType, QList<std::pair<QString, uint32_t>>& SL, bool Level0);
    void GetBDList(QList<TKVBaseData*>& ABDList);
    // Appends the diagram components of this node's item (in link order), then those of
    // the nodes below it, parents first.
    void GetAllGraphicalComponents(QList<TGraphicalComponent*>& ReturnList);
    void GetUniqueIDList(QList<uint32_t>& AUidList);
    // --- ids of inserted items (UniqueIds.cpp) ---------------------------------------
    // New or mapped ids for this node and the children whose ids are taken.
    void ResetUniqueID();
    // Every item below draws a new id; this node's item too unless Start.
    void ResetUID(bool Start);
    // The subtree's items take AUidList's ids in pre-order from the current
    // alternative's fCount on (EListError when the list is too short).
    void ApplyUniqueIDList(const QList<uint32_t>& AUidList);
    void GetDataNameList(QStringList& ADataNameList);
    void GetDataSymbolList(QStringList& ADataSymbolList);

    bool HasBoldData() const;
    bool HasEditableData();
    // Edits the item in the modal data dialog (KVMainHooks().RunDataDialog); on OK the
    // edit reaches the counterparts in the other alternatives. True when accepted.
    bool StartEditInDlg();
    bool IsVisible() const { return FBaseData && FBaseData->IsVisible(); }
    bool NotLevel0() const;

    // --- change flags and status over the subtree -------------------------------
    bool IsDataChanged() const;
    bool IsCalcDataChanged() const;
    // Its editor's caption says "(Modified)": a node below the top with changes not
    // calculated yet; never a fresh one, whatever its kind marks at birth.
    bool ShowsModified() const;
    bool IsUpdateTimeseries() const;
    bool IsGraphicalChanged() const;
    void SetGraphicalChangedAll(bool Value);
    void ResetDataChanged();
    void ResetCalcDataChanged();
    void ResetGraphicalChanged();
    void ResetUpdateTimeseries();
    void ResetModifiedInAlternative();
    void SetModifiedInAlternativeAll(bool Value);
    void ResetNameSymbolError();
    void ClearGraphical();
    void ClearWarningList();
    void BackupDataChanged();
    // Cb sees exactly the items changed since BackupDataChanged.
    void RestoreDataChanged(const std::function<void(TKVBaseData*)>& Cb);
    // 2 no error, 3 an error in the item or below; validates the whole subtree.
    int32_t GetStatus();
    // Appends the item's error (warning) lines to the current alternative's list.
    void PopulateErrorlist();
    void ClearErrorlist() {}
    void PopulateWarningList();
    // The walk of the readiness check below this node.
    bool ReadyForCalculationCalc(bool ADoCheckTimeSeries);
    void GetDeprecatedDataPropertyNames(QStringList& SL) override;
    void ForceSyncronization() {}

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FName;
    TKVDataType FDataType = kdNone;
    std::unique_ptr<TKVBaseData> FBaseData;
    std::unique_ptr<TKVSubDataColl> FSubData;
    QString FDataClassName;
    int32_t FBaseID = 0;
    TKVSubDataColl* FCollection = nullptr;
    int32_t FID = 0;

    void SetNameField(const QString& Value);
    // Frees the item (and takes it out of the index of items).
    void DropBaseData();
    struct TLegacyKeyWalk;
    void WalkLegacyKeys(TLegacyKeyWalk& Walk) const;
    friend class TKVSubDataColl;
};

class TKVSubDataColl : public TCollectionOf<TKVSubData>, public IDeprecatedDataPropertiesInterface {
    KX_STREAMED_CLASS(TKVSubDataColl)
public:
    explicit TKVSubDataColl(TKVSubData* Owner = nullptr) : FOwner(Owner) {}
    TPersistent& AddItem() override;
    TKVSubData* GetOwner() const { return FOwner; }
    TKVSubData& GetItems(int32_t Inx) { return Items(Inx); }
    int32_t IndexOf(const TKVSubData* Node) const;
    // Moves the node at CurIndex to NewIndex (the others keep their order).
    void Move(int32_t CurIndex, int32_t NewIndex);
    void Assign(const TPersistent& Source) override;
    void GetDeprecatedDataPropertyNames(QStringList& SL) override;

    QString AlternativeName;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TKVSubData* FOwner;
    int32_t FNextID = 0;
};

// The calculation-side rename hooks, by the name of the hook.
enum class TDataNameChangeHook {
    EconomyECU,          // TEconomyDataCalc.HandleDataNameChangeECU
    EnergyPlantECU,      // TEnergyPlantCalc.HandleDataNameChangeECU
    EconomyFuel,         // TEconomyDataCalc.HandleDataNameChangeFuel
    EnergyPlantFuel,     // TEnergyPlantCalc.HandleDataNameChangeFuel
    EconomyWeather,      // TEconomyDataCalc.HandleDataNameChangeWeather
    ExtCondWeatherTSF,   // TExtCondCalc.HandleDataNameChangeAllWeatherDataTSF
    EconomyElecMarket,   // TEconomyDataCalc.HandleDataNameChangeElecMarket
    EconomyDemand,       // TEconomyDataCalc.HandleDataNameChangeDemand
    EconomyIndex,        // TEconomyDataCalc.HandleDataNameChangeIndex
    EconomyStorage,      // TEconomyDataCalc.HandleDataNameChangeStorage
};
// The hooks a rename of a node runs, in order.
QList<TDataNameChangeHook> DataNameChangeHooks(const QString& DataClassName, const TKVBaseData* Item);

void RegisterSubDataClasses();

// No calculation can use a NaN: an error line of the item for each streamed number that is
// NaN and each series that holds NaN or INF, naming the item and the key (a project may
// hold them as a person typed or imported them); true when there was one.
bool AddNaNErrors(TKVBaseData& Item);

// Calls f on SD and then on every node below it, parents before their children.
template <class F>
void ForEachNodePreOrder(TKVSubData& SD, F&& f)
{
    f(SD);
    for (int32_t i = 0; i < SD.SubData().Count(); ++i) ForEachNodePreOrder(SD.SubData().Items(i), f);
}

}  // namespace kx
