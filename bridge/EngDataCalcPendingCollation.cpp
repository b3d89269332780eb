// Stand-ins for the collation steps until they are built: nothing is written back.
#include "bridge/EngDataCalc.h"

namespace kx {

void TeEngDataCalc::CollateMonthlyValues(TDateTime, TDateTime) {}
void TeEngDataCalc::StoreMonthEndState(TDateTime) {}

}  // namespace kx
