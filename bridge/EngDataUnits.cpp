// The load lines of a production unit's inputs and outputs in the engine model, and
// the power curve of an engine unit at an operating point.
#include "bridge/EngDataCalc.h"

#include "document/ConversionUnits.h"
#include "document/Setting.h"
#include "engine/EngCalculation.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "units/EnergyPlant.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kx {

namespace {

constexpr double kPowerCurveLoadTolerance = 1e-13;

bool UnitLinesSameCarrier(const QString& A, const QString& B)
{
    return A.trimmed().compare(B.trimmed(), Qt::CaseInsensitive) == 0;
}

const TFuels* UnitLinesCarrier(const std::vector<TFuels*>& Carriers, const QString& Name)
{
    for (const TFuels* f : Carriers)
        if (UnitLinesSameCarrier(f->GetDataName(), Name)) return f;
    return nullptr;
}

}  // namespace

void TeEngDataCalc::AddOutPutValues(TeEngEnergyConversionUnit* AECU, TBridgeProductionUnit& AUnit,
                                    const QString& AEnergyType, bool /*AddUnConditional*/, bool /*AFuelFlag*/)
{
    // The load lines come from the unit item's power curves.
    if (auto* plant = dynamic_cast<TEnergyPlant*>(AUnit.Item); plant && AECU)
        AddUnitLoadLines(*AECU, *plant, AEnergyType, false);
}

void TeEngDataCalc::AddInPutValues(TeEngEnergyConversionUnit* AECU, TBridgeProductionUnit& AUnit,
                                   const QString& AEnergyType, bool /*AddUnConditional*/, bool /*AFuelFlag*/)
{
    if (auto* plant = dynamic_cast<TEnergyPlant*>(AUnit.Item); plant && AECU)
        AddUnitLoadLines(*AECU, *plant, AEnergyType, true);
}

