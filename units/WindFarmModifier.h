// The wind-speed scaling factor of a wind farm: the factor m by which the measured wind
// speeds are multiplied so that the farm's modelled production over the first year
// of the calculation meets a target.
#pragma once

#include <cstdint>
#include <functional>

#include "formula/KVCPersistent.h"
#include "platform/rtl/DateUtils.h"

namespace kx {

struct TWindFarmInputs {
    uint32_t WindTSID = 0;
    int32_t HubHeight = 0;
    int32_t MeasureHeight = 0;
    double HellmannExp = 0;
    const TConversion* Table = nullptr;  // wind speed to power
};

// The factor failed: the production falls while the factor rises, or the search ran
// out of steps.
inline constexpr double kWindModifierNotFound = -99;
// The bisection's step limit: a target below the production at the smallest factor
// (or one that never meets the tolerance) ends with kWindModifierNotFound.
inline constexpr int32_t kWindBisectionMaxSteps = 200;

// The annual production (MWh) for a factor: hourly from Start for 12 months.
double WindFarmProduction(const TWindFarmInputs& W, const std::function<double(TDateTime)>& WindSpeed,
                          TDateTime Start, double Factor);
// The factor for the target AProd (MWh): 0 when none can be computed (no series, no
// table, a target of 0), kWindModifierNotFound when none was found. The failure of the
// raising phase is reported to the calculation log.
double WindFarmModifier(const TWindFarmInputs& W, const std::function<double(TDateTime)>& WindSpeed, TDateTime Start,
                        double AProd);

}  // namespace kx
