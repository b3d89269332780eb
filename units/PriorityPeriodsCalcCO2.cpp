// The markets container's CO2: the factor series per calculation step of every market
// and the CO2 of carriers bought at a market.
#include "units/PriorityPeriodsCalc.h"

namespace kx {

void TPriorityPeriodsCalc::PopulateACO2InputValues() {}
bool TPriorityPeriodsCalc::ShowCO2Electricity(int32_t) const { return false; }
double TPriorityPeriodsCalc::GetCO2FactorFromFuel(uint32_t, TDateTime) const { return 0; }
bool TPriorityPeriodsCalc::GetCO2FactorCheckedFromFuel(uint32_t) const { return false; }
QString TPriorityPeriodsCalc::GetmuCO2StrFromFuel(uint32_t) const { return QString(); }
TConvType TPriorityPeriodsCalc::GetmuCO2FromFuel(uint32_t) const { return CIllegalConvType; }
bool TPriorityPeriodsCalc::GetIsCO2FactorHeatValueUnitFromFuel(uint32_t) const { return false; }
double TPriorityPeriodsCalc::CalcCO2FromFuel(double, uint32_t, TDateTime) const { return 0; }
double TPriorityPeriodsCalc::GetCO2FactorFuelEnvirMethodFromFuel(uint32_t, TDateTime) const { return 0; }
double TPriorityPeriodsCalc::GetCO2FactorFuelNOTEnvirMethodFromFuel(uint32_t, TDateTime) const { return 0; }

}  // namespace kx
