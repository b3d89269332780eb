// The imbalance figures of an energy carrier after a calculation: per site and year,
// the production that was missing to cover the demand ("missing production") and the
// production for which no consumption was found ("missing consumption"). A site index
// of -1 stands for the sum over all sites. The series belong to the sites or to the
// sites' calculation object; callers never free them.
#pragma once

#include <cstdint>

namespace kx {

class TTimeValue;

// Missing production of the carrier in that year; nullptr when there is none.
TTimeValue* GetMissingDemand(uint32_t AFuelId, int32_t AYearNdx, int32_t ASiteNdx);
// Missing consumption of the carrier in that year; nullptr when there is none.
TTimeValue* GetMissingProduction(uint32_t AFuelId, int32_t AYearNdx, int32_t ASiteNdx);
// Some year of the calculation has an all-sites series.
bool HasMissingDemand(uint32_t AFuelId);
bool HasMissingProduction(uint32_t AFuelId);
// The energy of month AMonthNdx (0 = the calculation's first month): the integral of
// the year's series over that calendar month; 0 without a series.
double GetMonthMissingDemand(uint32_t AFuelId, int32_t AMonthNdx, int32_t ASiteNdx);
double GetMonthMissingProduction(uint32_t AFuelId, int32_t AMonthNdx, int32_t ASiteNdx);

}  // namespace kx
