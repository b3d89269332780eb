/*
 * Gathers the traded units, demand groups and heat production groups of one alternative from its
 * data tree, and answers lookups, reads planned bids and delivers prognoses from those lists. They
 * hold plain pointers into the tree and stay empty until UpdateInternalData has run. The day's
 * schedule is kept apart from them: the set-up's rows are merged by time into a map, copied in
 * time order to an array and searched for the last record before a given time. The rest converts
 * older history ids and, at start-up, registers the classes, the object factory and hooks that
 * look up the calculation object when called.
 */
#include "trading/KaloriMarktDataCalc.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "formula/KVCUtils.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/providers/DataProviderCalc.h"
#include "units/EnergyPlant.h"

#include <cmath>
#include <map>

namespace kx {

namespace {

// The alternative whose register holds Calc; the current one when none does.
TKVMain* OwnerOf(const TKaloriMarktDataCalc* Calc)
{
    // Compares pointers, not ids: an object registered in an alternative that is not the current
    // one must still read its own set-up.
    const TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* m = list.Items(i);
        if (m->RootDataRegister().GetFromId(ridKaloriMarktDataCalc) == Calc) return m;
    }
    return CurrentKVMain();
}

template <class T>
T* At(const std::vector<T*>& List, int32_t Ndx)
{
    // Tested while the index is still signed; a -1 turned into size_t would become a huge index.
    if (Ndx < 0 || Ndx >= int32_t(List.size())) throw EListError(QStringLiteral("Illegal index in storage"));
    return List[size_t(Ndx)];
}

template <class T>
T* ByUID(const std::vector<T*>& List, uint32_t lUID)
{
    // The first match in tree order wins, and an id that is not in the list gives nullptr.
    for (T* item : List)
        if (item->UniqueID() == lUID) return item;
    return nullptr;
}

// A schedule time to the whole millisecond, so that rows meeting at a time share a record.
TDateTime ScheduleKey(TDateTime T)
{
    // A day has 86400000 ms. Times reached by different sums can differ in their last bits and
    // would then be two map keys; rounding makes them compare equal.
    return std::round(T * 86400000.0) / 86400000.0;
}

// Merges one row into the record of its time. The day and hour types change only when the row
// carries one of the accepted values, so an earlier row's choice survives a later row without one.
// The three booleans are taken from the row as they are, so there the last row merged decides.
void ApplyRow(const TKmarktAutoCalcItem& Row, TAutoCalcRec& Rec)
{
    if (Row.SendDayAhead == kmdtNextDay || Row.SendDayAhead == kmdtAllDays) Rec.SendDayAheadBids = Row.SendDayAhead;
    Rec.SendPrognosis = Row.SendProg;
    if (Row.IncludeRegBids != kmhtNO) Rec.IncludeRegPowerBids = Row.IncludeRegBids;
    Rec.SendRegPowerBids = Row.SendRegBids;
    if (Row.IncludePrimaryBids == kmhtNextHour || Row.IncludePrimaryBids == kmhtAllHours)
        Rec.IncludePrimaryBids = Row.IncludePrimaryBids;
    Rec.SendPrimaryBids = Row.SendPrimaryBids;
}

}  // namespace

// Looked up on each call rather than stored, so callers have to test for nullptr: there may be no
// alternative, no item at that level, or one of another type.
TKaloriMarktData* TKaloriMarktDataCalc::Data() const
{
    TKVMain* alt = OwnerOf(this);
    return alt ? dynamic_cast<TKaloriMarktData*>(alt->GetDataLevel0(ridKaloriMarktDataCalc)) : nullptr;
}

void TKaloriMarktDataCalc::Clear()
{
    TRootBaseData::Clear();
    // Empties the lists of pointers without deleting the items, which are part of the data tree.
    FTradedUnits.clear();
    FDemandGroups.clear();
    FHeatProdGroups.clear();
}

void TKaloriMarktDataCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    // Emptied before anything can return, so that an alternative without a set-up leaves empty
    // lists and no pointers from an earlier tree.
    FTradedUnits.clear();
    FDemandGroups.clear();
    FHeatProdGroups.clear();
    TKVMain* alt = OwnerOf(this);
    TKaloriMarktData* setup = alt ? dynamic_cast<TKaloriMarktData*>(alt->GetDataLevel0(ridKaloriMarktDataCalc)) : nullptr;
    TKVSubData* node = setup ? alt->GetSubData(setup) : nullptr;
    if (!node) return;
    for (int32_t i = 0; i < node->SubData().Count(); ++i) {
        TKVSubData& folder = node->SubData().Items(i);
        for (int32_t j = 0; j < folder.SubData().Count(); ++j) {
            TKVBaseData* item = folder.SubData().Items(j).BaseData();
            // Sorted by actual type, whichever folder the item lies in; an item of another type,
            // or a null one, is passed over.
            if (auto* u = dynamic_cast<TKmTradedUnit*>(item))
                FTradedUnits.push_back(u);
            else if (auto* d = dynamic_cast<TKmDemandGroup*>(item))
                FDemandGroups.push_back(d);
            else if (auto* h = dynamic_cast<TKmHeatProdGroup*>(item))
                FHeatProdGroups.push_back(h);
        }
    }
    // The lists are complete by now; with automatic updates off only the refresh of the items is
    // left out.
    if (!alt->FUpdateAutomatic) return;
    bool updated = false;
    // A generic lambda, because the three lists hold different item types.
    auto refresh = [&](auto& List) {
        for (auto* item : List)
            if (item->ModifiedTime() > LastModified || CalcBegin > 0) {
                item->UpdateInternal(CalcBegin, CalcEnd);
                updated = true;
            }
    };
    refresh(FTradedUnits);
    refresh(FDemandGroups);
    refresh(FHeatProdGroups);
    // Without a refreshed item the time stamp and the last calculation period keep their values.
    if (!updated) return;
    // Taken after the refreshes, so that a change stamped while they ran does not count as newer
    // at the next call.
    LastModified = Now();
    LastCalcBegin = CalcBegin;
    LastCalcEnd = CalcEnd;
}

TKmTradedUnit* TKaloriMarktDataCalc::GetTradedUnit(int32_t Ndx) const { return At(FTradedUnits, Ndx); }
TKmDemandGroup* TKaloriMarktDataCalc::GetDemandGroup(int32_t Ndx) const { return At(FDemandGroups, Ndx); }
TKmHeatProdGroup* TKaloriMarktDataCalc::GetHeatProdGroup(int32_t Ndx) const { return At(FHeatProdGroups, Ndx); }

TKmTradedUnit* TKaloriMarktDataCalc::GetTradedUnitFromUID(uint32_t lUID) const { return ByUID(FTradedUnits, lUID); }
TKmDemandGroup* TKaloriMarktDataCalc::GetDemandGroupFromUID(uint32_t lUID) const { return ByUID(FDemandGroups, lUID); }
TKmHeatProdGroup* TKaloriMarktDataCalc::GetHeatProdGroupFromUID(uint32_t lUID) const
{
    return ByUID(FHeatProdGroups, lUID);
}

TKmTradedUnit* TKaloriMarktDataCalc::GetTradedUnitFromName(const QString& lName) const
{
    for (TKmTradedUnit* u : FTradedUnits)
        if (u->GetDataName() == lName) return u;
    return nullptr;
}

TKmTradedUnit* TKaloriMarktDataCalc::GetTradedUnitFromDayAheadProviderItemUID(uint32_t lUID) const
{
    for (TKmTradedUnit* u : FTradedUnits)
        if (u->FData.DayAheadProviderItem == lUID) return u;
    return nullptr;
}

