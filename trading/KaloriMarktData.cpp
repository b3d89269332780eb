/*
 * Holds the trading set-up: the general options with the calculation schedule, the traded units
 * with their bids, and the groups of demands and of units. Units and series are kept as ids and
 * looked up in the calculation objects on use, so a lookup can end in null or -1. Member lists go
 * through shared helpers that leave a 0 as placeholder when the last member is removed and mark
 * the owner as changed for real changes alone. The set-up item, the traded units and the groups
 * copy themselves field by field to exactly their own class, so a new field needs a line there as
 * well as in the property declaration.
 */
#include "trading/KaloriMarktData.h"

#include "document/ConversionUnits.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/providers/DataProviderCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TKmarktAutoCalcItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TKmarktAutoCalcItems, TCollection)
KX_DEFINE_PERSISTENT_CLASS(TKaloriMarktData, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TKmTradedUnitSubData, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TKmDemandGroupSubData, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TKmHeatProdGroupSubData, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TKmTradedUnit, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TKmDemandGroup, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TKmHeatProdGroup, TKVBaseData)

namespace {
// The context name is part of the lookup key, so it must match the one in the translation files; a
// text without a translation comes back unchanged.
QString SetupTr(const char* S)
{
    return QCoreApplication::translate("KaloriMarktData", S);
}
}  // namespace

// --- member lists ----------------------------------------------------------------------------

namespace KmMembers {

// Ids are kept as signed numbers; the cast back lets ids above 2147483647 match too.
bool Included(const TLongintAr& List, uint32_t Id)
{
    for (int32_t i = 0; i < List.Count(); ++i)
        if (uint32_t(List[i]) == Id) return true;
    return false;
}

// Appends by setting the item at index Count, and does nothing for an id already present, so it
// adds no duplicates.
void Include(TLongintAr& List, uint32_t Id)
{
    if (!Included(List, Id)) List.SetItem(List.Count(), int32_t(Id));
}

// Shortens the list by one place but keeps at least one: {5, 7, 9} without 7 becomes {5, 9}, and
// {7} without 7 becomes {0}. If the id occurs twice, the place left over at the end holds 0: {7,
// 7, 9} becomes {9, 0}.
void Remove(TLongintAr& List, uint32_t Id)
{
    if (!Included(List, Id)) return;
    const int32_t n = List.Count();
    std::vector<int32_t> kept(size_t(std::max(n - 1, 1)), 0);
    size_t at = 0;
    for (int32_t i = 0; i < n; ++i)
        if (uint32_t(List[i]) != Id && at < kept.size()) kept[at++] = List[i];
    List.SetCount(int32_t(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) List.SetItem(int32_t(i), kept[i]);
}

// Membership is read before the change, so adding a present member or removing an absent one does
// not mark the owner. Id 0, the placeholder, never marks it; the UpdateInternal methods use this
// to drop a placeholder quietly.
void IncludeMarking(TKVBaseData& Owner, TLongintAr& List, bool lInclude, uint32_t Id)
{
    const bool was = Id != 0 && Included(List, Id);
    if (lInclude)
        Include(List, Id);
    else
        Remove(List, Id);
    if (Id != 0 && was != lInclude) Owner.SetCalcChanged(true);
}

std::vector<uint32_t> Ids(const TLongintAr& List)
{
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < List.Count(); ++i) ids.push_back(uint32_t(List[i]));
    return ids;
}

}  // namespace KmMembers

// --- the schedule --------------------------------------------------------------------------------

void TKmarktAutoCalcItem::DeclareProperties(TPropertyDecl<TKmarktAutoCalcItem>& p)
{
    using T = TKmarktAutoCalcItem;
    p.Prop("DaysInWeekFilter", &T::DaysInWeekFilter);
    p.Prop("Dt", &T::Dt);
    p.Prop("IncludePrimaryBids", &T::IncludePrimaryBids);
    p.Prop("LastDt", &T::LastDt);
    p.Prop("SendAllDays", &T::SendAllDays);
    p.Prop("SendProg", &T::SendProg);
    p.Prop("Intervals", &T::Intervals);
    p.Prop("SendDayAhead", &T::SendDayAhead);
    p.Prop("IncludeRegBids", &T::IncludeRegBids);
    p.Prop("SendPrimaryBids", &T::SendPrimaryBids);
    p.Prop("SendRegBids", &T::SendRegBids);
}

void TKmarktAutoCalcItem::AssignTo(TPersistent& Dest) const
{
    // The values are copied through the declared properties, so a field missing from the
    // declaration above does not travel.
    if (dynamic_cast<TKmarktAutoCalcItem*>(&Dest))
        CopyProperties(*this, Dest);
    else
        TPersistent::AssignTo(Dest);
}

// --- the set-up item ---------------------------------------------------------------------------

