// The site node's demands and blow-off dumps: one engine demand per carrier with
// demands at the site, one dump per carrier the site's units may blow off.
#include "bridge/EngDataCalc.h"

#include "engine/EngCalculation.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"

#include <vector>

namespace kx {

void TeEngDataCalc::AddingDemands(int32_t ANodeNdx, int32_t ASiteNdx, TDateTime AStartDt)
{
    TeEngCalculation& model = *FContext->FCalc;
    const TEngBridgeModelData& data = ModelData();
    const uint32_t siteID = data.SiteUID(ASiteNdx);
    const int32_t n = model.NumberOfPeriods();
    const int64_t stepSeconds = int64_t(CalcIncMinutes) * 60;
    // Index i is the step that starts i - 1 steps after the period start; the last
    // index keeps 0. The times and the values' room are the period's, for every carrier.
    std::vector<TDateTime> times;
    std::vector<double> values;
    for (const TFuels* fuel : data.Carriers()) {
        const uint32_t fuelID = fuel->UniqueID();
        if (data.DemandSiteCount(ASiteNdx, fuelID) == 0) continue;
        TeEngDemand* demand = model.AddDemand(ANodeNdx, GetETypeNdx(fuel->GetDataName()), true, false, 0.0);
        if (times.empty() && n > 0) {
            times.resize(size_t(n));
            values.resize(size_t(n));
            for (int32_t i = 0; i < n; ++i) times[size_t(i)] = IncSecond(AStartDt, int64_t(i - 1) * stepSeconds);
        }
        data.DemandsInBasePU(fuelID, times, siteID, values);
        for (int32_t i = 0; i < n; ++i) demand->SetDE(i, values[size_t(i)]);
    }
}

void TeEngDataCalc::AddingBlowoff(int32_t ANodeNdx, int32_t ASiteNdx, TDateTime AStartDt)
{
    TeEngCalculation& model = *FContext->FCalc;
    const TEngBridgeModelData& data = ModelData();
    const uint32_t siteUID = data.SiteUID(ASiteNdx);
    const int32_t n = model.NumberOfPeriods();
    const int64_t stepSeconds = int64_t(CalcIncMinutes) * 60;
    for (const TFuels* fuel : data.Carriers()) {
        const uint32_t fuelID = fuel->UniqueID();
        if (!data.BlowOffAtSite(fuelID, siteUID)) continue;
        TeEngDump* dump = model.AddDump(ANodeNdx, GetETypeNdx(fuel->GetDataName()), true, false, 0.0);
        // Index k is the step that starts at AStartDt + (k - 1) steps; index 0 keeps 0.
        for (int32_t k = 1; k <= n; ++k)
            dump->SetDUmax(k, data.BlowOffCapacity(fuelID, ASiteNdx, IncSecond(AStartDt, int64_t(k - 1) * stepSeconds)));
        if (FFlags.UseMilpSolver) AddingSolverCostOnRejection(*dump, siteUID, fuelID);
    }
}

QString TeEngDataCalc::GetDemTypeAsTxt(TDemandType ADemType)
{
    switch (ADemType) {
    case dtHeat:
    case dtElectricity:
    case dtCooling:
    case dtProcHeat: return DemandTypeToText(ADemType);
    }
    return QString();
}

}  // namespace kx
