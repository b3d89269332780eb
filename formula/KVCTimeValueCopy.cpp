// The period copy of series with date and week repetition, index factors and
// inclusion windows, and the time-zone and time-step adaptations it rests on.
#include "formula/KVCTimeValue.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The steps of 200 years at a step of Minutes.
double MaxRespectedTimeSteps(int64_t Minutes) { return 200.0 * 366 * 1440 / double(Minutes); }

// A time for a message: a date where it is one, else the number.
QString SeriesTimeText(TDateTime T)
{
    if (T >= MinDateTime && T <= MaxDateTime) return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), T);
    return QString::number(T, 'g', 17);
}

constexpr int32_t NoBias = 2147483647;

int64_t MsOfDay(TDateTime t)
{
    return DateTimeToTimeStamp(t).Time;
}

// Daylight-saving window of one year: lo < x < hi (lo <= x with the fallback
// rule), or outside [hi, lo] when the window wraps the turn of the year.
struct TDstWindow {
    bool Valid = false;
    bool LoInclusive = false;
    double Lo = 0;
    double Hi = 0;

    bool Contains(double x) const
    {
        if (!Valid) return false;
        const bool afterLo = LoInclusive ? x >= Lo : x > Lo;
        return Lo <= Hi ? afterLo && x < Hi : afterLo || x < Hi;
    }
};

bool TransitionTime(const TSystemTime& st, int year, double& result)
{
    const int64_t ms = ((int64_t(st.wHour) * 60 + st.wMinute) * 60 + st.wSecond) * 1000 + st.wMilliseconds;
    if (st.wYear != 0) {
        TDateTime d = 0;
        if (!TryEncodeDate(st.wYear, st.wMonth, st.wDay, d)) return false;
        result = IncMilliSecond(d, ms);
        return true;
    }
    const TDateTime d = NthDayOfWeekInMonth(uint16_t(year), st.wMonth, st.wDayOfWeek + 1, st.wDay);
    result = IncMilliSecond(d, ms);
    return true;
}

TDstWindow DaylightWindow(int year, const TTZI& TZ, const TTZI& FallbackTZ)
{
    TDstWindow w;
    const bool own = TZ.StandardDate.wMonth != 0;
    const TTZI& rule = own ? TZ : FallbackTZ;
    if (rule.StandardDate.wMonth == 0) return w;
    double A = 0, B = 0;
    if (!TransitionTime(rule.DaylightDate, year, A) || !TransitionTime(rule.StandardDate, year, B)) return w;
    w.Valid = true;
    if (own || TZ.Bias == NoBias || FallbackTZ.Bias == NoBias) {
        w.Lo = A;
        w.Hi = B;
        return w;
    }
    // The fallback rule is written in the fallback zone's clock.
    const int64_t d = int64_t(FallbackTZ.Bias) - TZ.Bias;
    const int64_t db = int64_t(TZ.DaylightBias) - FallbackTZ.DaylightBias;
    w.LoInclusive = true;
    w.Lo = IncMilliSecond(A, -d * 60000 - 1000);
    w.Hi = IncMilliSecond(B, -d * 60000 - db * 60000 - 1000);
    return w;
}

// The Monday of ISO week 1 of the ISO year.
TDateTime IsoWeekOneMonday(int year)
{
    const TDateTime jan4 = EncodeDate(year, 1, 4);
    return jan4 - (DayOfTheWeek(jan4) - 1);
}

int IsoYear(TDateTime t)
{
    int weekYear = 0;
    WeekOfTheYear(t, weekYear);
    return weekYear;
}

// The first (direction +1) or last (-1) day of [lo, hi] with the ISO week and
// weekday; the days are whole day numbers.
bool FindWeekDay(int week, int weekday, double lo, double hi, int direction, double& found)
{
    if (!(lo <= hi)) return false;
    const int y0 = IsoYear(lo), y1 = IsoYear(hi);
    for (int k = 0; k <= y1 - y0; ++k) {
        const int y = direction > 0 ? y0 + k : y1 - k;
        if (y < 1 || y > 9999 || week > WeeksInAYear(y)) continue;
        const double cand = IsoWeekOneMonday(y) + (week - 1) * 7 + (weekday - 1);
        if (cand >= lo && cand <= hi) {
            found = cand;
            return true;
        }
    }
    return false;
}