void TKaloriMarktData::DeclareProperties(TPropertyDecl<TKaloriMarktData>& p)
{
    using T = TKaloriMarktData;
    p.Prop("AutoDataProviderIntervalMinutes", &T::FAutoDataProviderIntervalMinutes,
           &T::SetAutoDataProviderIntervalMinutes);
    p.Prop("AutoDataProviderUpDateEnabled", &T::FAutoDataProviderUpDateEnabled, &T::SetAutoDataProviderUpDateEnabled);
    p.Prop("AutoRecalcIntervalMinutes", &T::AutoRecalcIntervalMinutes);
    p.Prop("NotificationTypes", &T::FNotificationTypes);
    p.Prop("Notifications", &T::FNotifications);
    p.Prop("AutoRecalcRegulationPower", &T::FAutoRecalcRegulationPower, &T::SetAutoRecalcRegulationPower);
    p.Prop("AutoRecalculationEnabled", &T::FAutoRecalculationEnabled, &T::SetAutoRecalculationEnabled);
    p.Prop("AutoSendDayAheadBidding", &T::AutoSendDayAheadBidding);
    p.Prop("AutoSendPrimReseveBidding", &T::AutoSendPrimReseveBidding);
    p.Prop("AutoSendRegultingPowerBidding", &T::AutoSendRegultingPowerBidding);
    p.Prop("DayAheadLastSentTime", &T::DayAheadLastSentTime);
    p.Prop("PrimaryLastSentTime", &T::PrimaryLastSentTime);
    p.Prop("RegulatingLastSentTime", &T::RegulatingLastSentTime);
    p.Prop("ProdPlanToFolderEnabled", &T::FProdPlanToFolderEnabled, &T::SetProdPlanToFolderEnabled);
    p.Prop("ProdPlanToFolderPath", &T::FProdPlanToFolderPath, &T::SetProdPlanToFolderPath);
    p.Prop("ProdPlanToFolderDecimalSeparator", &T::FProdPlanToFolderDecimalSeparator,
           &T::SetProdPlanToFolderDecimalSeparator);
    p.Prop("ProdPlanToFolderListSeparator", &T::FProdPlanToFolderListSeparator, &T::SetProdPlanToFolderListSeparator);
    p.Prop("ProdPlanToFolderMaxHourAge", &T::FProdPlanToFolderMaxHourAge, &T::SetProdPlanToFolderMaxHourAge);
    p.Prop("TSDelivHeat", &T::TSDelivHeat).Stored(false);
    p.Prop("TSUsedHeatProg", &T::TSUsedHeatProg).Stored(false);
    p.Prop("TSPrimPosPrice", &T::FTSPrimPosPrice, &T::SetTSPrimPosPrice);
    p.Prop("TSPrimNegPrice", &T::FTSPrimNegPrice, &T::SetTSPrimNegPrice);
    p.Prop("TSPrimPosProgPrice", &T::FTSPrimPosProgPrice, &T::SetTSPrimPosProgPrice);
    p.Prop("TSPrimNegProgPrice", &T::FTSPrimNegProgPrice, &T::SetTSPrimNegProgPrice);
    p.Prop("PrimCalcSetup", &T::FPrimCalcSetup, &T::SetPrimCalcSetup);
    p.Prop("ReceiveUpdateWarning", &T::ReceiveUpdateWarning);
    p.Prop("AutoCalcItems", &T::FAutoCalcItems);
    p.Prop("AutoCalcRegPowerEnabled", &T::AutoCalcRegPowerEnabled);
    p.Prop("AutoCalcSendPrognosisEnabled", &T::AutoCalcSendPrognosisEnabled);
    p.Prop("AutoCalcSpotEnabled", &T::AutoCalcSpotEnabled);
    p.Prop("TSHistDemandMapList", &T::FTSHistDemandMapList);
}

TKaloriMarktData::TKaloriMarktData()
    : FProdPlanToFolderDecimalSeparator(FormatSettings().DecimalSeparator),
      FProdPlanToFolderListSeparator(FormatSettings().ListSeparator)
{
    // Each series gets an entry of value 0 at time 0, so it is not empty from the start.
    UserDefinedDayAhead.InsertTimeValue(0, 0);
    UserDefinedPrimary.InsertTimeValue(0, 0);
    InitNotificationTypes(FNotificationTypes);
    // The notifications refer to the type list of this same object, so the list has to stay in
    // place as long as they use it.
    FNotifications.FTypes = &FNotificationTypes;
}

QString TKaloriMarktData::GetDataName() const
{
    return QStringLiteral("KaloriMARKT");
}

