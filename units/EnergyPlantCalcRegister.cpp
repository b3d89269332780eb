// The factory of the units' calculation object and the hooks it answers for the
// document, the sites, the markets and the unit item.
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"
#include "sites/MarketServices.h"
#include "sites/SitesServices.h"
#include "units/EnergyPlantCalc.h"
#include "units/UnitFormulaRefresh.h"
#include "units/UnitsServices.h"

namespace kx {

namespace {

// What the object's hooks replaced, restored when the program ends.
struct TEpcSavedHooks {
    // RegisterEnergyPlantCalc fills this struct by position, so the member order matters: the two
    // delete hooks have the same type, and swapping them would compile and put each in the other's
    // place.
    std::function<void(TDataNameChangeHook, const QString&, const QString&)> DataNameChange;
    std::function<void(uint32_t)> OnAfterStorageAdd;
    std::function<void()> OnAfterStorageDelete, OnAfterUnitDelete;
    // Tells a taken copy from none. An empty function cannot serve for that, since a hook may have
    // been empty before; without the flag, finalizing unregistered would wipe hooks set by others.
    bool Saved = false;
};

TEpcSavedHooks& EpcSaved()
{
    static TEpcSavedHooks saved;
    return saved;
}

void EpcWireMarketHooks()
{
    TMarketServices& ms = MarketServices();
    // The object is looked up on each call and not captured here, because the answer follows the
    // current alternative. Without an object the loop condition fails at once and the list is
    // empty.
    ms.UnitsOnElectricityMarket = [](uint32_t MarketId) {
        std::vector<TMarketUnitUse> l;
        const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        for (int32_t i = 0; calc && i < calc->ProductionUnitCount(); ++i) {
            const TEnergyPlant* u = calc->GetProdUnit(i);
            if (u->ElectricityMarketID() == MarketId) l.push_back({u->Elproduction(), u->ElConsumption()});
        }
        return l;
    };
    ms.ForEachProductionUnitMarkets =
        [](const std::function<void(const QString& UnitName, const TConnectedMarketsColl& Markets)>& Visit) {
            const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
            for (int32_t i = 0; calc && i < calc->ProductionUnitCount(); ++i) {
                const TEnergyPlant* u = calc->GetProdUnit(i);
                Visit(u->GetDataName(), u->ConnectedMarkets());
            }
        };
    // A renamed symbol has to be carried into the formulas that mention it, or they would go on
    // naming the old one. Both formulas of a unit's state 0 are rewritten; a unit without that
    // state is passed over.
    ms.RenameSymbolInUnitPriorityFunctions = [](const QString& OldSymbol, const QString& NewSymbol) {
        const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        for (int32_t i = 0; calc && i < calc->ProductionUnitCount(); ++i) {
            TOperState* st = calc->GetProdUnit(i)->State0();
            if (!st) continue;
            st->SetPriorityFunc(RenameSymbolInFormula(st->PriorityFunc(), OldSymbol, NewSymbol));
            st->SetMaxAllowedFunc(RenameSymbolInFormula(st->MaxAllowedFunc(), OldSymbol, NewSymbol));
        }
    };
}

// What the alternatives, the report windows and the project identification's
// mixed-integer warnings ask of the units' calculation object.
void EpcWireDocumentAnswers()
{
    // The power units and compiled formulas of every unit's curves, compiled anew.
    KVMainHooks().UpdatePowercurves = [] {
        if (const TEnergyPlantCalc* calc = GetEnergyPlantCalc()) calc->UpdatePowerUnitsInAllPowercurves(nullptr, true);
    };
    // Every alternative in turn; the caller puts the current one back.
    ReportServices().UpdatePowerUnitsInAllPowercurves = [] {
        const TKVMainList& list = KVMainList();
        for (int32_t a = 0; a < list.Count(); ++a) {
            // GetEnergyPlantCalc answers for the current alternative, so each one must be made
            // current before its units are refreshed. After the loop the last alternative is left
            // current.
            SetCurrentKVMain(list.Items(a));
            if (const TEnergyPlantCalc* calc = GetEnergyPlantCalc()) calc->UpdatePowerUnitsInAllPowercurves(nullptr, false);
        }
    };
    TMilpWarningProbes& milp = MilpWarningProbes();
    milp.AnyHighLowPriority = [] {
        const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        return calc && calc->AnyPlantsWithHighorLowPriorities();
    };
    milp.RegionBoilerWarningForHeat = [] {
        const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        return calc && calc->RaiseMilpRegionBoilerWarning(dtHeat);
    };
}

// Empties what EpcWireDocumentAnswers set, so the two must be changed together: a hook added there
// needs its line here.
void EpcUnwireDocumentAnswers()
{
    KVMainHooks().UpdatePowercurves = {};
    ReportServices().UpdatePowerUnitsInAllPowercurves = {};
    MilpWarningProbes().AnyHighLowPriority = {};
    MilpWarningProbes().RegionBoilerWarningForHeat = {};
}

}  // namespace

// Call it once before FinalizeEnergyPlantCalc. A second run in between would save this function's
// own wrappers as the earlier hooks, and a storage or unit event would then reach the object
// twice.
void RegisterEnergyPlantCalc()
{
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TEnergyPlantCalc); });

    TUnitsServices& us = UnitsServices();
    // Msg is overwritten with the object's message when there is an object. Otherwise Unit's
    // formulas are compiled directly, and with Unit null as well nothing is done and Msg stays as
    // it came.
    us.UpdatePowerUnitsInAllPowercurves = [](QString& Msg, TEnergyPlant* Unit, bool FreeFirst) {
        TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        if (!calc) {
            // An alternative without the object (single-item files): the unit's own refresh.
            if (Unit) CompileUnitCurveFormulas(*Unit, Msg, FreeFirst);
            return;
        }
        Msg = calc->UpdatePowerUnitsInAllPowercurves(Unit, FreeFirst);
    };
    us.SetUpFunctionsToPowerCurve = [](TKXArtExpression& Expr) { TEnergyPlantCalc::SetUpFunctionsToPowerCurve(Expr); };
    us.SetUpFunctionsToSolarLosses = [](TKXArtExpression& Expr) {
        TEnergyPlantCalc::SetUpFunctionsToSolarLosses(Expr);
    };

    TSitesServices& ss = SitesServices();
    ss.AnyPowerTimeseriesPresent = [] {
        const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        return calc && calc->AnyPowerTimeseriesPresent();
    };
    ss.AnyInputOutPowerTimeseriesPresent = [] {
        const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        return calc && calc->AnyInputOutPowerTimeseriesPresent();
    };
    EpcWireMarketHooks();
    EpcWireDocumentAnswers();

    TEpcSavedHooks& saved = EpcSaved();
    TNeighbourServices& ns = NeighbourServices();
    TDataTreeObservers& obs = DataTreeObservers();
    // The copies must be taken before the assignments below, which overwrite the same hooks. Each
    // wrapper then captures its predecessor by value, so it does not read the saved struct later.
    saved = {obs.DataNameChange, ns.OnAfterStorageAdd, ns.OnAfterStorageDelete, ns.OnAfterUnitDelete, true};
    // The earlier hook runs first and the object after it, as in the two storage hooks below. An
    // empty earlier hook is skipped, since calling an empty std::function throws.
    ns.OnAfterUnitDelete = [previous = saved.OnAfterUnitDelete] {
        if (previous) previous();
        if (TEnergyPlantCalc* calc = GetEnergyPlantCalc()) calc->OnAfterUnitDelete();
    };
    ns.OnAfterStorageAdd = [previous = saved.OnAfterStorageAdd](uint32_t FuelId) {
        if (previous) previous(FuelId);
        if (TEnergyPlantCalc* calc = GetEnergyPlantCalc()) calc->OnAfterStorageAdd(FuelId);
    };
    ns.OnAfterStorageDelete = [previous = saved.OnAfterStorageDelete] {
        if (previous) previous();
        if (TEnergyPlantCalc* calc = GetEnergyPlantCalc()) calc->OnAfterStorageDelete();
    };
    // This chain is not simply extended: the two kinds of change that concern the units end here,
    // even without an object, and the earlier hook sees just the other kinds.
    obs.DataNameChange = [previous = saved.DataNameChange](TDataNameChangeHook Hook, const QString& OldName,
                                                           const QString& NewName) {
        using H = TDataNameChangeHook;
        if (Hook == H::EnergyPlantECU || Hook == H::EnergyPlantFuel) {
            if (TEnergyPlantCalc* calc = GetEnergyPlantCalc()) {
                if (Hook == H::EnergyPlantECU)
                    calc->HandleDataNameChangeECU(OldName, NewName);
                else
                    calc->HandleDataNameChangeFuel(OldName, NewName);
            }
            return;
        }
        if (previous) previous(Hook, OldName, NewName);
    };
}

void FinalizeEnergyPlantCalc()
{
    TEpcSavedHooks& saved = EpcSaved();
    if (saved.Saved) {
        TNeighbourServices& ns = NeighbourServices();
        DataTreeObservers().DataNameChange = saved.DataNameChange;
        ns.OnAfterStorageAdd = saved.OnAfterStorageAdd;
        ns.OnAfterStorageDelete = saved.OnAfterStorageDelete;
        ns.OnAfterUnitDelete = saved.OnAfterUnitDelete;
    }
    // Drops the copies and clears the flag, so that a second call leaves the restored hooks alone.
    // It must come after the restoring above.
    saved = {};
    TSitesServices& ss = SitesServices();
    ss.AnyPowerTimeseriesPresent = nullptr;
    ss.AnyInputOutPowerTimeseriesPresent = nullptr;
    TMarketServices& ms = MarketServices();
    ms.UnitsOnElectricityMarket = nullptr;
    ms.ForEachProductionUnitMarkets = nullptr;
    ms.RenameSymbolInUnitPriorityFunctions = nullptr;
    EpcUnwireDocumentAnswers();
}

}  // namespace kx