TKmTradedUnit* TKaloriMarktDataCalc::GetTradedUnitFromProdUnit(uint32_t lUID) const
{
    for (TKmTradedUnit* u : FTradedUnits)
        if (u->KaloUnitIncluded(lUID) && u->KaloUnitsCount() == 1) return u;
    return nullptr;
}

bool TKaloriMarktDataCalc::KaloUnitIncludedInAny(uint32_t lUID) const
{
    for (const TKmTradedUnit* u : FTradedUnits)
        if (u->KaloUnitIncluded(lUID)) return true;
    return false;
}

bool TKaloriMarktDataCalc::KaloUnitIncludedInAnyHeatProd(uint32_t lUID) const
{
    for (const TKmHeatProdGroup* g : FHeatProdGroups)
        if (g->UnitIncluded(lUID)) return true;
    return false;
}

bool TKaloriMarktDataCalc::AnyPriceDependent() const
{
    for (const TKmTradedUnit* u : FTradedUnits) {
        // Each user-defined flag counts for its own bid type alone: a unit with block bids and
        // UserDefPriceDep set, but UserDefBlock not set, still answers true.
        const TKmDayAheadBidType t = u->DayAheadBidType();
        if ((t == kmDABPriceDep && !u->FData.UserDefPriceDep) || (t == kmDABBlockBids && !u->FData.UserDefBlock))
            return true;
    }
    return false;
}

bool TKaloriMarktDataCalc::IsHeatTrader() const
{
    // front() on an empty vector is undefined, so this test has to come first.
    if (FTradedUnits.empty()) return false;
    const TDataProviderBaseData* p = FTradedUnits.front()->GetDayAheadProvider();
    return p && p->HeatTrader();
}

void TKaloriMarktDataCalc::RebuildSchedule(const TKaloriMarktData& Setup)
{
    FKmarktAutoCalcDic.clear();
    // The schedule is built for the day of this clock, real or simulated; the time the caller asks
    // about plays no part here.
    const TDateTime now = CurrentOrSimulatedTime();
    const TDateTime today = DateOf(now);
    const int weekday = DayOfTheWeek(now);
    auto merge = [this](const TKmarktAutoCalcItem& Row, TDateTime T) {
        const TDateTime key = ScheduleKey(T);
        // Starts from the record already stored at this time, or from a fresh one carrying the key
        // as its dt; insert then replaces the stored record with the merged one.
        TAutoCalcRec rec = FKmarktAutoCalcDic.value(key, TAutoCalcRec{key});
        ApplyRow(Row, rec);
        FKmarktAutoCalcDic.insert(key, rec);
    };
    const TKmarktAutoCalcItems& rows = Setup.AutoCalcItems();
    for (int32_t i = 0; i < rows.Count(); ++i) {
        const TKmarktAutoCalcItem& row = rows.Items(i);
        // The filter is either "All" or a text holding weekday digits: "135" lets the row through
        // on the days DayOfTheWeek numbers 1, 3 and 5. An empty filter matches no day.
        if (row.DaysInWeekFilter != QLatin1String("All") && !row.DaysInWeekFilter.contains(QString::number(weekday)))
            continue;
        // This value marks a row that runs once, at its time of day Dt; the repeating rows below
        // do not use Dt.
        if (row.Intervals == 3600) {
            merge(row, today + row.Dt);
            continue;
        }
        // A repetition needs a positive step; a stored row without one schedules nothing.
        if (row.Intervals <= 0) continue;
        // Counted from midnight, so that the steps do not drift past the day's end.
        int64_t k = 0;
        TDateTime t = today;
        // Intervals counts minutes here, as 1440 of them make a day. With 360 the loop records
        // 00:00, 06:00, 12:00 and 18:00.
        while (DayOfTheWeek(t) == weekday) {
            merge(row, t);
            ++k;
            t = ScheduleKey(today + double(k) * row.Intervals / 1440.0);
        }
        // The first step outside the day is recorded too: with 360 that is the next midnight, with
        // 50 it is 00:10, following 23:20.
        merge(row, t);
    }
    // QMap iterates in key order, so the array comes out ascending by dt; the backward search for
    // the due record depends on that.
    FKmarktAutoCalcAr.assign(FKmarktAutoCalcDic.cbegin(), FKmarktAutoCalcDic.cend());
}

