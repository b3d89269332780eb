// The inlet and outlet units of a store as the builders and the schedules set them.
#include "bridge/EngDataStoreUnits.h"

#include "engine/EngUnit.h"

#include <algorithm>
#include <span>
#include <vector>

namespace kx {

void StoreSetLine0(TeEngBaseDataLoads* Line, int32_t s, double V)
{
    // The whole row is copied and written back so that its entries after the first keep their
    // values; an empty row stays empty.
    const std::span<const double> row = Line->StoredRow(s);
    std::vector<double> v(row.begin(), row.end());
    if (v.empty()) return;
    v[0] = V;
    Line->SetValue(s, v);
}

void StoreLock(TeEngEnergyConversionUnit* U, int32_t s)
{
    if (!U) return;
    // StoreFixFlow sets the same lock flag, so only the delta tells off (-1) from on (1).
    U->SetDelta(s, -1);
    U->SetUserLocked(s, true);
}

double StoreUnitLoad(TeEngEnergyConversionUnit& U, TeEngEnergyType* Carrier, bool Input, int32_t s)
{
    // A step fixed by StoreFixFlow also reads 0 here, so loads must be read before the flow is
    // fixed.
    if (U.GetUserLocked(s)) return 0;
    TeEngECUEnergyTypeSpecific* part = U.EnergyTypes().GetItemByEnergyTypeNoAdd(Carrier);
    TeEngBaseDataLoads* line = !part ? nullptr : Input ? static_cast<TeEngBaseDataLoads*>(part->Input()) : part->Output();
    if (!line) return 0;
    const std::span<const double> row = line->StoredRow(s);
    return row.empty() ? 0 : std::max(row[0], 0.0);
}

void StoreFixFlow(TeEngEnergyConversionUnit& U, int32_t s, double In, double Out)
{
    for (int32_t i = 0; i < U.EnergyTypes().Count(); ++i) {
        TeEngECUEnergyTypeSpecific* part = U.EnergyTypes().At(size_t(i));
        // Each part gets the full In or Out, not a share, so a second input would double the flow.
        if (part->Input()) StoreSetLine0(part->Input(), s, In);
        if (part->Output()) StoreSetLine0(part->Output(), s, Out);
    }
    U.SetDelta(s, 1.0);
    U.SetUserLocked(s, true);
}

}  // namespace kx
