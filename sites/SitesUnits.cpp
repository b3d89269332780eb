/*
 * Registers the stream classes and calculation objects of the sites, carriers, transmissions,
 * markets, strategy and demands, and connects them to the rest of the program through shared
 * tables of callbacks. Callbacks that need a calculation object look it up at each call, so they
 * follow the current alternative and give a neutral answer when there is none. Registration also
 * puts the collation of the demands behind the existing preparation of a run. RegisterSitesUnits
 * and FinalizeSitesUnits form a pair, and the saved preparation step relies on their being called
 * in turn.
 */
#include "sites/SitesUnits.h"

#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyTypeUnitData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/NonAvailableTimesData.h"
#include "sites/RejectionData.h"
#include "sites/UnitUpdateService.h"
#include "sites/DisabledDataManager.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesFunctionList.h"
#include "sites/SitesServices.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "sites/ConnectedMarket.h"
#include "sites/HeatStorageData.h"
#include "sites/WindFarmData.h"
#include "sites/GraphSettingData.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "sites/MarketServices.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/LegacyDemands.h"
#include "timeseries/ExtCondServices.h"

namespace kx {

namespace {

QStringList SitesFuelNames()
{
    TObjectStringList sl;
    if (const TFuelDataCalc* calc = GetFuelDataCalc()) calc->FuelNames(sl);
    return sl.Strings;
}

void WireFuelHooks()
{
    TNeighbourServices& ns = NeighbourServices();
    // FuelId is written only when the item is bound to a carrier. For another item, or nullptr, it
    // keeps its old value, so the caller has to go by the returned bool.
    ns.FuelIdOf = [](const TKVBaseData* Item, uint32_t& FuelId) {
        const auto* bound = dynamic_cast<const TEnergyTypeUnitData*>(Item);
        if (bound) FuelId = bound->FuelId();
        return bound != nullptr;
    };
    ns.SetFuelId = [](TKVBaseData* Item, uint32_t FuelId) {
        // An item that is not bound to a carrier is passed over silently.
        if (auto* bound = dynamic_cast<TEnergyTypeUnitData*>(Item)) bound->SetFuelId(FuelId);
    };
    ns.FuelKnown = [](uint32_t FuelId) {
        const TFuelDataCalc* calc = GetFuelDataCalc();
        return calc && calc->GetDataUID(FuelId) != nullptr;
    };
    ns.FuelNames = [] { return SitesFuelNames(); };
    ns.FuelNamesMarketLegal = [] {
        TObjectStringList sl;
        if (const TFuelDataCalc* calc = GetFuelDataCalc()) calc->FuelNamesMarketLegal(sl, 0);
        return sl.Strings;
    };
    ns.DataNameToUid = [](const QString& Name) {
        const TFuelDataCalc* calc = GetFuelDataCalc();
        // 0 stands for no carrier here, as it does for the site and market ids below when their
        // object is missing.
        return calc ? calc->DataNameToUid(Name) : 0u;
    };
}

void WireSitesHooks()
{
    SitesServices().MoveTransmissionsWithEnergyType = [](uint32_t FuelId, bool IntoUse) {
        if (TTransmissionCalc* calc = GetTransmissionCalc()) calc->MoveTransmissionsWithEnergyType(FuelId, IntoUse);
    };
    NeighbourServices().ActiveSiteUID = [] {
        const TSitesDataCalc* calc = GetSitesDataCalc();
        return calc ? calc->GetActiveSiteID() : 0u;
    };
}

// The current alternative's strategy item, or nullptr.
const TStrategyData* CurrentStrategy()
{
    TStrategyDataCalc* calc = GetStrategyDataCalc();
    return calc ? calc->GetData() : nullptr;
}

// What the strategy and market items answer for the project identification's
// mixed-integer warnings, the collation of the market module and a loaded fuel's
// matching market.
void WireStrategyAnswers()
{
    TMilpWarningProbes& milp = MilpWarningProbes();
    milp.IslandOperationActive = [] {
        const TStrategyData* s = CurrentStrategy();
        return s && s->IslandOperMode() != iomNone;
    };
    milp.StrategyUserDefined = [] {
        const TStrategyData* s = CurrentStrategy();
        return s && s->StrategyMode() == smUserDefined;
    };
    ExtCondServices().OptiDaysAhead = [] {
        const TStrategyData* s = CurrentStrategy();
        return s ? s->OptiDaysAhead() : 0;
    };
    NeighbourServices().SetMarketTypeFuelMarket = [](TKVBaseData* Market) {
        if (auto* m = dynamic_cast<TPriorityPeriods*>(Market)) m->SetMarketType(mtFuelMarket);
    };
}

void UnwireStrategyAnswers()
{
    MilpWarningProbes().IslandOperationActive = {};
    MilpWarningProbes().StrategyUserDefined = {};
    ExtCondServices().OptiDaysAhead = {};
    NeighbourServices().SetMarketTypeFuelMarket = {};
}

// The markets and the operation strategy: their stream classes, the strategy object
// (id 700) and the market hooks of the sites, answered by the markets container (id
// 690), which the units register.
void RegisterMarketsAndStrategy()
{
    RegisterClass(TPriorityPeriods::StaticClassInfo());
    RegisterClass(TStrategyData::StaticClassInfo());
    RegisterClass(TGraphSettingData::StaticClassInfo());
    // What is handed over is a factory, not an object: each call makes a new strategy object, and
    // the unique_ptr passes its ownership to the caller.
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TStrategyDataCalc); });
    OnStrategyPreSetData = {};
    OnStrategyPostSetData = {};
    WireStrategyAnswers();
    TSitesServices& ss = SitesServices();
    ss.UpdateSiteForMarketsWithFuel = [](uint32_t FuelId, bool Restricted) {
        if (IMarketsCalc* calc = GetMarketsCalc()) calc->UpdateSiteForMarketsWithFuel(FuelId, Restricted);
    };
    // Once this is installed, nullptr or an item of another class counts as not wholesale, whereas
    // an empty member lets every market count as wholesale.
    ss.IsWholesaleMarket = [](const TKVBaseData* Market) {
        const auto* m = dynamic_cast<const TPriorityPeriods*>(Market);
        return m && m->MainMarketType() == mmtWholesale;
    };
    ss.MarketEnergyType = [](uint32_t MarketId) {
        const IMarketsCalc* calc = GetMarketsCalc();
        return calc ? calc->UidToEnergyType(MarketId) : QString();
    };
    // The demands read the tariff elements of their market.
    ss.MarketUidToIndex = [](uint32_t MarketId) {
        const IMarketsCalc* calc = GetMarketsCalc();
        return calc ? calc->UidToIndex(MarketId) : -1;
    };
    // Without a markets object there is one group, and the next callback gives index 0 as the
    // group in force. The two defaults have to agree, so that the index stays below the count.
    ss.MarketPriorityGroupCount = [](int32_t MarketNdx) {
        const IMarketsCalc* calc = GetMarketsCalc();
        return calc ? calc->PriorityGroupCount(MarketNdx) : 1;
    };
    ss.MarketPriorityGroupNdx = [](int32_t MarketNdx, TDateTime Time) {
        const IMarketsCalc* calc = GetMarketsCalc();
        return calc ? calc->PriorityGroupNdx(MarketNdx, Time) : 0;
    };
    ss.MarketChangeTimes = [](TDateTime Start, TDateTime End, std::vector<TDateTime>& CT, int32_t MarketNdx) {
        if (const IMarketsCalc* calc = GetMarketsCalc()) calc->ChangeTimesMarket(Start, End, CT, MarketNdx);
    };
    ss.FirstWholesaleMarketUID = [] {
        const IMarketsCalc* calc = GetMarketsCalc();
        return calc ? calc->IndexToUId(0) : 0u;
    };
    // The markets and the strategy read the demands.
    TMarketServices& ms = MarketServices();
    ms.DemandCountOfCarrier = [](uint32_t FuelId) {
        const TDemandCalc* calc = GetDemandCalc();
        return calc ? calc->GetDemandCount(FuelId) : 0;
    };
    ms.ElectricityDemandOnMarket = [](uint32_t MarketId) {
        const TDemandCalc* calc = GetDemandCalc();
        // The test of calc sits in the loop condition, so a missing demand object ends the loop at
        // once and the answer is false. Empty entries in the list are skipped, and the first
        // electricity demand on the market settles the answer.
        for (int32_t i = 0; calc && i < calc->GetDataCountD(); ++i) {
            const TDemandData* d = calc->GetDemandData(i);
            if (d && d->DemandType() == dtElectricity && d->MarketID() == MarketId) return true;
        }
        return false;
    };
}

