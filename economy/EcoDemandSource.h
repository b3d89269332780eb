// The demands object of an alternative as the economy's formula functions read it.
#pragma once

#include "economy/EcoCalcSources.h"

namespace kx {

class TKVMain;

// The demands of Alt's demands object; nullptr when Alt has none. The answer stays
// valid while that demands object lives.
const IEcoDemandSource* EcoDemandSourceOf(TKVMain& Alt);

// Installs the economy's demand hooks (names, formula symbols, the source above);
// ClearEconomyDemandHooks empties them.
void InstallEconomyDemandHooks();
void ClearEconomyDemandHooks();

}  // namespace kx
