// The trading set-up of a project as data items: the set-up item of an alternative
// (data level 720) with its notification types and notifications and the automatic
// calculation schedule, the three folders below it, and the traded units, demand groups
// and heat production groups the user adds to them.
#pragma once

#include "document/KVBaseData.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "document/Setting.h"
#include "trading/KmarktNotifications.h"
#include "trading/providers/DataProviderBase.h"
#include "units/PowerCurveData.h"

#include <QtCore/QChar>

#include <memory>
#include <vector>

namespace kx {

class TEnergyPlant;
class TEnergyPlantRes;
class TExtCondWeather;
class TKVBaseData;

KX_ENUM(TKmPrimReserveCalcSetup, kmPrimNoLimit, kmPrimLimitForPos, kmPrimFindBest)
KX_ENUM(TKmDayAheadBidType, kmDABPriceIndep, kmDABPriceDep, kmDABBlockBids)
KX_ENUM(TKmRegEffectCalcType, kmRECTMean, kmRECTMiddle)
KX_ENUM(TKmarktDayType, kmdtNO, kmdtNextDay, kmdtAllDays)
KX_ENUM(TKmarktHourType, kmhtNO, kmhtNextHour, kmhtRestOfDay, kmhtAllHours)

// The extensions of the single-item files of traded units and groups.
inline constexpr const char* KmTradedUnitFileExt = ".trd";
inline constexpr const char* KmDemandGroupFileExt = ".dgr";
inline constexpr const char* KmHeatProdGroupFileExt = ".hpgr";

// A member list: unique ids in which 0 marks an empty slot. A new list holds one empty
// slot; removal never makes it shorter than one element.
namespace KmMembers {
bool Included(const TLongintAr& List, uint32_t Id);
// Appends Id unless the list holds it already.
void Include(TLongintAr& List, uint32_t Id);
// Only when Id occurs: the list rebuilt with max(n - 1, 1) elements, the others moved to
// the front in order, the rest empty slots.
void Remove(TLongintAr& List, uint32_t Id);
// Include or Remove of a member list of Owner; a member (Id not 0) that comes or goes
// marks Owner changed, tidying empty slots does not.
void IncludeMarking(TKVBaseData& Owner, TLongintAr& List, bool lInclude, uint32_t Id);
std::vector<uint32_t> Ids(const TLongintAr& List);
}  // namespace KmMembers

// One row of the automatic calculation schedule.
class TKmarktAutoCalcItem : public TPersistent {
    KX_STREAMED_CLASS(TKmarktAutoCalcItem)
public:
    QString DaysInWeekFilter;
    TDateTime Dt = 0;
    TKmarktHourType IncludePrimaryBids = kmhtNO;
    TDateTime LastDt = 0;
    bool SendAllDays = false;
    bool SendProg = false;
    int32_t Intervals = 0;
    TKmarktDayType SendDayAhead = kmdtNO;
    TKmarktHourType IncludeRegBids = kmhtNO;
    bool SendPrimaryBids = false;
    bool SendRegBids = false;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TKmarktAutoCalcItems : public TCollectionOf<TKmarktAutoCalcItem> {
    KX_PERSISTENT_CLASS()
};

// The trading set-up of an alternative.
class TKaloriMarktData : public TKVBaseData {
    KX_STREAMED_CLASS(TKaloriMarktData)
public:
    TKaloriMarktData();

