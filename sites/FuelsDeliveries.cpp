// The fuel item's deliveries: the series prepared for a calculation from the monthly
// amounts, the user's series or a formula, and the energy delivered over an interval.
#include <algorithm>

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/RtlMath.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

namespace kx {

namespace {
int32_t DeliveriesStepMinutes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    return data ? data->CalcPeriodLengthForCalculation() : 60;
}
}  // namespace

void TFuels::UpdateInternal(TDateTime CalcBegin, TDateTime CalcEnd, TExtCondCalc* Ext)
{
    if (CalcBegin == 0 && CalcEnd == 0) return;
    if (!Ext) Ext = GetExtCondCalc();
    const TDateTime calcStart = Ext ? Ext->CalcStartTime() : 0;
    const TDateTime calcEnd = Ext ? Ext->CalcEndTime() : 0;
    const bool firstWindow = CalcBegin == 0;
    if (firstWindow) CalcBegin = calcStart;
    // The series of the first window covers the whole planning period.
    if (CalcBegin > calcStart) return;
    FCalcDeliveries.Clear();
    // Says what this preparation found: a monthly amount, a formula or an empty series
    // has no points off the step, whatever an earlier series had.
    HasAsyncValues = false;
    switch (FFuelInputType) {
        case fitSimple:
            break;
        case fitMonthly:
            PrepareMonthlyDeliveries(calcStart, calcEnd);
            break;
        case fitTimeSeries:
            PrepareSeriesDeliveries(calcStart, calcEnd);
            break;
        case fitTimesSeriesFunc:
            PrepareFormulaDeliveries(firstWindow, Ext, calcStart, calcEnd);
            break;
    }
}

void TFuels::PrepareMonthlyDeliveries(TDateTime CalcStart, TDateTime CalcEnd)
{
    const double thermal = ThermalValueInSettingUnit();
    FCalcDeliveries.InsertPeriodValue(CalcStart, CalcEnd, 0);
    // One level per calendar month, as power: the month's amount over all its hours
    // (a first month that starts late still divides by the whole month).
    auto insertLevel = [&](TDateTime T) {
        const double level = FFuelAmount.GetItem(MonthOf(T) - 1) * thermal / (DaysInMonth(T) * 24.0);
        if (level != FCalcDeliveries.Value(T)) FCalcDeliveries.InsertTimeValue(T, level);
    };
    insertLevel(CalcStart);
    for (TDateTime day = StartOfTheMonth(IncMonth(CalcStart, 1)); day < CalcEnd; day = IncMonth(day, 1))
        insertLevel(day);
    FCalcDeliveries.RemoveDublicatedValues(true);
}

void TFuels::PrepareSeriesDeliveries(TDateTime CalcStart, TDateTime CalcEnd)
{
    if (F_Deliveries.Count() == 0) return;
    const int32_t step = DeliveriesStepMinutes();
    const TDateTime first = F_Deliveries.Times().front();
    const TDateTime last = F_Deliveries.Times().back();
    TDateTimeAr changes;
    F_Deliveries.ChangeTimes(first, last, changes);
    HasAsyncValues = std::any_of(changes.begin(), changes.end(),
                                 [&](TDateTime t) { return Round((t - first) * 1440.0) % step != 0; });
    FCalcDeliveries.CopyTimeSeries(F_Deliveries, true, CalcStart, CalcEnd, step, FUseWeekConservation, nullptr, 0, 0);
}

void TFuels::PrepareFormulaDeliveries(bool FirstWindow, TExtCondCalc* Ext, TDateTime CalcStart, TDateTime CalcEnd)
{
    if (FFuncFormular.isEmpty()) return;
    const TSitesServices& s = SitesServices();
    if (FirstWindow && Ext && Ext->GetWeatherCount() > 0 && Ext->GetWeather(0)->CalcWeatherData().Count() == 0) {
        bool usesSeries = false;
        for (int32_t i = 0; i < Ext->GetWeatherCount() && !usesSeries; ++i)
            usesSeries = FormulaUsesSymbol(FFuncFormular, Ext->GetWeatherSymbol(i));
        if (usesSeries && s.TimeSeriesFullUpdate) {
            if (TKVMain* alt = Ext->Owner()) alt->FFullUpdateTimeseriesFlag = true;
            s.TimeSeriesFullUpdate();
        }
    }
    if (s.GenerateFunctionTSNew)
        s.GenerateFunctionTSNew(FFuncFormular, FCalcDeliveries, CalcStart, CalcEnd, false);
    else
        GenerateFormulaSeries(FFuncFormular, FCalcDeliveries, CalcStart, CalcEnd, false);
}

double TFuels::FuelDeliveryMWh(TDateTime StartTime, TDateTime EndTime) const
{
    const int32_t n = FCalcDeliveries.Count();
    if (!FAdvanced || n == 0) return 0;
    if (n == 1) return FCalcDeliveries.Value(StartTime) * (EndTime - StartTime) * 24.0;
    const auto& times = FCalcDeliveries.Times();
    const auto& values = FCalcDeliveries.ValuesArray();
    double sum = 0;
    int32_t p = 0;
    // Each point's value holds until the next point.
    for (; p + 1 < n; ++p) {
        if (times[size_t(p) + 1] < StartTime) continue;
        if (EndTime < times[size_t(p)]) break;
        const double overlap = std::min(times[size_t(p) + 1], EndTime) - std::max(times[size_t(p)], StartTime);
        if (overlap > 0) sum += values[size_t(p)] * overlap;
    }
    if (EndTime > times[size_t(p)])
        sum += FCalcDeliveries.Value(EndTime) * (EndTime - std::max(times[size_t(p)], StartTime));
    return sum * 24.0;
}

double TFuels::FuelDeliveryOrgUnit(TDateTime StartTime, TDateTime EndTime) const
{
    const double thermal = ThermalValueInSettingUnit();
    return thermal == 0 ? 0.0 : FuelDeliveryMWh(StartTime, EndTime) / thermal;
}

}  // namespace kx
