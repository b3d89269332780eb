// The markets container's net production costs per tariff element and their price
// lines over the electricity price.
#include "units/EnergyPlant.h"
#include "units/PriorityPeriodsCalc.h"

namespace kx {

void TPriorityPeriodsCalc::CalcLineCoefficients(int32_t, TEcoCalcType, bool) {}

void TPriorityPeriodsCalc::CalcNPC(std::vector<TKXArtExpression*>&, std::vector<TKXArtExpression*>&, int32_t,
                                   TEcoCalcType, bool)
{
}

double TPriorityPeriodsCalc::CoolingRatio(const TEnergyPlant&)
{
    return 0;
}

}  // namespace kx
