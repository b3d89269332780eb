/*
 * Keeps the one shared set of service hooks and finds the current alternative's units by walking
 * its data tree. Nothing is cached here, so each unit list is gathered afresh on request.
 */
#include "units/UnitsServices.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

namespace kx {

TUnitsServices& UnitsServices()
{
    static TUnitsServices services;
    return services;
}

std::vector<TEnergyPlant*> UnitsOfCurrentAlternative()
{
    std::vector<TEnergyPlant*> units;
    TKVMain* m = CurrentKVMain();
    TKVSubData* root = m ? m->SubDataById(ridEnergyPlantCalc) : nullptr;
    // Without a current alternative or a units root the list is empty, never an error.
    if (!root) return units;
    ForEachNodePreOrder(*root, [&](TKVSubData& n) {
        if (auto* u = dynamic_cast<TEnergyPlant*>(n.BaseData())) units.push_back(u);
    });
    return units;
}

std::vector<TEnergyPlant*> ProductionUnitsOfCurrentAlternative()
{
    std::vector<TEnergyPlant*> units = UnitsOfCurrentAlternative();
    std::erase_if(units, [](const TEnergyPlant* u) { return !u->IsProdUnit(); });
    return units;
}

int32_t ProductionUnitIndex(uint32_t UniqueID)
{
    // The units' calculation object answers once it has built its index.
    if (const TEnergyPlantCalc* calc = GetEnergyPlantCalc(); calc && calc->GetDataCount() > 0)
        return calc->UIDToNdx(UniqueID);
    // Until the index exists, the position comes from the tree: with A, B, C where B is no
    // production unit, C gives 1.
    const std::vector<TEnergyPlant*> units = ProductionUnitsOfCurrentAlternative();
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i]->UniqueID() == UniqueID) return int32_t(i);
    return -1;
}

}  // namespace kx
