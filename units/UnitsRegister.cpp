/*
 * Connects the units to the rest of the program by registering their stream classes and
 * calculation objects and by filling the hooks through which other folders reach them.
 * RegisterUnitsUnits does the whole set-up, and FinalizeUnitsUnits takes the hooks away again. The
 * hooks hold no items: each fetches the current calculation object or unit list when called and
 * gives a neutral answer, such as 0, 1, false or an empty text, when there is none. What is kept
 * between calls is the list of adapters handed to the impact analysis.
 */
#include "units/UnitsRegister.h"

#include "units/UnitsFunctionList.h"

#include <algorithm>

#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"

#include "sites/FuelDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondServices.h"
#include "units/EnergyPlant.h"
#include "units/UnitsServices.h"
#include "units/ElectrolyzerData.h"
#include "units/HeatPumpData.h"
#include "units/HydroStorageData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "sites/SitesServices.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageInletOutletData.h"
#include "units/StStorageTempTopBottomData.h"
#include "units/StorageDataCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

namespace kx {

namespace {

void RegisterStorageUnits()
{
    // The general storage and the older classes that project files of earlier versions
    // name (read, then converted into general storages).
    RegisterClass(TStStorageFuelData::StaticClassInfo());
    // Without its registration an older class named in a project file could not be created, and so
    // would never reach the conversion.
    RegisterClass(TStStorageHeatData::StaticClassInfo());
    RegisterClass(TStStorageCoolData::StaticClassInfo());
    RegisterClass(TStStorageProcHeatData::StaticClassInfo());
    RegisterClass(TStStorageHydroData::StaticClassInfo());
    RegisterClass(TStStorageBatteryData::StaticClassInfo());
    RegisterClass(TStStorageECarsData::StaticClassInfo());
    // Only the factory is registered here. The object is made when the callback runs, and the
    // unique_ptr passes it to the caller.
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TStorageDataCalc); });
    // Empties both hooks, whatever an earlier registration left in them.
    OnStoragePreSetData = {};
    OnStoragePostSetData = {};
    SitesServices().AnyInletOutStoreTimeSeriesPresent = [] {
        const TStorageDataCalc* calc = GetStorageDataCalc();
        return calc && calc->AnyInletOutStoreTimeSeriesPresent();
    };
}

void FinalizeStorageUnits()
{
    // Only hooks are cleared; the registered classes and the factory are not touched here.
    OnStoragePreSetData = {};
    OnStoragePostSetData = {};
    SitesServices().AnyInletOutStoreTimeSeriesPresent = {};
}

// A production unit as the operation-strategy impact analysis of the external
// conditions sees it.
class TEnergyPlantOperImpact : public IOperImpactUnit {
public:
    // Holds a reference, so an adapter must not be used after its unit is gone.
    explicit TEnergyPlantOperImpact(TEnergyPlant& Unit) : FUnit(Unit) {}
    bool PriorityHighOrLow() const override
    {
        return FUnit.AutoPrioType() == aptHigh || FUnit.AutoPrioType() == aptLow;
    }
    bool PowerCurveUsesSymbol(const QString& Symbol) const override { return FUnit.IsSymbolUsedInPowerCurve(Symbol); }
    int32_t ActivePowerCurveColumns() const override { return FUnit.ActivePowerCurveColumns(); }
    // Makes lists of plain pointers from the owning ones; Formulas keeps the objects, which have
    // to last for this call only. The array aar is needed for the call and then dropped, as only
    // the priority is passed on.
    double CalcNPCPriority(TNPCFormulas& Formulas, int32_t AMonth, double ElecValue) override
    {
        std::vector<TKXArtExpression*> prices, amounts;
        for (auto& p : Formulas.Prices) prices.push_back(p.get());
        for (auto& a : Formulas.Amounts) amounts.push_back(a.get());
        std::vector<double> aar;
        return FUnit.CalcNPCPriority(prices, amounts, AMonth, 0, ElecValue, nullptr, aar, false, -2147483647.0,
                                     false);
    }
    // Written to the unit itself, so the mark stays when the adapter is freed.
    void SetOperStategyAffectedByTS(bool Value) override { FUnit.OperStategyAffectedByTS = Value; }

private:
    TEnergyPlant& FUnit;
};