// Empties the market members that RegisterMarketsAndStrategy fills in the two service tables, so a
// market callback added there needs its reset here as well. Readers then fall back to their
// answers for an empty member; for instance, every market counts as wholesale again.
void FinalizeMarketsAndStrategy()
{
    OnStrategyPreSetData = {};
    OnStrategyPostSetData = {};
    UnwireStrategyAnswers();
    WireStrategyAnswers();
    TSitesServices& ss = SitesServices();
    ss.UpdateSiteForMarketsWithFuel = {};
    ss.IsWholesaleMarket = {};
    ss.MarketEnergyType = {};
    ss.MarketUidToIndex = {};
    ss.MarketPriorityGroupCount = {};
    ss.MarketPriorityGroupNdx = {};
    ss.MarketChangeTimes = {};
    ss.FirstWholesaleMarketUID = {};
    MarketServices().DemandCountOfCarrier = {};
    MarketServices().ElectricityDemandOnMarket = {};
}

// The run's preparation as it was before the demands joined it.
std::function<void()>& SavedPrepareCalculation()
{
    static std::function<void()> saved;
    return saved;
}

// Set on the thread that prepares a run while the series are brought up to date: the
// update's own collation of every demand (-1) is left to the full collation (-2) that
// follows it, which makes the same year series again and the totals besides.
bool& FullDemandCollationFollows()
{
    // Being thread_local, the flag affects only the thread that prepares the run; a request for
    // all demands from another thread is still carried out meanwhile.
    thread_local bool follows = false;
    return follows;
}

