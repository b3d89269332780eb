// Two sites with a boiler, a CHP unit of three power-curve points and a unit whose heat
// output is a formula, one wholesale electricity market and an economy whose costs are
// read off the payment formulas' purpose fields: the project the tests of the site
// nodes, load lines, solver costs, dependencies and market units build their model of.
#pragma once

#include "BridgeFixture.h"

#include "bridge/EngDataModelData.h"
#include "engine/EngCalculation.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesServices.h"
#include "units/EnergyPlant.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace kx::test {

class TFakeModelData : public TEngBridgeModelData {
public:
    std::vector<std::unique_ptr<TFuels>> FuelItems;
    std::vector<uint32_t> SiteIds{1, 2};
    bool StartingUp = false;
    // Demands by (site index, fuel id): the count and the summed power at a time.
    std::map<std::pair<int32_t, uint32_t>, int32_t> DemandCounts;
    std::function<double(uint32_t Fuel, TDateTime T, uint32_t Site)> Demand = [](uint32_t, TDateTime, uint32_t) {
        return 0.0;
    };
    std::vector<TEnergyPlant*> Plants;
    std::vector<uint32_t> PlantSites;
    std::function<bool(int32_t Unit, TDateTime From)> Operational = [](int32_t, TDateTime) { return true; };
    std::map<std::pair<uint32_t, uint32_t>, bool> BlowOff;  // (fuel, site id)
    std::function<double(uint32_t Fuel, int32_t Site, TDateTime T)> BlowOffCap = [](uint32_t, int32_t, TDateTime) {
        return 0.0;
    };
    std::vector<TPriorityPeriods*> Markets;
    std::map<uint32_t, int32_t> Stores;  // by fuel id
    std::vector<uint32_t> StoreMarkets;
    std::map<uint32_t, uint32_t> Prognosis;
    std::map<uint32_t, TTimeValue*> Series;
    // The economy: the cost a payment pair gives for its purpose fields.
    std::function<double(TDateTime T, uint32_t Unit, uint32_t Fuel, const TKXArtExpression* Amount)> Ecu =
        [](TDateTime, uint32_t, uint32_t Fuel, const TKXArtExpression* A) {
            return double(Fuel) + (A && A->Energytype() == tetOut ? 0.5 : 0.0);
        };
    std::function<double(TDateTime T, const TKXArtExpression* Amount)> Gpepcu = [](TDateTime,
                                                                                  const TKXArtExpression*) {
        return 0.0;
    };
    double RejectionCost = 0;

    TFuels& AddFuel(uint32_t Id, const QString& Name)
    {
        FuelItems.push_back(std::make_unique<TFuels>());
        FuelItems.back()->SetUniqueID(Id);
        FuelItems.back()->SetDataName(Name);
        return *FuelItems.back();
    }