// The adapters live as long as the current alternative's list asked for them last.
std::vector<std::unique_ptr<TEnergyPlantOperImpact>>& OperImpactUnits()
{
    // Created at the first use and then kept; the adapters in it are freed by the next query or by
    // FinalizeUnitsUnits.
    static std::vector<std::unique_ptr<TEnergyPlantOperImpact>> units;
    return units;
}

// The unit item asks the markets, the strategy and the demands through UnitsServices();
// their objects live in the sites folder, below this one.
void WireUnitNeighbours()
{
    // A reference to the shared table: the assignments below are seen by whoever calls
    // UnitsServices() afterwards.
    TUnitsServices& us = UnitsServices();
    us.WholesaleMarketCount = [] {
        const IMarketsCalc* calc = GetMarketsCalc();
        return calc ? calc->GetMarketCount(mmtWholesale) : 0;
    };
    // A new unit's electricity market: the first wholesale market of electricity, not a
    // resource's own market (gas), which is listed among the wholesale markets too.
    us.FirstWholesaleMarketID = [] {
        const IMarketsCalc* calc = GetMarketsCalc();
        const int32_t count = calc ? calc->GetMarketCount(mmtWholesale) : 0;
        // The first match in index order wins: with markets of gas, electricity and electricity,
        // the second one's ID is returned. Without a markets object the count is 0, so the loop
        // never touches the null pointer. The 0 then returned is also the ID with which
        // CalcPriorities lets a unit take part in each market.
        for (int32_t i = 0; i < count; ++i)
            if (const TPriorityPeriods* m = calc->GetData(mmtWholesale, i); m && m->FuelId() == kElectricityFuelID)
                return m->UniqueID();
        return 0u;
    };
    us.WholesaleMarket = [](uint32_t MarketId) -> TKVBaseData* {
        const IMarketsCalc* calc = GetMarketsCalc();
        TPriorityPeriods* m = calc ? calc->UidToData(MarketId) : nullptr;
        // A market of another main type gives null just like an unknown ID, so a result that is
        // not null is a wholesale market.
        return m && m->MainMarketType() == mmtWholesale ? m : nullptr;
    };
    // Asks the hook above instead of repeating its test, so that both agree on what a wholesale
    // market is.
    us.WholesaleMarketKnown = [](uint32_t MarketId) { return UnitsServices().WholesaleMarket(MarketId) != nullptr; };
    // The answer is at least 1 in every case: without markets, for an ID that is no wholesale
    // market, for one without an index and for a count of 0. A caller therefore has one group to
    // work with.
    us.PriorityGroupCount = [](uint32_t MarketId) {
        const IMarketsCalc* calc = GetMarketsCalc();
        if (!calc || !UnitsServices().WholesaleMarket(MarketId)) return 1;
        // Groups are counted by the market's index, not its ID, hence the translation.
        const int32_t ndx = calc->UidToIndex(MarketId);
        return ndx < 0 ? 1 : std::max(1, calc->PriorityGroupCount(ndx));
    };
    us.StrategyUserDefined = [] {
        TStrategyDataCalc* calc = GetStrategyDataCalc();
        const TStrategyData* d = calc ? calc->GetData() : nullptr;
        // Without a strategy object or its data the strategy counts as not user-defined.
        return d && d->StrategyMode() == smUserDefined;
    };
    us.DemandCount = [] {
        const TDemandCalc* calc = GetDemandCalc();
        return calc ? calc->DataCountD() : 0;
    };
    us.DemandSymbol = [](int32_t Ndx) {
        const TDemandCalc* calc = GetDemandCalc();
        return calc ? calc->GetDemandSymbol(Ndx) : QString();
    };
    // Null without a demands object; otherwise Ndx is passed on as given.
    us.DemandItem = [](int32_t Ndx) -> TKVBaseData* {
        const TDemandCalc* calc = GetDemandCalc();
        return calc ? calc->GetDemandData(Ndx) : nullptr;
    };
    us.SetupDemandFormulas = [](TKXArtExpression& Expr) {
        // Without a demands object the expression is left as it is.
        if (TDemandCalc* calc = GetDemandCalc()) calc->SetupFormulars2(Expr);
    };
}

QString FuelNameOfId(uint32_t FuelId)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    return fuels ? fuels->UidToDataName(FuelId) : QString();
}
}  // namespace

