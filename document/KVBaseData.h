// The base of every data item of a project: identity, name, description, colour,
// connections and diagram links, change flags, error and warning lists, and the store
// of values read from keys that older versions wrote.
#pragma once

#include "document/KVBaseDataTypes.h"
#include "document/KVConnection.h"
#include "document/LegacyKeys.h"
#include "document/ObjectStreaming.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

class TKVBaseData;
class TTimeValue;

// Items bound to one site.
class ISiteBasedData {
public:
    virtual ~ISiteBasedData() = default;
    virtual uint32_t GetSiteID() const = 0;
    virtual void SetSiteID(uint32_t Value) = 0;
};

// One timed warning.
struct TWarningItem {
    QString WarningStr;
    QString AltName;
    TDateTime WarningTime = 0;
    int32_t WarningID = -1;
    std::function<void()> GoToWarningEvent;
};


using TBaseDataClass = const TClassInfo*;

class TKVBaseData : public TPersistent {
    KX_STREAMED_CLASS(TKVBaseData)
public:
    TKVBaseData();
    ~TKVBaseData() override;
    TKVBaseData(const TKVBaseData&) = delete;
    TKVBaseData& operator=(const TKVBaseData&) = delete;

    void DefineProperties(TFiler& Filer) override;

    // --- virtual hooks ---------------------------------------------------------
    virtual bool GetUpdateTimeseries() const { return FUpdateTimeseries; }
    virtual void SetUpdateTimeseries(bool Value) { FUpdateTimeseries = Value; }
    // Name and symbol check; descendants add their own checks.
    virtual TStatus GetStatus();
    virtual bool GetCalcChanged() const { return FCalcChanged; }
    virtual void SetCalcChanged(bool Value);
    virtual bool GetChanged() const { return FChanged; }
    // Stores the flag and moves ModifiedTime to now (also for False).
    virtual void SetChanged(bool Value);
    virtual bool GetGraphicalChanged() const { return FGraphicalChanged; }
    virtual void SetGraphicalChanged(bool Value);
    virtual int32_t GetSubDataType() const { return FSubDataType; }
    virtual QString GetDataName() const { return FDataName; }
    virtual void SetDataName(const QString& Value);
    virtual void Initialize(int32_t DType);
    virtual void ClearGraphical();
    virtual void PreSetData() {}
    virtual void PostSetData() {}
    virtual void HandleSiteDataIdChange(uint32_t, uint32_t, const QString&, const QString&) {}
    virtual void HandleWeatherDataIdChange(uint32_t, uint32_t, const QString&, const QString&) {}
    virtual void HandleFuelDataIdChange(uint32_t, uint32_t, const QString&, const QString&) {}
    virtual void HandleDemandDataIdChange(uint32_t, uint32_t, const QString&, const QString&) {}
    virtual void HandleECUDataIdChange(uint32_t, uint32_t, const QString&, const QString&) {}
    virtual void HandleElMarketDataIdChange(uint32_t, uint32_t, const QString&, const QString&) {}
    // Unit name -> the conversion types valid before a change of the units settings.
    virtual void HandleConversionUnitChange(const QHash<QString, QStringList>& /*AOldConversionTypes*/) {}
    virtual bool IsVisible() const { return true; }
    virtual void GetMyUsedTSList(bool /*All*/) { FMyUsedTSList.clear(); }
    virtual void GetMyUsedDemandList() { FMyUsedDemandList.clear(); }
    virtual bool IsCopyRestricted() const { return false; }
    // Called on a copy made in the project (after its new id and name), before its
    // diagram symbols are made: what must differ from the original.
    virtual void CopiedInProject() {}
    // Another item of the alternative (of DataClassName) was copied: an item that names
    // the original (a payment's select list) names the copy beside it.
    virtual void HandleItemCopied(const QString& /*DataClassName*/, const QString& /*OriginalName*/,
                                  const QString& /*CopyName*/)
    {
    }
    // The items this one refers to; the caller owns the list (not the items).
    virtual QList<TKVBaseData*> GetReferencesToOtherBaseData() { return {}; }
    // One of the item's formulas names DataName as an argument of a list ("Input(A;B;Gas)"
    // names B): the formula fails once no item is called so.
    virtual bool NamesInFormula(const QString& /*DataName*/) const { return false; }
    virtual std::vector<TFuelColorPair> GetInputFuels() { return {}; }
    virtual std::vector<TFuelColorPair> GetOutputFuels() { return {}; }
    // The legacy keys of the item's class; descendants call the base and add theirs.
    // A list per class, not per item: a data tree asks one item of each class.
    virtual void GetDeprecatedDataPropertyNames(QStringList& SL) const;

    // --- operations ------------------------------------------------------------
    void ErrorlistAdd(const QString& Astr, const QString& Astr2 = QString(), const QString& Astr3 = QString());
    void WarninglistAdd(const QString& Astr, const QString& Astr2 = QString(), const QString& Astr3 = QString());
    void WarninglistAddWithTime(const QString& WarningStr, std::shared_ptr<TWarningItem> WarningItem = nullptr);
    // The first character of the name (or symbol) that the naming rule refuses, 'A' when none.
    QChar IllegalCharacterInName(bool AIsSymbol);
    // AData becomes a copy of this item (through an object stream) with unique id 1.
    void CloneBaseData(TKVBaseData& AData);
    void SetColorFromComponentLegacyColors(const TKVBaseData& LegacyData);
    QVariant GetDeprecatedPropertyValue(const QString& PropertyName) const;
    void SetDeprecatedPropertyValue(const QString& PropertyName, const QVariant& Value);