    std::vector<TFuels*> Carriers() const override
    {
        std::vector<TFuels*> r;
        for (const auto& f : FuelItems) r.push_back(f.get());
        return r;
    }
    uint32_t SiteUID(int32_t SiteNdx) const override
    {
        return SiteNdx >= 0 && size_t(SiteNdx) < SiteIds.size() ? SiteIds[size_t(SiteNdx)] : 0;
    }
    int32_t SiteIndexOfUID(uint32_t UID) const override
    {
        for (size_t i = 0; i < SiteIds.size(); ++i)
            if (SiteIds[i] == UID) return int32_t(i);
        return -1;
    }
    bool StartingUpSelected() const override { return StartingUp; }
    int32_t DemandSiteCount(int32_t SiteNdx, uint32_t FuelID) const override
    {
        auto it = DemandCounts.find({SiteNdx, FuelID});
        return it == DemandCounts.end() ? 0 : it->second;
    }
    int32_t DemandCount(uint32_t FuelID) const override
    {
        int32_t n = 0;
        for (const auto& [key, count] : DemandCounts)
            if (key.second == FuelID) n += count;
        return n;
    }
    double DemandInBasePU(uint32_t FuelID, TDateTime T, uint32_t SiteUID) const override
    {
        return Demand(FuelID, T, SiteUID);
    }
    std::vector<TEnergyPlant*> ProductionUnits() const override { return Plants; }
    int32_t ProductionUnitSiteCount(int32_t SiteNdx) const override
    {
        int32_t n = 0;
        for (uint32_t s : PlantSites)
            if (s == SiteUID(SiteNdx)) ++n;
        return n;
    }
    bool PlantOperationalInPeriod(int32_t UnitNdx, TDateTime From, TDateTime) const override
    {
        return Operational(UnitNdx, From);
    }
    bool BlowOffAtSite(uint32_t FuelID, uint32_t SiteUID) const override { return BlowOff.count({FuelID, SiteUID}) > 0; }
    double BlowOffCapacity(uint32_t FuelID, int32_t SiteNdx, TDateTime T) const override
    {
        return BlowOffCap(FuelID, SiteNdx, T);
    }
    std::vector<TPriorityPeriods*> WholesaleMarkets() const override { return Markets; }
    int32_t StoreCountOfCarrier(uint32_t FuelID) const override
    {
        auto it = Stores.find(FuelID);
        return it == Stores.end() ? 0 : it->second;
    }
    std::vector<uint32_t> InletOutletStoreMarkets() const override { return StoreMarkets; }
    TTimeValue* WeatherSeries(uint32_t WeatherUID, int32_t) const override
    {
        auto it = Series.find(WeatherUID);
        return it == Series.end() ? nullptr : it->second;
    }
    uint32_t PrognosisID(uint32_t WeatherUID) const override
    {
        auto it = Prognosis.find(WeatherUID);
        return it == Prognosis.end() ? 0 : it->second;
    }
    double CalcSolverECUCosts(TDateTime T, TEcoCalcType, uint32_t UnitID, uint32_t FuelID, const TExprArray&,
                              const TExprArray& A) const override
    {
        return Ecu(T, UnitID, FuelID, A.empty() ? nullptr : A[0]);
    }
    double CalcSolverRejectionCosts(TDateTime, uint32_t, const TExprArray&, const TExprArray&) const override
    {
        return RejectionCost;
    }
    double CalcSolverTransmissionCosts(TDateTime, uint32_t TransID, uint32_t StartSiteID, const TExprArray&,
                                       const TExprArray&) const override
    {
        return double(TransID) + double(StartSiteID) / 10;
    }
    double CalcGPEPCUCosts(TDateTime T, const TExprArray&, const TExprArray& A) const override
    {
        return Gpepcu(T, A.empty() ? nullptr : A[0]);
    }
};

// A bridge whose switches a test sets directly.
class TSwitchableBridge : public TeEngDataCalc {
public:
    using TeEngDataCalc::TeEngDataCalc;
    TBridgeProjectFlags& SetFlags() { return FFlags; }
};

// A point of a test unit's power curve: one carrier's input and output in MW; and a unit
// item with one operation state whose power curves hold the given points.
struct TFixtureCurvePoint {
    QString Fuel;
    double In, Out;
};

inline std::unique_ptr<TEnergyPlant> MakeFixturePlant(uint32_t Id, const QString& Name,
                                                     const std::vector<std::vector<TFixtureCurvePoint>>& Curves)
{
    auto p = std::make_unique<TEnergyPlant>();
    p->SetUniqueID(Id);
    p->SetDataName(Name);
    if (p->OperState().Count() == 0) p->OperState().Add();
    TOperState& st = *p->State0();
    st.PowerCurve().Clear();
    for (const auto& points : Curves) {
        TPowerCurve& pc = st.PowerCurve().Add();
        for (const TFixtureCurvePoint& c : points) {
            TenergyType& e = pc.energyTypes().Add();
            e.SeteName(c.Fuel);
            e.SeteType(kEnergyTypeFuel);
            e.Input().SetValue(c.In);
            e.Output().SetValue(c.Out);
            e.Input().SetpuAsString(QStringLiteral("MW"));
            e.Output().SetpuAsString(QStringLiteral("MW"));
            if (c.In > 0) pc.energyTypeFuelInputDic.insert(c.Fuel, 0);
            if (c.Out > 0) pc.energyTypeFuelOutputDic.insert(c.Fuel, 0);
        }
    }
    return p;
}

// P as a unit of Site in both fake sources, producing and consuming those carrier indexes.
inline void AddFixtureUnit(TFixtureSources& Src, TFakeModelData& Data, TEnergyPlant& P, uint32_t Site,
                           std::vector<int32_t> Produces, std::vector<int32_t> Consumes)
{
    TFixtureUnit& u = Src.AddUnit(P.UniqueID(), P.GetDataName(), Site);
    u.Item = &P;
    u.Produces = std::move(Produces);
    u.Consumes = std::move(Consumes);
    u.PowerCurvePoints = P.State0()->PowerCurve().Count();
    Data.Plants.push_back(&P);
    Data.PlantSites.push_back(Site);
}

}  // namespace kx::test