    // --- the stored settings ---------------------------------------------------------------
    int32_t AutoDataProviderIntervalMinutes() const { return FAutoDataProviderIntervalMinutes; }
    // The interval the provider update runs at: a stored 0 (the set-up never chosen)
    // is the default 15 minutes the window shows.
    int32_t ProviderUpdateIntervalMinutes() const
    {
        return FAutoDataProviderIntervalMinutes > 0 ? FAutoDataProviderIntervalMinutes : 15;
    }
    void SetAutoDataProviderIntervalMinutes(int32_t V) { StoreCalc(FAutoDataProviderIntervalMinutes, V); }
    bool AutoDataProviderUpDateEnabled() const { return FAutoDataProviderUpDateEnabled; }
    void SetAutoDataProviderUpDateEnabled(bool V) { StoreCalc(FAutoDataProviderUpDateEnabled, V); }
    int32_t AutoRecalcIntervalMinutes = 0;
    TKmarktNotificationTypes& NotificationTypes() { return FNotificationTypes; }
    const TKmarktNotificationTypes& NotificationTypes() const { return FNotificationTypes; }
    void SetNotificationTypes(const TKmarktNotificationTypes& V) { FNotificationTypes.Assign(V); }
    TKmarktNotifications& Notifications() { return FNotifications; }
    const TKmarktNotifications& Notifications() const { return FNotifications; }
    void SetNotifications(const TKmarktNotifications& V) { FNotifications.Assign(V); }
    bool AutoRecalcRegulationPower() const { return FAutoRecalcRegulationPower; }
    void SetAutoRecalcRegulationPower(bool V) { StoreCalc(FAutoRecalcRegulationPower, V); }
    bool AutoRecalculationEnabled() const { return FAutoRecalculationEnabled; }
    void SetAutoRecalculationEnabled(bool V) { StoreCalc(FAutoRecalculationEnabled, V); }
    bool AutoSendDayAheadBidding = false;
    bool AutoSendPrimReseveBidding = false;
    bool AutoSendRegultingPowerBidding = false;
    TDateTime DayAheadLastSentTime = 0;
    TDateTime PrimaryLastSentTime = 0;
    TDateTime RegulatingLastSentTime = 0;
    bool ProdPlanToFolderEnabled() const { return FProdPlanToFolderEnabled; }
    void SetProdPlanToFolderEnabled(bool V) { StoreCalc(FProdPlanToFolderEnabled, V); }
    const QString& ProdPlanToFolderPath() const { return FProdPlanToFolderPath; }
    void SetProdPlanToFolderPath(const QString& V) { StoreCalc(FProdPlanToFolderPath, V); }
    QChar ProdPlanToFolderDecimalSeparator() const { return FProdPlanToFolderDecimalSeparator; }
    void SetProdPlanToFolderDecimalSeparator(QChar V) { StoreCalc(FProdPlanToFolderDecimalSeparator, V); }
    QChar ProdPlanToFolderListSeparator() const { return FProdPlanToFolderListSeparator; }
    void SetProdPlanToFolderListSeparator(QChar V) { StoreCalc(FProdPlanToFolderListSeparator, V); }
    int32_t ProdPlanToFolderMaxHourAge() const { return FProdPlanToFolderMaxHourAge; }
    void SetProdPlanToFolderMaxHourAge(int32_t V) { StoreCalc(FProdPlanToFolderMaxHourAge, V); }
    // Legacy ids, read from older files and never written.
    uint32_t TSDelivHeat = 0;
    uint32_t TSUsedHeatProg = 0;
    uint32_t TSPrimPosPrice() const { return FTSPrimPosPrice; }
    void SetTSPrimPosPrice(uint32_t V) { StoreCalc(FTSPrimPosPrice, V); }
    uint32_t TSPrimNegPrice() const { return FTSPrimNegPrice; }
    void SetTSPrimNegPrice(uint32_t V) { StoreCalc(FTSPrimNegPrice, V); }
    uint32_t TSPrimPosProgPrice() const { return FTSPrimPosProgPrice; }
    void SetTSPrimPosProgPrice(uint32_t V) { StoreCalc(FTSPrimPosProgPrice, V); }
    uint32_t TSPrimNegProgPrice() const { return FTSPrimNegProgPrice; }
    void SetTSPrimNegProgPrice(uint32_t V) { StoreCalc(FTSPrimNegProgPrice, V); }
    TKmPrimReserveCalcSetup PrimCalcSetup() const { return FPrimCalcSetup; }
    void SetPrimCalcSetup(TKmPrimReserveCalcSetup V) { StoreCalc(FPrimCalcSetup, V); }
    bool ReceiveUpdateWarning = false;
    TKmarktAutoCalcItems& AutoCalcItems() { return FAutoCalcItems; }
    const TKmarktAutoCalcItems& AutoCalcItems() const { return FAutoCalcItems; }
    void SetAutoCalcItems(const TKmarktAutoCalcItems& V) { FAutoCalcItems.Assign(V); }
    bool AutoCalcRegPowerEnabled = false;
    bool AutoCalcSendPrognosisEnabled = false;
    bool AutoCalcSpotEnabled = false;
    // Lines "<demand kind>;0<delivered series id>;0<prognosis series id>".
    QStringList& TSHistDemandMapList() { return FTSHistDemandMapList; }
    const QStringList& TSHistDemandMapList() const { return FTSHistDemandMapList; }
    void SetTSHistDemandMapList(const QStringList& V) { FTSHistDemandMapList = V; }

