/*
 * Supplies the economy code with the planning period, the year and month counts derived from it,
 * the step length and a way to log messages. An installed EconomyServices callback is asked first;
 * otherwise NeighbourServices or the event log answers. The counts start from EcoCalcStartTime and
 * EcoCalcEndTime on every call, so they follow a changed period.
 */
#include "economy/EconomyServices.h"

#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/RtlMath.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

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
    // The finite test comes first because converting an infinite or undefined number to an integer
    // has no defined result.
    int32_t y = std::isfinite(years) ? int32_t(std::nearbyint(years)) : 1;  // halves to even
    if (y < 1) y = 1;
    // Catches a started year that rounding dropped: 1.4 years round to 1, the start plus 12 months
    // lies before the end, and the result is 2.
    if (IncMonth(start, 12 * y) < end) return y + 1;
    return y;
}

int32_t EcoMonthsInCalculation()
{
    const TDateTime start = EcoCalcStartTime();
    const TDateTime end = EcoCalcEndTime();
    if (start == 0 && end == 0) return 0;
    // Asked for each hour's payments of each unit: the count of the last period asked
    // about is kept, and the calendar is read again only for another period.
    thread_local TDateTime keptStart = 0, keptEnd = 0;
    // Zero marks an empty store, as a stored count is at least 1. Each thread has its own copy, so
    // no lock is needed.
    thread_local int32_t kept = 0;
    if (kept > 0 && start == keptStart && end == keptEnd) return kept;
    int32_t m = 12 * (YearOf(end) - YearOf(start)) + (MonthOf(end) - MonthOf(start));
    // From 15 March 2024 to 15 March 2025 is 12 months, plus 1 for the started March: 13.
    if (end != StartOfTheMonth(end)) ++m;
    keptStart = start;
    keptEnd = end;
    kept = m < 1 ? 1 : m;
    return kept;
}

TDateTime EcoYearNdxToTime(int32_t Y) { return IncMonth(EcoCalcStartTime(), 12 * Y); }

TDateTime EcoMonthNdxToTime(int32_t M) { return IncMonth(EcoCalcStartTime(), M); }

int32_t EcoYearNdxOld(TDateTime DT)
{
    const TDateTime start = EcoCalcStartTime();
    const int32_t years = EcoYearsInCalculation();
    int32_t y = 0;
    while (y < years && IncMonth(start, 12 * y) < DT) ++y;
    return y;
}

int32_t EcoMonthNdx(TDateTime DT)
{
    const TDateTime start = EcoCalcStartTime();
    if (DT < start) return -1;
    return 12 * (YearOf(DT) - YearOf(start)) + (MonthOf(DT) - MonthOf(start));
}

int32_t EcoYearSlotsInCalculation()
{
    const int32_t m = EcoMonthsInCalculation();
    // 12 months give 1 slot, 13 give 2.
    return m < 1 ? 1 : (m - 1) / 12 + 1;
}

int32_t EcoTimestepsPerHour()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() ? pid->TimestepsPerHour() : 1;
}

int32_t EcoCalcPeriodLengthMinutes()
{
    // The step that TimestepsPerHour counts with (a step no calculation accepts is 60).
    return 60 / EcoTimestepsPerHour();
}

void EcoCalculationMessage(const QString& Text)
{
    if (const auto& f = EconomyServices().CalculationMessage) {
        f(Text);
        return;
    }
    AddEventLineFromAnyThread(Text, etWarning);
}

}  // namespace kx
