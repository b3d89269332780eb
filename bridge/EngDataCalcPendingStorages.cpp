// Stand-ins for the inlet/outlet storage, transmission, engine callback and priority
// steps until they are built: they add nothing to the model.
#include "bridge/EngDataCalc.h"

namespace kx {

void TeEngDataCalc::AddingInletOutletStorage(int32_t, int32_t, int32_t, TDateTime, int32_t, bool, bool) {}
void TeEngDataCalc::AddingTransmissions() {}
void TeEngDataCalc::AddingPrioritiesAllUnits() {}
void TeEngDataCalc::ModifyingAbsorpCoolerPriorities() {}
bool TeEngDataCalc::NeedsAbsorpCoolerPriorities() { return false; }
bool TeEngDataCalc::EngineUnitInserted(TSortInfo*, bool) { return true; }

}  // namespace kx