void TeEngDataCalc::AddUnitLoadLines(TeEngEnergyConversionUnit& Unit, TEnergyPlant& Plant, const QString& EnergyTypeStr,
                                     bool IsInput)
{
    TeEngCalculation& model = *FContext->FCalc;
    const TEngBridgeModelData& data = ModelData();
    const TFuels* fuel = UnitLinesCarrier(data.Carriers(), EnergyTypeStr);
    const uint32_t fuelID = fuel ? fuel->UniqueID() : 0;
    const bool opti = FFlags.OptiCalculationInProgress && Plant.OptiUsed();
    const double scale = opti ? Plant.optifactor() : 1.0;
    TOperState* state = Plant.State0();
    const int32_t p = state ? state->PowerCurve().Count() : 0;
    const int32_t lines = opti ? 2 : p + 1;
    const int32_t curvesUsed = opti ? std::min(p, 1) : p;

    std::vector<double> init(size_t(lines), 0.0);
    std::vector<QString> exText(static_cast<size_t>(lines));
    std::vector<TKXArtExpression*> expr(size_t(lines), nullptr);
    std::vector<char> useEx(size_t(std::max(p, 1)), 0);
    // The unit factor of the last curve with an element applies to every line.
    double unitFactor = 1.0;
    bool ignoreFlag = false;
    for (int32_t i = 0; i < curvesUsed; ++i) {
        TPowerCurve& curve = state->PowerCurve().Items(i);
        TPowerCurveElement* element = IsInput ? curve.energyTypes().getInputelementByType(EnergyTypeStr)
                                              : curve.energyTypes().getOutputelementByType(EnergyTypeStr);
        if (!element) continue;
        if (element->UsepuAsString())
            unitFactor = fuel ? BridgeUnitFactor(element->GetpuPowerUnit(), fuel->puFuelEnergy()) : 1.0;
        else
            unitFactor = fuel && fuel->GetHeatValueChecked() ? fuel->ThermalValueInSettingUnit() : 1.0;
        useEx[size_t(i)] = element->UseEX();
        exText[size_t(i)] = element->GetValueEx();
        init[size_t(i)] = element->Value();
        expr[size_t(i)] = element->PCElemExpr.get();
        if (IsInput) {
            ignoreFlag = true;
            if (state->PowerCurve().Items(0).CanUseThisInputType(EnergyTypeStr)) ignoreFlag = !(fuel && fuel->Advanced());
        }
    }
    init[size_t(lines - 1)] = 0.0;  // the last line is the zero line

    TeEngEnergyType* energyType = model.EnergyTypes().Items(GetETypeNdx(EnergyTypeStr));
    TeEngBaseDataLoads* loads;
    TeEngOutput* output = nullptr;
    if (IsInput) {
        loads = Unit.AddInput(energyType, lines, init, {});
    } else {
        output = Unit.AddOutput(energyType, lines, init, {}, Plant.GetAllowedTransmit(fuelID));
        output->SetProductionToStoreAllowed(Plant.GetAllowedStorage(fuelID));
        loads = output;
    }

    const int32_t m = Unit.NumberOfPeriods();
    const int32_t unitNdx = ProductionUnitIndexOf(Plant.UniqueID());
    const bool isElec = UnitLinesSameCarrier(EnergyTypeStr, Plant.getMyElecEnergyType());
    double peak = 0;
    // Steps 1 .. m - 1 are written; 0 and m keep the initial rows.
    TUnitLineSteps own;
    std::vector<TDateTime>* stepTimes = nullptr;
    std::vector<char>* operationalSteps = nullptr;
    UnitLineSteps(unitNdx, m, stepTimes, operationalSteps, own);
    const std::vector<TDateTime>& stepTime = *stepTimes;
    const std::vector<char>& operational = *operationalSteps;
    // Every row of steps 1 .. m - 1 is written below: each curve's line and, with the
    // first curve, the zero line. Without a curve the rows keep init's zeros.
    // Without a formula among the curves they are written in the line's own rows (which
    // hold init meanwhile, all zeros where no curve writes); a formula is evaluated with
    // the line as it was before, its rows handed over when all are made.
    bool anyFormula = false;
    for (int32_t i = 0; i < curvesUsed; ++i) anyFormula = anyFormula || useEx[size_t(i)];
    const std::span<double> inPlace =
        m > 1 && !anyFormula ? loads->RowsInPlace(1, m - 1, size_t(lines)) : std::span<double>();
    std::vector<double> ownRows;
    if (inPlace.empty()) ownRows.assign(size_t(std::max(m, 1)) * size_t(lines), 0.0);
    // Row q (1 .. m - 1) starts at rows + (q - 1) * lines.
    double* const rows = inPlace.empty() ? ownRows.data() + lines : inPlace.data();

    TKXArtExpression* curveExpr = FContext->fPCurveArtExpr.get();
    for (int32_t i = 0; i < curvesUsed; ++i) {
        TKXArtExpression* e = expr[size_t(i)];
        if (useEx[size_t(i)]) {
            if (curveExpr) curveExpr->SetEvalStr(exText[size_t(i)]);
            // A formula without its compiled object is evaluated by the power-curve
            // formula object rather than read as a null object.
            if (!e && curveExpr) {
                curveExpr->Compile(exText[size_t(i)]);
                e = curveExpr;
            }
        }
        // A curve element's formula object is the unit's, shared by the periods of a run:
        // its unit is set when it changes (the run's first build, which runs alone), and
        // builds side by side take turns evaluating it.
        if (expr[size_t(i)] && expr[size_t(i)]->ProdUnitID() != Plant.UniqueID())
            expr[size_t(i)]->SetProdUnitID(Plant.UniqueID());
        // A curve without a formula has the same point in every step it runs.
        const bool computed = useEx[size_t(i)] && e;
        std::unique_lock<std::mutex> sharedFormula;
        if (computed && e == expr[size_t(i)] && FContext->CurveFormulasMutex)
            sharedFormula = std::unique_lock(*FContext->CurveFormulasMutex);
        const double fixed = init[size_t(i)] * scale * unitFactor;
        for (int32_t q = 1; q < m; ++q) {
            double* row = rows + ptrdiff_t(q - 1) * lines;
            if (operational[size_t(q)]) {
                const double v = computed ? e->ComputeN(stepTime[size_t(q)]) * scale * unitFactor : fixed;
                row[i] = v;
                if (isElec) peak = std::max(peak, v);
                if (i == 0) row[lines - 1] = 0.0;
            } else {
                row[i] = -1.0;
                Unit.SetDelta(q, -1.0);
                Unit.SetUserLocked(q, true);
                if (i == 0) row[lines - 1] = -1.0;
            }
        }
    }
    if (m > 1 && inPlace.empty())
        loads->SetValues(1, m - 1, size_t(lines), std::span<const double>(ownRows).subspan(size_t(lines)));

    // Start-up and shut-down lines read the rows above; a single-curve unit without
    // partial load therefore ramps along its zero line.
    const bool startingUp = data.StartingUpSelected();
    if (Plant.StartUpPeriod() > 0 && startingUp) loads->AddStartup(double(Plant.StartUpPeriod()) / 60.0);
    if (Plant.ShutDownPeriod() > 0 && startingUp) loads->AddShutdown(double(Plant.ShutDownPeriod()) / 60.0);

    if (IsInput) {
        // On the solver path the market units carry the electricity; a fuel bought without
        // restriction stays out of the balance there too (its cost is on the unit's line),
        // else the model has no source for it.
        // Heat, process heat and cooling a unit takes in (an absorption chiller's heat) come
        // from the site's units and stores, never from outside: left out of the balance,
        // the carrier's flag (shared by every line of it) took the boilers' heat out too,
        // and the mixed-integer path served the demand and the chiller with heat that no
        // unit made.
        const bool siteMade = IsBuiltInFuelID(fuelID) && !isElec;
        const bool ignore =
            isElec ? (FFlags.UseMilpSolver || NeverIgnoreWhenDistributingEnergyFlag(Plant.ElectricityMarketID())
                          ? false
                          : ignoreFlag)
                   : ignoreFlag && !siteMade;
        loads->SetIgnoreWhenDistributingEnergy(ignore);
        if (isElec) MaxElecHypImport += peak;
    } else {
        // Electricity that the unit may sell to an open market leaves the node's balance
        // on the priority path, as the units' electricity inputs do: the market takes any
        // amount, and the collation books the exchange from the units' flows. Without a
        // market, in island operation and on the solver path it stays in the balance.
        const bool ignore =
            isElec && !FFlags.UseMilpSolver && !NeverIgnoreWhenDistributingEnergyFlag(Plant.ElectricityMarketID());
        loads->SetIgnoreWhenDistributingEnergy(ignore);
        if (isElec) MaxElecHypExport += peak;
    }
}