// The first (+1) or last (-1) day of [lo, hi] with the month and day of month.
bool FindDate(int month, int day, double lo, double hi, int direction, double& found)
{
    if (!(lo <= hi)) return false;
    const int y0 = YearOf(lo), y1 = YearOf(hi);
    for (int k = 0; k <= y1 - y0; ++k) {
        const int y = direction > 0 ? y0 + k : y1 - k;
        TDateTime cand = 0;
        if (TryEncodeDate(y, month, day, cand) && cand >= lo && cand <= hi) {
            found = cand;
            return true;
        }
    }
    return false;
}

double IndexFactorOf(TDateTime FirstDate, TDateTime LastDate, TDateTime IndexingStart, TDateTime Base, TDateTime T,
                     const TTimeValue* IndexSource, TDateTime IncludedFrom, TDateTime IncludedTo)
{
    if (IncludedTo == 0) IncludedTo = NoTimeValue;
    if (T < IncludedFrom || T >= IncludedTo) return 0;
    if (!IndexSource || (FirstDate < T && T < LastDate)) return 1;
    const TDateTime b = IndexingStart != 0 ? IndexingStart : Base;
    const double i0 = IndexSource->Value(b);
    if (i0 == 0) return 0;
    return IndexSource->Value(T) / i0;
}

}  // namespace

// What the period copy reads besides the source's points: the source's first and
// last time before any adaptation, and the index and inclusion settings.
struct TTimeValue::TCopySource {
    const TTimeValue& Points;
    TDateTime FirstDate;
    TDateTime LastDate;
    TDateTime IndexingStart;
    const TTimeValue* IndexSource;
    TDateTime IncludedFrom;
    TDateTime IncludedTo;

    double Factor(TDateTime Base, TDateTime T) const
    {
        return IndexFactorOf(FirstDate, LastDate, IndexingStart, Base, T, IndexSource, IncludedFrom, IncludedTo);
    }
    // Whether Factor(0, T) is 1 at every T from First to Last (ascending times): inside the
    // included span and the source's own dates, or without an index series.
    bool FactorOneOver(TDateTime First, TDateTime Last) const
    {
        const TDateTime to = IncludedTo == 0 ? NoTimeValue : IncludedTo;
        return !(First < IncludedFrom) && Last < to && (!IndexSource || (FirstDate < First && Last < LastDate));
    }
};

TDateTime NthDayOfWeekInMonth(uint16_t Year, uint16_t Month, int32_t DayOfWeek, int32_t N)
{
    if (Month < 1 || Month > 12 || Year < 1 || Year > 9999 || DayOfWeek < 1 || DayOfWeek > 7 || N < 1 || N > 5)
        return 0;
    return GetNthWeekdayOfMonth(Year, Month, DayOfWeek, N);
}

bool IsInDaylightSavingPeriod(TDateTime DateTime, const TTZI& TZ, const TTZI& FallbackTZ)
{
    if (!std::isfinite(DateTime) || DateTime < MinDateTime || DateTime > MaxDateTime) return false;
    return DaylightWindow(YearOf(DateTime), TZ, FallbackTZ).Contains(DateTime);
}

double TTimeValue::IndexFactor(TDateTime Base, TDateTime T, const TTimeValue* IndexSource, TDateTime IncludedFrom,
                               TDateTime IncludedTo) const
{
    return IndexFactorOf(fFirstDate, fLastDate, fIndexingStart, Base, T, IndexSource, IncludedFrom, IncludedTo);
}

void TTimeValue::InsertCopied(TDateTime t, double v)
{
    InsertTimeValue(t, v);
    fOldval = v;
}