// A destination of another class, a derived one included, is handed to the base class instead of
// receiving these fields.
void TKaloriMarktData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TKaloriMarktData*>(&Dest);
    if (!d || &d->ClassType() != &ClassType()) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    // The destination keeps its export separators (they follow its user's settings).
    const QChar decimal = d->FProdPlanToFolderDecimalSeparator;
    const QChar list = d->FProdPlanToFolderListSeparator;
    d->FAutoDataProviderIntervalMinutes = FAutoDataProviderIntervalMinutes;
    d->FAutoDataProviderUpDateEnabled = FAutoDataProviderUpDateEnabled;
    d->AutoRecalcIntervalMinutes = AutoRecalcIntervalMinutes;
    d->FNotificationTypes.Assign(FNotificationTypes);
    d->FNotifications.Assign(FNotifications);
    d->FAutoRecalcRegulationPower = FAutoRecalcRegulationPower;
    d->FAutoRecalculationEnabled = FAutoRecalculationEnabled;
    d->AutoSendDayAheadBidding = AutoSendDayAheadBidding;
    d->AutoSendPrimReseveBidding = AutoSendPrimReseveBidding;
    d->AutoSendRegultingPowerBidding = AutoSendRegultingPowerBidding;
    d->DayAheadLastSentTime = DayAheadLastSentTime;
    d->PrimaryLastSentTime = PrimaryLastSentTime;
    d->RegulatingLastSentTime = RegulatingLastSentTime;
    d->FProdPlanToFolderEnabled = FProdPlanToFolderEnabled;
    d->FProdPlanToFolderPath = FProdPlanToFolderPath;
    d->FProdPlanToFolderMaxHourAge = FProdPlanToFolderMaxHourAge;
    d->TSDelivHeat = TSDelivHeat;
    d->TSUsedHeatProg = TSUsedHeatProg;
    d->FTSPrimPosPrice = FTSPrimPosPrice;
    d->FTSPrimNegPrice = FTSPrimNegPrice;
    d->FTSPrimPosProgPrice = FTSPrimPosProgPrice;
    d->FTSPrimNegProgPrice = FTSPrimNegProgPrice;
    d->FPrimCalcSetup = FPrimCalcSetup;
    d->ReceiveUpdateWarning = ReceiveUpdateWarning;
    d->FAutoCalcItems.Assign(FAutoCalcItems);
    d->AutoCalcRegPowerEnabled = AutoCalcRegPowerEnabled;
    d->AutoCalcSendPrognosisEnabled = AutoCalcSendPrognosisEnabled;
    d->AutoCalcSpotEnabled = AutoCalcSpotEnabled;
    d->FTSHistDemandMapList = FTSHistDemandMapList;
    d->UserDefinedDayAhead.Assign(UserDefinedDayAhead);
    d->UserDefinedPrimary.Assign(UserDefinedPrimary);
    d->FProdPlanToFolderDecimalSeparator = decimal;
    d->FProdPlanToFolderListSeparator = list;
    AssignBaseFieldsTo(*d);
}

// Returns the first line that contains the demand type's name anywhere in its text, upper and
// lower case kept apart. Without such a line the result is empty, which the index functions below
// turn into -1.
QString TKaloriMarktData::GetTSHistDemandMapListElement(TDemandType ADemType) const
{
    const QString kind = EnumInfo<TDemandType>().Name(ADemType);
    for (const QString& line : FTSHistDemandMapList)
        if (line.contains(kind)) return line;
    return QString();
}

namespace {
// The series index of a field of the map line ("0" + id); -1 without a line. A line
// without the field is the caller's range error.
int32_t MapLineSeriesNdx(const QString& Line, int32_t Field)
{
    if (Line.isEmpty()) return -1;
    const QStringList parts = Line.split(QLatin1Char(';'));
    if (Field >= parts.size())
        throw ERangeError(QStringLiteral("The history map line \"%1\" has no field %2").arg(Line).arg(Field + 1));
    // The digits are read as a decimal number, so the leading zero does not matter: "0123" gives
    // 123. Text that is no number gives 0.
    const uint32_t id = parts[Field].toUInt();
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->UIDToNdxWeather(id) : -1;
}
}  // namespace

// Fields count from 0 and are separated by semicolons: in "kind;0123;0456" field 1 gives the
// delivered series 123, and field 2, read by the next method, the prognosis series 456.
int32_t TKaloriMarktData::GetDelivedTSNdxFromEnergyType(TDemandType ADemType) const
{
    return MapLineSeriesNdx(GetTSHistDemandMapListElement(ADemType), 1);
}

int32_t TKaloriMarktData::GetUsedPrognosisTSNdxFromEnergyType(TDemandType ADemType) const
{
    return MapLineSeriesNdx(GetTSHistDemandMapListElement(ADemType), 2);
}

// --- traded units ----------------------------------------------------------------------------

