// The mixed-integer path's costs of the production units per step (fixed for units of
// high or low automatic priority, else from the payment functions) and their
// load-change limits (ramp times per load line, or a largest change per step).
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataPaymentScope.h"

#include "document/ConversionUnits.h"
#include "engine/EngCalculation.h"
#include "sites/FuelsData.h"
#include "units/EnergyPlant.h"

namespace kx {

namespace {

// The factor from a power-curve element's unit to the carrier's unit (1 without an
// element).
double UnitCostsElementFactor(const TPowerCurveElement* Element, const TFuels* Fuel)
{
    if (!Element || !Fuel) return 1.0;
    // An element that carries its own unit is converted straight to the carrier's energy unit;
    // without one, the carrier's heat value is the factor if it is checked, else 1.
    if (Element->UsepuAsString()) return ConvertOrDefault(1, Element->GetpuPowerUnit(), Fuel->puFuelEnergy(), 0);
    return Fuel->GetHeatValueChecked() ? Fuel->ThermalValueInSettingUnit() : 1.0;
}

// Returns the first carrier whose trimmed name matches, ignoring case, or null;
// UnitCostsElementFactor turns a null carrier into factor 1.
const TFuels* UnitCostsCarrierNamed(const std::vector<TFuels*>& Carriers, const QString& Name)
{
    for (const TFuels* f : Carriers)
        if (f->GetDataName().trimmed().compare(Name.trimmed(), Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

}  // namespace

// Hands each plant-owned production unit to AddingSolverCostOnProductionUnits. High and low
// automatic priority ask for a fixed cost there, the other types are priced from the payments.
void TeEngDataCalc::AddingPrioritiesAllUnits()
{
    if (!FFlags.UseMilpSolver) return;
    TeEngCalculation& model = *FContext->FCalc;
    const TEngBridgeModelData& data = ModelData();
    for (int32_t n = 0; n < model.Nodes().Count(); ++n) {
        TeEngNode* node = model.Nodes().Items(n);
        // The site's production units come first on its node.
        const int32_t count = std::min(data.ProductionUnitSiteCount(n), node->EnergyConversionUnits().Count());
        for (int32_t k = 0; k < count; ++k) {
            TeEngEnergyConversionUnit* ecu = node->EnergyConversionUnits().Items(k);
            auto* plant = dynamic_cast<TEnergyPlant*>(ecu->OwnerObject());
            // Units owned by something other than a plant get no costs here.
            if (!plant) continue;
            const bool fixed = plant->AutoPrioType() == aptHigh || plant->AutoPrioType() == aptLow;
            AddingSolverCostOnProductionUnits(*ecu, ProductionUnitIndexOf(plant->UniqueID()), fixed, 0);
        }
    }
}

// Works in two stages: a flat cost goes on all load entries first, then, unless the cost is fixed,
// the carriers the plant can use are priced from the payments and get their load-change limits.
// Step 0 is left untouched throughout.
void TeEngDataCalc::AddingSolverCostOnProductionUnits(TeEngEnergyConversionUnit& AEngConvUnit, int32_t APuNdx,
                                                      bool AUsefixed, int32_t AFixedVal)
{
    TPaymentResetScope reset(*this);
    const TEngBridgeModelData& data = ModelData();
    const std::vector<TEnergyPlant*> plants = data.ProductionUnits();
    // An index outside the list leaves the plant null; the unit then gets only the flat cost,
    // AFixedVal or 0.
    TEnergyPlant* plant = APuNdx >= 0 && size_t(APuNdx) < plants.size() ? plants[size_t(APuNdx)] : nullptr;
    const std::vector<TKXArtExpression*> prices = PayPriceList(), amounts = PayAmountList();
    // The price and amount expressions are set together, so both lists are evaluated for the same
    // fuel and direction.
    auto forEachPair = [&](auto&& Set) {
        for (TKXArtExpression* e : prices) Set(e);
        for (TKXArtExpression* e : amounts) Set(e);
    };
    // No spot price offered.
    forEachPair([](TKXArtExpression* e) { e->SetNPOSpotPrice(2147483647.0); });

    const int32_t n = FContext->FCalc->NumberOfPeriods();
    double fixedCost = 0;
    if (AUsefixed && plant)
        fixedCost = plant->AutoPrioType() == aptHigh  ? -10000000.0
                    : plant->AutoPrioType() == aptLow ? 10000000.0
                                                      : double(AFixedVal);
    else if (AUsefixed)
        fixedCost = double(AFixedVal);
    TeEngECUEnergyTypeSpecificList& entries = AEngConvUnit.EnergyTypes();
    // A unit without a fixed cost starts from 0 here, so an entry that no carrier matches below
    // ends with cost 0.
    for (int32_t e = 0; e < entries.Count(); ++e)
        if (TeEngBaseDataLoads* loads = entries.Items(e)->GetLoads())
            for (int32_t b = 1; b < n; ++b) loads->SetCost(b, fixedCost);
    if (AUsefixed || !plant || dynamic_cast<TEnergyPlant*>(AEngConvUnit.OwnerObject()) == nullptr) return;

    const std::vector<TFuels*> carriers = data.Carriers();
    const TOperState* state = plant->State0();
    const uint32_t plantID = plant->UniqueID();

    // Gives the index of the carrier's entry, or -1 if the plant can use it neither as input nor
    // as output, or no entry has exactly this name (case counts here).
    auto entryOfFuel = [&](const QString& Name) -> int32_t {
        const bool in = plant->CanUseThisInputEnergyType(Name);
        const bool out = !in && plant->CanUseThisOutputEnergyType(Name);
        if (!in && !out) return -1;
        for (int32_t e = 0; e < entries.Count(); ++e)
            if (entries.Items(e)->EnergyType()->Name() == Name) return e;
        return -1;
    };

    // The fuel ID and direction are state of the shared expressions, so they must be set before
    // CalcSolverECUCosts is called. The output is priced first because the input's share is then
    // added to its cost.
    auto addUnitFuelCosts = [&](TeEngECUEnergyTypeSpecific& entry, uint32_t FuelID) {
        forEachPair([FuelID](TKXArtExpression* e) { e->SetFuelID(FuelID); });
        TeEngOutput* output = entry.Output();
        TeEngInput* input = entry.Input();
        if (output) {
            forEachPair([](TKXArtExpression* e) { e->SetEnergytype(tetOut); });
            for (int32_t b = 1; b < n; ++b)
                output->SetCost(b, data.CalcSolverECUCosts(PeriodStartTime(b), ectSolver, plantID, FuelID, prices,
                                                           amounts));
        }
        if (input) {
            forEachPair([](TKXArtExpression* e) { e->SetEnergytype(tetIn); });
            for (int32_t b = 1; b < n; ++b) {
                double v = data.CalcSolverECUCosts(PeriodStartTime(b), ectSolver, plantID, FuelID, prices, amounts);
                if (output) {
                    // The input's cost per unit of output at full load, on the output.
                    const double outLoad = output->GetLoad(b, 1.0);
                    // The test avoids dividing by a zero output. With a cost of 30 per unit of
                    // input, an input of 50 and an output of 20 at full load, 30 * 50 / 20 = 75 is
                    // added to the output's cost.
                    if (outLoad > 0) v = v * input->GetLoad(b, 1.0) / outLoad;
                    output->SetCost(b, output->GetCost(b) + v);
                } else {
                    // A carrier that is only consumed keeps the cost on its input, unscaled.
                    input->SetCost(b, v);
                }
            }
        }
        forEachPair([](TKXArtExpression* e) { e->SetFuelID(0); });
    };

    TKXArtExpression* extCond = FContext->fExtCondArtExpr.get();
    // Compiles the text once and evaluates it for each step from 1. All formulas share one
    // expression, so each must be evaluated completely before the next is compiled.
    auto formulaAt = [&](const QString& Text, auto&& Each) {
        extCond->Compile(Text);
        for (int32_t j = 1; j < n; ++j) Each(j, extCond->ComputeN(PeriodStartTime(j)));
    };

    // Ramp times are set once per unit: the first carrier entry with usable loads takes them, and
    // later carriers return early. An entry that is skipped leaves the flag unset, so the next
    // carrier can still take them.
    auto addRampTimesPerLoadLine = [&](TeEngECUEnergyTypeSpecific& entry) {
        TeEngBaseDataLoads* loads = entry.GetLoads();
        if (!loads || loads->IgnoreWhenDistributingEnergy() || AEngConvUnit.RampTimesAdded()) return;
        const int32_t p = state->PowerCurve().Count();
        for (int32_t i = 0; i < p; ++i) {
            const int32_t line = p - 1 - i;
            // A capacity-optimisation run keeps fewer lines than curves.
            if (line >= loads->NumberOfLoads()) continue;
            formulaAt(state->PowerCurve().Items(i).LoadChgMaxUp(),
                      [&](int32_t j, double v) { loads->SetRampTimeMinutesUp(j, line, v); });
        }
        for (int32_t i = 0; i < p; ++i) {
            const int32_t line = p - 1 - i;
            if (line >= loads->NumberOfLoads()) continue;
            formulaAt(state->PowerCurve().Items(i).LoadChgMaxDown(),
                      [&](int32_t j, double v) { loads->SetRampTimeMinutesDown(j, line, v); });
        }
        AEngConvUnit.SetRampTimesAdded(true);
    };

    // Sets the limits only on the carrier the plant's restriction names; for any other entry it
    // returns without a change.
    auto addMaxLoadChangePerStep = [&](TeEngECUEnergyTypeSpecific& entry) {
        TeEngBaseDataLoads* loads = entry.GetLoads();
        if (!loads) return;
        const QString name = entry.EnergyType()->Name();
        const QString& chosen = state->LoadChgEnergyType();
        bool match = false;
        // The chosen text is the carrier's name plus one of these suffixes, so for a carrier named
        // Heat, "heat_prod" matches and "Heat" alone does not.
        for (const char* suffix : {"_Cons", "_Prod", "_FuelProd", "_FuelCons"})
            match = match || chosen.compare(name + QLatin1String(suffix), Qt::CaseInsensitive) == 0;
        if (!match) return;
        double factor = 1.0;
        if (state->PowerCurve().Count() > 0) {
            auto& curve0 = const_cast<TPowerCurve&>(state->PowerCurve().Items(0));
            // The output element takes precedence where the curve has the carrier on both sides.
            // Only the first curve is asked, so its unit applies to the whole limit.
            TPowerCurveElement* element = curve0.energyTypes().getOutputelementByType(name);
            if (!element) element = curve0.energyTypes().getInputelementByType(name);
            factor = UnitCostsElementFactor(element, UnitCostsCarrierNamed(carriers, name));
        }
        // The formula's result is in the element's unit and is scaled to the carrier's: a result
        // of 5 with factor 2 is stored as 10.
        formulaAt(state->LoadChgMaxRampUp(), [&](int32_t i, double v) { loads->SetMaxLoadChangeUp(i, v * factor); });
        formulaAt(state->LoadChgMaxRampDown(),
                  [&](int32_t i, double v) { loads->SetMaxLoadChangeDown(i, v * factor); });
    };

    for (const TFuels* fuel : carriers) {
        const QString name = fuel->GetDataName();
        const int32_t c = entryOfFuel(name);
        if (c < 0) continue;
        TeEngECUEnergyTypeSpecific& entry = *entries.Items(c);
        addUnitFuelCosts(entry, fuel->UniqueID());
        // The check on extCond must stay ahead of both calls, as formulaAt uses the pointer
        // without testing it.
        if (state && state->LoadChangeRestrictionChecked() && extCond) {
            if (state->LoadChangeRestriction() == pLoadLineTime)
                addRampTimesPerLoadLine(entry);
            else
                addMaxLoadChangePerStep(entry);
        }
    }
}

}  // namespace kx
