// Stand-ins for the site, load-line, solver-cost, market-unit and dependency steps
// until they are built: they add nothing to the model.
#include "bridge/EngDataCalc.h"

namespace kx {

void TeEngDataCalc::AddingDemands(int32_t, int32_t, TDateTime) {}
void TeEngDataCalc::AddingBlowoff(int32_t, int32_t, TDateTime) {}
void TeEngDataCalc::AddOutPutValues(TeEngEnergyConversionUnit*, TBridgeProductionUnit&, const QString&, bool, bool) {}
void TeEngDataCalc::AddInPutValues(TeEngEnergyConversionUnit*, TBridgeProductionUnit&, const QString&, bool, bool) {}
void TeEngDataCalc::AddMilpOnlyCosts() {}
void TeEngDataCalc::AddingECUDependencies() {}
void TeEngDataCalc::AddingMarketDependencies() {}

}  // namespace kx
