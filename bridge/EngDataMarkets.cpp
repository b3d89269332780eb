// The markets of the mixed-integer path as engine units: per market an import unit
// that delivers its carrier into the node and an export unit that takes it out, with
// two load lines, a cost per step from the payment functions, a peak cost, the
// capacity optimisation and the exclusion of buying and selling at once.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataMarketChoice.h"
#include "bridge/EngDataPaymentScope.h"

#include "engine/EngCalculation.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/RtlMath.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "units/EnergyPlant.h"

namespace kx {

namespace {

// The market has dependencies switched on, or another market with them lists it.
bool MarketUnitsInDependencies(const std::vector<TPriorityPeriods*>& Markets, size_t Ndx)
{
    // Symmetric check: it is enough that this market has dependencies on or that a market with
    // them on names its id in either its import or its export list. A list kept by a market whose
    // dependencies are off does not count.
    const TPriorityPeriods* own = Markets[Ndx];
    if (own->GetOperationDependencies()) return true;
    const uint32_t id = own->UniqueID();
    auto lists = [id](const TLongWordAr& Ids) {
        for (int32_t i = 0; i < Ids.Count(); ++i)
            if (Ids.GetItem(i) == id) return true;
        return false;
    };
    for (size_t m = 0; m < Markets.size(); ++m)
        if (m != Ndx && Markets[m]->GetOperationDependencies() &&
            (lists(Markets[m]->ImportDependsOnMarkets()) || lists(Markets[m]->ExportDependsOnMarkets())))
            return true;
    return false;
}

// Names are compared trimmed and without regard to case, so " Heat" and "heat" are one carrier;
// the first match in list order wins. The result is null when no carrier has the name, which
// callers have to allow for.
const TFuels* MarketUnitsCarrier(const std::vector<TFuels*>& Carriers, const QString& Name)
{
    for (const TFuels* f : Carriers)
        if (f->GetDataName().trimmed().compare(Name.trimmed(), Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

// Same matching as MarketUnitsCarrier, but it gives the position in the list, or -1. The two must
// compare names alike, or a market could get a carrier from one and no index from the other.
int32_t MarketUnitsCarrierIndex(const std::vector<TFuels*>& Carriers, const QString& Name)
{
    for (size_t j = 0; j < Carriers.size(); ++j)
        if (Carriers[j]->GetDataName().trimmed().compare(Name.trimmed(), Qt::CaseInsensitive) == 0) return int32_t(j);
    return -1;
}

// The market's carrier among the alternative's carriers: its own, else the built-in
// electricity carrier.
const TFuels* MarketUnitsCarrierOf(const TPriorityPeriods& Market, const std::vector<TFuels*>& Carriers)
{
    // A fuel id of 0 stands for electricity here. The id is tried first and the name is the
    // fallback, so null comes back when neither the id nor the market's energy type name is among
    // the carriers.
    const uint32_t id = Market.FuelId() != 0 ? Market.FuelId() : kElectricityFuelID;
    for (const TFuels* f : Carriers)
        if (f->UniqueID() == id) return f;
    return MarketUnitsCarrier(Carriers, Market.getEnergyTypeName());
}

// The capacity of market m's unit of that name in step s: its capacity formula in
// load 0, scaled to the project's power unit; 0 for the zero load.
double MarketUnitsCapacityAt(TeEngDataCalcContext& Ctx, const TPriorityPeriods& Market, size_t m, int32_t LoadNdx,
                             const QString& UnitName, int32_t s, bool IsInput)
{
    // With no calculation there is no step time to evaluate the formula at, so the capacity is 0.
    if (!Ctx.FCalc) return 0.0;
    const TDateTime t = TimeOfStep(*Ctx.FCalc, s);
    auto formulaAt = [&](TFormulaObjects& Formulas) {
        // Formulas are found by the market's position in the wholesale list, so m must count in
        // that same order. A missing formula object gives 0, as does the second load (index 1),
        // which is the unit's zero load line.
        TKXArtExpression* e = m < Formulas.size() ? Formulas[m].get() : nullptr;
        return LoadNdx != 0 || !e ? 0.0 : e->ComputeN(t);
    };
    double value = 0.0;
    // The unit's side is told by its name, so the names given in AddingMarketUnits must be the
    // market's own import and export names. A name that matches neither leaves the capacity at 0.
    if (UnitName == Market.getExportName()) value = formulaAt(Ctx.fExternalMarketExport);
    if (UnitName == Market.getImportName()) value = formulaAt(Ctx.fExternalMarketImport);
    // An export unit takes the carrier in from the node, so IsInput goes with the export
    // capacity's unit and an output with the import's. A formula value of 5 with a scale factor of
    // 1000 gives 5000.
    if (value != 0.0)
        value *= Market.GetPowerUnitScaleFactor(IsInput ? Market.puMaxExportCapacityAsStr()
                                                        : Market.puMaxImportCapacityAsStr());
    return value;
}

// The payment formulas' purpose fields for the market's import or export at time t.
void SetMarketPaymentPurpose(const std::vector<TKXArtExpression*>& Prices, const std::vector<TKXArtExpression*>& Amounts,
                             const TPriorityPeriods& Market, const TTimeValue* Prognosis, TDateTime t, bool WithSpotPrice)
{
    const TMarketType type = Market.MarketType();
    const bool spot = IsSpotMarket(type), fixed = IsFixedTariffMarket(type);
    // Market kinds without step prices leave the expressions untouched. PriorityPathMarketCosts
    // keeps such markets out with its own test of the same three kinds, so a change here has to be
    // made there too.
    if (!spot && !fixed && type != mtFuelMarket) return;
    const TTimeValue* tariff = fixed ? &Market.PriorityGroupNdxTV() : nullptr;
    // The spot price is 0 for markets that are not spot, for a missing series and when the caller
    // asks for none, as the peak cost does. It is still written for fixed tariff markets, so a
    // price left from a spot market does not carry over.
    const double s = spot && WithSpotPrice && Prognosis ? Prognosis->Value(t) : 0.0;
    // The tariff series holds the period index as a floating point value; it is rounded to a whole
    // index, so 1.9999 becomes 2 and not 1.
    const int32_t period = fixed && tariff ? RoundChecked<int32_t>(tariff->Value(t)) : 0;
    // Amounts sets the length of the loop: a price is handled with the amount at its index, and a
    // shorter Prices list just yields null there. The tariff period and the market id go to the
    // amount expressions alone.
    for (size_t k = 0; k < Amounts.size(); ++k) {
        for (TKXArtExpression* e : {k < Prices.size() ? Prices[k] : nullptr, Amounts[k]}) {
            if (!e) continue;
            e->SetEvalTime(t);
            if (spot || fixed) e->SetNPOSpotPrice(s);
        }
        if (fixed) Amounts[k]->SetNPCElecPeriodNdx(period);
        Amounts[k]->SetElecMarketID(Market.UniqueID());
    }
}

}  // namespace

// Compares the two units step by step: buying at 40 and selling at -45 sums to -5, so a resale
// earns; 40 and -40 sums to 0 and does not. One such step is enough. Both units must already have
// their step costs, so it is called after addUnit has made them.
bool TeEngDataCalc::MarketResaleEarns(const TeEngEnergyConversionUnit& Import, const TeEngEnergyConversionUnit& Export)
{
    // The import unit gives the market's carrier, the export unit takes it; a line's cost
    // is per unit of its energy.
    if (Import.EnergyTypes().Count() == 0 || Export.EnergyTypes().Count() == 0) return false;
    const TeEngOutput* in = Import.EnergyTypes().At(0)->Output();
    const TeEngInput* out = Export.EnergyTypes().At(0)->Input();
    if (!in || !out) return false;
    const int32_t n = FContext->FCalc->NumberOfPeriods();
    for (int32_t i = 0; i < n; ++i)
        if (in->GetCost(i) + out->GetCost(i) < -1e-9) return true;
    return false;
}

// Resolves each market's carrier as AddingMarketUnits does, electricity default included, so both
// agree on what a market trades. A market whose carrier is not found adds nothing to the count.
int32_t TeEngDataCalc::MarketCountOfCarrier(uint32_t FuelId) const
{
    const TEngBridgeModelData& data = ModelData();
    const std::vector<TFuels*> carriers = data.Carriers();
    int32_t count = 0;
    for (const TPriorityPeriods* market : data.WholesaleMarkets())
        if (const TFuels* f = MarketUnitsCarrierOf(*market, carriers); f && f->UniqueID() == FuelId) ++count;
    return count;
}

// The driver's cost step of the mixed-integer path.
void TeEngDataCalc::AddMilpOnlyCosts()
{
    AddingMarketUnits();
}

// Markets are treated in list order, and the order has an effect: the size of an unlimited market
// comes from peaks that include the units added for markets before it. The units that use or make
// a carrier must therefore be in the model before this runs.
void TeEngDataCalc::AddingMarketUnits()
{
    TeEngCalculation& model = *FContext->FCalc;
    const TEngBridgeModelData& data = ModelData();
    const std::vector<TPriorityPeriods*> markets = data.WholesaleMarkets();
    const std::vector<TFuels*> carriers = data.Carriers();
    const std::vector<TEnergyPlant*> plants = data.ProductionUnits();
    const int32_t n = model.NumberOfPeriods();

    // The index m is also the key into the import and export unit maps and the capacity formulas,
    // so the wholesale list must keep its order between filling those and using them.
    for (size_t m = 0; m < markets.size(); ++m) {
        TPriorityPeriods* market = markets[m];
        int32_t nodeNdx = 0;
        // A market without a site, or whose site is not found, is placed at node 0.
        if (market->GetSiteID() != 0) nodeNdx = std::max(0, data.SiteIndexOfUID(market->GetSiteID()));
        const TFuels* fuel = MarketUnitsCarrierOf(*market, carriers);
        const QString carrier = fuel ? fuel->GetDataName() : market->getEnergyTypeName();
        TeEngEnergyType* energyType = model.EnergyTypes().Items(GetETypeNdx(carrier));
        const uint32_t fuelID = fuel ? fuel->UniqueID() : 0;
        const int32_t fuelNdx = MarketUnitsCarrierIndex(carriers, carrier);
        const TMarketType type = market->MarketType();
        const TTimeValue* prognosis = IsSpotMarket(type) ? SpotPrognosisSeries(*market, false) : nullptr;

        // Who takes or gives the market's carrier.
        bool anyConsumer = false, anyProducer = false;
        // (the first power curve decides, as for the units' own carrier lists)
        for (const TEnergyPlant* plant : plants) {
            // Plants that are no production units, or have no first state or no power curve, are
            // passed over; Items(0) below relies on the curve not being empty. An unknown carrier
            // (fuelNdx -1) leaves both flags false.
            const TOperState* st = plant->State0();
            if (fuelNdx < 0 || !plant->IsProdUnit() || !st || st->PowerCurve().Count() == 0) continue;
            const QString name = carriers[size_t(fuelNdx)]->GetDataName();
            anyConsumer = anyConsumer || st->PowerCurve().Items(0).CanUseThisInputType(name);
            anyProducer = anyProducer || st->PowerCurve().Items(0).CanUseThisOutputType(name);
        }
        const bool anyStore = data.StoreCountOfCarrier(fuelID) > 0;
        // The count includes this market, so 2 means there is at least one other to trade with.
        // Energy may then be bought at one and sold at the other without a plant or store for the
        // carrier.
        const bool traded = MarketCountOfCarrier(fuelID) >= 2;
        // A line of the carrier takes its loss at its receiving site: without the import,
        // a loss no unit covered made the far units run for it alone.
        const bool anyLine = data.LineCountOfCarrier(fuelID) > 0;
        // An import needs something that takes the carrier, an export something that gives it.
        // Demand and lines open the import alone; a store or a second market opens both
        // directions.
        const bool canImport = anyConsumer || data.DemandCount(fuelID) > 0 || anyStore || traded || anyLine;
        const bool canExport = anyProducer || anyStore || traded;

        // Optimisation applies to one direction of a market, the one named by OptiCapacityDir; the
        // other unit is sized by the ordinary rules.
        const bool optiRunning = FFlags.OptiCalculationInProgress && market->OptiUsed;
        auto optimised = [&](bool Import) {
            return optiRunning && market->OptiCapacityDir == (Import ? etDirImport : etDirExport);
        };
        // A direction counts as closed when restrictions are on, it is not being optimised and its
        // capacity text is the plain number 0. A formula that merely evaluates to 0 does not close
        // it, since its value can change with the step.
        auto fixedZero = [&](bool Import) {
            const QString& text = Import ? market->MaxImportCapacityEX() : market->MaxExportCapacityEX();
            return market->IsMarketRestrictionsPresent() && !optimised(Import) && IsNumericFormula(text) &&
                   NumericFormulaValue(text) == 0;
        };
        const bool importOpen = canImport && !fixedZero(true);
        const bool exportOpen = canExport && !fixedZero(false);
        // Independent units may be treated as special single input or output units. With
        // PreventSimultaneousOperation on and an export capacity of "0" there is nothing to
        // exclude, so the market stays independent; with both directions open it does not.
        const bool independent =
            !(MarketUnitsInDependencies(markets, m) ||
              (importOpen && exportOpen && market->PreventSimultaneousOperation()));
        // Taken now, so that the units of markets treated earlier count.
        const double peakIn = 2 * model.GetAccumulatedPeakInput(energyType) + 100;
        const double peakOut = 2 * model.GetAccumulatedPeakOutput(energyType) + 100;

        auto setPurpose = [&](TDateTime t, bool WithSpotPrice) {
            SetMarketPaymentPurpose(PayPriceList(), PayAmountList(), *market, prognosis, t, WithSpotPrice);
        };

        // Builds one side of the market complete with capacity, step costs and peak cost, so that
        // the resale check afterwards can read the costs from the finished units.
        auto addUnit = [&](bool Import) -> TeEngEnergyConversionUnit* {
            TeEngEnergyConversionUnit* unit =
                model.AddEnergyConversionUnit(nodeNdx, Import ? market->getImportName() : market->getExportName(), 0);
            if (TExternalElectricityMapping* mapping = FContext->fExternalElectricityMapping.get()) {
                auto& list = Import ? mapping->ImportECUList : mapping->ExportECUList;
                if (!list.contains(uint32_t(m))) list.insert(uint32_t(m), unit);
            }
            // MarketCapacityProvider finds the market again through this owner object, so it must
            // be the market itself.
            unit->SetOwnerObject(market);
            unit->AddStartGroupLengths({1});
            unit->SetPriorityReduction(0);
            unit->SetUseReverseChronological(!Import);
            unit->SetIsMarket(true);
            unit->SetIsSpecialSingleInputOutputUnit(independent);
            if (!Import) unit->SetAllowPartialLoad(true);
            // With an optimised capacity the unit is not kept as a special single unit, may run at
            // part load and carries the annuitised investment as its capacity cost. Otherwise that
            // cost is infinite.
            if (optimised(Import)) {
                unit->SetIsSpecialSingleInputOutputUnit(false);
                unit->SetCapacityCostAtDeltaEquals1(market->optiAnnuitizedInvestCost());
                unit->SetAllowPartialLoad(true);
            } else {
                unit->SetCapacityCostAtDeltaEquals1(EngInfinite);
            }

            const QString& capText = Import ? market->MaxImportCapacityEX() : market->MaxExportCapacityEX();
            const QString& capUnit = Import ? market->puMaxImportCapacityAsStr() : market->puMaxExportCapacityAsStr();
            const double scale = market->IsMarketRestrictionsPresent() ? market->GetPowerUnitScaleFactor(capUnit) : 1.0;
            // Two load lines: the first gets the market's capacity below, the second stays 0 so
            // that the unit can stand still.
            std::vector<double> values{0.0, 0.0};
            TEngExternalLoadProviders providers;
            if (optimised(Import)) {
                values[0] = market->OptiUpperValue * scale;
            } else if (!market->IsMarketRestrictionsPresent()) {
                // An unlimited market still needs a finite size. The import is sized by what the
                // node's units can take and the export by what they can give: an accumulated peak
                // of 50 gives 2 * 50 + 100 = 200.
                values[0] = Import ? peakIn : peakOut;
            } else if (IsNumericFormula(capText)) {
                values[0] = NumericFormulaValue(capText) * scale;
            } else {
                auto& formulas = Import ? FContext->fExternalMarketImport : FContext->fExternalMarketExport;
                // A capacity given as a formula is compiled here and evaluated per step by the
                // provider; values stays at 0 for such a market. The index is checked because the
                // formula list may be shorter than the market list.
                if (m < formulas.size() && formulas[m]) formulas[m]->Compile(capText);
                // Bound to the context, which outlives this bridge when the market module
                // keeps the model for the next period.
                TeEngDataCalcContext* ctx = FContext;
                IEngExternalLoadProvider provider = [ctx, market, m](int32_t l, TeEngEnergyConversionUnit* u,
                                                                     TeEngEnergyType*, int32_t s, bool in) {
                    return u ? MarketUnitsCapacityAt(*ctx, *market, m, l, u->Name(), s, in) : 0.0;
                };
                // One provider for each of the two load lines; it gives 0 for the second through
                // its load index.
                providers = {provider, provider};
            }
            TeEngBaseDataLoads* loads;
            if (Import)
                loads = unit->AddOutput(energyType, 2, values, providers, true);
            else
                loads = unit->AddInput(energyType, 2, values, providers);
            loads->SetIgnoreWhenDistributingEnergy(false);

            {  // the cost of every step
                TPaymentResetScope reset(*this);
                // The payment functions for the direction must be selected before the price and
                // amount lists are fetched, as the lists belong to the selection.
                SetCalcTypePaymentFunctions(Import ? ectImported : ectExported, FContext->fMonthNdx);
                const std::vector<TKXArtExpression*> prices = PayPriceList(), amounts = PayAmountList();
                for (int32_t i = 0; i < n; ++i) {
                    const TDateTime t = PeriodStartTime(i);
                    // The time, spot price and tariff period are kept in the shared expressions,
                    // so they have to be set for each step before its cost is calculated.
                    setPurpose(t, true);
                    // Payments count income as positive and the solver counts costs, hence the
                    // sign: a purchase paid with -40 costs 40, and a sale that brings 30 costs
                    // -30.
                    loads->SetCost(i, -data.CalcGPEPCUCosts(t, prices, amounts));
                }
            }
            {  // the peak cost, at the time of interval 0 and without a spot price
                TEconomyDataCalc::TExprArray priceList, amountList;
                TPaymentResetScope reset(*this);
                // When no peak cost functions can be selected the unit gets a peak cost of 0.
                if (SelectSolverCostFunctions(Import ? ectPeakImported : ectPeakExported, priceList, amountList)) {
                    const TDateTime t = PeriodStartTime(0);
                    setPurpose(t, false);
                    unit->SetPeakCost(-data.CalcGPEPCUCosts(t, PayPriceList(), PayAmountList()));
                } else {
                    unit->SetPeakCost(0);
                }
            }
            return unit;
        };

        TeEngEnergyConversionUnit* importUnit = canImport ? addUnit(true) : nullptr;
        TeEngEnergyConversionUnit* exportUnit = canExport ? addUnit(false) : nullptr;
        // The result books a step's exchange as its balance, sale or purchase: where the
        // payments make a sale earn more than the same purchase costs (a bonus on the
        // export alone), buying to resell would earn in the objective what no result shows.
        const bool resaleEarns = importUnit && exportUnit && independent && MarketResaleEarns(*importUnit, *exportUnit);
        // A resale that earns takes the special single unit status from both sides and leads to
        // the dependency below, even where the market itself does not ask for one.
        if (resaleEarns) {
            importUnit->SetIsSpecialSingleInputOutputUnit(false);
            exportUnit->SetIsSpecialSingleInputOutputUnit(false);
        }
        // Buying only while not selling.
        if ((!independent || resaleEarns) && importUnit && exportUnit)
            importUnit->AddECUDependency(exportUnit, -1, true, 0.0);
    }
}

// Fills the market list that DefaultMarketOf, ReachableMarkets and MarketAtStep take, at the same
// indices as the wholesale markets. It ends empty on the mixed-integer path, without a
// calculation, or when no carrier has two markets that could replace each other. It is cleared
// first so that no list of an earlier run remains.
void TeEngDataCalc::PriorityPathMarketCosts()
{
    std::vector<TPriorityPathMarket>& out = FContext->fPriorityPathMarkets;
    out.clear();
    if (FFlags.UseMilpSolver || !FContext->FCalc) return;
    const TEngBridgeModelData& data = ModelData();
    const std::vector<TPriorityPeriods*> markets = data.WholesaleMarkets();
    const std::vector<TFuels*> carriers = data.Carriers();
    out.resize(markets.size());
    // A market whose exchange is limited, or of a kind without step prices, stays the
    // market of the units it is theirs by the fixed rule and no alternative to others.
    auto alternative = [](const TPriorityPeriods& M) {
        const TMarketType type = M.MarketType();
        return !M.IsMarketRestrictionsPresent() &&
               (IsSpotMarket(type) || IsFixedTariffMarket(type) || type == mtFuelMarket);
    };
    bool several = false;
    for (size_t m = 0; m < markets.size(); ++m) {
        const TPriorityPeriods& market = *markets[m];
        TPriorityPathMarket& x = out[m];
        const TFuels* fuel = MarketUnitsCarrierOf(market, carriers);
        x.Uid = market.UniqueID();
        x.Fuel = fuel ? fuel->UniqueID() : market.FuelId();
        x.Site = market.GetSiteID() != 0 ? data.SiteIndexOfUID(market.GetSiteID()) : -1;
        x.Spot = IsSpotMarket(market.MarketType());
        x.Tariff = IsFixedTariffMarket(market.MarketType()) ? &market.PriorityGroupNdxTV() : nullptr;
        if (x.Spot) x.Prognosis = SpotPrognosisSeries(market, true);
        if (!alternative(market)) continue;
        // Looking back at earlier markets is enough to find a pair, as the later one of two meets
        // the other here.
        for (size_t n = 0; n < m; ++n)
            several = several || (out[n].Fuel == x.Fuel && alternative(*markets[n]));
    }
    if (!several) {
        out.clear();
        return;
    }
    // Each step's cost as the mixed-integer path's import and export units take it.
    const int32_t n = FContext->FCalc->NumberOfPeriods();
    for (size_t m = 0; m < markets.size(); ++m) {
        const TPriorityPeriods& market = *markets[m];
        if (!alternative(market)) continue;
        bool shared = false;
        for (size_t o = 0; o < markets.size() && !shared; ++o)
            shared = o != m && out[o].Fuel == out[m].Fuel && alternative(*markets[o]);
        // A market with no counterpart keeps empty cost lists. ReachableMarkets reads an empty
        // list as no alternative, so units with this market stay with it.
        if (!shared) continue;
        // The series is asked for as in AddingMarketUnits, not taken from the stored Prognosis,
        // which was requested with the other flag. This keeps the costs of both paths alike.
        const TTimeValue* prognosis = out[m].Spot ? SpotPrognosisSeries(market, false) : nullptr;
        for (const bool import : {true, false}) {
            std::vector<double>& cost = out[m].Cost[import ? 0 : 1];
            cost.assign(size_t(std::max(n, 0)), 0.0);
            TPaymentResetScope reset(*this);
            SetCalcTypePaymentFunctions(import ? ectImported : ectExported, FContext->fMonthNdx);
            const std::vector<TKXArtExpression*> prices = PayPriceList(), amounts = PayAmountList();
            for (int32_t i = 0; i < n; ++i) {
                const TDateTime t = PeriodStartTime(i);
                SetMarketPaymentPurpose(prices, amounts, market, prognosis, t, true);
                cost[size_t(i)] = -data.CalcGPEPCUCosts(t, prices, amounts);
            }
        }
    }
}

// Gives one market's purchase and sale costs on request, whether or not PriorityPathMarketCosts
// kept it as an alternative, so limited markets are priced too. For an unknown id or no steps it
// returns false and leaves Buy and Sell as they were.
bool TeEngDataCalc::MarketStepCosts(uint32_t MarketUid, int32_t Steps, std::vector<double>& Buy,
                                    std::vector<double>& Sell)
{
    const TEngBridgeModelData& data = ModelData();
    const TPriorityPeriods* market = nullptr;
    for (const TPriorityPeriods* m : data.WholesaleMarkets())
        if (m->UniqueID() == MarketUid) market = m;
    if (!market || Steps <= 0) return false;
    const TTimeValue* prognosis = IsSpotMarket(market->MarketType()) ? SpotPrognosisSeries(*market, false) : nullptr;
    for (const bool import : {true, false}) {
        std::vector<double>& cost = import ? Buy : Sell;
        cost.assign(size_t(Steps), 0.0);
        TPaymentResetScope reset(*this);
        SetCalcTypePaymentFunctions(import ? ectImported : ectExported, FContext->fMonthNdx);
        const std::vector<TKXArtExpression*> prices = PayPriceList(), amounts = PayAmountList();
        for (int32_t i = 0; i < Steps; ++i) {
            const TDateTime t = PeriodStartTime(i);
            SetMarketPaymentPurpose(prices, amounts, *market, prognosis, t, true);
            cost[size_t(i)] = -data.CalcGPEPCUCosts(t, prices, amounts);
        }
    }
    return true;
}

// Works back from a unit to its market through the owner object, then finds the market's index by
// id because the formula lists are ordered by index. A null unit, another kind of owner or a
// market not in the list gives 0.
double TeEngDataCalc::MarketCapacityProvider(int32_t lLoadNdx, TeEngEnergyConversionUnit* lECU,
                                             TeEngEnergyType* /*lEnergyType*/, int32_t Ndx, bool aIsInput)
{
    const auto* market = lECU ? dynamic_cast<const TPriorityPeriods*>(lECU->OwnerObject()) : nullptr;
    if (!market) return 0.0;
    const std::vector<TPriorityPeriods*> markets = ModelData().WholesaleMarkets();
    size_t m = 0;
    while (m < markets.size() && markets[m]->UniqueID() != market->UniqueID()) ++m;
    if (m == markets.size()) return 0.0;
    return MarketUnitsCapacityAt(*FContext, *market, m, lLoadNdx, lECU->Name(), Ndx, aIsInput);
}

}  // namespace kx

namespace kx {

int32_t DefaultMarketOf(const std::vector<TPriorityPathMarket>& Markets, int32_t Own, uint32_t Fuel, int32_t Site)
{
    if (Fuel == 0) return -1;
    if (Own >= 0 && size_t(Own) < Markets.size() && Markets[size_t(Own)].Fuel == Fuel) return Own;
    // Both fallbacks are remembered while the search for a market at the site goes on. With
    // markets of the fuel at sites 1, none and 0, a unit at site 0 gets index 2 and a unit at site
    // 5 gets index 1, the one without a site.
    int32_t siteLess = -1, any = -1;
    for (size_t m = 0; m < Markets.size(); ++m) {
        if (Markets[m].Fuel != Fuel) continue;
        if (Site >= 0 && Markets[m].Site == Site) return int32_t(m);
        if (Markets[m].Site < 0 && siteLess < 0) siteLess = int32_t(m);
        if (any < 0) any = int32_t(m);
    }
    return siteLess >= 0 ? siteLess : any;
}

std::vector<int32_t> ReachableMarkets(const std::vector<TPriorityPathMarket>& Markets, int32_t Default, int32_t Site)
{
    std::vector<int32_t> reach;
    // An invalid default gives an empty list, which MarketAtStep turns into -1.
    if (Default < 0 || size_t(Default) >= Markets.size()) return reach;
    reach.push_back(Default);
    const uint32_t fuel = Markets[size_t(Default)].Fuel;
    // Purchase and sale costs are filled together, so testing the purchase list is enough. A
    // default market without costs cannot be compared, and the unit then keeps it alone.
    if (Markets[size_t(Default)].Cost[0].empty()) return reach;
    for (size_t m = 0; m < Markets.size(); ++m) {
        const TPriorityPathMarket& x = Markets[m];
        if (int32_t(m) == Default || x.Fuel != fuel || x.Cost[0].empty()) continue;
        if (x.Site < 0 || (Site >= 0 && x.Site == Site)) reach.push_back(int32_t(m));
    }
    return reach;
}

int32_t MarketAtStep(const std::vector<TPriorityPathMarket>& Markets, const std::vector<int32_t>& Reach, int32_t Step,
                     bool Export)
{
    if (Reach.empty()) return -1;
    int32_t best = Reach.front();
    if (Reach.size() == 1 || Step < 0) return best;
    // Sales use the same search for the lowest cost, because revenue is a negative cost: -35 is
    // preferred to -30.
    const int d = Export ? 1 : 0;
    const std::vector<double>& first = Markets[size_t(best)].Cost[d];
    if (size_t(Step) >= first.size()) return best;
    double cost = first[size_t(Step)];
    for (size_t r = 1; r < Reach.size(); ++r) {
        const std::vector<double>& c = Markets[size_t(Reach[r])].Cost[d];
        // The margin of 1e-9 keeps the earlier market on a tie or rounding noise, which favours
        // the default as it comes first. With costs 40, 38 and 38 the second is chosen and the
        // third does not replace it. A market with no cost for the step is passed over.
        if (size_t(Step) < c.size() && c[size_t(Step)] < cost - 1e-9) {
            cost = c[size_t(Step)];
            best = Reach[r];
        }
    }
    return best;
}

}  // namespace kx