void TTimeValue::AppendCopied(const TCopySource& src, int32_t k0, int32_t k1)
{
    const TPointTimes& t = src.Points.FTimes;
    const TPointValues& v = src.Points.FValues;
    int32_t k = k0;
    // Points not after the last one need the general insertion; the source
    // ascends, so once past the last point the rest are appended.
    for (; k < k1 && !FTimes.empty() && !(t[size_t(k)] > FTimes.back()); ++k)
        InsertCopied(t[size_t(k)], v[size_t(k)] * src.Factor(0, t[size_t(k)]));
    if (k >= k1) return;
    ReserveMore(size_t(k1 - k));
    // Where the factor is 1 throughout, the points go over as a block (a grid onto a grid
    // as its count, values that are all one as their count).
    if (src.FactorOneOver(t[size_t(k)], t[size_t(k1) - 1])) {
        FTimes.Append(t, size_t(k), size_t(k1));
        FValues.Append(v, size_t(k), size_t(k1));
        fOldval = v[size_t(k1) - 1];
        return;
    }
    double last = 0;
    for (; k < k1; ++k) {
        const double tk = t[size_t(k)];
        last = v[size_t(k)] * src.Factor(0, tk);
        FTimes.push_back(tk);
        FValues.push_back(last);
    }
    fOldval = last;
}

void TTimeValue::CopyDayByDate(const TCopySource& src, TDateTime Day, int direction)
{
    const TTimeValue& work = src.Points;
    const double tf = work.FTimes.front(), tl = work.FTimes.back();
    const double vl = work.FValues.back();
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(Day, y, m, d);
    const double lo = std::floor(tf), hi = std::floor(tl);
    double s = 0;
    if (FindDate(m, d, lo, hi, direction, s)) {
        const double factor = src.Factor(src.FirstDate, Day);
        thread_local TTimeValueAr pts;
        work.BuildValuesForCopy(pts, s, s + 1);
        for (size_t k = 0; k < pts.size(); ++k) {
            const TTimeValueRec& p = pts[k];
            if (k == 0) {
                InsertCopied(Day, p.Value * factor);
                continue;
            }
            if (!(p.Time < s + 1)) break;
            const int64_t msOfDay = MsOfDay(p.Time);
            if (p.Value == fOldval && msOfDay != 0) continue;  // the step goes on
            InsertCopied(IncMilliSecond(Day, msOfDay), p.Value * factor);
        }
        return;
    }
    if (m == 2 && d == 29) {
        // The leap day repeats the last value written.
        InsertTimeValue(Day, fOldval);
        return;
    }
    // The probe that ended the search: past the end going forwards, before the
    // start going backwards.
    const double lastProbe = direction > 0 ? hi + 1 : (tf == lo ? lo - 1 : lo);
    if (fOldval == NoTimeValue || work.Count() == 1 || DayOf(lastProbe) == 1)
        InsertCopied(Day, vl * src.Factor(src.FirstDate, Day));
}

void TTimeValue::CopyDayByWeek(const TCopySource& src, TDateTime Day, int direction)
{
    const TTimeValue& work = src.Points;
    const double tf = work.FTimes.front(), tl = work.FTimes.back();
    const double vl = work.FValues.back();
    const int weekday = DayOfTheWeek(Day);
    const int week = WeekOfTheYear(Day);
    double s = 0;
    bool found = FindWeekDay(week, weekday, std::floor(tf), std::floor(tl), direction, s);
    if (!found && (week == 1 || week == 52 || week == 53)) {
        // Years differ in their first and last weeks: try the neighbouring week.
        const int second = week == 1 ? 2 : (week == 52 ? 1 : (weekday >= 5 ? 1 : 52));
        const double day = std::trunc(Day);
        double lo = std::ceil(tf), hi = std::floor(tl);
        // This search starts next to Day (its first probe is Day + 1 + direction).
        if (direction > 0)
            lo = std::max(lo, day + 2);
        else
            hi = std::min(hi, day);
        found = FindWeekDay(second, weekday, lo, hi, direction, s);
    }
    const bool monthStart = DayOf(Day) == 1;
    if (found) {
        thread_local TTimeValueAr pts;
        work.BuildValuesForCopy(pts, s, s + 1);
        for (size_t k = 0; k < pts.size(); ++k) {
            const TTimeValueRec& p = pts[k];
            if (k > 0 && !(p.Time < s + 1)) break;
            if (p.Value == fOldval && !monthStart) continue;
            const double factor = src.Factor(p.Time, Day);
            const TDateTime t = k == 0 ? Day : IncMilliSecond(Day, MsOfDay(p.Time));
            InsertCopied(t, p.Value * factor);
        }
        return;
    }
    if (fOldval == NoTimeValue || monthStart) InsertCopied(Day, vl * src.Factor(src.FirstDate, Day));
}

