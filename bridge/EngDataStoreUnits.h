// The inlet and outlet units of a store as the model's builders and the stores'
// schedules set them: a step's full load, the unit locked off, or locked on at a fixed
// flow.
#pragma once

#include <cstdint>

namespace kx {

class TeEngBaseDataLoads;
class TeEngEnergyConversionUnit;
class TeEngEnergyType;

// Sets the first row (the full load) of a load line in step s.
void StoreSetLine0(TeEngBaseDataLoads* Line, int32_t s, double V);
// The unit off in step s, locked there (nothing where U is null).
void StoreLock(TeEngEnergyConversionUnit* U, int32_t s);
// The heat (or power) a unit of the store may move in step s on the carrier's side: the
// full load of its input (Input) or output, nothing where the step is locked.
double StoreUnitLoad(TeEngEnergyConversionUnit& U, TeEngEnergyType* Carrier, bool Input, int32_t s);
// The unit locked on in step s at the full load In of its input and Out of its output
// (its only two parts): the schedule has decided the step's flow.
void StoreFixFlow(TeEngEnergyConversionUnit& U, int32_t s, double In, double Out);

}  // namespace kx