namespace {
// The bid records copy field by field (their own assignment only knows their class).
void CopyBids(const TPriceAmountData& S, TPriceAmountData& D)
{
    D.SetPrice(S.Price());
    D.SetAmount(S.Amount());
}

// The hourly pair goes through the overload above, the block bids as a whole collection.
void CopyBids(const TDayAheadData& S, TDayAheadData& D)
{
    CopyBids(S.HourlyBids(), D.HourlyBids());
    D.BlockBids().Assign(S.BlockBids());
}

void CopyCurves(const THeatBidCurveItems& S, THeatBidCurveItems& D)
{
    // Assign has to come first, since it gives D the items that the loop then completes; testing
    // both counts keeps the index inside either list.
    D.Assign(S);
    // The best point is not stored, but a copy keeps it.
    for (int32_t i = 0; i < S.Count() && i < D.Count(); ++i) {
        D.GetItems(i).BestPrice = S.GetItems(i).BestPrice;
        D.GetItems(i).BestAmount = S.GetItems(i).BestAmount;
    }
}
}  // namespace

void TKmTradedUnit::DeclareProperties(TPropertyDecl<TKmTradedUnit>& p)
{
    using T = TKmTradedUnit;
    // The colour is the item's own key, "Color", as every item writes it.
    p.Prop("KaloUnits", &T::FKaloUnits);
    // Read through a lambda because the value lies in FData, and written through the setter, which
    // marks the unit as changed when the value differs.
    p.Prop("TSPlannedElProd", [](const T& o) { return o.FData.TSPlannedElProd; }, &T::SetTSPlannedElProd);
    p.Prop("TSPlannedElProdLastTimeStamp", [](const T& o) { return o.FData.TSPlannedElProdLastTimeStamp; },
           &T::SetTSPlannedElProdLastTimeStamp);
    p.Prop("DayAheadProvider", [](const T& o) { return o.FData.DayAheadProvider; }, &T::SetDayAheadProvider);
// Writes straight to FData, so setting such a property does not mark the unit as changed. The
// field's name becomes the property's key, so renaming the field renames the key.
#define KX_PLAIN(Name) \
    p.Prop(#Name, [](const T& o) { return o.FData.Name; }, [](T& o, decltype(TKmTradedUnitData::Name) v) { o.FData.Name = v; })
#define KX_MARKS(Name) p.Prop(#Name, [](const T& o) { return o.FData.Name; }, &T::Set##Name)
    KX_PLAIN(DayAheadProviderItem);
    KX_PLAIN(HeatBidCurveItem);
    KX_PLAIN(RegProvider);
    KX_PLAIN(RegProviderItem);
    KX_PLAIN(PrimProvider);
    KX_PLAIN(PrimProviderItem);
    KX_PLAIN(RegReserveProvider);
    KX_PLAIN(RegReserveProviderItem);
    p.Prop("CalcBlockBids", &T::CalcBlockBids, &T::SetCalcBlockBids).Stored(false);
    KX_MARKS(SplitBlockBids);
    KX_MARKS(ShowPriceInGraph);
    KX_MARKS(IgnoreProdPlanChange);
    KX_MARKS(DayAheadBidType);
    KX_MARKS(UserDefPriceDepUseFullCapacity);
    KX_MARKS(UserDefPriceDep);
    KX_MARKS(UserDefPriceDepValue);
    KX_MARKS(UserDefBlock);
    KX_MARKS(UserDefBlockValue);
    KX_PLAIN(PrimaryEnabled);
    KX_PLAIN(PrimPosStand);
    KX_PLAIN(PrimPosOffer);
    KX_PLAIN(PrimPosPrice);
    KX_PLAIN(PrimNegStand);
    KX_PLAIN(PrimNegOffer);
    KX_PLAIN(PrimNegPrice);
    KX_PLAIN(RegulatingReserveEnabled);
    KX_PLAIN(RegulatingEnabled);
    KX_PLAIN(RegUpMaxDiff);
    KX_PLAIN(RegDownMaxDiff);
    KX_PLAIN(RegUpMinDiff);
    KX_PLAIN(RegDownMinDiff);
    KX_PLAIN(RegDownMin);
    KX_PLAIN(RegAllowBlowOff);
    KX_MARKS(RegEffectCalcType);
    KX_MARKS(RegulatingUserDef);
    KX_MARKS(RegUserDefUpValue);
    KX_MARKS(RegUserDefDownValue);
    KX_PLAIN(TSHistHeatProd).Stored(false);
    KX_PLAIN(TSHistElProd).Stored(false);
    p.Prop("TSHistMapList", &T::FTSHistMapList);
    KX_PLAIN(SpecTS);
    KX_PLAIN(SpecMargin);
#undef KX_PLAIN
#undef KX_MARKS
}

TKmTradedUnit::TKmTradedUnit()
{
    SetColor(255);
}

TKmTradedUnit::~TKmTradedUnit() = default;

// An equal value returns before the mark, so setting the same series again does not mark the unit
// as changed. The next two setters keep the same rule.
void TKmTradedUnit::SetTSPlannedElProd(uint32_t V)
{
    if (FData.TSPlannedElProd == V) return;
    FData.TSPlannedElProd = V;
    SetCalcChanged(true);
}

void TKmTradedUnit::SetTSPlannedElProdLastTimeStamp(uint32_t V)
{
    if (FData.TSPlannedElProdLastTimeStamp == V) return;
    FData.TSPlannedElProdLastTimeStamp = V;
    SetCalcChanged(true);
}

void TKmTradedUnit::SetDayAheadProvider(uint32_t V)
{
    if (FData.DayAheadProvider == V) return;
    FData.DayAheadProvider = V;
    SetCalcChanged(true);
}

// The plain settings travel at once with FData; the members outside it need a line of their own
// here.
void TKmTradedUnit::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TKmTradedUnit*>(&Dest);
    if (!d || &d->ClassType() != &ClassType()) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    d->FData = FData;
    d->FKaloUnits.Assign(FKaloUnits);
    CopyBids(CalcDayAheadData, d->CalcDayAheadData);
    CopyBids(PlannedDayAheadData, d->PlannedDayAheadData);
    CopyBids(PlannedProgDayAheadData, d->PlannedProgDayAheadData);
    CopyBids(CalcRegUpData, d->CalcRegUpData);
    CopyBids(CalcRegDownData, d->CalcRegDownData);
    CopyBids(PlannedRegUpData, d->PlannedRegUpData);
    CopyBids(PlannedRegDownData, d->PlannedRegDownData);
    CopyBids(CalcPrimPosData, d->CalcPrimPosData);
    CopyBids(CalcPrimNegData, d->CalcPrimNegData);
    CopyBids(PlannedPrimPosData, d->PlannedPrimPosData);
    CopyBids(PlannedPrimNegData, d->PlannedPrimNegData);
    CopyBids(PlannedRegReservePosData, d->PlannedRegReservePosData);
    CopyBids(PlannedRegReserveNegData, d->PlannedRegReserveNegData);
    CopyCurves(HeatBidCurve, d->HeatBidCurve);
    d->RealizedElProduction.Assign(RealizedElProduction);
    d->FTSHistMapList = FTSHistMapList;
    AssignBaseFieldsTo(*d);
}