    // --- kept while the project is open --------------------------------------------------------
    // 1 over the periods whose bids the user edited by hand, 0 elsewhere.
    TTimeValue UserDefinedDayAhead;
    TTimeValue UserDefinedPrimary;
    // Set after the schedule was edited; read and cleared by the schedule's lookup.
    bool ForceAutoCalcItemsUpdate = false;

    // --- the demand-kind history map -------------------------------------------------------------
    // The first line naming the demand kind anywhere; empty when none.
    QString GetTSHistDemandMapListElement(TDemandType ADemType) const;
    // The series index (external conditions) of the line's delivered / prognosis series;
    // -1 without a line.
    int32_t GetDelivedTSNdxFromEnergyType(TDemandType ADemType) const;
    int32_t GetUsedPrognosisTSNdxFromEnergyType(TDemandType ADemType) const;

    // Always "KaloriMARKT".
    QString GetDataName() const override;
    TStatus GetStatus() override { return stOk; }
    bool IsVisible() const override { return true; }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    int32_t FAutoDataProviderIntervalMinutes = 0;
    bool FAutoDataProviderUpDateEnabled = false;
    TKmarktNotificationTypes FNotificationTypes;
    TKmarktNotifications FNotifications;
    bool FAutoRecalcRegulationPower = false;
    bool FAutoRecalculationEnabled = false;
    bool FProdPlanToFolderEnabled = false;
    QString FProdPlanToFolderPath;
    QChar FProdPlanToFolderDecimalSeparator;
    QChar FProdPlanToFolderListSeparator;
    int32_t FProdPlanToFolderMaxHourAge = 120;
    uint32_t FTSPrimPosPrice = 0, FTSPrimNegPrice = 0, FTSPrimPosProgPrice = 0, FTSPrimNegProgPrice = 0;
    TKmPrimReserveCalcSetup FPrimCalcSetup = kmPrimFindBest;
    TKmarktAutoCalcItems FAutoCalcItems;
    QStringList FTSHistDemandMapList;
};

// The three folders below the set-up item: they only tell the branches apart.
class TKmTradedUnitSubData : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
class TKmDemandGroupSubData : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
class TKmHeatProdGroupSubData : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};

// The scalar settings of a traded unit.
struct TKmTradedUnitData {
    uint32_t TSPlannedElProd = 0;
    uint32_t TSPlannedElProdLastTimeStamp = 0;
    uint32_t DayAheadProvider = 0;
    uint32_t DayAheadProviderItem = 0;
    uint32_t TSHistElProd = 0;
    uint32_t TSHistHeatProd = 0;
    uint32_t RegProvider = 0;
    uint32_t RegProviderItem = 0;
    uint32_t PrimProvider = 0;
    uint32_t PrimProviderItem = 0;
    uint32_t RegReserveProvider = 0;
    uint32_t RegReserveProviderItem = 0;
    TKmDayAheadBidType DayAheadBidType = kmDABBlockBids;
    bool UserDefPriceDep = false;
    QString UserDefPriceDepValue = QStringLiteral("0");
    bool UserDefPriceDepUseFullCapacity = false;
    bool UserDefBlock = false;
    QString UserDefBlockValue = QStringLiteral("0");
    bool SplitBlockBids = false;
    bool ShowPriceInGraph = false;
    bool IgnoreProdPlanChange = false;
    bool PrimaryEnabled = false;
    double PrimPosStand = 0, PrimPosOffer = 0, PrimPosPrice = 0;
    double PrimNegStand = 0, PrimNegOffer = 0, PrimNegPrice = 0;
    bool RegulatingReserveEnabled = false;
    bool RegulatingEnabled = true;
    bool RegulatingUserDef = false;
    QString RegUserDefUpValue = QStringLiteral("0");
    QString RegUserDefDownValue = QStringLiteral("0");
    TKmRegEffectCalcType RegEffectCalcType = kmRECTMean;
    double RegUpMaxDiff = 10.0, RegDownMaxDiff = 10.0;
    double RegUpMinDiff = 0, RegDownMinDiff = 0;
    double RegDownMin = 0;
    bool RegAllowBlowOff = false;
    uint32_t SpecTS = 0;
    double SpecMargin = 0;
    uint32_t HeatBidCurveItem = 0;
};

// A group of the project's energy conversion units traded as one. Its colour is the
// item's colour (pure red for a new unit).
class TKmTradedUnit : public TKVBaseData {
    KX_STREAMED_CLASS(TKmTradedUnit)
public:
    TKmTradedUnit();
    ~TKmTradedUnit() override;

