#include "economy/EconomyServices.h"

#include "document/NeighbourServices.h"
#include "platform/rtl/RtlMath.h"

#include <cmath>

namespace kx {

TEconomyServices& EconomyServices()
{
    static TEconomyServices services;
    return services;
}

TDateTime EcoCalcStartTime()
{
    if (const auto& f = EconomyServices().CalcStartTime) return f();
    if (const auto& f = NeighbourServices().CalcStartTime) return f();
    return 0;
}

TDateTime EcoCalcEndTime()
{
    if (const auto& f = EconomyServices().CalcEndTime) return f();
    if (const auto& f = NeighbourServices().CalcEndTime) return f();
    return 0;
}

int32_t EcoYearsInCalculation()
{
    const TDateTime start = EcoCalcStartTime();
    const TDateTime end = EcoCalcEndTime();
    const double years = (end - start) / 365.25;
    int32_t y = std::isfinite(years) ? int32_t(std::nearbyint(years)) : 1;  // halves to even
    if (y < 1) y = 1;
    if (IncMonth(start, 12 * y) < end) return y + 1;
    return y;
}

int32_t EcoMonthsInCalculation()
{
    const TDateTime start = EcoCalcStartTime();
    const TDateTime end = EcoCalcEndTime();
    if (start == 0 && end == 0) return 0;
    int32_t m = 12 * (YearOf(end) - YearOf(start)) + (MonthOf(end) - MonthOf(start));
    if (end != StartOfTheMonth(end)) ++m;
    return m < 1 ? 1 : m;
}

TDateTime EcoYearNdxToTime(int32_t Y) { return IncMonth(EcoCalcStartTime(), 12 * Y); }

TDateTime EcoMonthNdxToTime(int32_t M) { return IncMonth(EcoCalcStartTime(), M); }

}  // namespace kx