void TTimeValue::CopyTimeSeries(const TTimeValue& ASource, bool SourceAsync, TDateTime TimeBegin, TDateTime TimeEnd,
                                const TTZI& ATZI, const TTZI& AProjTZI, int32_t CalcPeriodLengthMinutes,
                                bool AUseWeekConserv, const TTimeValue* IndexSource, TDateTime IncludedFrom,
                                TDateTime IncludedTo, bool AScaleFlag, double AScaleGradient, double AScaleOffset)
{
    const bool twoPoints = ASource.Count() == 2;
    const bool adaptStep = SourceAsync || twoPoints;
    const bool moveClock = AProjTZI.DaylightBias != ATZI.DaylightBias || AProjTZI.Bias != ATZI.Bias;
    // The source is read where it is, unless it must be adapted first (a copy)
    // or is this series itself (its points move aside before the clearing).
    TTimeValue work;
    const TTimeValue* points = &ASource;
    if (&ASource == this) {
        work.FTimes.swap(FTimes);
        work.FValues.swap(FValues);
        points = &work;
    } else if (adaptStep || moveClock) {
        if (ASource.Count() > 0) work.AssignPoints(ASource.FTimes, ASource.FValues);
        points = &work;
    }
    Clear();
    fOldval = NoTimeValue;
    if (points->Count() == 0) return;

    fFirstDate = points->FTimes.front();
    fLastDate = points->FTimes.back();

    if (adaptStep) work.ModifyToRespectTimeStep(CalcPeriodLengthMinutes / 60.0, -1);
    if (moveClock) work.ModifyDayLigth(ATZI, AProjTZI);

    const TTimeValue& P = *points;
    const TCopySource src{P, fFirstDate, fLastDate, IncludedFrom < 0 ? -IncludedFrom : 0, IndexSource, IncludedFrom,
                          IncludedTo};
    const int32_t n = P.Count();
    auto f = [&](TDateTime t) { return src.Factor(0, t); };

    if (n == 1 && std::fabs(IncludedFrom) < 1e-12 && std::fabs(IncludedTo) < 1e-12 && !IndexSource) {
        // A constant.
        InsertTimeValue(TimeBegin, P.FValues[0]);
        fLastDate = TimeEnd;
    } else if (TimeBegin >= std::floor(fFirstDate) && TimeEnd < fLastDate + 0.001) {
        // The period lies inside the source: copy its points.
        const int32_t i = std::max(P.FloorIndex(TimeBegin), 0);
        InsertCopied(TimeBegin, P.FValues[size_t(i)] * f(P.FTimes[size_t(i)]));
        int32_t stopped = 0;
        if (n > 1) {
            const double limit = std::min(fLastDate, TimeEnd);
            const int32_t kStop = P.LowerIndex(limit);
            Reserve(std::max(kStop - i, 0) + 2);
            AppendCopied(src, std::max(P.FloorIndex(TimeBegin), -1) + 1, kStop);
            stopped = std::min(kStop, n - 1);
        }
        if (fLastDate < TimeEnd)
            InsertCopied(fLastDate, P.FValues[size_t(stopped)] * f(P.FTimes[size_t(stopped)]));
    } else if (std::isfinite(TimeBegin) && std::isfinite(TimeEnd)) {
        // Day by day: the source's own days are copied, the others repeated.
        for (double c = std::trunc(TimeBegin); c < TimeEnd; c += 1) {
            if (fFirstDate <= c && c <= fLastDate) {
                const int32_t i = std::max(P.FloorIndex(c), 0);
                InsertCopied(c, P.FValues[size_t(i)] * f(P.FTimes[size_t(i)]));
                int32_t k1 = i + 1;
                while (k1 < n && P.FTimes[size_t(k1)] < c + 1) ++k1;
                AppendCopied(src, i + 1, k1);
            } else {
                const int direction = c < fLastDate ? 1 : -1;
                if (AUseWeekConserv)
                    CopyDayByWeek(src, c, direction);
                else
                    CopyDayByDate(src, c, direction);
            }
        }
    }
    if (AScaleFlag) TimeSeriesScaling(AScaleGradient, AScaleOffset);
}