void TKmTradedUnit::IncludeKaloUnit(bool lInclude, uint32_t lUID)
{
    KmMembers::IncludeMarking(*this, FKaloUnits, lInclude, lUID);
}

// Removing id 0 clears the placeholder beside real members: {0, 5} becomes {5}, while {0} stays
// {0}. The period plays no part, and the unit is not marked as changed.
void TKmTradedUnit::UpdateInternal(TDateTime, TDateTime)
{
    IncludeKaloUnit(false, 0);
}

namespace {
// Id 0 is the placeholder and is not looked up. A double holds every 32-bit id exactly, so the
// conversion loses nothing.
TEnergyPlant* ExistingUnit(uint32_t Id)
{
    if (Id == 0) return nullptr;
    TEnergyPlantCalc* calc = GetEnergyPlantCalc();
    return calc ? calc->UIDToEnergyPlantData(double(Id)) : nullptr;
}
}  // namespace

// Keeps each member's index in the stored list, with gaps for ids that have no unit: with {5, 8,
// 9} and no unit 8 the result holds 5 at index 0 and 9 at index 2. The values saved for block bids
// are matched by this index.
std::vector<std::pair<int32_t, TEnergyPlant*>> TKmTradedUnit::ExistingMembersAt() const
{
    std::vector<std::pair<int32_t, TEnergyPlant*>> members;
    for (int32_t i = 0; i < FKaloUnits.Count(); ++i)
        if (TEnergyPlant* u = ExistingUnit(uint32_t(FKaloUnits[i]))) members.emplace_back(i, u);
    return members;
}

std::vector<TEnergyPlant*> TKmTradedUnit::ExistingMembers() const
{
    std::vector<TEnergyPlant*> members;
    for (const auto& [i, u] : ExistingMembersAt()) members.push_back(u);
    return members;
}

// Brings the members into the order of the plant calculation and drops ids without a unit. With
// unit 4 at index 0, unit 9 at index 2 and no unit 7, {9, 7, 4} becomes {4, 9}. The plant
// calculation must be present: without it no member is found and a filled list ends as {0}.
void TKmTradedUnit::SortUnits()
{
    TEnergyPlantCalc* calc = GetEnergyPlantCalc();
    std::vector<uint32_t> ids = KmMembers::Ids(FKaloUnits);
    auto position = [calc](uint32_t Id) {
        // An id without a unit gets the largest position and so sorts to the end, where the
        // removal below finds it.
        const int32_t n = calc && ExistingUnit(Id) ? calc->UIDToNdx(Id) : -1;
        return n < 0 ? std::numeric_limits<int32_t>::max() : n;
    };
    std::stable_sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) { return position(a) < position(b); });
    while (ids.size() > 1 && !ExistingUnit(ids.back())) ids.pop_back();
    // One entry has to remain, so a last id without a unit turns into the placeholder.
    if (ids.size() == 1 && !ExistingUnit(ids.back())) ids.back() = 0;
    FKaloUnits.SetCount(int32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) FKaloUnits.SetItem(int32_t(i), int32_t(ids[i]));
}

