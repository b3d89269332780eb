// The model data of the builders answered from an alternative's calculation-side
// objects, and the bridge's small helpers around the payment formulas.
#include "bridge/EngDataModelData.h"
#include "bridge/EngDataCalc.h"

#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataCast.h"
#include "document/RootDataRegister.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/TransmissionDataCalc.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

// Asked per unit and step while a model is built: the cast is kept by class.
template <class T>
T* AltModelObject(TKVMain& Alt, int32_t Id)
{
    // The register is searched on every call and nothing is kept in the adapter, so callers fetch
    // the object once per query and test it for null before use.
    return CachedRootDataCast<T>(Alt.RootDataRegister().GetFromId(Id));
}

// Each query fetches the calculation object it needs through a private accessor and passes the
// question on. When the object is missing, the answer is neutral: 0, -1, false, null or an empty
// list. The exception is the operational test, which then answers true, so that a missing plant
// object does not switch units off.
class TEngBridgeAlternativeModelData final : public TEngBridgeModelData {
public:
    explicit TEngBridgeAlternativeModelData(TKVMain& Alt) : FAlt(Alt) {}

    std::vector<TFuels*> Carriers() const override
    {
        std::vector<TFuels*> r;
        // Null entries are left out, so the list can be shorter than FuelCount and a position in
        // it need not be the index given to GetData.
        if (const TFuelDataCalc* f = Fuels())
            for (int32_t j = 0; j < f->FuelCount(); ++j)
                if (TFuels* fuel = f->GetData(j)) r.push_back(fuel);
        return r;
    }
    uint32_t SiteUID(int32_t SiteNdx) const override
    {
        const TSitesDataCalc* s = Sites();
        // The range is tested before SiteNdxToUID is called: with 3 sites, the indexes -1 and 3
        // both give 0. The demand queries read a site id of 0 as all sites, so a caller must not
        // pass this 0 on as if it were a site.
        return s && SiteNdx >= 0 && SiteNdx < s->SiteListCount() ? s->SiteNdxToUID(SiteNdx) : 0;
    }
    int32_t SiteIndexOfUID(uint32_t UID) const override
    {
        const TSitesDataCalc* s = Sites();
        // A missing sites object gives the same -1 as an unknown id, so callers need one test for
        // both.
        return s ? s->UIDToSiteNdx(UID) : -1;
    }
    bool StartingUpSelected() const override
    {
        auto* pid = AltModelObject<TProjectIDCalc>(FAlt, ridProjectIDCalc);
        // The register entry, its data and the selection itself must all be there; a project
        // without the data counts as one without start-up modelling.
        return pid && pid->GetData() && pid->GetData()->StartingUPSelected();
    }
    int32_t DemandSiteCount(int32_t SiteNdx, uint32_t FuelID) const override
    {
        const TDemandCalc* d = Demands();
        return d ? d->GetDemandSiteCount(SiteNdx, FuelID) : 0;
    }
    int32_t DemandCount(uint32_t FuelID) const override
    {
        const TDemandCalc* d = Demands();
        return d ? d->GetDemandCount(FuelID) : 0;
    }
    double DemandInBasePU(uint32_t FuelID, TDateTime T, uint32_t SiteUID) const override
    {
        const TDemandCalc* d = Demands();
        // The arguments are the same as in the prognosis query below, so the two results differ
        // only by the function that is asked.
        return d ? d->DemandInBasePU(FuelID, -1, T, SiteUID, 0) : 0.0;
    }
    // Replaces the base class's fallback, which would answer with the plain demand: here the
    // demand object itself is asked for the prognosis.
    double DemandProgInBasePU(uint32_t FuelID, TDateTime T, uint32_t SiteUID) const override
    {
        const TDemandCalc* d = Demands();
        return d ? d->DemandProgInBasePU(FuelID, -1, T, SiteUID, 0) : 0.0;
    }
    void DemandsInBasePU(uint32_t FuelID, std::span<const TDateTime> T, uint32_t SiteUID,
                         std::span<double> Out) const override
    {
        // The demand object takes the site before the times, the reverse of this method's own
        // order. Without a demand object Out is still written, because the caller's buffer may
        // hold values of an earlier period.
        if (const TDemandCalc* d = Demands())
            d->DemandsInBasePU(FuelID, SiteUID, T, Out);
        else
            std::fill(Out.begin(), Out.end(), 0.0);
    }
    std::vector<TEnergyPlant*> ProductionUnits() const override
    {
        std::vector<TEnergyPlant*> units;
        // The order is kept because ProductionUnitIndexOf returns positions in this list, and
        // those are passed on as unit indexes. The two numberings agree as long as GetProdUnit
        // gives no null, since a null entry is dropped and the later units move up by one.
        if (const TEnergyPlantCalc* p = Plants())
            for (int32_t i = 0; i < p->ProductionUnitCount(); ++i)
                if (TEnergyPlant* u = p->GetProdUnit(i)) units.push_back(u);
        return units;
    }
    int32_t ProductionUnitSiteCount(int32_t SiteNdx) const override
    {
        const TEnergyPlantCalc* p = Plants();
        return p ? p->GetProductionUnitSiteCount(SiteNdx) : 0;
    }
    bool PlantOperationalInPeriod(int32_t UnitNdx, TDateTime From, TDateTime To) const override
    {
        const TEnergyPlantCalc* p = Plants();
        // A negative index, such as the -1 of ProductionUnitIndexOf for an unknown unit, counts as
        // operational, so a unit that is not found is not restricted. The index is tested before
        // the call, so the plant object never gets a negative one.
        return !p || UnitNdx < 0 || p->PlantOperationalInPeriod(UnitNdx, eptProdUnit, From, To);
    }
    void PlantOperationalInSteps(int32_t UnitNdx, std::span<const TDateTime> Bounds, std::span<char> Out) const override
    {
        const TEnergyPlantCalc* p = Plants();
        // The unit's handle once; without one, each step asks as PlantOperationalInPeriod
        // does (and fails as it does).
        const TEnergyPlantRes* r = p && UnitNdx >= 0 ? p->GetEnergyPlantRes(UnitNdx, eptProdUnit) : nullptr;
        // With a handle the whole row is answered in one call, which saves finding the unit again
        // for each step.
        if (r) {
            r->PlantOperationalInSteps(Bounds, Out);
            return;
        }
        // The results are stored as char, 1 for operational and 0 for not. Without a plant object
        // or with a negative index, every step becomes 1, as in the single query.
        for (size_t k = 0; k < Out.size(); ++k)
            Out[k] = r ? r->PlantOperationalInPeriod(Bounds[k], Bounds[k + 1])
                       : !p || UnitNdx < 0 || p->PlantOperationalInPeriod(UnitNdx, eptProdUnit, Bounds[k], Bounds[k + 1]);
    }
    bool BlowOffAtSite(uint32_t FuelID, uint32_t SiteUID) const override
    {
        const TEnergyPlantCalc* p = Plants();
        return p && p->BlowOffAtSite(FuelID, SiteUID);
    }
    double BlowOffCapacity(uint32_t FuelID, int32_t SiteNdx, TDateTime T) const override
    {
        const TEnergyPlantCalc* p = Plants();
        return p ? p->BlowOffCapacity(FuelID, SiteNdx, T) : 0.0;
    }
    std::vector<TPriorityPeriods*> WholesaleMarkets() const override
    {
        std::vector<TPriorityPeriods*> r;
        // The markets are reached through an interface, so a plain dynamic_cast is used in place
        // of the cached cast by class. It gives null for a missing entry or one without the
        // interface, and the list then stays empty. The order matters to MarketOfUnit, which falls
        // back to the first entry when a unit names no market in the list.
        if (auto* m = dynamic_cast<IMarketsCalc*>(FAlt.RootDataRegister().GetFromId(ridPriorityPeriodsCalc)))
            for (int32_t i = 0; i < m->GetMarketCount(mmtWholesale); ++i)
                if (TPriorityPeriods* p = m->GetData(mmtWholesale, i)) r.push_back(p);
        return r;
    }
    int32_t StoreCountOfCarrier(uint32_t FuelID) const override
    {
        const TStorageDataCalc* s = Stores();
        return s ? s->GetNumberOfStores(FuelID, -1) : 0;
    }
    int32_t LineCountOfCarrier(uint32_t FuelID) const override
    {
        const auto* lines = AltModelObject<TTransmissionCalc>(FAlt, ridTransmissionCalc);
        // Overrides the base class's fixed 0, so an alternative with a transmission object reports
        // its real number of lines.
        return lines ? lines->GetDataCountByType(FuelID) : 0;
    }
    std::vector<uint32_t> InletOutletStoreMarkets() const override
    {
        // Only stores whose inlet draws the market's electricity (batteries, pumped
        // hydro, electric cars, stores of electricity): a heat store charged through
        // its own inlet and outlet keeps the units' electricity out of the balance, or
        // a unit selling its electricity to the market would have nowhere to put it.
        std::vector<uint32_t> r;
        // The service may be unset, so it is tested before each use below.
        const auto& marketCarrier = SitesServices().MarketEnergyType;
        if (const TStorageDataCalc* s = Stores())
            for (int32_t i = 0; i < s->GetNumberOfInletOutletStores(-1); ++i)
                if (IStStorageInletOutletData* st = s->GetInletOutletStore(-1, i)) {
                    const uint32_t market = st->GetElectricityMarketID();
                    const QString carrier = marketCarrier ? marketCarrier(market) : QString();
                    // A market whose carrier name is empty, or any market while the service is
                    // unset, passes without the comparison, so its stores are kept. Markets are
                    // not merged: two stores on market 7 put 7 into the list twice, one entry per
                    // store.
                    if (carrier.isEmpty() || st->GetMyElecEnergyType() == carrier) r.push_back(market);
                }
        return r;
    }
    TTimeValue* WeatherSeries(uint32_t WeatherUID, int32_t YearNdx) const override
    {
        const TExtCondCalc* e = ExtCond();
        // Either the weather object or the item with this id may be missing, and both cases end as
        // null.
        const TExtCondWeather* w = e ? e->GetWeatherUID(WeatherUID) : nullptr;
        return w ? w->GetACalcWeatherData(YearNdx) : nullptr;
    }
    uint32_t PrognosisID(uint32_t WeatherUID) const override
    {
        const TExtCondCalc* e = ExtCond();
        const TExtCondWeather* w = e ? e->GetWeatherUID(WeatherUID) : nullptr;
        return w ? w->PrognosisID() : 0;
    }
    double CalcSolverECUCosts(TDateTime T, TEcoCalcType Type, uint32_t UnitID, uint32_t FuelID, const TExprArray& P,
                              const TExprArray& A) const override
    {
        const TEconomyDataCalc* e = Economy();
        // Without an economy object the cost is 0, as in the other three cost queries, so the
        // builders see a unit without payments and not an error.
        return e ? e->CalcSolverECUCosts(T, Type, UnitID, FuelID, P, A) : 0.0;
    }
    double CalcSolverRejectionCosts(TDateTime T, uint32_t FuelID, const TExprArray& P,
                                    const TExprArray& A) const override
    {
        const TEconomyDataCalc* e = Economy();
        return e ? e->CalcSolverRejectionCosts(T, FuelID, P, A) : 0.0;
    }
    double CalcSolverTransmissionCosts(TDateTime T, uint32_t TransID, uint32_t StartSiteID, const TExprArray& P,
                                       const TExprArray& A) const override
    {
        const TEconomyDataCalc* e = Economy();
        return e ? e->CalcSolverTransmissionCosts(T, TransID, StartSiteID, P, A) : 0.0;
    }
    double CalcGPEPCUCosts(TDateTime T, const TExprArray& P, const TExprArray& A) const override
    {
        const TEconomyDataCalc* e = Economy();
        return e ? e->CalcGPEPCUCosts(T, P, A) : 0.0;
    }

private:
    // Each accessor pairs a register id with the class expected under it. The two must be changed
    // together, because the cast relies on the class matching the entry.
    TFuelDataCalc* Fuels() const { return AltModelObject<TFuelDataCalc>(FAlt, ridFuelDataCalc); }
    TSitesDataCalc* Sites() const { return AltModelObject<TSitesDataCalc>(FAlt, ridSitesDataCalc); }
    TDemandCalc* Demands() const { return AltModelObject<TDemandCalc>(FAlt, ridDemandCalc); }
    TStorageDataCalc* Stores() const { return AltModelObject<TStorageDataCalc>(FAlt, ridStorageDataCalc); }
    TExtCondCalc* ExtCond() const { return AltModelObject<TExtCondCalc>(FAlt, ridExtCondCalc); }
    TEconomyDataCalc* Economy() const { return AltModelObject<TEconomyDataCalc>(FAlt, ridEconomyDataCalc); }
    TEnergyPlantCalc* Plants() const { return AltModelObject<TEnergyPlantCalc>(FAlt, ridEnergyPlantCalc); }