void TTimeValue::CopyTimeSeries(const TTimeValue& ASource, bool SourceAsync, TDateTime TimeBegin, TDateTime TimeEnd,
                                int32_t CalcPeriodLengthMinutes, bool AUseWeekConserv, const TTimeValue* IndexSource,
                                TDateTime IncludedFrom, TDateTime IncludedTo)
{
    TTZI none;
    none.Bias = NoBias;
    CopyTimeSeries(ASource, SourceAsync, TimeBegin, TimeEnd, none, none, CalcPeriodLengthMinutes, AUseWeekConserv,
                   IndexSource, IncludedFrom, IncludedTo, false, 1.0, 0.0);
}

void TTimeValue::ModifyToRespectTimeStep(double AStep, TDateTime AEnddt)
{
    if (FTimes.empty()) return;
    const int64_t step = RoundSaturating<int64_t>(AStep * 60);
    // A step of zero minutes would never advance.
    if (step <= 0) return;
    const TDateTime t0 = FTimes.front();
    const TDateTime end = AEnddt != -1 ? IncMilliSecond(AEnddt, -864) : FTimes.back();  // 0.00001 days
    // The work is bounded by what a series can mean: a planning period is 100 years at
    // most, and a source twice as long is the most a calculation reads of it. A point far
    // beyond (a damaged time) would otherwise make every step up to it a point.
    if (!std::isfinite(end - t0) || (end - t0) * 1440.0 / double(step) > MaxRespectedTimeSteps(step))
        throw ERangeError(QStringLiteral("The series runs from %1 to %2: more than 200 years at steps of %3 minutes")
                              .arg(SeriesTimeText(t0), SeriesTimeText(FTimes.back()))
                              .arg(step));
    TTimeValue r;
    r.InsertTimeValue(t0, FValues.front());
    const int64_t ms0 = DateTimeToMilliseconds(t0);
    const TDateTime base = IncMilliSecond(t0, -(ms0 % MSecsPerHour));
    TDateTime cur = t0;
    int64_t i = 1;
    TDateTime next = IncMinute(base, i * step);
    while (end >= cur) {
        r.InsertTimeValue(cur, MeanValue(cur, next));
        cur = next;
        ++i;
        next = IncMinute(base, i * step);
    }
    if (DateTimeToMilliseconds(end) != DateTimeToMilliseconds(cur)) r.InsertTimeValue(IncMilliSecond(cur, -864), Value(end));
    FTimes.swap(r.FTimes);
    FValues.swap(r.FValues);
    FHint.store(0, std::memory_order_relaxed);
}

void TTimeValue::ModifyDayLigth(const TTZI& ATZI, const TTZI& AProjTZI, bool /*UpDateBiasOffset*/)
{
    if (FTimes.empty()) return;
    const int64_t dl = int64_t(ATZI.DaylightBias) - AProjTZI.DaylightBias;
    const bool moveBias = !(ATZI.Bias == AProjTZI.Bias || ATZI.Bias == NoBias);
    // A point of the source's standard time t is the instant t + source bias (UTC), which
    // the project's standard time shows as t + source bias - project bias.
    const int64_t biasShift = int64_t(ATZI.Bias) - AProjTZI.Bias;
    int windowYear = -1;
    TDstWindow window;
    auto shift = [&](TDateTime t) {
        if (dl != 0 && std::isfinite(t) && t >= MinDateTime && t <= MaxDateTime) {
            const int y = YearOf(t);
            if (y != windowYear) {
                window = DaylightWindow(y, ATZI, AProjTZI);
                windowYear = y;
            }
            if (window.Contains(t)) t = IncMinute(t, dl);
        }
        if (moveBias) t = IncMinute(t, biasShift);
        return t;
    };
    TTimeValue r;
    r.Reserve(Count() + 1);
    r.InsertTimeValue(FTimes[0], FValues[0]);
    r.InsertTimeValue(shift(FTimes[0]), FValues[0]);
    for (size_t k = 1; k < FTimes.size(); ++k) r.InsertTimeValue(shift(FTimes[k]), FValues[k]);
    FTimes.swap(r.FTimes);
    FValues.swap(r.FValues);
    FHint.store(0, std::memory_order_relaxed);
}

}  // namespace kx
