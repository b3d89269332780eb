// The storages object of an alternative as the economy's formula functions read it.
#pragma once

#include "economy/EcoCalcSources.h"

namespace kx {

class TKVMain;

// The storages of Alt's storages object; nullptr when Alt has none. The answer stays
// valid while that storages object lives.
const IEcoStorageSource* EcoStorageSourceOf(TKVMain& Alt);

}  // namespace kx
