/*
 * Gives the collation of engine results a single way to read and fill one alternative's data,
 * whatever calc object holds it. The constructor looks up the alternative's calc objects by id,
 * copies the project flags and builds the engine's carrier names; the remaining methods then
 * address data by carrier, site, unit, market or line index together with a year slot or a month.
 * Series methods share one pattern: look the series up, return null if it is absent and Create is
 * false, otherwise store an empty one and return it. A looked-up calc object may be null, in which
 * case its count method reports nothing to loop over, and methods that use the pointer untested
 * rely on callers staying within those counts. Stores are the exception to plain indexing: they
 * are wrapped once, on first request, in adapter objects that are kept here.
 */
#include "bridge/EngDataCollateAlternative.h"

#include "bridge/EngDataCalcSources.h"
#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "engine/EngCalculation.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "sites/WindFarmData.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/SolarFieldRating.h"
#include "units/EnergyPlantCalc.h"
#include "sites/PriorityPeriods.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/SolarUnitData.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <algorithm>

namespace kx {

namespace {

// The cast is checked at run time, so an object registered under Id that is not a T gives null
// instead of a wrongly typed pointer. The constructor keeps these results as they come, which is
// why later methods test them or depend on a count of zero.
template <class T>
T* CollateAltCalc(TKVMain& Alt, int32_t Id)
{
    return dynamic_cast<T*>(Alt.RootDataRegister().GetFromId(Id));
}

// A store of the alternative: an inlet/outlet store through its interface, or a fuel
// store through its data item; the results of either through Results (a store on the
// node keeps its input and output there too).
class TCollateAltStore : public TCollateStore {
public:
    // The three pointers are kept but not deleted by this class. MakeStores passes the same object
    // as IO and Results for an inlet/outlet store, and a null IO with the fuel store as both Data
    // and Results otherwise. Data is used without a test and must not be null.
    TCollateAltStore(IStStorageInletOutletData* IO, TStStorageBaseData* Data, IStStorageInletOutletData* Results)
        : FIO(IO), FData(Data), FResults(Results)
    {
    }
    // Whether FIO is set decides the kind of store: with it null, FData is known to be a fuel
    // store and FuelData() may cast it.
    double UnusedCapacity(TDateTime T) override { return FIO ? FIO->GetUnUsedCapacity(T) : FuelData()->GetUnUsedCapacity(T); }
    double UltimoStorage(TDateTime T) override { return FData->GetUltimoStorage(T); }
    // Content and Loss belong to the store's data item, while the flow kinds belong to the results
    // interface, so the two groups take separate paths and have different conditions for returning
    // null.
    TTimeValue* Series(TCollStoreSeries Kind, int32_t Y, bool Create) override
    {
        if (Kind == TCollStoreSeries::Content || Kind == TCollStoreSeries::Loss) {
            // Valid slots run from 0 to YearSlots() - 1: with 3 slots, Y = 2 is answered and Y = 3
            // gives null even when Create is true. Callers therefore have to test the result in
            // both modes.
            if (Y < 0 || Y >= FData->YearSlots()) return nullptr;
            const bool content = Kind == TCollStoreSeries::Content;
            TTimeValue* ts = content ? FData->GetAStorageContentTimeSeries(Y) : FData->GetAStorageLossTimeSeries(Y);
            if (!ts && Create) {
                // The setter gets a raw pointer and this class never deletes it, so responsibility
                // for the series passes to the data item here.
                ts = new TTimeValue;
                content ? FData->SetAStorageContentTimeSeries(Y, ts) : FData->SetAStorageLossTimeSeries(Y, ts);
            }
            return ts;
        }
        // Without a results interface there is nowhere to keep a flow series, so Create cannot
        // help and null is returned.
        if (!FResults) return nullptr;
        TTimeValue* ts = Get(Kind, Y);
        if (!ts && Create) {
            ts = new TTimeValue;
            Set(Kind, Y, ts);
        }
        return ts;
    }
    // Asks whether the results object is of the fuel result type, which the interface alone does
    // not tell. Any other type, or no results at all, returns false and nothing has been changed.
    bool ReadInsideAsOutside() override
    {
        auto* results = dynamic_cast<TStStorageFuelResultData*>(FResults);
        if (!results) return false;
        results->ResultValues().ReadInsideAsOutside();
        return true;
    }
    // Loss is written to the data item even when there is no results interface, so it has to be
    // handled before the FResults test. Content has no monthly value here and ends in the default
    // branch, where the call is silently ignored.
    void SetMonthly(TCollStoreSeries Kind, int32_t M, double V) override
    {
        if (Kind == TCollStoreSeries::Loss) {
            FData->GetMStorageLoss().SetItem(M, V);
            return;
        }
        if (!FResults) return;
        switch (Kind) {
        case TCollStoreSeries::Input: FResults->GetMInput().SetItem(M, V); break;
        case TCollStoreSeries::Output: FResults->GetMOutput().SetItem(M, V); break;
        case TCollStoreSeries::InternalInput: FResults->GetMInternalInput().SetItem(M, V); break;
        case TCollStoreSeries::InternalOutput: FResults->GetMInternalOutput().SetItem(M, V); break;
        case TCollStoreSeries::OfferedInlet: FResults->GetMOfferedInlet().SetItem(M, V); break;
        case TCollStoreSeries::UsedInlet: FResults->GetMUsedInlet().SetItem(M, V); break;
        case TCollStoreSeries::Outflow: FResults->GetMOutflow().SetItem(M, V); break;
        default: break;
        }
    }
    void SetMCycles(int32_t M, double V) override
    {
        if (FResults) FResults->GetMCycles().SetItem(M, V);
    }
    void SetLastContent(int32_t M, double V) override { FData->LastContent().SetItem(M, V); }
    void SetOptiResultSize(double V) override { FData->SetOptiResultSize(V); }

private:
    // An unchecked cast: it is valid only while FIO is null, because MakeStores then passes a
    // TStStorageFuelData as Data. An inlet/outlet store may hold another data type, so a new
    // caller must test FIO first, as UnusedCapacity does.
    TStStorageFuelData* FuelData() const { return static_cast<TStStorageFuelData*>(FData); }
    // Needs a non-null FResults, which Series has tested. Its cases must match those in Set, or a
    // series that was stored under a kind could not be found again.
    TTimeValue* Get(TCollStoreSeries Kind, int32_t Y) const
    {
        switch (Kind) {
        case TCollStoreSeries::Input: return FResults->GetAInputTimeSeries(Y);
        case TCollStoreSeries::Output: return FResults->GetAOutputTimeSeries(Y);
        case TCollStoreSeries::InternalInput: return FResults->GetAInternalInputTimeSeries(Y);
        case TCollStoreSeries::InternalOutput: return FResults->GetAInternalOutputTimeSeries(Y);
        case TCollStoreSeries::OfferedInlet: return FResults->GetAOfferedInletTimeSeries(Y);
        case TCollStoreSeries::UsedInlet: return FResults->GetAUsedInletTimeSeries(Y);
        case TCollStoreSeries::Outflow: return FResults->GetAOutflowTimeSeries(Y);
        default: return nullptr;
        }
    }
    void Set(TCollStoreSeries Kind, int32_t Y, TTimeValue* ts) const
    {
        switch (Kind) {
        case TCollStoreSeries::Input: FResults->SetAInputTimeSeries(Y, ts); break;
        case TCollStoreSeries::Output: FResults->SetAOutputTimeSeries(Y, ts); break;
        case TCollStoreSeries::InternalInput: FResults->SetAInternalInputTimeSeries(Y, ts); break;
        case TCollStoreSeries::InternalOutput: FResults->SetAInternalOutputTimeSeries(Y, ts); break;
        case TCollStoreSeries::OfferedInlet: FResults->SetAOfferedInletTimeSeries(Y, ts); break;
        case TCollStoreSeries::UsedInlet: FResults->SetAUsedInletTimeSeries(Y, ts); break;
        case TCollStoreSeries::Outflow: FResults->SetAOutflowTimeSeries(Y, ts); break;
        // Set is responsible for ts from the moment it is called, so a kind without a slot frees
        // it instead of leaking it. Series answers Content and Loss itself and does not bring them
        // here.
        default: delete ts; break;
        }
    }
    IStStorageInletOutletData* FIO;
    TStStorageBaseData* FData;
    IStStorageInletOutletData* FResults;
};

// Dt is used directly as the table index, so it must be a demand type that the table has an entry
// for. The result is a carrier UID that can be compared with a fuel's own.
uint32_t CollateAltBuiltIn(TBridgeDemandType Dt) { return BridgeBuiltInFuelIds[Dt]; }

}  // namespace

TEngCollateAlternativeTargets::TEngCollateAlternativeTargets(TKVMain& Alt, TEngBridgeSources& Sources)
    : FAlt(Alt), FSources(Sources)
{
    FFuels = CollateAltCalc<TFuelDataCalc>(Alt, ridFuelDataCalc);
    FSites = CollateAltCalc<TSitesDataCalc>(Alt, ridSitesDataCalc);
    FDemands = CollateAltCalc<TDemandCalc>(Alt, ridDemandCalc);
    FTrans = CollateAltCalc<TTransmissionCalc>(Alt, ridTransmissionCalc);
    FStorages = CollateAltCalc<TStorageDataCalc>(Alt, ridStorageDataCalc);
    FUnits = CollateAltCalc<TEnergyPlantCalc>(Alt, ridEnergyPlantCalc);
    FMarkets = CollateAltCalc<TPriorityPeriodsCalc>(Alt, ridPriorityPeriodsCalc);
    FExt = CollateAltCalc<TExtCondCalc>(Alt, ridExtCondCalc);
    FPid = CollateAltCalc<TProjectIDCalc>(Alt, ridProjectIDCalc);
    FEco = CollateAltCalc<TEconomyDataCalc>(Alt, ridEconomyDataCalc);

    // The flags are copied once, at construction. A project setting changed afterwards is not seen
    // through Flags() or by the methods below that read FFlags.
    const TBridgeProjectFlags b = Sources.Flags();
    FFlags.UseMilpSolver = b.UseMilpSolver;
    FFlags.TransferInMonthCalc = b.TransferInMonthCalc;
    FFlags.MarketModuleSelected = b.MarketModuleSelected;
    FFlags.TradingIsMainApp = b.TradingIsMainApp;
    FFlags.OptiCalculationInProgress = b.OptiCalculationInProgress;
    // Without the project object these four flags keep the defaults of the flags struct.
    if (FPid) {
        FFlags.OperationModuleSelected = FPid->OperationModuleSelected();
        FFlags.AllowPrioritizingOfElecDemand = FPid->GetData()->AllowPrioritizingOfElecDemand();
        FFlags.OptiYearNdx = FPid->GetData()->OptiYearNdx();
        // Held at 1 or more, so code that divides by the steps per hour cannot divide by zero: 0
        // becomes 1, while 4 stays 4.
        FFlags.TimestepsPerHour = std::max(FPid->TimestepsPerHour(), 1);
    }
    FFlags.IncludeTransmissionConstraints = FTrans && FTrans->IncludeTransmissionConstraints();
    FFlags.IslandPure = b.IslandOperMode == biomPure;

    // The engine's name of every carrier, in the fuels object's order.
    for (const TBridgeFuel& f : Sources.Fuels()) {
        // A carrier keeps its own name unless its UID is one of the four built-in ones; then the
        // built-in name replaces it. A heat carrier that the user has renamed is thus still found
        // by FuelNdxOfName under the name the engine uses. One name is added per carrier, because
        // FuelName reads this list by index.
        QString name = f.FuelName;
        for (TBridgeDemandType dt : {bdtHeat, bdtElectricity, bdtCooling, bdtProcHeat})
            if (f.UID == CollateAltBuiltIn(dt)) name = Sources.BuiltInFuelName(dt);
        FEngineNames.push_back(name);
    }
}

// The store adapters end with this object, so pointers returned by InletOutletStores and
// FuelStores must not be used after it is gone.
TEngCollateAlternativeTargets::~TEngCollateAlternativeTargets() = default;

TEngCollateFlags TEngCollateAlternativeTargets::Flags() const { return FFlags; }

// Built afresh on each call from the current start, end and step length, whereas the two
// optimisation fields come from the flags copied at construction. Parts whose calc object is
// missing keep the defaults of the calendar struct.
TEcoCollateCalendar TEngCollateAlternativeTargets::Calendar() const
{
    TEcoCollateCalendar c;
    if (FExt) {
        c.CalcStart = FExt->CalcStartTime();
        c.CalcEnd = FExt->CalcEndTime();
    }
    if (FPid) c.StepMinutes = FPid->GetData()->CalcPeriodLengthMinutes();
    c.OptiInProgress = FFlags.OptiCalculationInProgress;
    c.OptiYearNdx = FFlags.OptiYearNdx;
    return c;
}

// Null covers both a missing markets object and one without wholesale markets, so a caller needs a
// single test for "no market".
const IMarketsCalc* TEngCollateAlternativeTargets::Markets() const
{
    return FMarkets && FMarkets->GetMarketCount(mmtWholesale) > 0 ? FMarkets : nullptr;
}

// --- carriers ------------------------------------------------------------------------------------

int32_t TEngCollateAlternativeTargets::FuelCount() const { return FFuels ? FFuels->FuelCount() : 0; }
// FFuels is used without a test. The index must lie in 0 to FuelCount() - 1, and since that count
// is 0 without a fuels object, a loop over it never gets here. The same precondition holds for the
// other carrier methods that take an index.
uint32_t TEngCollateAlternativeTargets::FuelUid(int32_t i) const { return FFuels->NdxToUid(i); }

// Gives the engine's name for a carrier. The cast to size_t turns a negative index into a very
// large one, so a single comparison keeps both ends of the list from being overrun; outside it the
// alternative's own name is asked for.
QString TEngCollateAlternativeTargets::FuelName(int32_t i) const
{
    return size_t(i) < FEngineNames.size() ? FEngineNames[size_t(i)] : DataName(i);
}

// The name as the alternative itself holds it, which for a built-in carrier can differ from
// FuelName. The per-unit series dictionaries and the carrier checks of the units use this name, so
// the two must not be swapped.
QString TEngCollateAlternativeTargets::DataName(int32_t i) const { return FFuels->IndexToDataName(i); }

// Compares engine names one by one and takes the first match, so of two carriers with equal names
// the lower index wins. No match, or no fuels object, gives -1, which callers must test before
// using it as an index.
int32_t TEngCollateAlternativeTargets::FuelNdxOfName(const QString& Name) const
{
    for (int32_t i = 0; i < FuelCount(); ++i)
        if (FuelName(i) == Name) return i;
    return -1;
}

// A carrier without data gets the neutral factor 1.0, which leaves a value unchanged when
// multiplied.
double TEngCollateAlternativeTargets::FacPowerToEnergy(int32_t i) const
{
    const TFuels* f = FFuels->GetData(i);
    return f ? f->getFacPowerToEnergy() : 1.0;
}

// The carrier comes before the year here, but the calc object takes the year first. Both are plain
// integers, so the compiler would not notice a swap.
TTimeValue* TEngCollateAlternativeTargets::FuelSeries(int32_t i, int32_t Y, bool Production, bool Create)
{
    TTimeValue* ts = Production ? FFuels->GetAFuelProductionTimeSeries(Y, i) : FFuels->GetAFuelConsumptionTimeSeries(Y, i);
    if (!ts && Create) {
        auto n = std::make_unique<TTimeValue>();
        // The address is taken before the unique_ptr is moved into the calc object. Moving hands
        // over ownership but leaves the series where it is; asking n for it afterwards would give
        // null.
        ts = n.get();
        Production ? FFuels->SetAFuelProductionTimeSeries(Y, i, std::move(n))
                   : FFuels->SetAFuelConsumptionTimeSeries(Y, i, std::move(n));
    }
    return ts;
}

double TEngCollateAlternativeTargets::GetMFuel(int32_t M, int32_t i, bool Production) const
{
    return Production ? FFuels->GetMFuelProduction(M, i) : FFuels->GetMFuelConsumption(M, i);
}

void TEngCollateAlternativeTargets::SetMFuel(int32_t M, int32_t i, bool Production, double V)
{
    Production ? FFuels->SetMFuelProduction(M, i, V) : FFuels->SetMFuelConsumption(M, i, V);
}

void TEngCollateAlternativeTargets::SetMFuelPeak(int32_t M, int32_t i, bool Production, double V)
{
    Production ? FFuels->SetMFuelProductionPeak(M, i, V) : FFuels->SetMFuelConsumptionPeak(M, i, V);
}

// --- sites -----------------------------------------------------------------------------------------

int32_t TEngCollateAlternativeTargets::SiteCount() const { return FSites ? FSites->SiteCount() : 1; }

// The limit is SiteListCount(), not SiteCount(). Without a sites object SiteCount() still reports
// one site, whose name is then empty.
QString TEngCollateAlternativeTargets::SiteName(int32_t s) const
{
    return FSites && s >= 0 && s < FSites->SiteListCount() ? FSites->SiteName(s) : QString();
}

// Without a sites object every id maps to index 0, which agrees with SiteCount() reporting a
// single site.
int32_t TEngCollateAlternativeTargets::UIDToSiteNdx(uint32_t SiteID) const
{
    return FSites ? FSites->UIDToSiteNdx(SiteID) : 0;
}

// A site keeps missing production and missing consumption in two separate collections, both keyed
// by carrier UID and year. An unknown site gives null even when Create is true.
TTimeValue* TEngCollateAlternativeTargets::ImbalanceSeries(int32_t s, bool MissingProduction, uint32_t Fuel, int32_t Y,
                                                           bool Create)
{
    TSitedata* site = FSites && s >= 0 && s < FSites->SiteListCount() ? FSites->GetSiteData(s) : nullptr;
    if (!site) return nullptr;
    TImbalanceCollection& c = MissingProduction ? site->AInternalMissingProduction() : site->AInternalMissingConsumption();
    if (TTimeValue* ts = c.GetValue(Fuel, Y)) return ts;
    if (!Create) return nullptr;
    // The collection takes over the new series, so it is read back from there and the caller gets
    // the object actually stored.
    c.Add(Fuel, Y, std::make_unique<TTimeValue>());
    return c.GetValue(Fuel, Y);
}

// --- production units ---------------------------------------------------------------------------

int32_t TEngCollateAlternativeTargets::UnitCount() const { return FUnits ? FUnits->ProductionUnitCount() : 0; }

// Follows the connection noted on the plant: first the engine node at nodeNdx, then the conversion
// unit at puNdx within that node. Those indices only make sense for the engine model the plant was
// connected to, so Eng must be that model.
TeEngEnergyConversionUnit* TEngCollateAlternativeTargets::EngineUnit(int32_t U, TeEngCalculation& Eng)
{
    const TEnergyPlant* p = FUnits->GetProdUnit(U);
    if (!p) return nullptr;
    // An index out of the model raises the engine list's range error.
    return Eng.Nodes().Items(p->eCalcConnect.nodeNdx)->EnergyConversionUnits().Items(p->eCalcConnect.puNdx);
}

// The question is put with the alternative's own carrier name; the engine's name could fail to
// match for a built-in carrier that has been renamed.
bool TEngCollateAlternativeTargets::CanUseCarrier(int32_t U, int32_t FuelNdx, bool Output) const
{
    return Output ? FUnits->CanUseThisOutputEnergyType(U, DataName(FuelNdx))
                  : FUnits->CanUseThisInputEnergyType(U, DataName(FuelNdx));
}

// Priority series sit on the plant itself in a list that grows on demand, while the other kinds go
// through getters and setters of the calc object. That is why Priority is dealt with first and
// appears in the two switches below only as an empty case.
TTimeValue* TEngCollateAlternativeTargets::UnitSeries(int32_t U, TCollUnitSeries Kind, int32_t Y, bool Create)
{
    TEnergyPlantCalc& c = *FUnits;
    if (Kind == TCollUnitSeries::Priority) {
        TEnergyPlant* p = c.GetProdUnit(U);
        if (!p || Y < 0) return nullptr;
        std::vector<std::unique_ptr<TTimeValue>>& years = p->PriorityTimeSeries;
        if (size_t(Y) >= years.size()) {
            if (!Create) return nullptr;
            // Growing adds null entries, and only the requested year is then filled: with an empty
            // list and Y = 2 the list gets three slots, of which 0 and 1 stay null. Reading those
            // years later returns null until they are created.
            years.resize(size_t(Y) + 1);
        }
        if (!years[size_t(Y)] && Create) years[size_t(Y)] = std::make_unique<TTimeValue>();
        return years[size_t(Y)].get();
    }
    // Used for the first lookup and again after storing, so both read the same slot.
    auto get = [&]() -> TTimeValue* {
        switch (Kind) {
        case TCollUnitSeries::Operation: return c.GetAHoursOfOperationTimeSeries(Y, U);
        case TCollUnitSeries::Start: return c.GetAStartTimeSeries(Y, U);
        case TCollUnitSeries::Stop: return c.GetAStopTimeSeries(Y, U);
        case TCollUnitSeries::LoadChange: return c.GetALoadChangeTimeSeries(Y, U);
        case TCollUnitSeries::FullLoad: return c.GetFullLoadHourTimeSeries(Y, U);
        case TCollUnitSeries::FullLoadAcc: return c.GetFullLoadHourAccTimeSeries(Y, U);
        case TCollUnitSeries::Priority: break;
        }
        return nullptr;
    };
    TTimeValue* ts = get();
    if (ts || !Create) return ts;
    auto n = std::make_unique<TTimeValue>();
    ts = n.get();
    switch (Kind) {
    case TCollUnitSeries::Operation: c.SetAHoursOfOperationTimeSeries(Y, U, std::move(n)); break;
    case TCollUnitSeries::Start: c.SetAStartTimeSeries(Y, U, std::move(n)); break;
    case TCollUnitSeries::Stop: c.SetAStopTimeSeries(Y, U, std::move(n)); break;
    case TCollUnitSeries::LoadChange: c.SetALoadChangeTimeSeries(Y, U, std::move(n)); break;
    case TCollUnitSeries::FullLoad: c.SetFullLoadHourTimeSeries(Y, U, std::move(n)); break;
    case TCollUnitSeries::FullLoadAcc: c.SetFullLoadHourAccTimeSeries(Y, U, std::move(n)); break;
    case TCollUnitSeries::Priority: break;
    }
    // The slot is read back after storing, and its content decides what is returned. If the calc
    // object did not keep the new series under this year and unit, the caller does not get the old
    // address.
    return get() == ts ? ts : get();
}

// The plant has one dictionary for each of the four flow kinds; a dictionary maps the carrier's
// data name to a list with one series per year. Creation can be needed at three levels: the
// dictionary, the carrier's entry and the year. Without Create, a gap at any of them returns null
// and adds nothing.
TTimeValue* TEngCollateAlternativeTargets::UnitFlowSeries(int32_t U, TCollUnitFlow Kind, int32_t FuelNdx, int32_t Y,
                                                          bool Create)
{
    TEnergyPlant* p = FUnits->GetProdUnit(U);
    if (!p || Y < 0) return nullptr;
    // Points at the plant's own unique_ptr and not at the dictionary, so that a dictionary missing
    // so far can be created in place below.
    std::unique_ptr<TFuelSeriesDic>* dic = nullptr;
    switch (Kind) {
    case TCollUnitFlow::PowerIn: dic = &p->PowerInputTimeSeries; break;
    case TCollUnitFlow::CapIn: dic = &p->CapInputTimeSeries; break;
    case TCollUnitFlow::PowerOut: dic = &p->PowerOutputTimeSeries; break;
    case TCollUnitFlow::CapOut: dic = &p->CapOutputTimeSeries; break;
    }
    const QString name = DataName(FuelNdx);
    if (!*dic) {
        if (!Create) return nullptr;
        *dic = std::make_unique<TFuelSeriesDic>();
    }
    // Uses find instead of the index operator, which would add an empty entry for the carrier on a
    // mere read.
    auto it = (*dic)->find(name);
    if (it == (*dic)->end()) {
        if (!Create) return nullptr;
        it = (*dic)->emplace(name, std::vector<std::unique_ptr<TTimeValue>>{}).first;
        // While a capacity optimisation runs every year holds a series from the start.
        if (FFlags.OptiCalculationInProgress && FExt) {
            // This happens only when the carrier's entry is first added; an entry made before is
            // not filled up here.
            const int32_t years = FExt->YearsInCalculation();
            for (int32_t y = 0; y < years; ++y) {
                auto ts = std::make_unique<TTimeValue>();
                // Each series starts with a zero at the beginning of its own calculation year,
                // counted in months from the start: y = 0 gives the start itself and y = 2 a point
                // 24 months later.
                ts->InsertTimeValue(IncMonth(FExt->CalcStartTime(), 12 * y), 0);
                it->second.push_back(std::move(ts));
            }
        }
    }
    std::vector<std::unique_ptr<TTimeValue>>& list = it->second;
    // The gap up to Y is filled with empty series, not nulls: a list of one entry asked for Y = 3
    // gets three more and ends with four. The entries in between can then be read without Create.
    if (size_t(Y) >= list.size()) {
        if (!Create) return nullptr;
        while (list.size() <= size_t(Y)) list.push_back(std::make_unique<TTimeValue>());
    }
    if (!list[size_t(Y)] && Create) list[size_t(Y)] = std::make_unique<TTimeValue>();
    return list[size_t(Y)].get();
}

// Translates the market UID stored on the unit into a market index. A missing plant or markets
// object gives -1, so the result must be tested before it is used as an index.
int32_t TEngCollateAlternativeTargets::UnitMarketIndex(int32_t U) const
{
    const TEnergyPlant* p = FUnits->GetProdUnit(U);
    return p && FMarkets ? FMarkets->UidToIndex(p->ElectricityMarketID()) : -1;
}

bool TEngCollateAlternativeTargets::OperFromStart(int32_t U) const { return FUnits->OperFromStart(U); }

// True means that the unit type has a rating that stands for its output capacity, and Cap has been
// set. On false Cap is left as it was, so callers must not read it without checking the result.
bool TEngCollateAlternativeTargets::FixedOutputCapacity(int32_t U, int32_t FuelNdx, double& Cap) const
{
    const TEnergyPlant* p = FUnits->GetProdUnit(U);
    if (!p) return false;
    const TFuels* f = FFuels->GetData(FuelNdx);
    // The wind farm's curve is in kW; both capacities go to the carrier's power unit.
    const double scale = f ? f->GetPowerUnitScaleFactor(QStringLiteral("kW")) : 1.0;
    // As an example, for a carrier measured in MW the factor from kW is 0.001, and a farm with a
    // curve maximum of 2500 kW gets Cap = 2.5. Without carrier data the factor is 1.0 and the
    // value stays in kW.
    switch (p->PUType()) {
    case puWindfarm: Cap = p->WindFarm().MaxPowerCurvekW() * scale; return true;
    case puSolarPV: Cap = p->SolarUnit().InstalledElecCapacity() * scale; return true;
    // The collector's hourly capacity is that hour's yield: its rating (MW) instead.
    case puSolarCollector:
    case puTubeSolarCollector:
        // The rating comes in MW and so needs its own factor; the kW factor above would be wrong
        // by a thousand. For a carrier in kW a rating of 1.5 MW gives 1500.
        Cap = SolarCollectorRatedPowerMW(p->SolarUnit()) * (f ? f->GetPowerUnitScaleFactor(QStringLiteral("MW")) : 1.0);
        return true;
    default: return false;
    }
}

void TEngCollateAlternativeTargets::SetUnitOptiResultDelta(int32_t U, double V)
{
    if (TEnergyPlant* p = FUnits->GetProdUnit(U)) p->SetOptiResultDelta(V);
}

void TEngCollateAlternativeTargets::ClearProdPlan(int32_t U) { FUnits->SetProdPlan(U, {}); }

// Only four kinds can be read back; the others return 0 although SetUnitMonthly writes them, so a
// 0 for those says nothing about the stored value. Sub has no effect on FullLoadHours.
double TEngCollateAlternativeTargets::GetUnitMonthly(TCollUnitMonthly Kind, int32_t M, int32_t U, int32_t Sub) const
{
    const TEnergyPlantCalc& c = *FUnits;
    switch (Kind) {
    case TCollUnitMonthly::OperTime: return c.GetMOperTime(M, U, Sub);
    case TCollUnitMonthly::FuelConsumption: return c.GetMFuelConsumption2(M, U, Sub, fctAll);
    case TCollUnitMonthly::FuelProduction: return c.GetMFuelProduction2(M, U, Sub, fctAll);
    case TCollUnitMonthly::FullLoadHours: return c.GetMFullLoadHours(M, U);
    default: return 0;
    }
}

// Sub is passed on for the kinds that are kept per sub-index. CO2, full-load hours, turn-ons,
// stops and load changes have one value per month and unit and ignore it. Consumption and
// production are written with fctAll, the same selector GetUnitMonthly reads with, so a value set
// here can be read back there.
void TEngCollateAlternativeTargets::SetUnitMonthly(TCollUnitMonthly Kind, int32_t M, int32_t U, int32_t Sub, double V)
{
    TEnergyPlantCalc& c = *FUnits;
    switch (Kind) {
    case TCollUnitMonthly::FuelConsumptionCap: c.SetMFuelConsumptionCap2(M, U, Sub, V); break;
    case TCollUnitMonthly::FuelProdCap: c.SetMFuelProdCap2(M, U, Sub, V); break;
    case TCollUnitMonthly::FuelConsumption: c.SetMFuelConsumption2(M, U, Sub, fctAll, V); break;
    case TCollUnitMonthly::FuelProduction: c.SetMFuelProduction2(M, U, Sub, fctAll, V); break;
    case TCollUnitMonthly::CO2Prod: c.SetMCO2Prod(M, U, V); break;
    case TCollUnitMonthly::CO2Consum: c.SetMCO2Consum(M, U, V); break;
    case TCollUnitMonthly::FullLoadHours: c.SetMFullLoadHours(M, U, V); break;
    case TCollUnitMonthly::OperTime: c.SetMOperTime(M, U, Sub, V); break;
    case TCollUnitMonthly::TurnOns: c.SetMTurnOns(M, U, V); break;
    case TCollUnitMonthly::Stops: c.SetMStops(M, U, V); break;
    case TCollUnitMonthly::LoadChanges: c.SetMLoadChanges(M, U, V); break;
    case TCollUnitMonthly::FuelConsumptionPeak: c.SetMFuelConsumptionPeak2(M, U, Sub, V); break;
    case TCollUnitMonthly::FuelProductionPeak: c.SetMFuelProductionPeak(M, U, Sub, V); break;
    }
}

void TEngCollateAlternativeTargets::SetLastDelta(int32_t U, int32_t M, double V)
{
    if (TEnergyPlant* p = FUnits->GetProdUnit(U)) p->LastDeltas.SetItem(M, V);
}

// Copies the trades into a list of their own, so later changes to the plant's records do not reach
// the caller. A unit that does not exist gives an empty list.
std::vector<TCollateTrade> TEngCollateAlternativeTargets::UnitTrades(int32_t U) const
{
    std::vector<TCollateTrade> out;
    const TEnergyPlant* p = FUnits->GetProdUnit(U);
    if (!p) return out;
    out.reserve(p->TradeAr().size());
    // The values are matched to the fields of TCollateTrade by position, so their order here must
    // follow that struct.
    for (const TTradeRecord& r : p->TradeAr())
        out.push_back({r.TradeDateTime, r.PlannedElecProd, r.UserDefinedBid, r.SpotBidPrice});
    return out;
}

// Create is accepted but has no effect, so null is a normal answer even when it is true. Only year
// slot 0 is ever returned.
TTimeValue* TEngCollateAlternativeTargets::UnitSpotBiddingPriceSeries(int32_t U, bool /*Create*/)
{
    // The connected market does not own its bidding series: only one the trading module
    // stored there is rebuilt.
    TEnergyPlant* p = FUnits->GetProdUnit(U);
    TConnectedMarket* m = p ? p->ConnectedMarketByMainMarket(mmtWholesale) : nullptr;
    return m && m->ASpotBiddingPriceYearCount() > 0 ? m->GetASpotBiddingPriceTimeSeries(0) : nullptr;
}

// A market that cannot be found counts as an export market, so true does not prove that the market
// exists.
bool TEngCollateAlternativeTargets::MarketOptiExport(int32_t m) const
{
    const TPriorityPeriods* p = FMarkets ? FMarkets->GetData(mmtWholesale, m) : nullptr;
    return !p || p->OptiCapacityDir == etDirExport;
}

void TEngCollateAlternativeTargets::SetMarketOptiResultDelta(int32_t m, double V)
{
    if (TPriorityPeriods* p = FMarkets ? FMarkets->GetData(mmtWholesale, m) : nullptr) p->OptiResultDelta = V;
}

// Turns an optimised capacity in energy terms into the carrier's own quantity by dividing by its
// thermal value: 100 with a thermal value of 10 gives 10. Only carriers marked for optimisation
// are touched, and a thermal value of zero leaves the earlier result in place, since dividing by
// it would not give a usable size.
void TEngCollateAlternativeTargets::SetFuelOptiResultSize(int32_t i, double OptimalCapacity)
{
    TFuels* f = FFuels ? FFuels->GetData(i) : nullptr;
    if (!f || !f->OptiUsed()) return;
    const double thermal = f->ThermalValueInSettingUnit();
    if (thermal != 0) f->SetOptiResultSize(OptimalCapacity / thermal);
}

int32_t TEngCollateAlternativeTargets::UnitEEGPriority(int32_t U) const
{
    const TEnergyPlant* p = FUnits->GetProdUnit(U);
    return p ? p->EEGUmlagePriority() : 0;
}

// The price is found through several links: the unit's market UID, that market's external id, the
// index of this id among the weather series, and finally the series for year Y. A break anywhere
// along the way returns kNoPrice.
double TEngCollateAlternativeTargets::UnitSpotPrice(int32_t U, TDateTime T, int32_t Y) const
{
    // A very high value marks a missing price. It keeps "no price" apart from a real price of 0,
    // and a test for a low price will not take a missing one for a match.
    constexpr double kNoPrice = 2147483647.0;
    const TEnergyPlant* p = FUnits->GetProdUnit(U);
    const TPriorityPeriods* m = p && FMarkets ? FMarkets->UidToData(p->ElectricityMarketID()) : nullptr;
    if (!m || m->ExternID() == 0 || !FExt) return kNoPrice;
    const int32_t w = FExt->UIDToNdxWeather(m->ExternID());
    const TTimeValue* ts = w >= 0 ? FExt->GetACalcWeatherData(Y, w) : nullptr;
    // Negative prices are raised to zero: -12.5 is returned as 0 and 30 stays 30. Callers cannot
    // tell a negative price from a zero one.
    return ts ? std::max(ts->Value(T), 0.0) : kNoPrice;
}

// Narrower than MarketIsSpot: a user-defined spot market counts only while the mixed-integer
// solver is in use. An unknown market gives false.
bool TEngCollateAlternativeTargets::MarketIsSpotAuto(int32_t m) const
{
    const TPriorityPeriods* p = FMarkets ? FMarkets->GetData(mmtWholesale, m) : nullptr;
    // The mixed-integer path solves a user-defined spot market as an automatic one.
    return p && (p->MarketType() == mtSpotMarketAuto ||
                 (FFlags.UseMilpSolver && p->MarketType() == mtSpotMarketUserDef));
}

// The markets object takes over a new series, so the slot is read again after storing and the
// caller gets what is held there.
TTimeValue* TEngCollateAlternativeTargets::MarketStorageProdSeries(int32_t m, int32_t Y, bool Create)
{
    if (!FMarkets) return nullptr;
    TTimeValue* ts = FMarkets->GetAEEGElecStorageProdTS(m, Y);
    if (ts || !Create) return ts;
    FMarkets->SetAEEGElecStorageProdTS(m, Y, std::make_unique<TTimeValue>());
    return FMarkets->GetAEEGElecStorageProdTS(m, Y);
}

void TEngCollateAlternativeTargets::SetMarketStorageProdMonthly(int32_t M, int32_t m, double V)
{
    if (FMarkets) FMarkets->SetMEEGElecStorageProd(M, m, V);
}

// A demand that is not found gives 2, not 0 as UnitEEGPriority does for a missing unit, so the two
// fallbacks must not be treated alike.
int32_t TEngCollateAlternativeTargets::DemandEEGUmlage(uint32_t Fuel, int32_t j) const
{
    const TDemandData* d = FDemands ? FDemands->GetData(Fuel, j) : nullptr;
    return d ? int32_t(d->EEGUmlage()) : 2;
}

// Only the automatic types high and low count as fixed. Other types, and a unit that does not
// exist, give false.
bool TEngCollateAlternativeTargets::UnitHasFixedPriority(int32_t U) const
{
    const TEnergyPlant* p = FUnits->GetProdUnit(U);
    return p && (p->AutoPrioType() == aptHigh || p->AutoPrioType() == aptLow);
}

// Laid out like the flow series of UnitFlowSeries, with carrier data name and then year, but in
// one dictionary of its own and without the zero starting points used during an optimisation.
TTimeValue* TEngCollateAlternativeTargets::UnitCostSeries(int32_t U, int32_t FuelNdx, int32_t Y, bool Create)
{
    TEnergyPlant* p = FUnits->GetProdUnit(U);
    if (!p || Y < 0) return nullptr;
    if (!p->ProductionCostTimeSeries) {
        if (!Create) return nullptr;
        p->ProductionCostTimeSeries = std::make_unique<TFuelSeriesDic>();
    }
    std::vector<std::unique_ptr<TTimeValue>>& list = (*p->ProductionCostTimeSeries)[DataName(FuelNdx)];
    // Skipped years get empty series as well: an empty list asked for Y = 1 with Create ends up
    // with two entries, both usable.
    if (size_t(Y) >= list.size()) {
        if (!Create) return nullptr;
        while (list.size() <= size_t(Y)) list.push_back(std::make_unique<TTimeValue>());
    }
    if (!list[size_t(Y)] && Create) list[size_t(Y)] = std::make_unique<TTimeValue>();
    return list[size_t(Y)].get();
}

// A carrier's markets are numbered among themselves, while callers need the index used by the
// other market methods. The first market of the carrier is therefore translated through its UID. A
// carrier with several markets is represented by that first one alone, and one without any gives
// -1.
int32_t TEngCollateAlternativeTargets::FuelMarketIndex(int32_t FuelNdx) const
{
    if (!FMarkets || FMarkets->MarketFuelCount(FuelUid(FuelNdx)) == 0) return -1;
    const TPriorityPeriods* m = FMarkets->FuelMarketData(FuelUid(FuelNdx), 0);
    return m ? FMarkets->UidToIndex(m->UniqueID()) : -1;
}

// The plant keeps these series by family number and year, so the kind is first turned into a
// family. SetPrivateWireMonthly has the matching switch for the monthly values, and a new kind
// needs a case in both.
TTimeValue* TEngCollateAlternativeTargets::PrivateWireSeries(int32_t U, TCollPrivateWire Kind, int32_t Y, bool Create)
{
    TEnergyPlant* p = FUnits->GetProdUnit(U);
    if (!p || Y < 0) return nullptr;
    // The start value means that a kind without a case would be read from and written to the
    // export family, so a forgotten case would mix two results without any error.
    int32_t family = TEnergyPlant::yfEEGExport;
    switch (Kind) {
    case TCollPrivateWire::Export: family = TEnergyPlant::yfEEGExport; break;
    case TCollPrivateWire::CoveringOwnDemand: family = TEnergyPlant::yfEEGCoveringOwnDemand; break;
    case TCollPrivateWire::Import: family = TEnergyPlant::yfImport; break;
    case TCollPrivateWire::UsedOwnProduction: family = TEnergyPlant::yfUsedOwnProduction; break;
    case TCollPrivateWire::Net: family = TEnergyPlant::yfEEGNet; break;
    case TCollPrivateWire::Full: family = TEnergyPlant::yfEEGFull; break;
    case TCollPrivateWire::Export2018: family = TEnergyPlant::yfEEGExport2018; break;
    case TCollPrivateWire::FullLoadSpot: family = TEnergyPlant::yfEEGFullLoadWithSpotPriceRestric; break;
    case TCollPrivateWire::FullLoad: family = TEnergyPlant::yfEEGFullLoad; break;
    }
    TTimeValue* ts = p->GetYearSeries(family, Y);
    if (ts || !Create) return ts;
    p->SetYearSeries(family, Y, std::make_unique<TTimeValue>());
    return p->GetYearSeries(family, Y);
}

void TEngCollateAlternativeTargets::SetPrivateWireMonthly(int32_t U, TCollPrivateWire Kind, int32_t M, double V)
{
    TEnergyPlant* p = FUnits->GetProdUnit(U);
    if (!p) return;
    // There is no default value here, unlike in PrivateWireSeries: a kind without a case writes
    // nothing.
    switch (Kind) {
    case TCollPrivateWire::Export: p->MEEGExport().SetItem(M, V); break;
    case TCollPrivateWire::CoveringOwnDemand: p->MEEGCoveringOwnDemand().SetItem(M, V); break;
    case TCollPrivateWire::Import: p->MImport().SetItem(M, V); break;
    case TCollPrivateWire::UsedOwnProduction: p->MUsedOwnProd().SetItem(M, V); break;
    case TCollPrivateWire::Net: p->MEEGNetUmlage().SetItem(M, V); break;
    case TCollPrivateWire::Full: p->MEEGFullUmlage().SetItem(M, V); break;
    case TCollPrivateWire::Export2018: p->MEEGExport2018().SetItem(M, V); break;
    case TCollPrivateWire::FullLoadSpot: p->MEEGFullLoadHoursWithSpotPriceRestriction().SetItem(M, V); break;
    case TCollPrivateWire::FullLoad: p->MEEGFullLoadHours().SetItem(M, V); break;
    }
}

bool TEngCollateAlternativeTargets::HasFuelMarket(int32_t FuelNdx) const
{
    return FMarkets && FMarkets->FuelMarketData(FuelUid(FuelNdx), 0) != nullptr;
}

// Without a markets object there is no emission data to calculate from, and the result is 0.0.
double TEngCollateAlternativeTargets::CO2FromFuel(double Power, int32_t FuelNdx, TDateTime T) const
{
    return FMarkets ? FMarkets->CalcCO2FromFuel(Power, FuelUid(FuelNdx), T) : 0.0;
}

// --- rejection units ----------------------------------------------------------------------------

std::vector<TCollateRejection> TEngCollateAlternativeTargets::Rejections() const
{
    // The list can be shorter than BlowOffCount(), because units without input data are skipped.
    // With three units of which the second has none, the third ends up at position 1, so positions
    // here are not rejection unit indices.
    std::vector<TCollateRejection> out;
    if (!FUnits) return out;
    const TSettings* settings = Settings();
    for (int32_t i = 0; i < FUnits->BlowOffCount(); ++i) {
        const TEnergyPlantRes* res = FUnits->GetEnergyPlantRes(i, eptRejection);
        const TEnergyPlant* p = res ? res->InData() : nullptr;
        if (!p) continue;
        const TRejectionData& r = p->RejectionData();
        TCollateRejection c;
        c.FuelID = r.FuelID();
        c.ElecInputID = r.ElecInputID();
        // Relative decides how Value is to be read: as a fraction of something when true, as a
        // power in the project's electricity unit when false.
        c.Relative = r.ElecStateType() == estPct;
        if (c.Relative) {
            // A percentage becomes a fraction: 5 % is stored as 0.05.
            c.Value = r.ElecConsumptionPct() / 100.0;
        } else {
            // Convert may throw when it cannot handle the units. Catching it here means that a
            // single unit with a bad unit text counts as using no electricity instead of stopping
            // the whole collation.
            try {
                c.Value = Convert(r.ElecConsumption(), KXConvType(r.ElecConsPowerUnitStr()),
                                  KXConvType(settings ? settings->puElectricityStr : QString()));
            } catch (const std::exception&) {
                c.Value = 0;  // the conversion failed
            }
        }
        // A site id that is not found can give a negative index; the unit is then counted at site
        // 0, so SiteNdx is never negative.
        c.SiteNdx = std::max(UIDToSiteNdx(p->GetSiteID()), 0);
        out.push_back(c);
    }
    return out;
}

// There are two sets of slots: Elec = 0 selects the one keyed by fuel alone, any other value the
// one keyed by the pair of fuel and electricity carrier. Reading and storing must make the same
// choice, or a new series would not be found on the next call.
TTimeValue* TEngCollateAlternativeTargets::BlowOffSeries(uint32_t Fuel, uint32_t Elec, int32_t Y, int32_t S,
                                                         bool Create)
{
    TTimeValue* ts = Elec == 0 ? FUnits->GetABlowOffTimeseries(int32_t(Fuel), Y, S)
                               : FUnits->GetABlowOffTimeseriesEC(int32_t(Fuel), int32_t(Elec), Y, S);
    if (ts || !Create) return ts;
    auto n = std::make_unique<TTimeValue>();
    // Taken before the move below, which leaves n empty while the series itself stays at the same
    // address.
    ts = n.get();
    if (Elec == 0)
        FUnits->SetABlowOffTimeseries(int32_t(Fuel), Y, S, std::move(n));
    else
        FUnits->SetABlowOffTimeseriesEC(int32_t(Fuel), int32_t(Elec), Y, S, std::move(n));
    return ts;
}

// --- storages --------------------------------------------------------------------------------

void TEngCollateAlternativeTargets::MakeStores()
{
    // The stores are wrapped only once, so repeated calls hand out the same adapters and the
    // figures set on them are kept. A store added to the alternative after the first call does not
    // appear.
    if (FStoresMade) return;
    // Set before the test for a storages object, so if that object is missing the lists stay empty
    // for good.
    FStoresMade = true;
    if (!FStorages) return;
    // Fills the fields that both kinds of store have in common. It must run before the assignments
    // that follow in the first loop, because one of them replaces the UID set here.
    auto fill = [&](TCollateStore& c, TStStorageBaseData& d, int32_t site) {
        c.UID = d.UniqueID();
        c.Name = d.GetDataName();
        c.SiteNdx = site;
        c.IncludeLoss = d.IncludeLoss();
        const TFuels* f = FFuels ? FFuels->GetDataUID(d.FuelId()) : nullptr;
        // Factor for bringing energy in the store's capacity unit to that of its carrier; 1.0
        // leaves it unchanged when the carrier is unknown.
        c.EnergyUnitScale = f ? f->GetEnergyUnitScaleFactor(d.CapacityUnitStr()) : 1.0;
        c.FuelID = d.FuelId();
    };
    const int32_t sites = SiteCount();
    // SiteCount() is 1 without a sites object, so the stores at index 0 are still collected in
    // that case.
    for (int32_t s = 0; s < sites; ++s) {
        for (int32_t j = 0; j < FStorages->GetNumberOfInletOutletStores(s); ++j) {
            IStStorageInletOutletData* io = FStorages->GetInletOutletStore(s, j);
            // The interface hands out its store data under another type, so the base data item has
            // to be asked for by a checked cast. Stores without one are skipped, since
            // TCollateAltStore uses it untested.
            auto* data = io ? dynamic_cast<TStStorageBaseData*>(io->GetStoreData()) : nullptr;
            if (!data) continue;
            auto c = std::make_unique<TCollateAltStore>(io, data, io);
            fill(*c, *data, s);
            c->EnergyTypeStr = io->GetEnergyTypeStr();
            c->ElecEnergyType = io->GetMyElecEnergyType();
            // Replaces the UID of the data item, set by fill, with that of the inlet/outlet
            // connection. Moving this line above the call to fill would lose it.
            c->UID = io->GetUniqueID();
            c->IsFuelStorage = dynamic_cast<TStStorageFuelData*>(data) != nullptr;
            c->OutletEfficiency = io->GetOutletEfficiency();
            c->ElectricityMarketID = io->GetElectricityMarketID();
            // Only a fuel store has this start capacity; for other data types the field keeps its
            // default.
            if (auto* fd = dynamic_cast<TStStorageFuelData*>(data)) c->StartCapacity = fd->getStartCapacity();
            // The plain pointer must be taken before the next line moves c away. Since the
            // adapters live on the heap, growth of the owning list does not move them and these
            // pointers stay valid.
            FIOStores.push_back(c.get());
            FOwnedStores.push_back(std::move(c));
        }
        for (int32_t j = 0; j < FStorages->GetNumberOfStores(s); ++j) {
            TStStorageFuelData* st = FStorages->GetStore(s, j);
            // Stores that work through an inlet and outlet are left to the loop above; taking them
            // here as well would count them twice.
            if (!st || st->UsesInletOutlet()) continue;
            // The null interface makes UnusedCapacity ask the fuel store directly. The store also
            // serves as its own results object.
            auto c = std::make_unique<TCollateAltStore>(nullptr, st, st);
            fill(*c, *st, s);
            c->EnergyTypeStr = st->GetEnergyTypeStr();
            c->IsFuelStorage = true;
            // Its capacity at the calculation's start, in the model's units (as the
            // inlet/outlet stores' StartCapacity), for its cycles.
            c->StartCapacity = st->StorageCapacity(StorageCalcStart(), true);
            FFuelStores.push_back(c.get());
            FOwnedStores.push_back(std::move(c));
        }
    }
}

// Returns a copy of the list, but the pointers in it refer to the adapters kept here. Callers must
// not delete them.
std::vector<TCollateStore*> TEngCollateAlternativeTargets::InletOutletStores()
{
    MakeStores();
    return FIOStores;
}

std::vector<TCollateStore*> TEngCollateAlternativeTargets::FuelStores()
{
    MakeStores();
    return FFuelStores;
}

// --- demands --------------------------------------------------------------------------------

int32_t TEngCollateAlternativeTargets::DemandCount(uint32_t Fuel) const
{
    return FDemands ? FDemands->GetDemandCount(Fuel) : 0;
}

// FDemands is used untested here and in the demand methods below that take a demand index j. They
// are meant for j below DemandCount(Fuel), which is 0 when there is no demands object.
bool TEngCollateAlternativeTargets::DemandSiteOK(int32_t j, int32_t s, uint32_t Fuel) const
{
    return FDemands->SiteOK(j, s, Fuel);
}

int32_t TEngCollateAlternativeTargets::DemandMarketIndex(uint32_t Fuel, int32_t j) const
{
    const TDemandData* d = FDemands->GetData(Fuel, j);
    return d && FMarkets ? FMarkets->UidToIndex(d->MarketID()) : -1;
}

double TEngCollateAlternativeTargets::DemandPrioInBaseEU(uint32_t Fuel, int32_t j, int32_t Prio, int32_t s,
                                                         TDateTime From, TDateTime To) const
{
    return FDemands->DemandPrioInBaseEU(Fuel, j, Prio, s, From, To);
}

double TEngCollateAlternativeTargets::MaxDemandInBasePU(uint32_t Fuel, int32_t j, TDateTime From, TDateTime To) const
{
    return FDemands->MaxDemandInBasePU(Fuel, j, 0, From, To);
}

double TEngCollateAlternativeTargets::DemandInBasePU(uint32_t Fuel, int32_t j, TDateTime T) const
{
    return FDemands->DemandInBasePU(Fuel, j, T, 0, 0);
}

// The counterpart of DemandInBasePU for many times in one call. The results go into memory that
// the caller provides.
void TEngCollateAlternativeTargets::DemandsInBasePUAt(uint32_t Fuel, int32_t j, std::span<const TDateTime> T,
                                                      std::span<double> Out) const
{
    FDemands->DemandInBasePUAt(Fuel, j, T, Out);
}

void TEngCollateAlternativeTargets::SetMDemand(int32_t M, uint32_t Fuel, int32_t j, int32_t Prio, int32_t s, double V)
{
    FDemands->SetMDemand(M, Fuel, j, Prio, s, V);
}

void TEngCollateAlternativeTargets::SetMDemandPeak(int32_t M, uint32_t Fuel, int32_t j, double V)
{
    FDemands->SetMDemandPeak(M, Fuel, j, V);
}

double TEngCollateAlternativeTargets::GetMDemandTotal(int32_t M, uint32_t Fuel) const
{
    // With -1 for demand, priority and site no single one is picked, which makes this the
    // carrier's total for the month.
    return FDemands ? FDemands->GetMDemand(M, Fuel, -1, -1, -1) : 0.0;
}

double TEngCollateAlternativeTargets::GetMExport(int32_t M, uint32_t Fuel) const
{
    return FMarkets ? FMarkets->GetMExportByEnergyType(M, Fuel) : 0.0;
}

double TEngCollateAlternativeTargets::GetMImport(int32_t M, uint32_t Fuel) const
{
    return FMarkets ? FMarkets->GetMImportByEnergyType(M, Fuel) : 0.0;
}

double TEngCollateAlternativeTargets::GetMStorageLoss(int32_t M, uint32_t Fuel) const
{
    // The stores on the node alone: a store with an inlet and an outlet of its own loses
    // from its charging, which the conversion loss (charging less discharging) holds.
    return FStorages ? FStorages->GetMStorageLoss(M, -1, Fuel, true) : 0.0;
}

double TEngCollateAlternativeTargets::GetMConversionLoss(int32_t M, uint32_t Fuel) const
{
    return FStorages ? FStorages->GetMConversionLoss(M, Fuel) : 0.0;
}

// Losses are kept per direction, so both are added: 3 from A to B and 2 from B to A give 5. The -1
// stands in place of a single line's index.
double TEngCollateAlternativeTargets::GetMTransmissionLoss(int32_t M, uint32_t Fuel) const
{
    return FTrans ? FTrans->GetMLossAB(M, -1, Fuel) + FTrans->GetMLossBA(M, -1, Fuel) : 0.0;
}

// --- electricity markets ---------------------------------------------------------------------

int32_t TEngCollateAlternativeTargets::MarketCount() const
{
    return FMarkets ? FMarkets->GetMarketCount(mmtWholesale) : 0;
}

int32_t TEngCollateAlternativeTargets::MarketIndexOfUid(uint32_t MarketID) const
{
    return FMarkets ? FMarkets->UidToIndex(MarketID) : -1;
}

// Without a markets object there is one group, and MarketGroupAt and MarketGroupsAt then answer
// with group 0. Those fallbacks belong together: with a count of 0 that group would be out of
// range.
int32_t TEngCollateAlternativeTargets::MarketGroupCount(int32_t m) const
{
    return FMarkets ? FMarkets->PriorityGroupCount(m) : 1;
}

int32_t TEngCollateAlternativeTargets::MarketGroupAt(int32_t m, TDateTime T) const
{
    return FMarkets ? FMarkets->PriorityGroupNdx(m, T) : 0;
}

void TEngCollateAlternativeTargets::MarketGroupsAt(int32_t m, std::span<const TDateTime> T,
                                                   std::span<int32_t> Out) const
{
    if (FMarkets)
        FMarkets->PriorityGroupNdxAt(m, T, Out);
    else
        std::fill(Out.begin(), Out.end(), 0);
}

// True for any spot market type, whichever solver is used; MarketIsSpotAuto is the stricter test.
bool TEngCollateAlternativeTargets::MarketIsSpot(int32_t m) const
{
    const TPriorityPeriods* p = FMarkets ? FMarkets->GetData(mmtWholesale, m) : nullptr;
    return p && IsSpotMarket(p->MarketType());
}

uint32_t TEngCollateAlternativeTargets::MarketFuel(int32_t m) const
{
    const TPriorityPeriods* p = FMarkets ? FMarkets->GetData(mmtWholesale, m) : nullptr;
    return p ? p->FuelId() : 0;
}

// A site id of 0 means that the market is not tied to a site and gives -1, as does a market that
// is not found. Callers must therefore not use the result as an index before testing it.
int32_t TEngCollateAlternativeTargets::MarketSiteNdx(int32_t m) const
{
    const TPriorityPeriods* p = FMarkets ? FMarkets->GetData(mmtWholesale, m) : nullptr;
    if (!p || p->GetSiteID() == 0) return -1;
    return UIDToSiteNdx(p->GetSiteID());
}

uint32_t TEngCollateAlternativeTargets::ElectricityFuel() const { return CollateAltBuiltIn(bdtElectricity); }

double TEngCollateAlternativeTargets::MarketCO2(int32_t m, TDateTime T, bool Import) const
{
    const TPriorityPeriods* p = FMarkets ? FMarkets->GetData(mmtWholesale, m) : nullptr;
    if (!p) return 0.0;
    return Import ? p->GetCO2ImportValue(T) : p->GetCO2ExportValue(T);
}

// Here -1 takes the place of a demand index, so the answer covers electricity demand as a whole.
// ElectricityDemandsAt passes the same value and has to stay in step with this method.
double TEngCollateAlternativeTargets::ElectricityDemandAt(TDateTime T) const
{
    return FDemands ? FDemands->DemandInBasePU(CollateAltBuiltIn(bdtElectricity), -1, T, 0, 0) : 0.0;
}

void TEngCollateAlternativeTargets::MarketCO2At(int32_t m, std::span<const TDateTime> T, bool Import,
                                                std::span<double> Out) const
{
    // An unknown market fills the output with zeros, the same answer MarketCO2 gives for a single
    // time. Leaving the span untouched would hand back whatever the caller had in it.
    const TPriorityPeriods* p = FMarkets ? FMarkets->GetData(mmtWholesale, m) : nullptr;
    if (!p)
        std::fill(Out.begin(), Out.end(), 0.0);
    else
        p->CO2ValuesAt(Import, T, Out);
}

void TEngCollateAlternativeTargets::ElectricityDemandsAt(std::span<const TDateTime> T, std::span<double> Out) const
{
    if (FDemands)
        FDemands->DemandInBasePUAt(CollateAltBuiltIn(bdtElectricity), -1, T, Out);
    else
        std::fill(Out.begin(), Out.end(), 0.0);
}

// No units object counts as no rejection units, in line with BlowOffElecCons returning 0.0 in that
// case, so a caller can skip that call when this is true.
bool TEngCollateAlternativeTargets::NoBlowOffElecCons() const { return !FUnits || FUnits->BlowOffCount() == 0; }

double TEngCollateAlternativeTargets::BlowOffElecCons(uint32_t Fuel, TDateTime T) const
{
    return FUnits ? FUnits->BlowOffElecConsMW(Fuel, T) : 0.0;
}

// FMarkets is used untested in this and the following market methods, so m must be below
// MarketCount(), which is 0 without a markets object. Month, group and market are all plain
// integers passed in that order, and the compiler will not catch a mix-up.
void TEngCollateAlternativeTargets::SetMarketPeak(int32_t M, int32_t g, int32_t m, bool Export, double V)
{
    Export ? FMarkets->SetMElecSalePeak(M, g, m, V) : FMarkets->SetMElecPurchasePeak(M, g, m, V);
}

void TEngCollateAlternativeTargets::SetMarketMonthly(int32_t M, int32_t g, int32_t m, bool Export, double V)
{
    Export ? FMarkets->SetMElecSale(M, g, m, V) : FMarkets->SetMElecPurchase(M, g, m, V);
}

double TEngCollateAlternativeTargets::GetMarketCO2Monthly(int32_t M, int32_t m, bool Import) const
{
    return Import ? FMarkets->GetMCO2ImportedElec(M, m) : FMarkets->GetMCO2ExportedElec(M, m);
}

void TEngCollateAlternativeTargets::SetMarketCO2Monthly(int32_t M, int32_t m, bool Import, double V)
{
    Import ? FMarkets->SetMCO2ImportedElec(M, m, V) : FMarkets->SetMCO2ExportedElec(M, m, V);
}

// The order is market, group, year here, not month, group, market as in SetMarketMonthly. Import
// and export have separate slots, and the slot is read again after a new series has been handed
// over.
TTimeValue* TEngCollateAlternativeTargets::MarketSeries(int32_t m, int32_t g, int32_t Y, bool Export, bool Create)
{
    TTimeValue* ts = Export ? FMarkets->GetAExportTimeSeries(m, g, Y) : FMarkets->GetAImportTimeSeries(m, g, Y);
    if (ts || !Create) return ts;
    Export ? FMarkets->SetAExportTimeSeries(m, g, Y, std::make_unique<TTimeValue>())
           : FMarkets->SetAImportTimeSeries(m, g, Y, std::make_unique<TTimeValue>());
    return Export ? FMarkets->GetAExportTimeSeries(m, g, Y) : FMarkets->GetAImportTimeSeries(m, g, Y);
}

TTimeValue* TEngCollateAlternativeTargets::MarketCO2ImportSeries(int32_t m, int32_t Y, bool Create)
{
    TTimeValue* ts = FMarkets->GetACO2ElecMarketImpTS(m, Y);
    if (ts || !Create) return ts;
    FMarkets->SetACO2ElecMarketImpTS(m, Y, std::make_unique<TTimeValue>());
    return FMarkets->GetACO2ElecMarketImpTS(m, Y);
}

// The month comes last here, after market and group, unlike in SetMarketPeak. It also takes a
// whole time value record where SetMarketPeak takes a plain number.
void TEngCollateAlternativeTargets::SetMarketMonthPeak(int32_t m, int32_t g, int32_t M, bool Export,
                                                       const TTimeValueRec& V)
{
    Export ? FMarkets->SetMExportPeak(m, g, M, V) : FMarkets->SetMImportPeak(m, g, M, V);
}

// --- transmissions --------------------------------------------------------------------------

int32_t TEngCollateAlternativeTargets::TransmissionCount() const { return FTrans ? FTrans->GetDataCount() : 0; }

// The index must be below TransmissionCount(), as the item is used untested. The fields are copies
// made at the time of the call and do not follow later changes, whereas Item points at the live
// data.
TCollateTransmission TEngCollateAlternativeTargets::Transmission(int32_t i) const
{
    const TTransmissionData* d = FTrans->GetData(i);
    TCollateTransmission t;
    // The item is const only through the local pointer d; TransmissionSeries gets the same data
    // from FTrans as writable. The cast lets callers of this const method change the item.
    t.Item = const_cast<TTransmissionData*>(d);
    t.SiteA = d->SiteA();
    t.SiteB = d->SiteB();
    t.CanAToB = d->SiteACanTransmitToB();
    t.CanBToA = d->SiteBCanTransmitToA();
    t.Hydraulic = d->TransType() == ttHydraulic;
    t.OptiUsed = d->OptiUsed();
    t.CapacityUnitToSettingsUnit = d->CapacityUnitToSettingsUnit();
    return t;
}

// The year is checked against the line's own slots before anything is read or created, so a year
// outside them gives null even with Create.
TTimeValue* TEngCollateAlternativeTargets::TransmissionSeries(int32_t i, TCollTransSeries Kind, int32_t Y, bool Create)
{
    TTransmissionData* d = FTrans->GetData(i);
    if (Y < 0 || Y >= d->YearSlots()) return nullptr;
    auto get = [&]() -> TTimeValue* {
        switch (Kind) {
        case TCollTransSeries::TransmittedAB: return d->GetATransmittedTimeSeriesAB(Y);
        case TCollTransSeries::TransmittedBA: return d->GetATransmittedTimeSeriesBA(Y);
        case TCollTransSeries::LossAB: return d->GetALossTimeSeriesAB(Y);
        case TCollTransSeries::LossBA: return d->GetALossTimeSeriesBA(Y);
        case TCollTransSeries::WorkOfPumps: return d->GetAWorkOfPumpsTimeSeries(Y);
        }
        return nullptr;
    };
    TTimeValue* ts = get();
    if (ts || !Create) return ts;
    auto n = std::make_unique<TTimeValue>();
    switch (Kind) {
    case TCollTransSeries::TransmittedAB: d->SetATransmittedTimeSeriesAB(Y, std::move(n)); break;
    case TCollTransSeries::TransmittedBA: d->SetATransmittedTimeSeriesBA(Y, std::move(n)); break;
    case TCollTransSeries::LossAB: d->SetALossTimeSeriesAB(Y, std::move(n)); break;
    case TCollTransSeries::LossBA: d->SetALossTimeSeriesBA(Y, std::move(n)); break;
    case TCollTransSeries::WorkOfPumps: d->SetAWorkOfPumpsTimeSeries(Y, std::move(n)); break;
    }
    // The address was not kept before n was moved into the line, so the stored series is fetched
    // again from its slot.
    return get();
}

void TEngCollateAlternativeTargets::SetTransmissionMonthly(int32_t i, TCollTransSeries Kind, int32_t M, double V)
{
    TTransmissionData* d = FTrans->GetData(i);
    switch (Kind) {
    case TCollTransSeries::TransmittedAB: d->MTransmittedAB().SetItem(M, V); break;
    case TCollTransSeries::TransmittedBA: d->MTransmittedBA().SetItem(M, V); break;
    case TCollTransSeries::LossAB: d->MLossAB().SetItem(M, V); break;
    case TCollTransSeries::LossBA: d->MLossBA().SetItem(M, V); break;
    case TCollTransSeries::WorkOfPumps: d->MWorkOfPumps().SetItem(M, V); break;
    }
}

void TEngCollateAlternativeTargets::SetTransmissionMaxima(int32_t i, int32_t M, TDateTime From, TDateTime To)
{
    // The line works out its own maxima for the given period. The value for both directions is
    // asked for separately and not taken as the larger of the other two.
    TTransmissionData* d = FTrans->GetData(i);
    d->MMaxTransmitted().SetItem(M, d->MaxTransmitted(From, To, tdBoth));
    d->MMaxTransmittedAB().SetItem(M, d->MaxTransmitted(From, To, tdAB));
    d->MMaxTransmittedBA().SetItem(M, d->MaxTransmitted(From, To, tdBA));
}

void TEngCollateAlternativeTargets::SetTransmissionOptiResultSize(int32_t i, double V)
{
    FTrans->GetData(i)->SetOptiResultSize(V);
}

// Calculates the hydraulic series of a line for one period and adds them to the year's stored
// ones. ClearYear empties the year first and so belongs to the first period of a year only: with
// twelve monthly calls, January passes true and the rest false. Passing true each time would leave
// just the last month.
void TEngCollateAlternativeTargets::GenerateHydraulics(int32_t i, TDateTime From, TDateTime To, int32_t Y,
                                                       bool ClearYear)
{
    TTransmissionData* d = FTrans->GetData(i);
    if (Y < 0 || Y >= d->YearSlots()) return;
    // Takes a getter and setter pair as member pointers, creates the year's series if it is
    // missing and empties it on request. Both must belong to the same quantity: with a mismatched
    // pair the getter could still find nothing after the setter has run, and its result is used at
    // once.
    auto slot = [&](TTimeValue* (TTransmissionData::*get)(int32_t) const,
                    void (TTransmissionData::*set)(int32_t, std::unique_ptr<TTimeValue>)) -> TTimeValue& {
        if (!(d->*get)(Y)) (d->*set)(Y, std::make_unique<TTimeValue>());
        TTimeValue& ts = *(d->*get)(Y);
        if (ClearYear) ts.Clear();
        return ts;
    };
    // Calculated into local series first, so the stored ones are not emptied until the new values
    // are complete.
    TTimeValue gradient, difference, pumps, volume, velocity;
    // The five outputs have the same type and are told apart only by position, with volume before
    // velocity. They are stored in a different order below, so follow the names and not the
    // sequence when changing either part.
    d->GeneratePressureTV(From, To, Y, gradient, difference, pumps, volume, velocity);
    slot(&TTransmissionData::GetAPressureGradientTimeSeries, &TTransmissionData::SetAPressureGradientTimeSeries)
        .AddTimeValue(gradient, nullptr);
    slot(&TTransmissionData::GetAPressureDifferenceTimeSeries, &TTransmissionData::SetAPressureDifferenceTimeSeries)
        .AddTimeValue(difference, nullptr);
    // This is the same slot that TransmissionSeries returns for WorkOfPumps, so clearing the year
    // here also removes points written through that method.
    slot(&TTransmissionData::GetAWorkOfPumpsTimeSeries, &TTransmissionData::SetAWorkOfPumpsTimeSeries)
        .AddTimeValue(pumps, nullptr);
    slot(&TTransmissionData::GetAFlowVelocityTimeSeries, &TTransmissionData::SetAFlowVelocityTimeSeries)
        .AddTimeValue(velocity, nullptr);
    slot(&TTransmissionData::GetAVolumeFlowRateTimeSeries, &TTransmissionData::SetAVolumeFlowRateTimeSeries)
        .AddTimeValue(volume, nullptr);
}

}  // namespace kx