    TKmTradedUnitData FData;

    TLongintAr& KaloUnits() { return FKaloUnits; }
    const TLongintAr& KaloUnits() const { return FKaloUnits; }
    void SetKaloUnits(const TLongintAr& V) { FKaloUnits.Assign(V); }
    QStringList& TSHistMapList() { return FTSHistMapList; }
    const QStringList& TSHistMapList() const { return FTSHistMapList; }
    void SetTSHistMapList(const QStringList& V) { FTSHistMapList = V; }

    // The marking setters (the rest of the settings are plain fields of FData).
    void SetTSPlannedElProd(uint32_t V);
    void SetTSPlannedElProdLastTimeStamp(uint32_t V);
    void SetDayAheadProvider(uint32_t V);
    void SetSplitBlockBids(bool V) { StoreCalc(FData.SplitBlockBids, V); }
    void SetShowPriceInGraph(bool V) { StoreCalc(FData.ShowPriceInGraph, V); }
    void SetIgnoreProdPlanChange(bool V) { StoreCalc(FData.IgnoreProdPlanChange, V); }
    TKmDayAheadBidType DayAheadBidType() const { return FData.DayAheadBidType; }
    void SetDayAheadBidType(TKmDayAheadBidType V) { StoreCalc(FData.DayAheadBidType, V); }
    void SetUserDefPriceDepUseFullCapacity(bool V) { StoreCalc(FData.UserDefPriceDepUseFullCapacity, V); }
    void SetUserDefPriceDep(bool V) { StoreCalc(FData.UserDefPriceDep, V); }
    void SetUserDefPriceDepValue(const QString& V) { StoreCalc(FData.UserDefPriceDepValue, V); }
    void SetUserDefBlock(bool V) { StoreCalc(FData.UserDefBlock, V); }
    void SetUserDefBlockValue(const QString& V) { StoreCalc(FData.UserDefBlockValue, V); }
    void SetRegEffectCalcType(TKmRegEffectCalcType V) { StoreCalc(FData.RegEffectCalcType, V); }
    void SetRegulatingUserDef(bool V) { StoreCalc(FData.RegulatingUserDef, V); }
    void SetRegUserDefUpValue(const QString& V) { StoreCalc(FData.RegUserDefUpValue, V); }
    void SetRegUserDefDownValue(const QString& V) { StoreCalc(FData.RegUserDefDownValue, V); }
    // The plain settings of FData, stored as the marking setters store theirs.
    template <class V>
    void SetSetting(V TKmTradedUnitData::*Field, const V& Value)
    {
        StoreCalc(FData.*Field, Value);
    }
    // Legacy: block bids or not; writing false means price-independent hourly bids.
    bool CalcBlockBids() const { return FData.DayAheadBidType == kmDABBlockBids; }
    void SetCalcBlockBids(bool V) { SetDayAheadBidType(V ? kmDABBlockBids : kmDABPriceIndep); }

    // --- kept while the project is open ------------------------------------------------------
    // The bids of the last runs and as read back from the providers.
    TDayAheadData CalcDayAheadData;
    TDayAheadData PlannedDayAheadData;
    TDayAheadData PlannedProgDayAheadData;
    TPriceAmountData CalcRegUpData, CalcRegDownData;
    TPriceAmountData PlannedRegUpData, PlannedRegDownData;
    TPriceAmountData CalcPrimPosData, CalcPrimNegData;
    TPriceAmountData PlannedPrimPosData, PlannedPrimNegData;
    TPriceAmountData PlannedRegReservePosData, PlannedRegReserveNegData;
    THeatBidCurveItems HeatBidCurve;
    TTimeValue RealizedElProduction;
    TTimeValue CombinedFuelCon;
    double PrimIncome = 0;
    double LastProdPlanVal = -1.0;

