#include "document/Calculation.h"

#include "document/ProjectIDDataCalc.h"

namespace kx {

std::function<bool()> IsCapacityOptimiserCalculating;

void TCalculation::CheckCalculationPeriod()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    TProjectID* data = calc ? calc->GetData() : nullptr;
    const bool oneYear = data && data->DoCalcOneYear;
    const bool optimiser = IsCapacityOptimiserCalculating && IsCapacityOptimiserCalculating();
    FCalculateFullPeriod = !(oneYear || optimiser);
}

}  // namespace kx