int32_t TKaloriMarktDataCalc::GetLastestAutoCalcSpecRecordNdx(TDateTime Adt)
{
    TKaloriMarktData* setup = Data();
    if (!setup) return -1;
    const bool edited = setup->ForceAutoCalcItemsUpdate;
    // The first record stands for the whole schedule, being the earliest. It is read only after
    // the test for an empty array.
    const bool rebuild = FKmarktAutoCalcAr.empty() || edited || DayOf(FKmarktAutoCalcAr.front().dt) != DayOf(Adt);
    // An edit is not a run: the records the edit keeps keep whether they have run, so a
    // record that fell due and has not run yet still runs once.
    std::map<TDateTime, bool> usedBefore;
    // Saved before the rebuild overwrites the array. A rebuild for a new day without an edit saves
    // nothing, so its records all start as not used.
    if (rebuild && edited)
        for (const TAutoCalcRec& r : FKmarktAutoCalcAr) usedBefore[r.dt] = r.ThisAutoCalcRecUsed;
    if (rebuild) RebuildSchedule(*setup);
    // The exact match on a floating-point time works because both sides went through ScheduleKey.
    // Without an edit the map is empty and nothing changes.
    for (TAutoCalcRec& r : FKmarktAutoCalcAr)
        if (auto it = usedBefore.find(r.dt); it != usedBefore.end()) r.ThisAutoCalcRecUsed = it->second;
    int32_t result = -1;
    // Searched from the end with a strict comparison: with records at 00:00, 06:00 and 12:00, an
    // Adt of exactly 12:00 gives index 1, and an Adt of 00:00 gives -1.
    for (int32_t i = int32_t(FKmarktAutoCalcAr.size()) - 1; i >= 0; --i)
        if (FKmarktAutoCalcAr[size_t(i)].dt < Adt) {
            result = i;
            // A time the edit brought in that is already past is not run at once.
            TAutoCalcRec& due = FKmarktAutoCalcAr[size_t(i)];
            // Example: at 10:00 an edit adds a row for 09:00. That record is now the latest one
            // due but was not in the old schedule, so it is marked as used. Had 09:00 been there
            // unused, it would stay unused.
            if (edited && !usedBefore.count(due.dt)) due.ThisAutoCalcRecUsed = true;
            break;
        }
    // The edit is consumed by this call; left set, the flag would force a rebuild at each call.
    setup->ForceAutoCalcItemsUpdate = false;
    return result;
}

void TKaloriMarktDataCalc::PreCalcDayAheadProviders()
{
    TDataProviderCalc* providers = GetDataProviderCalc();
    if (!providers) return;
    // Provider id 0 is not looked up, and an id without a provider is passed over.
    for (TKmTradedUnit* u : FTradedUnits)
        if (TDataProviderBaseData* p = u->FData.DayAheadProvider ? providers->GetDataFromId(u->FData.DayAheadProvider) : nullptr)
            p->PreCalc();
}