// The hooks assigned here replace earlier ones and stay until FinalizeUnitsUnits. They do their
// lookups when called, so they can be set before the calculation objects further down are
// registered.
void RegisterUnitsUnits()
{
    // Each item and calculation object of the folder registers its stream class,
    // factory and hooks here, in the order the program needs them.
    RegisterEnergyPlantClasses();
    WireUnitNeighbours();

    SitesServices().FuelProducedByEnergyUnit = [](uint32_t FuelId) {
        // Ends at the first unit that qualifies. ContainsFuelOutput is asked only of units whose
        // FuelProduction() holds.
        for (TEnergyPlant* u : ProductionUnitsOfCurrentAlternative())
            if (u->FuelProduction() && u->ContainsFuelOutput(FuelId)) return true;
        return false;
    };
    SitesServices().ForEachPowerCurveElementOfFuel =
        [](uint32_t FuelId, const std::function<void(IPowerCurveUnitElement&)>& Visit) {
            // The entries of a power curve carry names, not IDs, so the ID is translated once
            // before the search.
            const QString name = FuelNameOfId(FuelId);
            for (TEnergyPlant* u : ProductionUnitsOfCurrentAlternative()) {
                TOperState* st = u->State0();
                // Leaves out units that have the carrier on neither side before their points are
                // searched.
                if (!st || (!u->ContainsFuelInput(FuelId) && !u->ContainsFuelOutput(FuelId))) continue;
                for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
                    TEnergyTypesColl& et = st->PowerCurve().Items(i).energyTypes();
                    // Both sides of a matching entry are visited, even when the unit uses the
                    // carrier on one side only: an entry present once in each of 3 points gives 6
                    // visits. The search goes on after a match, so a repeated name is visited as
                    // well. Visit gets references and can therefore change the elements in place.
                    for (int32_t e = 0; e < et.Count(); ++e)
                        if (et.Items(e).eName() == name) {
                            Visit(et.Items(e).Input());
                            Visit(et.Items(e).Output());
                        }
                }
            }
        };
    ExtCondServices().AnyPowerCurveWithTimeseriesSymbol = [](const QString& Symbol) {
        // Looks at the current alternative only and ends at the first unit that uses the symbol.
        for (TEnergyPlant* u : ProductionUnitsOfCurrentAlternative())
            if (u->IsSymbolUsedInPowerCurve(Symbol)) return true;
        return false;
    };
    ExtCondServices().ProductionUnits = [] {
        auto& held = OperImpactUnits();
        // Frees the adapters of the previous query, so pointers from an earlier call must not be
        // used after a new one.
        held.clear();
        std::vector<IOperImpactUnit*> list;
        for (TEnergyPlant* u : ProductionUnitsOfCurrentAlternative()) {
            held.push_back(std::make_unique<TEnergyPlantOperImpact>(*u));
            // The address is that of the adapter on the heap, which does not move when the vector
            // grows.
            list.push_back(held.back().get());
        }
        return list;
    };
    // The parts of a unit, streamed as its nested objects.
    RegisterClass(THydroStorageData::StaticClassInfo());
    RegisterClass(THeatPumpData::StaticClassInfo());
    RegisterClass(TElectrolyzerData::StaticClassInfo());
    RegisterStorageUnits();
    RegisterEnergyPlantCalc();
    // The markets container (id 690) and the market hooks it answers.
    RegisterPriorityPeriodsCalc();
    RegisterUnitsFunctionList();
}

// Takes back the hooks set by RegisterUnitsUnits. After this the other folders find empty hooks
// for the units, so they have to test a hook before calling it.
void FinalizeUnitsUnits()
{
    FinalizeEnergyPlantCalc();
    FinalizeStorageUnits();
    SitesServices().FuelProducedByEnergyUnit = nullptr;
    SitesServices().ForEachPowerCurveElementOfFuel = nullptr;
    ExtCondServices().AnyPowerCurveWithTimeseriesSymbol = nullptr;
    ExtCondServices().ProductionUnits = nullptr;
    // The hook that fills this list is already gone, so no new adapters can appear; pointers it
    // gave out earlier end here.
    OperImpactUnits().clear();
    // Replaces the whole table, which clears more than the hooks of WireUnitNeighbours: NPCCount
    // goes too, and TNPCFormulaSet::Build then yields an empty set.
    UnitsServices() = {};
    FinalizePriorityPeriodsCalc();
}

}  // namespace kx