// Uses the first member that is found, not simply the first id, and gives null when there is none.
// The result is fetched by index, so the unit's id is converted first.
TEnergyPlantRes* TKmTradedUnit::GetFirstEplant() const
{
    TEnergyPlantCalc* calc = GetEnergyPlantCalc();
    const std::vector<TEnergyPlant*> members = ExistingMembers();
    if (!calc || members.empty()) return nullptr;
    return calc->GetEnergyPlantRes(calc->UIDToNdx(members.front()->UniqueID()), eptProdUnit);
}

// Looks at the first id of the list alone; if that one has no unit, the answer is false whatever
// the later members are.
bool TKmTradedUnit::ConsumptionUnit() const
{
    const TEnergyPlant* first = FKaloUnits.Count() > 0 ? ExistingUnit(uint32_t(FKaloUnits[0])) : nullptr;
    return first && first->ElConsumption();
}

bool TKmTradedUnit::AnyPriceIndependent() const
{
    for (const TEnergyPlant* u : ExistingMembers())
        if (u->TradePriceIndep()) return true;
    return false;
}

// True as soon as one member qualifies. The fuel index matters for the two fuel types alone and is
// turned into a name first, because those two questions are asked by name.
bool TKmTradedUnit::AnyWithProdType(TPowerValue lProdType, int32_t AFuelNdx) const
{
    TEnergyPlantCalc* calc = GetEnergyPlantCalc();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const QString fuel = fuels ? fuels->IndexToDataName(AFuelNdx) : QString();
    for (const TEnergyPlant* u : ExistingMembers()) {
        const int32_t ndx = calc ? calc->UIDToNdx(u->UniqueID()) : -1;
        bool has = false;
        switch (lProdType) {
        case pvFuel: has = calc && calc->CanUseThisInputEnergyType(ndx, fuel); break;
        case pvFuelProd: has = calc && calc->CanUseThisOutputEnergyType(ndx, fuel); break;
        case pvHeatProd: has = u->Heatproduction(); break;
        case pvProcHeatProd: has = u->ProcHeatproduction(); break;
        case pvElProd: has = u->Elproduction(); break;
        case pvElCon: has = u->ElConsumption(); break;
        case pvCoolProd: has = u->CoolProduction(); break;
        case pvHeatCon: has = u->HeatConsumption(); break;
        case pvProcHeatCon: has = u->ProcHeatConsumption(); break;
        // A type without a case brings the message once for each member found and leaves the
        // result false.
        default: axsShowMessage(QStringLiteral("lProdType not found")); continue;
        }
        if (has) return true;
    }
    return false;
}

// Reads the capacity from the first power curve of the first operating state, in the electricity
// unit of the settings. The curve's own column comes first; if it is a function or 0, the
// electricity entry among the curve's energy types decides. With nothing usable the result is 0,
// so a sum can add it without a test.
double UnitElCapacity(const TEnergyPlant& Unit, bool Consuming)
{
    if (Unit.OperState().Count() == 0) return 0;
    const TOperState& state = Unit.OperState().Items(0);
    if (state.PowerCurve().Count() == 0) return 0;
    const TPowerCurve& curve = state.PowerCurve().Items(0);
    const TSettings* settings = Settings();
    const TConvType target = KXConvType(settings ? settings->puElectricityStr : QString());
    const TPowerValue column = Consuming ? pvElCon : pvElProd;
    if (!curve.UseFunctionInPowerCurve(column)) {
        const double v = ConvertOrDefault(curve.ColumnValue(column), curve.ColumnConvType(column), target,
                                          curve.ColumnValue(column));
        if (v != 0) return v;
    }
    // The unit editor keeps the carriers' inputs and outputs per load point.
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const QString name = fuels ? fuels->UidToDataName(kElectricityFuelID) : QString();
    // The entries are found by carrier name, so without a name for electricity there is nothing to
    // search for.
    if (name.isEmpty()) return 0;
    const TEnergyTypesColl& types = curve.energyTypes();
    const TPowerCurveElement* cell = nullptr;
    // The last entry of that name, as the engine's load lines read it.
    for (int32_t i = 0; i < types.Count(); ++i)
        if (types.Items(i).eName() == name) cell = Consuming ? &types.Items(i).Input() : &types.Items(i).Output();
    // A cell with UseEX set is not read as a number and counts as 0, as does a missing entry.
    if (!cell || cell->UseEX()) return 0;
    const double v = cell->Value();
    // Converted when UsepuAsString is set; otherwise the number is taken as being in the target
    // unit already.
    return cell->UsepuAsString() ? ConvertOrDefault(v, cell->GetpuPowerUnit(), target, v) : v;
}

