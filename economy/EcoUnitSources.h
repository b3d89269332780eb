// The units' calculation object of an alternative as the economy's formula functions
// read it.
#pragma once

#include "economy/EcoCalcSources.h"

namespace kx {

class TKVMain;

// The production units of Alt's units object; nullptr when Alt has none. The answer
// stays valid while that units object lives.
const IEcoUnitSource* EcoUnitSourceOf(TKVMain& Alt);

// What the environment methods read of the current alternative's units (their names,
// the carriers they deliver and the first load point of a unit's curve);
// ClearEconomyUnitHooks empties them.
void InstallEconomyUnitHooks();
void ClearEconomyUnitHooks();

}  // namespace kx
