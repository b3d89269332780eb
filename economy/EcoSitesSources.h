// The fuels, sites and transmissions objects of an alternative as the economy's
// formula functions read them.
#pragma once

#include "economy/EcoCalcSources.h"

namespace kx {

class TKVMain;

// The carriers of Alt's fuels object; nullptr when Alt has none. The answer stays valid
// while that fuels object lives.
const IEcoFuelSource* EcoFuelSourceOf(TKVMain& Alt);

// The sites of Alt's sites object (id 350); nullptr when Alt has none.
const IEcoSiteSource* EcoSiteSourceOf(TKVMain& Alt);

// The lines of Alt's transmissions object (id 375) with their results; nullptr when Alt
// has none.
const IEcoTransmissionSource* EcoTransmissionSourceOf(TKVMain& Alt);

// Installs the site and transmission sources and their names as payment-formula
// constants; ClearEconomySiteHooks empties them.
void InstallEconomySiteHooks();
void ClearEconomySiteHooks();

}  // namespace kx