// Members without TradeMaxEffectCalc are left out: 10 and 5 with the flag and 8 without it give
// 15.
double TKmTradedUnit::CombinedMaxEl(bool Consuming) const
{
    double sum = 0;
    for (const TEnergyPlant* u : ExistingMembers())
        if (u->TradeMaxEffectCalc()) sum += UnitElCapacity(*u, Consuming);
    return sum;
}

// The time is ignored here and in the consumption method below; both sums rest on set-up values
// and do not follow the units' availability.
double TKmTradedUnit::CombinedMaxElProd(TDateTime) const
{
    return CombinedMaxEl(false);
}

double TKmTradedUnit::CombinedMaxElCons(TDateTime) const
{
    return CombinedMaxEl(true);
}

// A single member in a non-available period puts the whole unit out of operation. If no member is
// found, the answer is true.
bool TKmTradedUnit::PlantOperational(TDateTime Time) const
{
    for (TEnergyPlant* u : ExistingMembers())
        if (u->NonAvailableTimes().IsTimeInNonAvailPeriod(Time)) return false;
    return true;
}

void TKmTradedUnit::SetRegBlowOffOnUnits(bool enable)
{
    // The members' run flag only: the stored "Allow blow off in regulation hour" is the
    // user's and stays as set.
    for (TEnergyPlant* u : ExistingMembers()) u->TradeAllowBlowOffOnRegulatingStep = enable;
}

// Raises short running times of the members for block bids and saves the old values by list index:
// a minimum time of 1 is saved and becomes 3, while 5 stays 5. For other bid types the vectors are
// not touched. SetMinTimeFromOldVals has to follow, with the same member list and bid type.
void TKmTradedUnit::SetMinTimeForBlockBid(std::vector<float>& oldVals, std::vector<float>& oldUnitChangeVals)
{
    if (FData.DayAheadBidType != kmDABBlockBids) return;
    oldVals.assign(size_t(FKaloUnits.Count()), 0.0f);
    oldUnitChangeVals.assign(size_t(FKaloUnits.Count()), 0.0f);
    for (const auto& [i, u] : ExistingMembersAt()) {
        // Price independent members keep their values; their places in the vectors hold 0, so the
        // restoring method has to skip them too.
        if (u->TradePriceIndep()) continue;
        oldVals[size_t(i)] = u->MinimumOperatingTime();
        u->SetMinimumOperatingTime(std::max(u->MinimumOperatingTime(), 3.0f));
        oldUnitChangeVals[size_t(i)] = float(u->LoadChangeFrequency());
        u->SetLoadChangeFrequency(std::max(u->LoadChangeFrequency(), 3));
        u->DoBlockBid = true;
    }
}

void TKmTradedUnit::SetMinTimeFromOldVals(const std::vector<float>& oldVals,
                                          const std::vector<float>& oldUnitChangeVals)
{
    // The bid type must not change between saving and restoring, or this test leaves the raised
    // values in the units.
    if (FData.DayAheadBidType != kmDABBlockBids) return;
    for (const auto& [i, u] : ExistingMembersAt()) {
        // Members beyond the saved values are skipped, so empty vectors restore nothing.
        if (u->TradePriceIndep() || size_t(i) >= oldVals.size() || size_t(i) >= oldUnitChangeVals.size()) continue;
        u->SetMinimumOperatingTime(oldVals[size_t(i)]);
        u->SetLoadChangeFrequency(int32_t(std::lround(oldUnitChangeVals[size_t(i)])));
        u->DoBlockBid = false;
    }
}

// Each flag counts with its own bid type alone: UserDefBlock has no effect while the type is price
// dependent, and a price independent bid is never user defined.
bool TKmTradedUnit::IsUserDefinedDayAheadBid() const
{
    return (FData.DayAheadBidType == kmDABPriceDep && FData.UserDefPriceDep) ||
           (FData.DayAheadBidType == kmDABBlockBids && FData.UserDefBlock);
}

QString KmDayAheadBidTypeText(TKmDayAheadBidType Type)
{
    switch (Type) {
    case kmDABPriceIndep: return SetupTr("Price independent hourly");
    case kmDABPriceDep: return SetupTr("Price dependent hourly");
    // Also catches a value outside the three types, so there is a text for every value.
    default: return SetupTr("Block bids");
    }
}

QString TKmTradedUnit::DayAheadBidTypeStr() const
{
    return KmDayAheadBidTypeText(FData.DayAheadBidType);
}

