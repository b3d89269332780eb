// The bridge's sources answered from one alternative's calculation-side objects: the
// project identification, the settings, the strategy, fuels, sites, storages, markets,
// external conditions and the economy. The production units come from the provider
// the energy-plant calculation object installs (SetBridgeUnitsProvider); without it a
// period's model has no production units.
#pragma once

#include "bridge/EngDataCalcSources.h"

#include <functional>
#include <memory>

namespace kx {

class TKVMain;

// Makes the production units of an alternative in the energy-plant object's order.
using TBridgeUnitsProvider = std::function<std::vector<std::unique_ptr<TBridgeProductionUnit>>(TKVMain& Alternative)>;
void SetBridgeUnitsProvider(TBridgeUnitsProvider Provider);
bool HasBridgeUnitsProvider();

// Makes the default sources of an alternative (what a context without FSources uses).
std::unique_ptr<TEngBridgeSources> MakeAlternativeSources(TKVMain& Alternative);

}  // namespace kx