    // --- members (walks skip empty slots and units that no longer exist) ------------------------
    // Empty slots count: asking for 0 answers true while a slot is empty.
    bool KaloUnitIncluded(uint32_t lUID) const { return KmMembers::Included(FKaloUnits, lUID); }
    int32_t KaloUnitsCount() const { return FKaloUnits.Count(); }
    void IncludeKaloUnit(bool lInclude, uint32_t lUID);
    // Drops the empty slots.
    virtual void UpdateInternal(TDateTime lStartTime, TDateTime lEndTime);
    // Members in the units' order, unknown ids last and then dropped from the end.
    void SortUnits();
    TEnergyPlantRes* GetFirstEplant() const;
    // The first member exists and consumes electricity (only the first is looked at).
    bool ConsumptionUnit() const;
    bool AnyPriceIndependent() const;
    bool AnyWithProdType(TPowerValue lProdType, int32_t AFuelNdx) const;
    double CombinedMaxElProd(TDateTime lDT) const;
    double CombinedMaxElCons(TDateTime lDT) const;
    bool PlantOperational(TDateTime Time) const;
    // Sets the members' run flag of a regulating hour; the stored setting is left alone.
    void SetRegBlowOffOnUnits(bool enable);
    // Block bids only: members that are not price-independent run at least 3 hours and
    // change load at most every 3 steps while the bids are made; the old values are kept.
    void SetMinTimeForBlockBid(std::vector<float>& oldVals, std::vector<float>& oldUnitChangeVals);
    void SetMinTimeFromOldVals(const std::vector<float>& oldVals, const std::vector<float>& oldUnitChangeVals);
    TDataProviderBaseData* GetDayAheadProvider() const;
    bool IsUserDefinedDayAheadBid() const;
    QString DayAheadBidTypeStr() const;
    // Sets the type whose display text is exactly Val; any other text changes nothing.
    void SetDayAheadBidTypeFromStr(const QString& Val);
    bool HasHistory(const QString& AEnergyType) const;
    TExtCondWeather* HistoryTS(const QString& AEnergyType) const;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    // The members whose units exist, in list order.
    std::vector<TEnergyPlant*> ExistingMembers() const;
    std::vector<std::pair<int32_t, TEnergyPlant*>> ExistingMembersAt() const;
    double CombinedMaxEl(bool Consuming) const;

    TLongintAr FKaloUnits{1};
    QStringList FTSHistMapList;
};

// The display texts of the day-ahead bid types.
QString KmDayAheadBidTypeText(TKmDayAheadBidType Type);

// A production unit's electric capacity (production, or consumption with Consuming) at
// the first load point of its first state, in the settings' electricity unit: the
// classic electricity column where it holds a number, else the electricity carrier's
// output (input) of the load point as the unit editor stores it. A value given as a
// formula is only known while a calculation evaluates it: 0.
double UnitElCapacity(const TEnergyPlant& Unit, bool Consuming);

struct TKmDemandGroupData {
    bool Selected = false;
    bool StoreDuringCalc = false;
    uint32_t TSUid = 0;
};

// A group of the project's demands whose prognosis a provider delivers.
class TKmDemandGroup : public TKVBaseData {
    KX_STREAMED_CLASS(TKmDemandGroup)
public:
    TKmDemandGroup();
    TKmDemandGroupData FData;
    void SetSelected(bool V) { StoreCalc(FData.Selected, V); }
    void SetStoreDuringCalc(bool V) { StoreCalc(FData.StoreDuringCalc, V); }
    void SetTSUid(uint32_t V) { StoreCalc(FData.TSUid, V); }
    TLongintAr& Demands() { return FDemands; }
    const TLongintAr& Demands() const { return FDemands; }
    void SetDemands(const TLongintAr& V) { FDemands.Assign(V); }
    bool DemandIncluded(uint32_t lUID) const { return KmMembers::Included(FDemands, lUID); }
    void IncludeDemand(bool lInclude, uint32_t lUID);
    virtual void UpdateInternal(TDateTime lStartTime, TDateTime lEndTime);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TLongintAr FDemands{1};
};

// A group of production units.
class TKmHeatProdGroup : public TKVBaseData {
    KX_STREAMED_CLASS(TKmHeatProdGroup)
public:
    TKmHeatProdGroup();
    TLongintAr& Units() { return FUnits; }
    const TLongintAr& Units() const { return FUnits; }
    void SetUnits(const TLongintAr& V) { FUnits.Assign(V); }
    bool UnitIncluded(uint32_t lUID) const { return KmMembers::Included(FUnits, lUID); }
    void IncludeUnit(bool lInclude, uint32_t lUID);
    virtual void UpdateInternal(TDateTime lStartTime, TDateTime lEndTime);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TLongintAr FUnits{1};
};

// The set-up classes by name, for the project's streams.
void RegisterKaloriMarktDataClasses();
void UnregisterKaloriMarktDataClasses();

}  // namespace kx