void TeEngDataCalc::UnitLineSteps(int32_t UnitNdx, int32_t m, std::vector<TDateTime>*& Times,
                                  std::vector<char>*& Operational, TUnitLineSteps& Own)
{
    TUnitLineSteps& steps = FLineSteps.Active ? FLineSteps : Own;
    const size_t timeCount = size_t(std::max(m + 1, 1));
    if (steps.Times.size() != timeCount) {
        steps.Times.assign(timeCount, 0.0);
        for (int32_t q = 1; q <= m; ++q) steps.Times[size_t(q)] = PeriodStartTime(q);
        steps.HasOperational = false;
    }
    const size_t stepCount = size_t(std::max(m, 1));
    if (!steps.HasOperational || steps.UnitNdx != UnitNdx || steps.Operational.size() != stepCount) {
        steps.Operational.assign(stepCount, 0);
        if (m > 1)
            ModelData().PlantOperationalInSteps(UnitNdx, std::span<const TDateTime>(steps.Times.data() + 1, size_t(m)),
                                                std::span<char>(steps.Operational.data() + 1, size_t(m - 1)));
        steps.UnitNdx = UnitNdx;
        steps.HasOperational = true;
    }
    Times = &steps.Times;
    Operational = &steps.Operational;
}

void TeEngDataCalc::CalcPowerCurve(TeEngEnergyConversionUnit& lECUnit, double ALoad, int32_t lStepNdx,
                                   TPowerCurve& APC, bool ACalcResidual)
{
    const std::vector<TFuels*> carriers = ModelData().Carriers();
    TeEngECUEnergyTypeSpecificList& entries = lECUnit.EnergyTypes();
    const QString elecName = DemandTypeToText(dtElectricity);
    const QString heatName = DemandTypeToText(dtHeat);
    const QString procHeatName = DemandTypeToText(dtProcHeat);
    const QString coolName = DemandTypeToText(dtCooling);
    int32_t elNdx = -1, heatNdx = -1, procHeatNdx = -1, coolNdx = -1;
    for (int32_t k = 0; k < entries.Count(); ++k) {
        const QString& name = entries.Items(k)->EnergyType()->Name();
        if (name.contains(elecName)) elNdx = k;
        if (name == heatName) heatNdx = k;
        if (name == procHeatName) procHeatNdx = k;
        if (name == coolName) coolNdx = k;
    }

    double delta;
    if (ACalcResidual) {
        delta = std::clamp(lECUnit.GetDelta(lStepNdx), 0.0, 1.0);
    } else {
        // A unit without an electricity entry has no electrical load: its line is 0.
        std::vector<double> line{0.0};
        if (elNdx >= 0)
            if (TeEngBaseDataLoads* el = entries.Items(elNdx)->GetLoads()) {
                const std::span<double> v = el->GetValue(lStepNdx);
                line.assign(v.begin(), v.end());
            }
        const size_t n = line.size();
        if (ALoad >= line[0] - kPowerCurveLoadTolerance) {
            delta = 1.0;
        } else if (ALoad < line[n - 1] - kPowerCurveLoadTolerance) {
            delta = -1.0;
        } else if (std::fabs(ALoad - line[n - 1]) <= kPowerCurveLoadTolerance) {
            delta = 0.0;
        } else {
            delta = 0.0;
            const double w = 1.0 / double(n - 1);
            for (size_t k = 0; k + 1 < n; ++k)
                if (line[k] > ALoad && ALoad >= line[k + 1]) {
                    delta = 1.0 - double(k + 1) * w + w * (ALoad - line[k + 1]) / (line[k] - line[k + 1]);
                    break;
                }
        }
        delta = std::clamp(delta, 0.0, 1.0);
        if (delta == 0.0) return;
    }

    // Back to a neutral curve in the current units, one entry per carrier.
    const TSettings* settings = Settings();
    const QString fuelUnit = settings ? ConvTypeToDescription(settings->GetGlobalDefaultFuelPowerUnit()) : QString();
    auto setUnit = [&](TPowerValue pv, const QString TSettings::*F) {
        APC.SetColumnUnit(pv, settings ? settings->*F : QString());
    };
    setUnit(pvElCon, &TSettings::puElectricityStr);
    setUnit(pvElProd, &TSettings::puElectricityStr);
    setUnit(pvHeatCon, &TSettings::puHeatStr);
    setUnit(pvHeatProd, &TSettings::puHeatStr);
    setUnit(pvProcHeatCon, &TSettings::puProcHeatStr);
    setUnit(pvProcHeatProd, &TSettings::puProcHeatStr);
    setUnit(pvCoolProd, &TSettings::puCoolingStr);
    APC.SetColumnUnit(pvFuel, fuelUnit);
    APC.SetColumnUnit(pvFuelProd, fuelUnit);
    for (TPowerValue pv : {pvFuel, pvFuelProd, pvHeatProd, pvProcHeatProd, pvElProd, pvElCon, pvCoolProd, pvHeatCon,
                           pvProcHeatCon}) {
        APC.SetUseFunction(pv, false);
        APC.SetColumnValue(pv, 0);
    }
    APC.energyTypes().Clear();
    const QString elementUnit = APC.ColumnUnit(pvFuelProd);
    for (const TFuels* f : carriers) {
            TenergyType& item = APC.energyTypes().Add();
            item.SeteName(f->GetDataName());
            item.Input().SetpuAsString(elementUnit);
            item.Input().SetValue(0);
            item.Output().SetpuAsString(elementUnit);
            item.Output().SetValue(0);
        }

    auto loadAt = [&](TeEngBaseDataLoads* Loads) -> float {
        if (!Loads) return 0.0f;
        if (ACalcResidual) return float(Loads->GetLoad(lStepNdx, 1.0) - Loads->GetLoad(lStepNdx, delta));
        return float(Loads->GetLoad(lStepNdx, delta));
    };
    auto inputOf = [&](int32_t k) { return loadAt(entries.Items(k)->Input()); };
    auto outputOf = [&](int32_t k) { return loadAt(entries.Items(k)->Output()); };
    if (elNdx >= 0) {
        APC.SetColumnValue(pvElCon, inputOf(elNdx));
        APC.SetColumnValue(pvElProd, outputOf(elNdx));
    }
    if (heatNdx >= 0) {
        APC.SetColumnValue(pvHeatCon, inputOf(heatNdx));
        APC.SetColumnValue(pvHeatProd, outputOf(heatNdx));
    }
    if (procHeatNdx >= 0) {
        APC.SetColumnValue(pvProcHeatCon, inputOf(procHeatNdx));
        APC.SetColumnValue(pvProcHeatProd, outputOf(procHeatNdx));
    }
    if (coolNdx >= 0) APC.SetColumnValue(pvCoolProd, outputOf(coolNdx));

    // Each carrier's elements from the production unit's entry of that carrier.
    if (!dynamic_cast<TEnergyPlant*>(lECUnit.OwnerObject())) return;
    for (const TFuels* f : carriers) {
        const QString name = f->GetDataName();
        for (int32_t k = 0; k < entries.Count(); ++k) {
            TeEngECUEnergyTypeSpecific* entry = entries.Items(k);
            if (entry->EnergyType()->Name() != name) continue;
            if (entry->Output())
                if (TPowerCurveElement* e = APC.energyTypes().getOutputelementByType(name)) e->SetValue(outputOf(k));
            if (entry->Input())
                if (TPowerCurveElement* e = APC.energyTypes().getInputelementByType(name)) e->SetValue(inputOf(k));
        }
    }
}

}  // namespace kx