void TKaloriMarktDataCalc::UpdatePlannedBids(TDateTime lStart, TDateTime lEnd)
{
    TDataProviderCalc* providers = GetDataProviderCalc();
    if (!providers) return;
    // Gives nullptr for an unknown provider as well as a disabled one, so the block using it is
    // skipped and the unit's planned data stay as they were.
    auto enabled = [providers](uint32_t Id) {
        TDataProviderBaseData* p = providers->GetDataFromId(Id);
        return p && p->Enabled() ? p : nullptr;
    };
    for (TKmTradedUnit* u : FTradedUnits) {
        // The providers' answers are not looked at: a unit without its bids read back
        // keeps the ones it had.
        QString emsg;
        const TKmTradedUnitData& d = u->FData;
        // Bids and prognosis go through the same call and item, told apart by the boolean; the
        // prognosis is read only where the provider supports it. The heat bid curve comes from the
        // same provider under an item id of its own.
        if (TDataProviderBaseData* p = enabled(d.DayAheadProvider)) {
            p->UpdateDayAheadData(d.DayAheadProviderItem, lStart, lEnd, u->PlannedDayAheadData, false, emsg);
            if (p->SupportsDayAheadProg(false))
                p->UpdateDayAheadData(d.DayAheadProviderItem, lStart, lEnd, u->PlannedProgDayAheadData, true, emsg);
            p->UpdateHeatBidCurve(d.HeatBidCurveItem, lStart, lEnd, u->HeatBidCurve, emsg);
        }
        // The order within the pair matters: up before down here, positive before negative in the
        // two blocks below.
        if (TDataProviderBaseData* p = enabled(d.RegProvider))
            p->UpdateReserveMarketData(d.RegProviderItem, lStart, lEnd, {&u->PlannedRegUpData, &u->PlannedRegDownData},
                                       emsg);
        if (TDataProviderBaseData* p = enabled(d.PrimProvider))
            p->UpdateReserveMarketData(d.PrimProviderItem, lStart, lEnd,
                                       {&u->PlannedPrimPosData, &u->PlannedPrimNegData}, emsg);
        if (TDataProviderBaseData* p = enabled(d.RegReserveProvider))
            p->UpdateReserveMarketData(d.RegReserveProviderItem, lStart, lEnd,
                                       {&u->PlannedRegReservePosData, &u->PlannedRegReserveNegData}, emsg);
    }
}

void TKaloriMarktDataCalc::UpdateHeatDemandPrognosis(TDateTime lStartTime, TDateTime lEndTime, bool lDuringCalc,
                                                     QString& Emsg)
{
    // An empty Emsg is the sign of success after each delivery, so text left over from the caller
    // would look like a failure.
    Emsg.clear();
    TExtCondCalc* ext = GetExtCondCalc();
    TDataProviderCalc* providers = GetDataProviderCalc();
    const TKaloriMarktData* setup = Data();
    if (!ext || !providers) return;
    // False when the delivery failed (Emsg tells why).
    auto deliver = [&](uint32_t SeriesId) {
        // A series id of 0, an unknown series or one without a provider counts as delivered, so
        // the remaining groups still get their turn.
        TExtCondWeather* series = SeriesId != 0 ? ext->GetWeatherUID(SeriesId) : nullptr;
        TDataProviderBaseData* p = series ? providers->GetDataFromId(series->DataProviderID()) : nullptr;
        if (!p) return true;
        p->WriteDeliverData(series->DataProviderDataID(), lStartTime, lEndTime, series->WeatherData(), Emsg);
        return Emsg.isEmpty();
    };
    for (const TKmDemandGroup* g : FDemandGroups) {
        // Outside a calculation all groups are delivered; during one, only those marked
        // StoreDuringCalc.
        if (lDuringCalc && !g->FData.StoreDuringCalc) continue;
        if (!deliver(g->FData.TSUid)) return;
        // A selected group also sends the set-up's own heat prognosis series, after its own series
        // has gone through. With two selected groups that series is sent twice.
        if (g->FData.Selected && setup && !deliver(setup->TSUsedHeatProg)) return;
    }
}

void TKaloriMarktDataCalc::DeleteNotificationsDataOlderThan(TDateTime lDateTime)
{
    if (TKaloriMarktData* setup = Data()) setup->Notifications().DeleteOlderThan(lDateTime);
}

TKaloriMarktSetupServices& KaloriMarktSetupServices()
{
    // Made at the first call and shared by all callers. Its callbacks start empty, and calling an
    // empty std::function throws, so test one before using it.
    static TKaloriMarktSetupServices services;
    return services;
}

