/*
 * Compiles the formula objects of units anew, except where a run beside the caller holds them. The
 * three Compile functions ask FormulasHeldByRun and then leave the work to the unit, its heat pump
 * or its solar part. The calculation object's own refresh asks the same question once, then takes
 * one unit or all its production units and compiles the cells point by point. A cell that does not
 * compile does not stop the refresh; its text is handed back to the caller.
 */
#include "units/UnitFormulaRefresh.h"

#include "document/KVMain.h"
#include "document/RootDataRegister.h"
#include "formula/KXArtExpression.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"

#include <algorithm>
#include <memory>

namespace kx {

// Calc is held only when it is the very object registered in the running alternative, as addresses
// are compared. When nobody acts beside a calculation the answer is false at once and compiling
// goes ahead.
bool FormulasHeldByRun(const TEnergyPlantCalc& Calc)
{
    if (!ActingBesideCalculation()) return false;
    const TKVMain* run = RunningKVMain();
    return run && run->RootDataRegister().GetFromId(ridEnergyPlantCalc) == &Calc;
}

bool FormulasHeldByRun(const TEnergyPlant& Unit)
{
    if (!ActingBesideCalculation()) return false;
    const TKVMain* run = RunningKVMain();
    const auto* calc = run ? dynamic_cast<const TEnergyPlantCalc*>(run->RootDataRegister().GetFromId(ridEnergyPlantCalc))
                           : nullptr;
    // Units are compared by address too, so those of another alternative stay free to compile
    // while this one runs.
    return calc && calc->CalculatesUnit(Unit);
}

void CompileUnitCurveFormulas(TEnergyPlant& Unit, QString& Msg, bool FreeFirst)
{
    // For a held unit Msg stays as the caller passed it.
    if (!FormulasHeldByRun(Unit)) UpdatePowerUnitsInPowercurves(Unit, Msg, FreeFirst);
}

bool CompileHeatPumpFormulas(TEnergyPlant& Unit)
{
    // The order of the two operands matters: for a held unit the heat pump's update must not even
    // be called, as it would change objects that the run's threads evaluate.
    return !FormulasHeldByRun(Unit) && Unit.HeatPump().UpdateHeatPumpExpressions();
}

void CompileSolarFormulas(TEnergyPlant& Unit)
{
    if (!FormulasHeldByRun(Unit)) Unit.SolarUnit().UpdateSolarDataExpressions();
}

bool TEnergyPlantCalc::CalculatesUnit(const TEnergyPlant& Unit) const
{
    // Blow-off units count as well, although the refresh of all units below goes through
    // FProdUnits only: the run holds the formulas of both lists.
    return std::find(FProdUnits.begin(), FProdUnits.end(), &Unit) != FProdUnits.end() ||
           std::find(FBlowOffUnits.begin(), FBlowOffUnits.end(), &Unit) != FBlowOffUnits.end();
}

// --- the calculation object's refresh of every unit's formulas -----------------------------------------------

namespace {

// Gives a new object with its unit, text and symbols set but not yet compiled; EpcCompileCell does
// that. Weather symbols come from the service when it is there, otherwise from the external
// conditions object, and are left out when there is neither.
std::unique_ptr<TKXArtExpression> EpcNewCurveExpression(TEnergyPlant& Unit, const QString& Text)
{
    auto e = std::make_unique<TKXArtExpression>();
    e->SetDataObj(&Unit);
    e->SetEvalStr(Text);
    e->SetecoCalcType(ectNPO);
    if (const auto& f = SitesServices().CreateVariableListExternCond)
        f(*e);
    else if (TExtCondCalc* ext = GetExtCondCalc())
        ext->SetupFormularsWeather2(*e);
    if (TDemandCalc* demands = GetDemandCalc()) demands->SetupFormulars2(*e);
    TEnergyPlantCalc::SetUpFunctionsToPowerCurve(*e);
    return e;
}

// Compiles the text into the slot (a new formula object when there is none); the
// text of a formula that does not compile becomes Failed.
void EpcCompileCell(TEnergyPlant& Unit, std::unique_ptr<TKXArtExpression>& Slot, const QString& Text,
                    bool AForceFree, QString& Failed)
{
    // Dropping the object also drops its symbol table, so the code below has to build a new one.
    if (AForceFree) Slot.reset();
    try {
        if (Slot) {
            Slot->SetDataObj(&Unit);
            Slot->SetEvalStr(Text);
            try {
                // When this succeeds, the old object stays in the slot with the symbols it already
                // had.
                Slot->Compile(Text);
                return;
            } catch (const std::exception&) {
                // Symbols added since the object was made (a new series or demand) need
                // a fresh symbol table: one more try with a new object.
            }
        }
        // The assignment frees the old object. If the Compile after it throws, the slot holds the
        // new object, not null.
        Slot = EpcNewCurveExpression(Unit, Text);
        Slot->Compile(Text);
    } catch (const std::exception&) {
        // A later failure overwrites an earlier one, and success leaves Failed alone, so the last
        // failing text of a whole refresh survives.
        Failed = Text;
    }
}

// Columns whose formula objects lie outside the carrier entries. One that is not listed here is
// not compiled by this refresh.
constexpr TPowerValue kEpcFixedColumns[7] = {pvHeatProd, pvProcHeatProd, pvElProd, pvElCon,
                                             pvHeatCon,  pvProcHeatCon,  pvCoolProd};

// Works on State0 alone; a unit without it is left as it is, its heat pump and solar part
// included.
void EpcUpdateUnitCurves(TEnergyPlant& U, bool AForceFree, QString& Failed)
{
    TOperState* st = U.State0();
    if (!st) return;
    // The tables of what each point takes and gives follow edits since the last refresh.
    U.UpdateEnergyTypeFuelDic(false);
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
        TPowerCurve& pc = st->PowerCurve().Items(i);
        if (i == 0) pc.UpDateGetpuUnits();
        // Without the carriers' object the carrier cells are passed over, but the fixed columns
        // below are still compiled. A carrier on both sides of a point has two elements, each with
        // a formula object of its own.
        for (int32_t f = 0; fuels && f < fuels->FuelCount(); ++f) {
            const QString name = fuels->IndexToDataName(f);
            if (pc.CanUseThisInputType(name))
                if (TPowerCurveElement* el = pc.energyTypes().getInputelementByType(name))
                    EpcCompileCell(U, el->PCElemExpr, el->GetValueEx(), AForceFree, Failed);
            if (pc.CanUseThisOutputType(name))
                if (TPowerCurveElement* el = pc.energyTypes().getOutputelementByType(name))
                    EpcCompileCell(U, el->PCElemExpr, el->GetValueEx(), AForceFree, Failed);
        }
        // The fixed columns that use a formula are read through their own objects.
        for (TPowerValue pv : kEpcFixedColumns)
            if (pc.UseFunctionInPowerCurve(pv)) EpcCompileCell(U, pc.ColumnExprSlot(pv), pc.ColumnEx(pv), AForceFree, Failed);
    }
    // The parts are called directly, not through the Compile functions above, because the caller
    // has already asked whether the run holds the unit. The heat pump's result is not added to
    // Failed.
    if (st->ProductionUnitType() == puElHeatPump) U.HeatPump().UpdateHeatPumpExpressions();
    const TProductionUnitType t = st->ProductionUnitType();
    if (t == puSolarCollector || t == puSolarPV || t == puTubeSolarCollector) U.SolarUnit().UpdateSolarDataExpressions();
}

}  // namespace

// An empty result means either that nothing failed or that the refresh was skipped for the run.
// Otherwise it is the text of one failing formula, without its unit. APlant need not be among
// FProdUnits to be refreshed.
QString TEnergyPlantCalc::UpdatePowerUnitsInAllPowercurves(TEnergyPlant* APlant, bool AForceFree) const
{
    // A report refreshing every alternative's curves beside a run skips the run's.
    if (FormulasHeldByRun(*this) || (APlant && FormulasHeldByRun(*APlant))) return {};
    QString failed;
    if (APlant) {
        EpcUpdateUnitCurves(*APlant, AForceFree, failed);
        return failed;
    }
    for (TEnergyPlant* u : FProdUnits) EpcUpdateUnitCurves(*u, AForceFree, failed);
    return failed;
}

}  // namespace kx