void WireDemandHooks()
{
    // Before a run, after the series are up to date: every demand's year series and
    // the totals per carrier and site.
    TKVMainHooks& h = KVMainHooks();
    // The old step has to be saved before it is replaced. A second wiring without an unwiring in
    // between would save the wrapper itself, and the full collation would then run twice per
    // preparation.
    SavedPrepareCalculation() = h.PrepareCalculation;
    // The wrapper captures its own copy of the old step. Reading h.PrepareCalculation at call time
    // would find the wrapper and recurse without end.
    h.PrepareCalculation = [previous = h.PrepareCalculation] {
        if (previous) {
            FullDemandCollationFollows() = true;
            // Clears the flag at the end of this block even when the old step throws. If it stayed
            // set, later requests with -1 on this thread would be dropped without a trace.
            TFinally reset([] { FullDemandCollationFollows() = false; });
            previous();
        }
        // Runs after the flag is cleared and also when there was no old step. An exception from
        // the old step skips it, so no totals are built on a series update that failed.
        if (TDemandCalc* calc = GetDemandCalc()) calc->CollateDemands(-2);
    };
    NeighbourServices().CollateDemand = [](uint32_t DemandUID) {
        if (TDemandCalc* calc = GetDemandCalc()) {
            // The list is refreshed before the lookup, because the index found next is a position
            // in that list and has to match its current content.
            calc->UpdateInternalData(0, 0);
            const int32_t ndx = calc->UIDToNdxDemandAbs(DemandUID);
            // A negative index must not get through: CollateDemands reads -1 and -2 as requests
            // for all demands, so an unknown id would set off a full collation instead of doing
            // nothing.
            if (ndx >= 0) calc->CollateDemands(ndx);
        }
    };
    TExtCondServices& ext = ExtCondServices();
    // Falls back in two steps: without a demand object the calculation start is given, and without
    // external conditions either, 0.
    ext.FirstDemandDate = [] {
        const TDemandCalc* calc = GetDemandCalc();
        if (calc) return calc->FirstDemandDate();
        TExtCondCalc* e = GetExtCondCalc();
        return e ? e->CalcStartTime() : TDateTime(0);
    };
    ext.CollateDemands = [](int32_t ADemNdx) {
        // Only -1 is held back while a run is prepared. A single demand, say index 3, is still
        // collated at once, because the series update may need its result before the full
        // collation comes.
        if (ADemNdx == -1 && FullDemandCollationFollows()) return;
        if (TDemandCalc* calc = GetDemandCalc()) calc->CollateDemands(ADemNdx);
    };
}

