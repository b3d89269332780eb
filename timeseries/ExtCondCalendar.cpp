// The planning period and calendar answers of the external-conditions object, and the
// meta information of the planning period.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"

#include <algorithm>
#include <cmath>

namespace kx {

// --- calendar helpers -----------------------------------------------------------------------------

namespace {
const TDateTime kDay0 = EncodeDate(1600, 1, 1);
}

TStDateTimeRec DateTimeToStDateTime(TDateTime DT)
{
    // Whole milliseconds first, so that a time a hair before midnight is not a day early.
    const int64_t ms = DateTimeToMilliseconds(DT) - DateTimeToMilliseconds(kDay0);
    const int64_t msPerDay = 86400000;
    int64_t day = ms / msPerDay, rest = ms % msPerDay;
    if (rest < 0) {
        rest += msPerDay;
        --day;
    }
    return {int32_t(day), int32_t(rest / 1000)};
}

TDateTime StDateToDateTime(int32_t D) { return IncDay(kDay0, D); }

TCalendarDiff CalendarDifference(TDateTime A, TDateTime B)
{
    TDateTime d1 = DateOf(A), d2 = DateOf(B);
    if (d1 > d2) std::swap(d1, d2);
    uint16_t y1, m1, day1, y2, m2, day2;
    DecodeDate(d1, y1, m1, day1);
    DecodeDate(d2, y2, m2, day2);
    int Y1 = y1, M1 = m1, D1 = day1, Y2 = y2, M2 = m2, D2 = day2;
    // The last day of a month counts as day 0 of the next month.
    auto lastDayToNext = [](int& Y, int& M, int& D) {
        if (D != DaysInAMonth(Y, M)) return;
        D = 0;
        if (++M > 12) {
            M = 1;
            ++Y;
        }
    };
    lastDayToNext(Y1, M1, D1);
    lastDayToNext(Y2, M2, D2);
    TCalendarDiff r;
    if (D2 < D1) {
        if (--M2 == 0) {
            M2 = 12;
            --Y2;
        }
        r.Days = D2 + DaysInAMonth(Y2, M2) - D1;
    } else {
        r.Days = D2 - D1;
    }
    if (M2 < M1) {
        M2 += 12;
        --Y2;
    }
    r.Months = M2 - M1;
    r.Years = Y2 - Y1;
    return r;
}

// --- planning period ----------------------------------------------------------------------------------

TDateTime TExtCondCalc::CalcStartTime()
{
    const TExtCond* e = GetData();
    return e ? e->GetCalcStart() : 0;
}

TDateTime TExtCondCalc::CalcEndTime()
{
    const TExtCond* e = GetData();
    return e ? e->GetCalcEnd() : 0;
}

int32_t TExtCondCalc::MonthsInCalculationNew()
{
    TExtCond* e = GetData();
    if (!e) return 0;
    if (e->MonthsInCalculationNew == 0) e->UpdateMonthsInCalculation();
    return e->MonthsInCalculationNew;
}

int32_t TExtCondCalc::YearSlotsInCalculation() { return (MonthsInCalculationNew() - 1) / 12 + 1; }

int32_t TExtCondCalc::YearsInCalculation()
{
    const TDateTime start = CalcStartTime(), end = CalcEndTime();
    int32_t y = int32_t(Round((end - start) / 365.25));
    if (y < 1) y = 1;
    return IncMonth(start, 12 * y) < end ? y + 1 : y;
}

namespace {
// The hourly series and formulas ask for one day many times in a row: each thread
// keeps its latest answer (the start, the end and the day are its whole input), and
// a time inside that day short of its last millisecond (where the date's rounding
// decides) has that day's date without working it out. From the start's month on,
// the years counted are those of the date's calendar month (the day plays no part:
// the count starts on a first of a month), so the answer is kept for the month.
struct TLastYearNdx {
    TDateTime Start = -1, Date = -1, From = 0, To = 0;
    int32_t EndD = -1, Ndx = 0;
};
thread_local TLastYearNdx LastYearNdx;
}  // namespace

int32_t TExtCondCalc::YearNdx(TDateTime DT, TDateTime& From, TDateTime& To)
{
    const int32_t r = YearNdx(DT);
    const TLastYearNdx& last = LastYearNdx;
    const bool known = last.Start == CalcStartTime() && last.EndD == FCalcEndSt.D && DT >= last.From && DT < last.To;
    From = known ? last.From : 0;
    To = known ? last.To : 0;
    return r;
}

int32_t TExtCondCalc::YearNdx(TDateTime DT)
{
    const TDateTime start = CalcStartTime();
    const int32_t endD = FCalcEndSt.D;
    TLastYearNdx& last = LastYearNdx;
    if (last.Start == start && last.EndD == endD && DT >= last.From && DT < last.To) return last.Ndx;
    const TDateTime date = DateOf(DT);
    if (last.Start == start && last.Date == date && last.EndD == endD) return last.Ndx;
    const TDateTime s = StartOfTheMonth(start);
    int32_t r = 0;
    if (date >= s) {
        const int32_t k = CalendarDifference(s, date).Years;
        const int32_t kmax = CalendarDifference(s, IncDay(StDateToDateTime(endD), -1)).Years;
        r = std::min(k, kmax);
    }
    last = {start, date, 0, 0, endD, r};
    if (DT >= 0 && date <= DT && DT < date + 1 - OneMillisecond) {
        last.From = date >= s ? StartOfTheMonth(date) : date;
        last.To = (date >= s ? IncMonth(last.From, 1) : date + 1) - OneMillisecond;
    }
    return r;
}

int32_t TExtCondCalc::YearNdxOld(TDateTime DT) const
{
    const TDateTime start = StDateToDateTime(FCalcStartSt.D), end = StDateToDateTime(FCalcEndSt.D);
    const TCalendarDiff d = CalendarDifference(DateOf(DT), start);
    int32_t k = d.Years;
    if (d.Months > 0 || d.Days > 0) ++k;
    return std::min(k, CalendarDifference(start, end).Years);
}

int32_t TExtCondCalc::MonthNdx(TDateTime DT)
{
    const TDateTime start = CalcStartTime();
    if (DT < start) return -1;
    // Asked at every step of the payments and demands: each thread keeps the month of
    // its latest answer. Within a month's days (short of its last millisecond, where the
    // date's rounding decides) the answer is the same.
    struct TLast {
        TDateTime Start = -1, From = 0, To = 0;
        int32_t Ndx = 0;
    };
    thread_local TLast last;
    if (last.Start == start && DT >= last.From && DT < last.To) return last.Ndx;
    const int32_t r = 12 * (YearOf(DT) - YearOf(start)) + (MonthOf(DT) - MonthOf(start));
    if (DT >= 0) {
        const TDateTime from = StartOfTheMonth(DT);
        const TDateTime to = IncMonth(from, 1) - OneMillisecond;
        if (from <= DT && DT < to) last = {start, std::max(from, start), to, r};
    }
    return r;
}

TDateTime TExtCondCalc::YearNdxToTime(int32_t Y) { return IncMonth(CalcStartTime(), 12 * Y); }

TDateTime TExtCondCalc::MonthNdxToTime(int32_t M) { return IncMonth(CalcStartTime(), M); }

QString TExtCondCalc::StartTimeStr(int32_t AYear)
{
    const TDateTime from = YearNdxToTime(AYear);
    const QString pattern = QStringLiteral("mm/yyyy");
    // A last year cut short by the calculation end ends at its last calculated month
    // (the end itself is exclusive).
    TDateTime to = IncMonth(from, 11);
    const TDateTime end = CalcEndTime();
    if (end > from) {
        const TDateTime lastMonth = IncMilliSecond(end, -1);
        if (12 * YearOf(lastMonth) + MonthOf(lastMonth) < 12 * YearOf(to) + MonthOf(to)) to = lastMonth;
    }
    return FormatDateTime(pattern, from) + QStringLiteral(" - ") + FormatDateTime(pattern, to);
}

TDateTime TExtCondCalc::FirstCalcIndexDateTime()
{
    TDateTime result = CalcStartTime();
    const TExtCondServices& svc = ExtCondServices();
    if (svc.FirstDemandDate) result = std::min(result, svc.FirstDemandDate());
    if (svc.EconomyFirstIndexDate) result = std::min(result, svc.EconomyFirstIndexDate());
    return result;
}

// --- holidays, weekends, time zone -----------------------------------------------------------------------

bool TExtCondCalc::DateIsHolyday(TDateTime Date)
{
    const TExtCond* e = GetData();
    return e && e->DateIsHolyday(Date);
}

bool TExtCondCalc::DateIsWeekend(TDateTime Date)
{
    const int d = DayOfWeek(Date);  // Sunday = 1, Saturday = 7
    return d == 1 || d == 7;
}

namespace {
TExtCond& RequireItem(TExtCond* e)
{
    if (!e) throw Exception(QStringLiteral("The alternative has no external conditions"));
    return *e;
}
}  // namespace

THolyDayColl& TExtCondCalc::HolyDays() { return RequireItem(GetData()).HolyDays(); }

THolyDaysType TExtCondCalc::HolyDaysType() { return RequireItem(GetData()).HolyDaysType(); }

QString TExtCondCalc::TimeZone()
{
    const TExtCond* e = GetData();
    return e ? e->TimeZone() : QString();
}

TTZI TExtCondCalc::TimeZoneInfo()
{
    const TExtCond* e = GetData();
    return e ? e->TZI() : TTZI();
}

TTZI TExtCondCalc::CalculationGridZone()
{
    TTZI zone = TimeZoneInfo();
    zone.DaylightBias = 0;
    return zone;
}

// --- change times -------------------------------------------------------------------------------------------

void TExtCondCalc::ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT)
{
    for (int32_t i = 0; i < GetWeatherCount(); ++i) WeatherChangeTimes(i, StartTime, EndTime, CT);
}

