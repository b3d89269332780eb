// The markets container of an alternative as the economy reads it: the source of the
// market formula functions, the market names as formula constants, and the
// net-production-cost payment items the container evaluates.
#pragma once

#include "economy/EcoCalcSources.h"

namespace kx {

class TKVMain;

// The wholesale markets of Alt's markets container; nullptr when Alt has none. The
// answer stays valid while that container lives.
const IEcoMarketSource* EcoMarketSourceOf(TKVMain& Alt);

// Installs the economy's market hooks and the payment members the container and the
// units ask for (UnitsServices() NPCCount and CalcNPCPayments where empty);
// ClearEconomyMarketHooks empties what it installed.
void InstallEconomyMarketHooks();
void ClearEconomyMarketHooks();

}  // namespace kx