// Puts back the step that was in place when the demands were wired. A step that someone else
// installed on top since then is lost, so later additions have to be undone before this call.
void UnwireDemandHooks()
{
    KVMainHooks().PrepareCalculation = SavedPrepareCalculation();
    SavedPrepareCalculation() = {};
    NeighbourServices().CollateDemand = {};
    ExtCondServices().FirstDemandDate = {};
    ExtCondServices().CollateDemands = {};
}

}  // namespace

// WireDemandHooks wraps whatever preparation step is present at that moment, so the step that
// brings the series up to date has to be installed before this call. If it were assigned
// afterwards, it would replace the wrapper and runs would start without the full collation of the
// demands.
void RegisterSitesUnits()
{
    RegisterClass(TFuels::StaticClassInfo());
    RegisterClass(TFuelUnitItem::StaticClassInfo());
    RegisterClass(TFuelUnitCollection::StaticClassInfo());
    RegisterClass(TRejectionData::StaticClassInfo());
    RegisterClass(THeatBlowOffData::StaticClassInfo());
    RegisterClass(TNonAvailableTimesData::StaticClassInfo());
    RegisterClass(TSitedata::StaticClassInfo());
    RegisterClass(TSitesHydraulicCollItem::StaticClassInfo());
    RegisterClass(TSitesHydraulicColl::StaticClassInfo());
    RegisterClass(TImbalanceItem::StaticClassInfo());
    RegisterClass(TImbalanceCollection::StaticClassInfo());
    RegisterClass(TTransmissionData::StaticClassInfo());
    RegisterClass(TConnectedMarket::StaticClassInfo());
    RegisterClass(TConnectedMarketsColl::StaticClassInfo());
    RegisterClass(THeatStorageData::StaticClassInfo());
    RegisterClass(TWindFarmData::StaticClassInfo());
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TSitesDataCalc); });
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TTransmissionCalc); });
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TFuelDataCalc); });
    CreateUnitUpdateService();
    CreateDisabledDataManager();
    OnTransmissionPreSetData = {};
    OnTransmissionPostSetData = {};
    WireFuelHooks();
    WireSitesHooks();
    RegisterMarketsAndStrategy();
    RegisterClass(TDemandData::StaticClassInfo());
    RegisterClass(THeatDemand::StaticClassInfo());
    RegisterClass(TElecDemand::StaticClassInfo());
    RegisterClass(TDayNightVariations::StaticClassInfo());
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TDemandCalc); });
    WireDemandHooks();
    RegisterSitesFunctionList();
}

// Undoes the wiring and frees the two services created at registration. The registered classes and
// factories are not withdrawn here.
void FinalizeSitesUnits()
{
    FinalizeMarketsAndStrategy();
    FreeUnitUpdateService();
    FreeDisabledDataManager();
    OnTransmissionPreSetData = {};
    OnTransmissionPostSetData = {};
    SitesServices().MoveTransmissionsWithEnergyType = {};
    NeighbourServices().ActiveSiteUID = {};
    // The lambdas are replaced by empty functions, so code that runs after this point has to test
    // a member before calling it; calling an empty std::function throws bad_function_call.
    TNeighbourServices& ns = NeighbourServices();
    ns.FuelIdOf = {};
    ns.SetFuelId = {};
    ns.FuelKnown = {};
    ns.FuelNames = {};
    ns.FuelNamesMarketLegal = {};
    ns.DataNameToUid = {};
    UnwireDemandHooks();
}

}  // namespace kx