    TKVMain& FAlt;
};

// A context that calculates no alternative (its sources were given by hand) reads a
// project without demands, units, markets or payments here.
class TEngBridgeEmptyModelData final : public TEngBridgeModelData {
public:
    // The answers equal those of the alternative's class when its objects are missing. The
    // prognosis and the two row queries are not overridden: the base class builds them from the
    // single queries here, and its line count is 0 already.
    std::vector<TFuels*> Carriers() const override { return {}; }
    uint32_t SiteUID(int32_t) const override { return 0; }
    int32_t SiteIndexOfUID(uint32_t) const override { return -1; }
    bool StartingUpSelected() const override { return false; }
    int32_t DemandSiteCount(int32_t, uint32_t) const override { return 0; }
    int32_t DemandCount(uint32_t) const override { return 0; }
    double DemandInBasePU(uint32_t, TDateTime, uint32_t) const override { return 0; }
    std::vector<TEnergyPlant*> ProductionUnits() const override { return {}; }
    int32_t ProductionUnitSiteCount(int32_t) const override { return 0; }
    // True, because a context without units has nothing to take out of operation; the base class's
    // row query then marks every step 1.
    bool PlantOperationalInPeriod(int32_t, TDateTime, TDateTime) const override { return true; }
    bool BlowOffAtSite(uint32_t, uint32_t) const override { return false; }
    double BlowOffCapacity(uint32_t, int32_t, TDateTime) const override { return 0; }
    std::vector<TPriorityPeriods*> WholesaleMarkets() const override { return {}; }
    int32_t StoreCountOfCarrier(uint32_t) const override { return 0; }
    std::vector<uint32_t> InletOutletStoreMarkets() const override { return {}; }
    TTimeValue* WeatherSeries(uint32_t, int32_t) const override { return nullptr; }
    uint32_t PrognosisID(uint32_t) const override { return 0; }
    double CalcSolverECUCosts(TDateTime, TEcoCalcType, uint32_t, uint32_t, const TExprArray&,
                              const TExprArray&) const override
    {
        return 0;
    }
    double CalcSolverRejectionCosts(TDateTime, uint32_t, const TExprArray&, const TExprArray&) const override
    {
        return 0;
    }
    double CalcSolverTransmissionCosts(TDateTime, uint32_t, uint32_t, const TExprArray&,
                                       const TExprArray&) const override
    {
        return 0;
    }
    double CalcGPEPCUCosts(TDateTime, const TExprArray&, const TExprArray&) const override { return 0; }
};

}  // namespace