TKaloriMarktDataCalc* GetKaloriMarktDataCalc()
{
    TKVMain* m = CurrentKVMain();
    return m ? dynamic_cast<TKaloriMarktDataCalc*>(m->RootDataRegister().GetFromId(ridKaloriMarktDataCalc)) : nullptr;
}

TKmarktNotificationTypes* CurrentKmarktNotificationTypes()
{
    TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
    TKaloriMarktData* setup = calc ? calc->Data() : nullptr;
    return setup ? &setup->NotificationTypes() : nullptr;
}

// --- the version conversion ------------------------------------------------------------------

void ConvertTradingHistoryMaps(TKVMain& Alt, TKVSubData& TradingSetUp, QList<uint32_t>& TradedUnitIds)
{
    // Takes the first child that is a traded unit folder. Without one the units are skipped, but
    // the set-up's heat line below is still converted.
    TKVSubData* group = nullptr;
    for (int32_t i = 0; i < TradingSetUp.SubData().Count() && !group; ++i)
        if (dynamic_cast<TKmTradedUnitSubData*>(TradingSetUp.SubData().Items(i).BaseData()))
            group = &TradingSetUp.SubData().Items(i);
    if (group) {
        for (int32_t i = 0; i < group->SubData().Count(); ++i) {
            auto* u = dynamic_cast<TKmTradedUnit*>(group->SubData().Items(i).BaseData());
            // A unit with neither old id is left alone: its map list is not cleared and its
            // members are not collected. As converted ids are set to 0, a second run keeps the
            // entries made by the first.
            if (!u || (u->FData.TSHistElProd == 0 && u->FData.TSHistHeatProd == 0)) continue;
            for (uint32_t id : KmMembers::Ids(u->KaloUnits()))
                if (!TradedUnitIds.contains(id)) TradedUnitIds << id;
            QStringList& map = u->TSHistMapList();
            map.clear();
            if (u->FData.TSHistElProd != 0) {
                // The first member unit decides the kind of entry. For an old id of 512 it becomes
                // "Elec_Prod;512" if that member produces electricity, and "Elec_Cons;512" if it
                // does not, cannot be found or does not exist.
                const uint32_t first = u->KaloUnitsCount() > 0 ? uint32_t(u->KaloUnits()[0]) : 0;
                const TKVSubData* node = first != 0 ? Alt.GetSubDataById(first) : nullptr;
                const auto* unit = node ? dynamic_cast<const TEnergyPlant*>(node->BaseData()) : nullptr;
                map << (unit && unit->Elproduction() ? QStringLiteral("Elec_Prod;") : QStringLiteral("Elec_Cons;")) +
                           QString::number(u->FData.TSHistElProd);
                u->FData.TSHistElProd = 0;
            }
            if (u->FData.TSHistHeatProd != 0) {
                map << QStringLiteral("Heat_Prod;") + QString::number(u->FData.TSHistHeatProd);
                u->FData.TSHistHeatProd = 0;
            }
        }
    }
    // Replaces the whole list with one line: series 12 and 34 give "dtHeat;12;34". Both ids stay
    // in the set-up, so a repeated run writes the same line.
    if (auto* setup = dynamic_cast<TKaloriMarktData*>(TradingSetUp.BaseData()); setup && setup->TSDelivHeat != 0) {
        setup->TSHistDemandMapList() = {QStringLiteral("dtHeat;%1;%2").arg(setup->TSDelivHeat).arg(setup->TSUsedHeatProg)};
    }
}

// --- start-up -------------------------------------------------------------------------------------

