// The fuels object of an alternative as the economy's formula functions read it.
#pragma once

#include "economy/EcoCalcSources.h"

namespace kx {

class TKVMain;

// The carriers of Alt's fuels object; nullptr when Alt has none. The answer stays valid
// while that fuels object lives.
const IEcoFuelSource* EcoFuelSourceOf(TKVMain& Alt);

}  // namespace kx