void TExtCondCalc::WeatherChangeTimes(int32_t AWNdx, TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT)
{
    const TTimeValue* ts = GetACalcWeatherData(YearNdx(StartTime), AWNdx);
    // The year series exist after an update; a series without one has no change times.
    if (ts) ts->ChangeTimes(StartTime, EndTime, CT);
}

// --- meta information -------------------------------------------------------------------------------------------

void TExtCondCalc::FillMetaInformation()
{
    TRootBaseData::FillMetaInformation();
    TExtCond* e = GetData();
    TKVMain* main = Owner();
    auto* pid = main ? dynamic_cast<TProjectID*>(main->GetDataLevel0(100)) : nullptr;
    // Both are needed: a project without them has no planning period to describe.
    if (!e || !pid) return;
    TProjMetaInformationData meta = pid->ProjMetaInfo().Data;
    const TDateTime start = e->GetCalcStart(), end = e->GetCalcEnd();
    meta.StartPlanPeriod = start;
    meta.EndPlanPeriod = end;
    meta.NumOfYears = std::max<int32_t>(1, int32_t(Round((end - start) / 365.25)));
    meta.PlanningPeriodStr.clear();
    if (pid->OperationModuleSelected()) {
        // Each count is the largest whose step from t still lies before the end.
        int32_t m = 0;
        while (IncMonth(start, m + 1) < end) ++m;
        TDateTime t = IncMonth(start, m);
        int32_t d = 0;
        while (IncHour(t, 24 * int64_t(d + 1)) < end) ++d;
        t = IncHour(t, 24 * int64_t(d));
        int32_t h = 0;
        while (IncMinute(t, 60 * int64_t(h + 1)) < end) ++h;
        meta.PlanningPeriodStr = QString::number(m) + QStringLiteral(" month(s) and ") + QString::number(d) +
                                 QStringLiteral(" day(s) and ") + QString::number(h) + QStringLiteral(" hours(s)");
    }
    pid->ProjMetaInfo().Data = meta;
}

}  // namespace kx