// The fallback for model data without a faster way: one virtual call per time. The length of Out
// decides how many times are read, so T must be at least as long.
void TEngBridgeModelData::DemandsInBasePU(uint32_t FuelID, std::span<const TDateTime> T, uint32_t SiteUID,
                                          std::span<double> Out) const
{
    for (size_t i = 0; i < Out.size(); ++i) Out[i] = DemandInBasePU(FuelID, T[i], SiteUID);
}

void TEngBridgeModelData::PlantOperationalInSteps(int32_t UnitNdx, std::span<const TDateTime> Bounds,
                                                  std::span<char> Out) const
{
    // Neighbouring steps share a bound: with Bounds of 4 times and Out of 3, step 0 runs from
    // Bounds[0] to Bounds[1] and step 2 from Bounds[2] to Bounds[3]. An empty Out reads nothing.
    for (size_t k = 0; k < Out.size(); ++k) Out[k] = PlantOperationalInPeriod(UnitNdx, Bounds[k], Bounds[k + 1]);
}

double BridgeUnitFactor(TConvType From, TConvType To)
{
    InitKXConvUnits();
    try {
        // Converting the value 1 gives the factor itself, for example 1000 from megawatt to
        // kilowatt. This holds for units that are proportional to each other, not for scales with
        // an offset.
        return Convert(1, From, To);
    } catch (const EConversionError&) {
        SitesCalcLogWarning(QStringLiteral("Conversion error: ") + ConvTypeToDescription(From) + QLatin1Char(' ') +
                            ConvTypeToDescription(To));
        // A caller that multiplies by this 0 loses the quantity without an exception, so the log
        // line is the only trace. Exceptions of other types are not caught here.
        return 0;
    }
}

