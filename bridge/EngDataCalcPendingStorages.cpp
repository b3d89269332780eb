// Stand-in for the priority step until it is built: it adds nothing to the model.
#include "bridge/EngDataCalc.h"

namespace kx {

void TeEngDataCalc::AddingPrioritiesAllUnits() {}

}  // namespace kx