    int32_t Color() const;
    void SetColor(int32_t Value);
    int32_t RawColor() const { return FColor; }
    int32_t ColorIndex() const { return FColorIndex; }
    void SetColorIndex(int32_t Value) { FColorIndex = Value; }

    uint32_t UniqueID() const { return FUniqueID; }
    // 0 draws a new id: never 0 and never one that a live item already has.
    void SetUniqueID(uint32_t Value);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value);
    TDateTime ModifiedTime() const { return FModifiedTime; }
    void SetModifiedTime(TDateTime Value) { FModifiedTime = Value; }
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value) { FExpanded = Value; }
    bool ShowAsTimeSeries() const { return FShowAsTimeSeries; }
    void SetShowAsTimeSeries(bool Value) { FShowAsTimeSeries = Value; }
    bool RestrictedData() const { return FRestrictedData; }
    void SetRestrictedData(bool Value) { FRestrictedData = Value; }
    bool TradeSubstData() const { return FTradeSubstData; }
    void SetTradeSubstData(bool Value) { FTradeSubstData = Value; }
    bool ModifiedInAlternative() const { return FModifiedInAlternative; }
    void SetModifiedInAlternative(bool Value);
    TMiscFlags MiscFlags() const { return FMiscFlags; }
    void SetMiscFlags(TMiscFlags Value) { FMiscFlags = Value; }

    QStringList& ErrorList() { return FErrorList; }
    QStringList& WarningList() { return FWarningList; }
    // The warning item of line Index (nullptr for plain lines).
    std::shared_ptr<TWarningItem> WarningItem(int32_t Index) const;
    void ClearWarnings();
    // Deletes every warning line equal to one of Lines (with its item).
    void RemoveWarningLines(const QStringList& Lines);

    TKVConnectionCollection& Connections() { return FConnections; }
    TKVGraphComponentCollection& GetPrimaryGraphComponents() { return FPrimaryGraphicalComponents; }
    TKVGraphComponentCollection& SecondaryGraphComponents() { return FSecondaryGraphicalComponents; }
    QList<TKVBaseData*>& MyUsedTSList() { return FMyUsedTSList; }
    QList<TKVBaseData*>& MyUsedDemandList() { return FMyUsedDemandList; }

    bool TradeEnabled = true;
    int32_t StatusVal = 0;
    QString NameOrSymbolError;
    TTimeValue* MyTimeSeriesInput = nullptr;
    bool AddedInAlternative = false;
    bool RefHasDeletedInAlternative = false;
    TStatus StatusSpecial = stOk;
    bool BackupChanged = false;
    // The modification time before an edit dialog; an item the dialog left unchanged
    // gets it back.
    TDateTime BackupModifiedTime = 0;
    QString MyParent;
    uint32_t MyParentID = 0;
    int32_t MyTag = 0;
    TDateTime ACalcTSLastUpdatedDt = 0;

protected:
    void AssignTo(TPersistent& Dest) const override;
    // The base's own fields alone (identity, name, description, flags, colour), for
    // descendants whose copy must not run their setters (AssignTo also copies every
    // declared property of the descendants through them).
    void AssignBaseFieldsTo(TKVBaseData& Dest) const;
    // A setter's body: stores a changed value and marks the item calculation-changed
    // (a NaN never equals itself, so it is always stored).
    template <class V>
    void StoreCalc(V& Field, const V& Value)
    {
        if (Field == Value) return;
        Field = Value;
        SetCalcChanged(true);
    }

private:
    TDateTime FModifiedTime = 0;
    QString FDataName;
    uint32_t FUniqueID = 0;
    int32_t FSubDataType = -1;
    bool FExpanded = false;
    QString FDescription;
    QStringList FErrorList;
    bool FRestrictedData = false;
    bool FTradeSubstData = false;
    bool FModifiedInAlternative = false;
    TMiscFlags FMiscFlags;
    QStringList FWarningList;
    std::vector<std::shared_ptr<TWarningItem>> FWarningItems;  // parallel to FWarningList
    QList<TKVBaseData*> FMyUsedTSList, FMyUsedDemandList;
    int32_t FColor = 0;
    int32_t FColorIndex = 0;
    std::unique_ptr<TDeprecatedValueStore> FDeprecatedPropertyValueList;
    bool FChanged = true;
    bool FUpdateTimeseries = false;
    bool FCalcChanged = false;
    bool FGraphicalChanged = false;
    bool FShowAsTimeSeries = false;
    TKVConnectionCollection FConnections{this};
    TKVGraphComponentCollection FPrimaryGraphicalComponents{this};
    TKVGraphComponentCollection FSecondaryGraphicalComponents{this};

    void StoreUniqueID(uint32_t Value);
    void AddWarningLine(const QString& Line, std::shared_ptr<TWarningItem> Item);
};

// The weather series, demands and index series carry a formula symbol: the streamed
// string property "Symbol" of their class. Formulas and command files address those
// items by it, so inserted items get unique symbols too.
bool IsSymbolDataClass(const QString& DataClassName);
// The item's symbol; empty when its class has none.
QString GetItemSymbol(const TKVBaseData& Item);
// Stores the symbol through the property's setter (the class's SetSymbol); false when
// the item's class has no symbol.
bool SetItemSymbol(TKVBaseData& Item, const QString& Value);

// True while a live data item holds Id (ids of items being destroyed are released).
bool UniqueIDInUse(uint32_t Id);
// The generator behind new ids: tests may fix its seed.
void SeedUniqueIDGenerator(uint64_t Seed);

void RegisterBaseDataClasses();

}  // namespace kx
