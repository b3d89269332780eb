// The heat year of a calculated plant with heat stores on its first site, as the store
// tests compare it with the least-cost dispatch.
#pragma once

#include "document/RootDataRegister.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kx::test {

// Adds the heat every unit made over the year to Heat, the first site's heat demand to
// Demand, and what each of the site's first In.size() stores took and gave to In and
// Out. False, with nothing added, where the run left a register out.
inline bool AddHeatStoreYear(TRootDataRegister& Reg, double& Heat, double& Demand, std::span<double> In,
                             std::span<double> Out)
{
    auto* units = static_cast<TEnergyPlantCalc*>(Reg.GetFromId(ridEnergyPlantCalc));
    auto* fuels = static_cast<TFuelDataCalc*>(Reg.GetFromId(ridFuelDataCalc));
    auto* demands = static_cast<TDemandCalc*>(Reg.GetFromId(ridDemandCalc));
    auto* stores = static_cast<TStorageDataCalc*>(Reg.GetFromId(ridStorageDataCalc));
    if (!units || !fuels || !demands || !stores) return false;
    const int32_t h = fuels->UIDToNdx(kHeatFuelID);
    for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
        for (int32_t m = 0; m < 12; ++m) Heat += units->GetMFuelProduction2(m, u, h, fctAll);
    if (TDemandData* d = demands->GetData(kHeatFuelID, 0))
        for (int32_t m = 0; m < 12; ++m) Demand += d->MDemand().GetItem(m, 0);
    for (size_t k = 0; k < In.size() && k < Out.size(); ++k)
        if (TStStorageFuelData* st = stores->GetStore(0, int32_t(k)))
            for (int32_t m = 0; m < 12; ++m) {
                In[k] += st->GetMInput().GetItem(m);
                Out[k] += st->GetMOutput().GetItem(m);
            }
    return true;
}

}  // namespace kx::test
