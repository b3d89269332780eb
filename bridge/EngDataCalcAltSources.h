// The bridge's sources answered from one alternative's calculation-side objects: the
// project identification, the settings, the strategy, fuels, sites, storages, markets,
// external conditions, the economy and the energy plants (production units).
#pragma once

#include "bridge/EngDataCalcSources.h"

#include <functional>
#include <memory>

namespace kx {

class TKVMain;

// Makes the production units of an alternative in the energy-plant object's order (a
// replacement for tests; the default reads the energy-plant calculation object).
using TBridgeUnitsProvider = std::function<std::vector<std::unique_ptr<TBridgeProductionUnit>>(TKVMain& Alternative)>;
void SetBridgeUnitsProvider(TBridgeUnitsProvider Provider);
bool HasBridgeUnitsProvider();

// The production units of the alternative's energy-plant calculation object (the
// provider the bridge uses unless another one is set).
std::vector<std::unique_ptr<TBridgeProductionUnit>> PlantProductionUnits(TKVMain& Alternative);

// Makes the default sources of an alternative (what a context without FSources uses).
std::unique_ptr<TEngBridgeSources> MakeAlternativeSources(TKVMain& Alternative);

}  // namespace kx