namespace {

// The module's settings, each written with its default when missing.
void WriteKmarktSettingDefaults()
{
    TQELVerReg* reg = QELVerRegOrNil();
    if (!reg) return;
    const QString section = QStringLiteral("kMarkt");
    // The values read are dropped; the calls are made for the defaults they leave behind.
    for (const char* ident : {"LockNextDayAfterDeadline", "RegulatingDebug", "AllowBids", "LogProdPlanNotifications"})
        reg->AXReadBoolean(section, QString::fromLatin1(ident), false, true);
    reg->AXReadString(section, QStringLiteral("DumpTradeArrBaseFn"), QString(), true);
}

void WireSetupHooks()
{
    // The hooks capture nothing and ask for the current alternative's object when called, so they
    // follow a change of alternative and cope with there being none.
    TExtCondServices& ext = ExtCondServices();
    ext.TradedUnits = [] {
        std::vector<std::pair<QString, uint32_t>> units;
        if (const TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc())
            for (int32_t i = 0; i < calc->GetTradedUnitCount(); ++i) {
                const TKmTradedUnit* u = calc->GetTradedUnit(i);
                units.emplace_back(u->GetDataName(), u->UniqueID());
            }
        return units;
    };
    ext.HeatBidCurve = [](uint32_t UnitId, TDateTime Time, THeatBidCurveView& Curve) {
        const TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
        const TKmTradedUnit* u = calc ? calc->GetTradedUnitFromUID(UnitId) : nullptr;
        const THeatBidCurveItem* day = u ? u->HeatBidCurve.GetFromDate(Time) : nullptr;
        if (!day) return false;
        Curve.BestAmount = day->BestAmount;
        Curve.BestPrice = day->BestPrice;
        // Amount and PriceMarginal are handed out as pointers into the unit's stored curve, not as
        // copies, so they must not be used after that curve is changed. When false is returned,
        // Curve has not been touched.
        Curve.Amount = &day->Amount();
        Curve.PriceMarginal = &day->PriceMarginal();
        return true;
    };
    // A provider that failed in trading main mode is listed among the notifications.
    DataProviderServices().InaccessibleDataProvider = [](const QString& ProviderName, const QString& Emsg) {
        TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
        if (TKaloriMarktData* setup = calc ? calc->Data() : nullptr)
            setup->Notifications().AddInaccessibleDataProvider(ProviderName, Emsg);
    };
    KVMainHooks().TradingProjectSaved = [](const QString&) {
        TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
        TKaloriMarktData* setup = calc ? calc->Data() : nullptr;
        if (!setup) return;
        // The save goes on when only the log line cannot be written: the notification
        // is in the list, and the project must not stay unsaved for its log.
        try {
            setup->Notifications().AddSaved();
        } catch (const Exception& e) {
            KXEventMessagelog().AddLineStamped(e.Message(), etWarning);
        }
    };
}

void UnwireSetupHooks()
{
    // Has to match WireSetupHooks: a hook added there needs its reset here, or it would still be
    // called after the module has been shut down.
    ExtCondServices().TradedUnits = {};
    ExtCondServices().HeatBidCurve = {};
    KVMainHooks().TradingProjectSaved = {};
    DataProviderServices().InaccessibleDataProvider = {};
}

}  // namespace

void RegisterTradingSetup()
{
    RegisterKaloriMarktDataClasses();
    RegisterKmarktNotificationClasses();
    RegisterClass(TKmarktAutoCalcItem::StaticClassInfo());
    RegisterClass(TKmarktAutoCalcItems::StaticClassInfo());
    RegisterClass(TKmarktNotificationConfItem::StaticClassInfo());
    RegisterClass(TKmarktNotificationConfs::StaticClassInfo());
    // Hands over a new object at each call, owned by the receiver; GetKaloriMarktDataCalc later
    // finds it by its register id.
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TKaloriMarktDataCalc); });
    WireSetupHooks();
    WriteKmarktSettingDefaults();
}

void FinalizeTradingSetup()
{
    // Takes back the hooks alone; the class registrations and the factory are not touched here.
    UnwireSetupHooks();
}

}  // namespace kx