// Compares with the translated texts, so Val must be in the language the program runs in. An
// unknown text leaves the type as it is.
void TKmTradedUnit::SetDayAheadBidTypeFromStr(const QString& Val)
{
    for (TKmDayAheadBidType t : {kmDABPriceIndep, kmDABPriceDep, kmDABBlockBids})
        if (KmDayAheadBidTypeText(t) == Val) {
            SetDayAheadBidType(t);
            return;
        }
}

// Finds the series through the unit's own map list. Null comes back without the external
// conditions or when the list gives no index for the energy type.
TExtCondWeather* TKmTradedUnit::HistoryTS(const QString& AEnergyType) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return nullptr;
    const int32_t n = ext->GetWeatherNdxFromTSHistMapList(FTSHistMapList, AEnergyType);
    return n >= 0 ? ext->GetWeather(n) : nullptr;
}

// Tests the index alone and does not fetch the series.
bool TKmTradedUnit::HasHistory(const QString& AEnergyType) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext && ext->GetWeatherNdxFromTSHistMapList(FTSHistMapList, AEnergyType) >= 0;
}

// --- groups ----------------------------------------------------------------------------------------

void TKmDemandGroup::DeclareProperties(TPropertyDecl<TKmDemandGroup>& p)
{
    using T = TKmDemandGroup;
    p.Prop("Selected", [](const T& o) { return o.FData.Selected; }, &T::SetSelected);
    p.Prop("Demands", &T::FDemands);
    p.Prop("TSUid", [](const T& o) { return o.FData.TSUid; }, [](T& o, uint32_t v) { o.FData.TSUid = v; });
    p.Prop("StoreDuringCalc", [](const T& o) { return o.FData.StoreDuringCalc; },
           [](T& o, bool v) { o.FData.StoreDuringCalc = v; });
}

TKmDemandGroup::TKmDemandGroup()
{
    SetColor(0);
}

// The ids are copied, not the demands, so both groups refer to the same demands afterwards.
void TKmDemandGroup::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TKmDemandGroup*>(&Dest);
    if (!d || &d->ClassType() != &ClassType()) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    d->FData = FData;
    d->FDemands.Assign(FDemands);
    AssignBaseFieldsTo(*d);
}

void TKmDemandGroup::IncludeDemand(bool lInclude, uint32_t lUID)
{
    KmMembers::IncludeMarking(*this, FDemands, lInclude, lUID);
}

// Drops a placeholder 0 beside real demands without marking the group as changed.
void TKmDemandGroup::UpdateInternal(TDateTime, TDateTime)
{
    IncludeDemand(false, 0);
}

void TKmHeatProdGroup::DeclareProperties(TPropertyDecl<TKmHeatProdGroup>& p)
{
    p.Prop("Units", &TKmHeatProdGroup::FUnits);
}

TKmHeatProdGroup::TKmHeatProdGroup()
{
    SetColor(0);
}

// This class has no FData; the unit ids and the base fields are what it copies.
void TKmHeatProdGroup::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TKmHeatProdGroup*>(&Dest);
    if (!d || &d->ClassType() != &ClassType()) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    d->FUnits.Assign(FUnits);
    AssignBaseFieldsTo(*d);
}

void TKmHeatProdGroup::IncludeUnit(bool lInclude, uint32_t lUID)
{
    KmMembers::IncludeMarking(*this, FUnits, lInclude, lUID);
}

void TKmHeatProdGroup::UpdateInternal(TDateTime, TDateTime)
{
    IncludeUnit(false, 0);
}

namespace {
// One table serves registering and unregistering, so that both handle the same classes.
const TClassInfo* const SetUpClasses[] = {
    &TKaloriMarktData::StaticClassInfo(),     &TKmTradedUnit::StaticClassInfo(),
    &TKmTradedUnitSubData::StaticClassInfo(), &TKmDemandGroupSubData::StaticClassInfo(),
    &TKmDemandGroup::StaticClassInfo(),       &TKmHeatProdGroupSubData::StaticClassInfo(),
    &TKmHeatProdGroup::StaticClassInfo(),
};
}  // namespace

void RegisterKaloriMarktDataClasses()
{
    for (const TClassInfo* c : SetUpClasses) RegisterClass(*c);
}

void UnregisterKaloriMarktDataClasses()
{
    for (const TClassInfo* c : SetUpClasses) UnRegisterClass(*c);
}

// Looks the provider up by its stored id on each call, so the unit holds no pointer that could
// outlive it. Without a provider calculation the result is null, so callers have to test it.
TDataProviderBaseData* TKmTradedUnit::GetDayAheadProvider() const
{
    const TDataProviderCalc* providers = GetDataProviderCalc();
    return providers ? providers->GetDataFromId(FData.DayAheadProvider) : nullptr;
}

}  // namespace kx
