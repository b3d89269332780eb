// A site's electricity on the priority path where a market exchanges it freely: the
// carrier leaves the nodes' balances, demand and units alike, and the collation books
// the site's demand against the units' flows as the market's import or export.
#include "bridge/EngDataCalc.h"

#include "engine/EngCalculation.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"

namespace kx {

TeEngEnergyType* TeEngDataCalc::ElectricityExchangedWithMarket() const
{
    if (FFlags.UseMilpSolver || !FContext || !FContext->FCalc) return nullptr;
    // The flag of every unit's electricity follows the first inlet/outlet store's market
    // (it alone may keep the electricity in the balance); the demand's market otherwise.
    const std::vector<uint32_t> stores = ModelData().InletOutletStoreMarkets();
    const uint32_t market = stores.empty() ? Sources().ElecDemandMarketId() : stores.front();
    if (NeverIgnoreWhenDistributingEnergyFlag(market)) return nullptr;
    TeEngEnergyTypeList& types = FContext->FCalc->EnergyTypes();
    for (const TFuels* fuel : ModelData().Carriers()) {
        if (!fuel || fuel->UniqueID() != kElectricityFuelID) continue;
        for (int32_t i = 0; i < types.Count(); ++i)
            if (types.Items(i)->Name() == fuel->GetDataName()) return types.Items(i);
    }
    return nullptr;
}

void TeEngDataCalc::ExchangeElectricityWithMarket()
{
    // Left in the balance, a site's electricity demand had only the stand-in for missing
    // production to meet it, whose line took the whole carrier back into the balance:
    // the demand was booked as import and as demand not met, and the units' power served
    // that demand alone instead of the market.
    if (TeEngEnergyType* elec = ElectricityExchangedWithMarket()) elec->SetIgnoreWhenDistributingEnergy(true);
}

}  // namespace kx