std::unique_ptr<TEngBridgeModelData> MakeAlternativeModelData(TKVMain& Alternative)
{
    // The result keeps a reference to the alternative and does not own it, so the alternative must
    // outlive it.
    return std::make_unique<TEngBridgeAlternativeModelData>(Alternative);
}

TEngBridgeModelData& TeEngDataCalcContext::ModelData()
{
    // Model data set from outside, such as a test's fixture, goes before the context's own.
    if (FModelData) return *FModelData;
    // Made at the first request and then kept. Whether the alternative or the empty data answers
    // is decided at that moment, so FKVMain has to be set before the first call.
    if (!FOwnModelData) {
        if (FKVMain)
            FOwnModelData = MakeAlternativeModelData(*FKVMain);
        else
            FOwnModelData = std::make_shared<TEngBridgeEmptyModelData>();
    }
    return *FOwnModelData;
}

std::vector<TKXArtExpression*> TeEngDataCalc::PayPriceList() const
{
    // The pointers stay owned by the context and are valid only while its formulas live. Null
    // entries are kept, so a position here is the same as in the context's list, and users must
    // test for null.
    std::vector<TKXArtExpression*> r;
    r.reserve(FContext->fPayPriceArtExpr.size());
    for (const TFormulaObject& e : FContext->fPayPriceArtExpr) r.push_back(e.get());
    return r;
}

std::vector<TKXArtExpression*> TeEngDataCalc::PayAmountList() const
{
    // Built in the same way as the price list, with null entries kept in place.
    std::vector<TKXArtExpression*> r;
    r.reserve(FContext->fPayAmountArtExpr.size());
    for (const TFormulaObject& e : FContext->fPayAmountArtExpr) r.push_back(e.get());
    return r;
}

int32_t TeEngDataCalc::ProductionUnitIndexOf(uint32_t UID) const
{
    // The list is built anew on each call and searched from the front, so a loop over many units
    // should keep the result. With a repeated id the first unit wins.
    const std::vector<TEnergyPlant*> units = ModelData().ProductionUnits();
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i]->UniqueID() == UID) return int32_t(i);
    return -1;
}

}  // namespace kx
