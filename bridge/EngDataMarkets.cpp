// The markets of the mixed-integer path as engine units: per market an import unit
// that delivers its carrier into the node and an export unit that takes it out, with
// two load lines, a cost per step from the payment functions, a peak cost, the
// capacity optimisation and the exclusion of buying and selling at once.
#include "bridge/EngDataCalc.h"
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

const TFuels* MarketUnitsCarrier(const std::vector<TFuels*>& Carriers, const QString& Name)
{
    for (const TFuels* f : Carriers)
        if (f->GetDataName().trimmed().compare(Name.trimmed(), Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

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
    const uint32_t id = Market.FuelId() != 0 ? Market.FuelId() : kElectricityFuelID;
    for (const TFuels* f : Carriers)
        if (f->UniqueID() == id) return f;
    return MarketUnitsCarrier(Carriers, Market.getEnergyTypeName());
}

}  // namespace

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

void TeEngDataCalc::AddingMarketUnits()
{
    TeEngCalculation& model = *FContext->FCalc;
    const TEngBridgeModelData& data = ModelData();
    const std::vector<TPriorityPeriods*> markets = data.WholesaleMarkets();
    FMarketUnitMarkets = markets;
    const std::vector<TFuels*> carriers = data.Carriers();
    const std::vector<TEnergyPlant*> plants = data.ProductionUnits();
    const int32_t n = model.NumberOfPeriods();

    for (size_t m = 0; m < markets.size(); ++m) {
        TPriorityPeriods* market = markets[m];
        int32_t nodeNdx = 0;
        if (market->GetSiteID() != 0) nodeNdx = std::max(0, data.SiteIndexOfUID(market->GetSiteID()));
        const TFuels* fuel = MarketUnitsCarrierOf(*market, carriers);
        const QString carrier = fuel ? fuel->GetDataName() : market->getEnergyTypeName();
        TeEngEnergyType* energyType = model.EnergyTypes().Items(GetETypeNdx(carrier));
        const uint32_t fuelID = fuel ? fuel->UniqueID() : 0;
        const int32_t fuelNdx = MarketUnitsCarrierIndex(carriers, carrier);
        const TMarketType type = market->MarketType();
        const TTimeValue* tariff = IsFixedTariffMarket(type) ? &market->PriorityGroupNdxTV() : nullptr;
        const TTimeValue* prognosis = nullptr;
        if (IsSpotMarket(type))
            if (const uint32_t prog = data.PrognosisID(market->ExternID()))
                prognosis = data.WeatherSeries(prog, FContext->fYearNdx);

        // Who takes or gives the market's carrier.
        bool anyConsumer = false, anyProducer = false;
        // (the first power curve decides, as for the units' own carrier lists)
        for (const TEnergyPlant* plant : plants) {
            const TOperState* st = plant->State0();
            if (fuelNdx < 0 || !plant->IsProdUnit() || !st || st->PowerCurve().Count() == 0) continue;
            const QString name = carriers[size_t(fuelNdx)]->GetDataName();
            anyConsumer = anyConsumer || st->PowerCurve().Items(0).CanUseThisInputType(name);
            anyProducer = anyProducer || st->PowerCurve().Items(0).CanUseThisOutputType(name);
        }
        const bool anyStore = data.StoreCountOfCarrier(fuelID) > 0;
        const bool traded = MarketCountOfCarrier(fuelID) >= 2;
        const bool canImport = anyConsumer || data.DemandCount(fuelID) > 0 || anyStore || traded;
        const bool canExport = anyProducer || anyStore || traded;

        const bool optiRunning = FFlags.OptiCalculationInProgress && market->OptiUsed;
        auto optimised = [&](bool Import) {
            return optiRunning && market->OptiCapacityDir == (Import ? etDirImport : etDirExport);
        };
        auto fixedZero = [&](bool Import) {
            const QString& text = Import ? market->MaxImportCapacityEX() : market->MaxExportCapacityEX();
            return market->IsMarketRestrictionsPresent() && !optimised(Import) && IsNumericFormula(text) &&
                   NumericFormulaValue(text) == 0;
        };
        const bool importOpen = canImport && !fixedZero(true);
        const bool exportOpen = canExport && !fixedZero(false);
        const bool independent =
            !(MarketUnitsInDependencies(markets, m) ||
              (importOpen && exportOpen && market->PreventSimultaneousOperation()));
        // Taken now, so that the units of markets treated earlier count.
        const double peakIn = 2 * model.GetAccumulatedPeakInput(energyType) + 100;
        const double peakOut = 2 * model.GetAccumulatedPeakOutput(energyType) + 100;

        // The payment formulas' purpose fields for the market at time t.
        auto setPurpose = [&](TDateTime t, bool WithSpotPrice) {
            const std::vector<TKXArtExpression*> prices = PayPriceList(), amounts = PayAmountList();
            const bool spot = IsSpotMarket(type), fixed = IsFixedTariffMarket(type);
            if (!spot && !fixed && type != mtFuelMarket) return;
            const double s = spot && WithSpotPrice && prognosis ? prognosis->Value(t) : 0.0;
            const int32_t period = fixed && tariff ? RoundChecked<int32_t>(tariff->Value(t)) : 0;
            for (size_t k = 0; k < amounts.size(); ++k) {
                for (TKXArtExpression* e : {k < prices.size() ? prices[k] : nullptr, amounts[k]}) {
                    if (!e) continue;
                    e->SetEvalTime(t);
                    if (spot || fixed) e->SetNPOSpotPrice(s);
                }
                if (fixed) amounts[k]->SetNPCElecPeriodNdx(period);
                amounts[k]->SetElecMarketID(market->UniqueID());
            }
        };

        auto addUnit = [&](bool Import) -> TeEngEnergyConversionUnit* {
            TeEngEnergyConversionUnit* unit =
                model.AddEnergyConversionUnit(nodeNdx, Import ? market->getImportName() : market->getExportName(), 0);
            if (TExternalElectricityMapping* mapping = FContext->fExternalElectricityMapping.get()) {
                auto& list = Import ? mapping->ImportECUList : mapping->ExportECUList;
                if (!list.contains(uint32_t(m))) list.insert(uint32_t(m), unit);
            }
            unit->SetOwnerObject(market);
            unit->AddStartGroupLengths({1});
            unit->SetPriorityReduction(0);
            unit->SetUseReverseChronological(!Import);
            unit->SetIsMarket(true);
            unit->SetIsSpecialSingleInputOutputUnit(independent);
            if (!Import) unit->SetAllowPartialLoad(true);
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
            std::vector<double> values{0.0, 0.0};
            TEngExternalLoadProviders providers;
            if (optimised(Import)) {
                values[0] = market->OptiUpperValue * scale;
            } else if (!market->IsMarketRestrictionsPresent()) {
                values[0] = Import ? peakIn : peakOut;
            } else if (IsNumericFormula(capText)) {
                values[0] = NumericFormulaValue(capText) * scale;
            } else {
                auto& formulas = Import ? FContext->fExternalMarketImport : FContext->fExternalMarketExport;
                if (m < formulas.size() && formulas[m]) formulas[m]->Compile(capText);
                IEngExternalLoadProvider provider = [this](int32_t l, TeEngEnergyConversionUnit* u, TeEngEnergyType* et,
                                                           int32_t s, bool in) {
                    return MarketCapacityProvider(l, u, et, s, in);
                };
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
                SetCalcTypePaymentFunctions(Import ? ectImported : ectExported, FContext->fMonthNdx);
                const std::vector<TKXArtExpression*> prices = PayPriceList(), amounts = PayAmountList();
                for (int32_t i = 0; i < n; ++i) {
                    const TDateTime t = PeriodStartTime(i);
                    setPurpose(t, true);
                    loads->SetCost(i, -data.CalcGPEPCUCosts(t, prices, amounts));
                }
            }
            {  // the peak cost, at the time of interval 0 and without a spot price
                TEconomyDataCalc::TExprArray priceList, amountList;
                TPaymentResetScope reset(*this);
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
        // Buying only while not selling.
        if (!independent && importUnit && exportUnit) importUnit->AddECUDependency(exportUnit, -1, true, 0.0);
    }
}

double TeEngDataCalc::MarketCapacityProvider(int32_t lLoadNdx, TeEngEnergyConversionUnit* lECU,
                                             TeEngEnergyType* /*lEnergyType*/, int32_t Ndx, bool aIsInput)
{
    const auto* market = lECU ? dynamic_cast<const TPriorityPeriods*>(lECU->OwnerObject()) : nullptr;
    if (!market) return 0.0;
    // The solver asks for every step: the markets are those AddingMarketUnits found.
    const std::vector<TPriorityPeriods*>& markets = FMarketUnitMarkets;
    size_t m = 0;
    while (m < markets.size() && markets[m]->UniqueID() != market->UniqueID()) ++m;
    if (m == markets.size()) return 0.0;
    const TDateTime t = PeriodStartTime(Ndx);
    auto formulaAt = [&](TFormulaObjects& Formulas) {
        TKXArtExpression* e = m < Formulas.size() ? Formulas[m].get() : nullptr;
        return lLoadNdx != 0 || !e ? 0.0 : e->ComputeN(t);
    };
    double value = 0.0;
    if (lECU->Name() == market->getExportName()) value = formulaAt(FContext->fExternalMarketExport);
    if (lECU->Name() == market->getImportName()) value = formulaAt(FContext->fExternalMarketImport);
    if (value != 0.0)
        value *= market->GetPowerUnitScaleFactor(aIsInput ? market->puMaxExportCapacityAsStr()
                                                          : market->puMaxImportCapacityAsStr());
    return value;
}

}  // namespace kx
