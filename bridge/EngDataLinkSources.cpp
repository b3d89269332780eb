// The answers of TEngBridgeSources for a project without inlet/outlet stores,
// transmissions, electricity demand or heat rejection.
#include "bridge/EngDataCalcSources.h"
#include "bridge/EngDataLinkSources.h"

#include "foundation/DynamicArrays.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StStorageBaseData.h"
#include "units/StStorageFuelData.h"


namespace kx {

// An empty list lets callers loop without a test, while the defaults that return a pointer answer
// null and do need one.
std::vector<TBridgeInletOutletStore*> TEngBridgeSources::InletOutletStores(int32_t) const { return {}; }
TBridgeElecMarket* TEngBridgeSources::ElecMarket(uint32_t) const { return nullptr; }
TBridgeElecMarket* TEngBridgeSources::DummyMarket() const { return nullptr; }
// Counted from the actual market list, so it stays in step with WholesaleMarkets() where the
// neighbouring answers are constants.
int32_t TEngBridgeSources::MarketCount() const { return int32_t(WholesaleMarkets().size()); }
std::vector<TBridgeTransmission*> TEngBridgeSources::Transmissions() const { return {}; }
void TEngBridgeSources::PrepareTransmissionConstraints() {}
// True for every unit and time, so this answer by itself takes no unit out of operation.
bool TEngBridgeSources::ProductionUnitOperational(int32_t, TDateTime) const { return true; }
const TTimeValue* TEngBridgeSources::ElecDemandSeries(int32_t) const { return nullptr; }
// Without stores, ElectricityExchangedWithMarket uses this ID to decide whether electricity stays
// in the balance; 0 means that no demand market is named.
uint32_t TEngBridgeSources::ElecDemandMarketId() const { return 0; }
int32_t TEngBridgeSources::BlowOffCountByType(uint32_t) const { return 0; }
double TEngBridgeSources::WeatherMax(int32_t, int32_t, TDateTime, TDateTime) const { return 0; }
double TEngBridgeSources::CalcGPEPCUCosts(TDateTime, const TExprArray&, const TExprArray&) { return 0; }
double TEngBridgeSources::CalcGetFixedTariffValue(const TExprArray&, const TExprArray&, int32_t, int32_t, bool)
{
    return 0;
}
double TEngBridgeSources::CalcInletOutletCosts(const TExprArray&, const TExprArray&, int32_t, uint32_t, int32_t, bool)
{
    return 0;
}

// The plain fields are read once here, so a later change in the market does not reach them,
// whereas PeriodSeries and SpotSeries ask again at each call. ExtCond may be null, but if given it
// must live as long as this item.
TBridgeElecMarketItem::TBridgeElecMarketItem(TPriorityPeriods& Market, bool IsPrivateWire, const TExtCondCalc* ExtCond)
    : FMarket(Market), FExtCond(ExtCond)
{
    UID = Market.UniqueID();
    MarketType = Market.MarketType();
    EnergyTypeName = Market.getEnergyTypeName();
    PeriodCount = Market.PeriodNamesCount();
    PrivateWire = IsPrivateWire;
}

const TTimeValue* TBridgeElecMarketItem::PeriodSeries() const { return &FMarket.PriorityGroupNdxTV(); }

const TTimeValue* TBridgeElecMarketItem::SpotSeries(int32_t YearNdx) const
{
    // Both the missing weather collection and an external ID without a series end in null, so a
    // caller must be ready for a market without spot prices.
    const TExtCondWeather* w = FExtCond ? FExtCond->GetWeatherUID(FMarket.ExternID()) : nullptr;
    return w ? w->GetACalcWeatherData(YearNdx) : nullptr;
}

// FData is null when the store's data is not a TStStorageBaseData. The item remains usable then:
// what comes from FStore still works, and the methods that need FData answer 0 or false.
TBridgeInletOutletStoreItem::TBridgeInletOutletStoreItem(IStStorageInletOutletData& Store, int32_t StorageNdx)
    : FStore(Store), FData(dynamic_cast<TStStorageBaseData*>(Store.GetStoreData()))
{
    UID = Store.GetUniqueID();
    // The parameter hides the member of the same name; without "this" the line would assign the
    // parameter to itself.
    this->StorageNdx = StorageNdx;
    Item = Store.GetStoreData();
    ElectricityMarketID = Store.GetElectricityMarketID();
    FuelId = Store.GetStoreFuelID();
    EnergyTypeStr = Store.GetEnergyTypeStr();
    MyElecEnergyType = Store.GetMyElecEnergyType();
    InletName = Store.GetInletName();
    OutletName = Store.GetOutletName();
    InletCapacityEx = Store.GetInletCapacityEx();
    OutletCapacityEx = Store.GetOutletCapacityEx();
    InletEfficiency = Store.GetInletEfficiency();
    OutletEfficiency = Store.GetOutletEfficiency();
    OutflowSeries = Store.GetOutflowTimeSeries();
    InflowSeries = Store.GetInflowTimeSeries();
    RestrictionSeries = Store.GetRestrictionTimeSeries();
    Restriction = Store.GetChargingRestrictions();
    // Tested on the store's data directly and not through FData, so the flag is set in either
    // case.
    IsFuelStorage = dynamic_cast<TStStorageFuelData*>(Store.GetStoreData()) != nullptr;
    // Without FData these fields keep the values they had before the constructor body.
    if (FData) {
        IncludeLoss = FData->IncludeLoss();
        OptiUsed = FData->OptiUsed();
        OptiAnnuitizedInvestCost = FData->optiAnnuitizedInvestCost();
        OptiUpperValue = FData->OptiUpperValue();
        // The factor is looked up with the unit text of the capacity itself, so it fits figures
        // given in that unit and must not be applied to others.
        CapacityUnitScale = FData->GetEnergyUnitScaleFactor(FData->CapacityUnitStr());
        MinStorageCapPct = FData->GetMinStorageCapPct();
    }
}

// The store does the calculation and holds the result; the item keeps no copy, and
// MaxInletCalculated asks the store each time.
void TBridgeInletOutletStoreItem::CalcMaxInletAndOutLet() { FStore.CalcMaxInletAndOutLet(); }
double TBridgeInletOutletStoreItem::MaxInletCalculated() const { return FStore.GetMaxInletCalculated(); }
// Asks the store for project units at each call, unlike InletCapacityEx, which was read once in
// the constructor through another getter.
double TBridgeInletOutletStoreItem::InletCapacity() const { return FStore.GetInletCapacityInProjectUnits(); }
double TBridgeInletOutletStoreItem::OutletCapacity() const { return FStore.GetOutletCapacityInProjectUnits(); }
double TBridgeInletOutletStoreItem::StorageCapacity(TDateTime T) const
{
    return FData ? FData->StorageCapacity(T, true) : 0.0;
}
double TBridgeInletOutletStoreItem::PrimoContent(TDateTime T) const
{
    return FData ? FData->GetPrimoStorage(T, false) : 0.0;
}
double TBridgeInletOutletStoreItem::UltimoContent(TDateTime T) const
{
    return FData ? FData->GetUltimoStorage(T) : 0.0;
}
double TBridgeInletOutletStoreItem::LastContent(int32_t MonthNdx) const
{
    // Both conditions guard the lookup: month -1 gives 0 without touching the array, and so does a
    // store without FData. Only the lower end of the index is tested here.
    return FData && MonthNdx >= 0 ? FData->LastContent().GetItem(MonthNdx) : 0.0;
}
// Without FData the store counts as out of operation, which fits the capacity of 0 that
// StorageCapacity gives for it.
bool TBridgeInletOutletStoreItem::InOperation(TDateTime T) const { return FData && FData->InOperation(T, true); }
double TBridgeInletOutletStoreItem::LossFull(TDateTime T, TKXArtExpression* Expr) const
{
    return FData ? FData->LossAtFullStorageValue(T, Expr) : 0.0;
}
double TBridgeInletOutletStoreItem::LossEmpty(TDateTime T, TKXArtExpression* Expr) const
{
    return FData ? FData->LossAtEmptyStorageValue(T, Expr) : 0.0;
}
// The flow means come from FStore, so they do not depend on FData being there.
double TBridgeInletOutletStoreItem::OutFlowMean(TDateTime From, TDateTime To, int32_t YearNdx) const
{
    return FStore.GetOutFlowMeanValue(From, To, YearNdx);
}
double TBridgeInletOutletStoreItem::InFlowMean(TDateTime From, TDateTime To, int32_t YearNdx) const
{
    return FStore.GetInFlowMeanValue(From, To, YearNdx);
}
// Hands the three series to the store unchanged and keeps nothing in the item. Their lengths are
// not compared here, so the caller has to supply series that belong together.
void TBridgeInletOutletStoreItem::SetTariffPriorities(const std::vector<double>& Inlet,
                                                      const std::vector<double>& Outlet,
                                                      const std::vector<double>& MaxAllowed)
{
    FStore.SetPriorityInlet(Inlet);
    FStore.SetPriorityOutlet(Outlet);
    FStore.SetPriorityMaxAllowed(MaxAllowed);
}

}  // namespace kx
