// Statistics, scaling, mean profiles and resampling of time-value series.
#include "formula/KVCTimeValue.h"

#include "platform/rtl/RtlMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace kx {

namespace {

using THourProfile = std::array<double, 24>;
using TDayTable = std::map<int64_t, THourProfile>;

int64_t DayKey(TDateTime t)
{
    return TruncSaturating<int64_t>(t);
}

// t with its hour replaced (minutes, seconds and milliseconds kept).
TDateTime WithHour(TDateTime t, int hour)
{
    const int64_t ms = DateTimeToMilliseconds(t);
    const int64_t hourOfDay = (ms % MSecsPerDay) / MSecsPerHour;
    return IncMilliSecond(t, (hour - hourOfDay) * MSecsPerHour);
}

// The first day of t's month at hour 0 (minutes and smaller kept).
TDateTime MonthStartKeepingMinutes(TDateTime t)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(t, y, m, d);
    const int64_t ms = DateTimeToMilliseconds(t);
    return IncMilliSecond(EncodeDate(y, m, 1), (ms % MSecsPerDay) % MSecsPerHour);
}

bool Close12(double a, double b)
{
    if (a == b) return true;
    const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= tol;
}

// Delphi's Max and Min: the second argument unless the first is strictly beyond it.
double MaxOf(double a, double b) { return a > b ? a : b; }
double MinOf(double a, double b) { return a < b ? a : b; }

// The integral of every hour of every day from the day of A up to the day before B.
TDayTable HourlySumsByDay(const TTimeValue& tv, TDateTime A, TDateTime B)
{
    TDayTable sums;
    if (!std::isfinite(A) || !std::isfinite(B)) return sums;
    TDateTime c = WithHour(A, 0);
    while (c < B) {
        THourProfile e{};
        for (int h = 0; h < 24; ++h) {
            c = WithHour(c, h);
            e[size_t(h)] = tv.SumValue(c, IncMinute(c, 60));
        }
        sums[DayKey(c)] = e;
        c = IncHour(c, 24);
    }
    return sums;
}

void WriteProfiles(TTimeValue& result, const TDayTable& profiles, TDateTime TimeBegin, TDateTime TimeEnd)
{
    for (TDateTime t = TimeBegin; t < TimeEnd; t = IncMinute(t, 60)) {
        const auto it = profiles.find(DayKey(t));
        if (it != profiles.end()) result.InsertTimeValue(t, it->second[size_t(HourOf(t))]);
    }
}

}  // namespace

double TTimeValue::Extreme(TDateTime TimeBegin, TDateTime TimeEnd, bool max)
{
    const int32_t n = Count();
    if (n == 0) return 0;
    FIndex = 0;
    if (TimeEnd == 0) TimeEnd = FTimes[size_t(n - 1)];
    double result = FValues[0];
    if (TimeBegin != 0) {
        FIndex = std::max(FloorIndex(TimeBegin), 0);
        result = FValues[size_t(FIndex)];
    }
    // Next's walk over the points after it, without a call per point: FIndex is left where
    // Next left it (at the point after TimeEnd, at a value not finite, or past the last).
    int32_t stop = n;
    FTimes.Walk(size_t(FIndex) + 1, size_t(n), [&](size_t k, double t) {
        if (!(t <= TimeEnd)) {
            stop = int32_t(k);
            return false;
        }
        const double v = FValues[k];
        if (!std::isfinite(v)) {
            stop = int32_t(k);
            result = v;
            return false;
        }
        result = max ? MaxOf(result, v) : MinOf(result, v);
        return true;
    });
    FIndex = stop;
    return result;
}

double TTimeValue::MaxValue(TDateTime TimeBegin, TDateTime TimeEnd) { return Extreme(TimeBegin, TimeEnd, true); }
double TTimeValue::MinValue(TDateTime TimeBegin, TDateTime TimeEnd) { return Extreme(TimeBegin, TimeEnd, false); }

double TTimeValue::ExtremePer(TDateTime TimeBegin, TDateTime TimeEnd, TDateTime* atTime, bool max) const
{
    if (FTimes.empty()) return 0;
    // BuildValues' points over [TimeBegin, TimeEnd - 1 s] taken as they come, without
    // keeping them: the one in force at the start, the points after it, the end's value
    // (over the last point where the end lies on it, before the start where it lies
    // before it). The last point is held back until it is known whether the end's value
    // replaces it.
    const int32_t n = Count();
    TDateTime b = TimeBegin, e = IncMilliSecond(TimeEnd, -MSecsPerSec);
    if (b == 0) b = FTimes[0];
    if (e == 0) e = FTimes[size_t(n - 1)];
    double result = 0;
    TDateTime at = 0;
    bool first = true;
    auto take = [&](TDateTime t, double v) {
        if (first) {
            result = v;
            at = t;
            first = false;
            return;
        }
        result = max ? MaxOf(result, v) : MinOf(result, v);
        if (v == result) at = t;
    };
    TDateTime heldTime = b;
    double held = Value(b);
    FValues.WithReader([&](auto valueAt) {
        FTimes.Walk(size_t(std::max(FloorIndex(b), 0) + 1), size_t(n), [&](size_t k, double t) {
            if (!(t <= e)) return false;
            take(heldTime, held);
            heldTime = t;
            held = valueAt(k);
            return true;
        });
    });
    const double endValue = Value(e);
    if (e > heldTime) {
        take(heldTime, held);
        take(e, endValue);
    } else if (e == heldTime) {
        take(heldTime, endValue);
    } else if (!std::isnan(e)) {
        take(e, endValue);
        take(heldTime, held);
    } else {
        take(heldTime, held);
    }
    if (atTime) *atTime = at;
    return result;
}

double TTimeValue::MaxValuePer(TDateTime TimeBegin, TDateTime TimeEnd)
{
    return ExtremePer(TimeBegin, TimeEnd, nullptr, true);
}

double TTimeValue::MaxValuePer(TDateTime TimeBegin, TDateTime TimeEnd, TDateTime& atTime)
{
    return ExtremePer(TimeBegin, TimeEnd, &atTime, true);
}

double TTimeValue::MinValuePer(TDateTime TimeBegin, TDateTime TimeEnd)
{
    return ExtremePer(TimeBegin, TimeEnd, nullptr, false);
}

double TTimeValue::SumValue(TDateTime TimeBegin, TDateTime TimeEnd) const
{
    if (TimeBegin == 0 && TimeEnd == 0) return 0;
    // BuildValues' points summed as they come, in its order, without keeping them: the
    // value in force at TimeBegin, the points after it up to TimeEnd, and TimeEnd itself.
    const int32_t n = Count();
    if (n && TimeBegin == 0) TimeBegin = FTimes[0];
    if (n && TimeEnd == 0) TimeEnd = FTimes[size_t(n - 1)];
    double sum = 0, t0 = TimeBegin, v0 = Value(TimeBegin);
    if (n) {
        const size_t from = size_t(std::max(FloorIndex(TimeBegin), 0) + 1);
        const uint8_t* flags = FValues.FlagBytes();
        if (flags && from < size_t(n) && std::isfinite(TimeEnd) && FTimes.front() > -1e300 &&
            FTimes.back() < 1e300) {
            // Flags (0 and 1) at times whose differences are finite: an interval of a 0
            // adds +0, which leaves the sum as it is (it is never -0), so only the
            // intervals of a 1 are added, in their order. The points walked are those up
            // to TimeEnd.
            const size_t end = std::max(from, FTimes.UpperCount(TimeEnd));
            if (from < end) {
                const double first = FTimes[from];
                sum += v0 * (first - t0) * 24;
                for (size_t k = from + 1; k < end; ++k) {
                    const void* one = std::memchr(flags + (k - 1), 1, end - k);
                    if (!one) break;
                    k = size_t(static_cast<const uint8_t*>(one) - flags) + 1;
                    sum += (FTimes[k] - FTimes[k - 1]) * 24;
                }
                t0 = FTimes[end - 1];
                v0 = double(flags[end - 1]);
            }
        } else {
            FValues.WithReader([&](auto valueAt) {
                FTimes.Walk(from, size_t(n), [&](size_t k, double t) {
                    if (!(t <= TimeEnd)) return false;
                    sum += v0 * (t - t0) * 24;
                    t0 = t;
                    v0 = valueAt(k);
                    return true;
                });
            });
        }
    }
    // A TimeEnd before TimeBegin (no point walked) comes first.
    if (TimeEnd > t0)
        sum += v0 * (TimeEnd - t0) * 24;
    else if (TimeEnd < t0)
        sum += Value(TimeEnd) * (t0 - TimeEnd) * 24;
    return sum;
}

double TTimeValue::MeanValue(TDateTime TimeBegin, TDateTime TimeEnd) const
{
    if (TimeBegin == 0 && TimeEnd == 0) return 0;
    if (TimeBegin != TimeEnd) return SumValue(TimeBegin, TimeEnd) / (TimeEnd - TimeBegin) / 24;
    return Value(TimeBegin);
}

double TTimeValue::Total() const
{
    if (FTimes.empty()) return 0;
    return SumValue(FTimes.front(), FTimes.back()) + FValues.back();
}

int32_t TTimeValue::UniqueValuesCount() const
{
    std::vector<double> v;
    v.reserve(FValues.size());
    int32_t nans = 0;
    for (double x : FValues) {
        if (std::isnan(x))
            ++nans;  // NaN equals nothing, not even another NaN
        else
            v.push_back(x);
    }
    std::sort(v.begin(), v.end());
    const auto last = std::unique(v.begin(), v.end());
    return int32_t(last - v.begin()) + nans;
}

TDateTime TTimeValue::LastValueGreatherThan(double val) const
{
    for (size_t i = FValues.size(); i-- > 0;)
        if (FValues[i] > val) return FTimes[i];
    return 0;
}

TTimeValueRec TTimeValue::LastMaxValueInMonth(TDateTime AStartDt, int32_t AMnd, int32_t AMinutes)
{
    TTimeValueRec result;
    const TDateTime ms = IncMonth(AStartDt, AMnd);
    const TDateTime me = IncMonth(ms, 1);
    TDateTime c = IncMinute(me, -int64_t(AMinutes));
    TDateTime at = c;
    result.Value = MaxValuePer(ms, c, at);
    result.Time = at;  // when no step carries the maximum exactly
    if (AMinutes <= 0) return result;
    for (; c >= ms; c = IncMinute(c, -int64_t(AMinutes))) {
        if (Close12(Value(c), result.Value)) {
            result.Time = c;
            break;
        }
    }
    return result;
}

TArOfDouble TTimeValue::PctValueHourly(TDateTime ATimeStart, TDateTime aTimeEnd, int32_t APct,
                                       int32_t AMinuters) const
{
    TArOfDouble r(4, 0.0);
    if (AMinuters <= 0 || !std::isfinite(ATimeStart) || !std::isfinite(aTimeEnd)) return r;
    std::vector<double> s;
    for (int64_t i = 0;; ++i) {
        const TDateTime t = IncMinute(ATimeStart, i * AMinuters);
        if (!(t < aTimeEnd - 0.0001)) break;
        s.push_back(Value(t));
    }
    const int64_t n = int64_t(s.size());
    if (n == 0) return r;
    std::sort(s.begin(), s.end(), [](double a, double b) { return CompareDoubles(&a, &b) < 0; });
    auto at = [&](int64_t i) { return s[size_t(std::clamp<int64_t>(i, 0, n - 1))]; };
    r[0] = at(n - n * APct / 100 - 1);
    r[1] = at(n - 1);
    const int64_t h = n * (100 - APct) / 100;
    r[2] = n - h <= 2 ? at(0) : at(n - h - 2);
    r[3] = at(0);
    return r;
}

TTimeValue* TTimeValue::DailyMeans(TDateTime TimeBegin, TDateTime TimeEnd, TIntervalFunction lengthFunc,
                                   TTimeValue* returnTV) const
{
    if (!(TimeBegin < TimeEnd) || FTimes.empty() || !lengthFunc || lengthFunc(TimeBegin, 1) == TimeBegin)
        return nullptr;
    const TDayTable sums = HourlySumsByDay(*this, std::max(std::trunc(TimeBegin), FTimes[0]), std::trunc(TimeEnd));
    TDayTable profiles;
    TDateTime p = TimeBegin;
    while (p < TimeEnd) {
        p = WithHour(p, 0);
        const TDateTime pe = lengthFunc(p, 1);
        if (!(pe > p)) break;
        THourProfile profile{};
        int64_t n = 0;
        for (TDateTime t = p; t < pe; t = IncMinute(t, 60)) {
            const auto it = sums.find(DayKey(t));
            if (it != sums.end()) {
                const int h = HourOf(t);
                profile[size_t(h)] += it->second[size_t(h)];
                ++n;
            }
        }
        // The number of days with data; a period without any gets no profile.
        const int64_t days = Round(double(n) / 24);
        if (days != 0)
            for (double& x : profile) x /= double(days);
        TDateTime t = p;
        for (; t < pe; t = IncHour(t, 24))
            if (days != 0) profiles[DayKey(t)] = profile;
        p = t;
    }
    TTimeValue* result = returnTV ? returnTV : new TTimeValue;
    WriteProfiles(*result, profiles, TimeBegin, TimeEnd);
    return result;
}

TTimeValue* TTimeValue::WeeklyMeans(TDateTime TimeBegin, TDateTime TimeEnd, TIntervalFunction lengthFunc,
                                    TTimeValue* returnTV) const
{
    if (!(TimeBegin < TimeEnd) || !lengthFunc || lengthFunc(TimeBegin, 1) == TimeBegin) return nullptr;
    const TDayTable sums = HourlySumsByDay(*this, std::trunc(TimeBegin), std::trunc(TimeEnd));
    TDayTable profiles;
    TDateTime p = TimeBegin;
    TDateTime previous = -std::numeric_limits<double>::infinity();
    while (p < TimeEnd) {
        p = MonthStartKeepingMinutes(p);
        // A stepper shorter than a month would lead back to the same month start.
        if (!(p > previous)) break;
        previous = p;
        const TDateTime pe = lengthFunc(p, 1);
        if (!(pe > p)) break;
        for (int i = 0; i < 7; ++i) {
            THourProfile profile{};
            int64_t n = 0;
            for (TDateTime q = IncDay(p, i); q < pe; q = IncDay(q, 7)) {
                const auto it = sums.find(DayKey(q));
                for (int h = 0; h < 24; ++h) {
                    if (it != sums.end()) profile[size_t(h)] += it->second[size_t(h)];
                    ++n;
                }
            }
            // The number of such weekdays in the period; none: no profile.
            const int64_t days = Round(double(n) / 24);
            if (days == 0) continue;
            for (double& x : profile) x /= double(days);
            for (TDateTime q = IncDay(p, i); q < pe; q = IncDay(q, 7)) profiles[DayKey(q)] = profile;
        }
        p = pe;
    }
    TTimeValue* result = returnTV ? returnTV : new TTimeValue;
    WriteProfiles(*result, profiles, TimeBegin, TimeEnd);
    return result;
}

void TTimeValue::AddNumberToAll(double val)
{
    FValues.Transform([val](double v) { return v + val; });
}

void TTimeValue::MulNumberToAll(double val)
{
    FValues.Transform([val](double v) { return v * val; });
}

void TTimeValue::TimeSeriesScaling(double AGradient, double AOffset)
{
    FValues.Transform([AGradient, AOffset](double v) { return v * AGradient + AOffset; });
}

void TTimeValue::ConvertToAccumulated(TTimeValue& AAccTS, double AConvertFactor) const
{
    if (FTimes.empty()) return;
    double r = AAccTS.Count() > 0 ? AAccTS.MaxValue(0, 0) : 0;
    TTimeValueAr a(FTimes.size());
    for (size_t k = 0; k < FTimes.size(); ++k) {
        r += FValues[k] * AConvertFactor;
        a[k].Time = FTimes[k];
        a[k].Value = r;
    }
    AAccTS.AddArray(a, false);
}

void TTimeValue::ContinueAccumulated(TTimeValue& AAccTS, double AConvertFactor, int32_t Kept) const
{
    const size_t kept = size_t(std::max(Kept, 0));
    const bool holds = kept > 0 && kept <= FTimes.size() && AAccTS.FTimes.size() >= kept &&
                       FTimes.SameFirst(AAccTS.FTimes, kept);
    if (!holds) {
        AAccTS.Clear();
        ConvertToAccumulated(AAccTS, AConvertFactor);
        return;
    }
    AAccTS.FTimes.resize(kept);
    AAccTS.FValues.resize(kept);
    AAccTS.FHint.store(0, std::memory_order_relaxed);
    // The same additions in the same order as a sum from the first point.
    double r = AAccTS.FValues.back();
    AAccTS.ReserveMore(FTimes.size() - kept);
    std::vector<double> totals(FTimes.size() - kept);
    FValues.WithReader([&](auto valueAt) {
        for (size_t k = kept; k < FTimes.size(); ++k) {
            r += valueAt(k) * AConvertFactor;
            totals[k - kept] = r;
        }
    });
    if (const std::vector<double>* kt = FTimes.Kept()) {
        AAccTS.InsertTimeValues(kt->data() + kept, totals.data(), totals.size());
    } else {
        // On the grid: the times from Kept on follow the total's last one (its first Kept
        // are this series'), so they are appended as InsertTimeValues would append them,
        // without being made out first.
        AAccTS.FTimes.Append(FTimes, kept);
        AAccTS.FValues.Append(totals.data(), totals.size());
    }
}

void TTimeValue::ResampleInto(TTimeValue& Target, TDateTime TimeBegin, TDateTime TimeEnd, int32_t StepMinutes) const
{
    Target.Clear();
    if (StepMinutes == 0) return;
    const int64_t n = RoundSaturating<int64_t>((TimeEnd - TimeBegin) / (StepMinutes / 1440.0));
    Target.Reserve(int32_t(std::clamp<int64_t>(n, 0, INT32_MAX)));
    for (int64_t d = 0; d < n; ++d) {
        const TDateTime t = IncMinute(TimeBegin, d * StepMinutes);
        Target.InsertTimeValue(t, Value(t));
    }
}

void SumTimeValues(TTimeValue& Target, const std::vector<const TTimeValue*>& Sources, TDateTime TimeBegin,
                   TDateTime TimeEnd, int32_t CalcPeriodLengthMinutes)
{
    TTimeValue old;
    const bool had = Target.Count() > 0;
    if (had) old.CopyTimeSeries(Target, false, TimeBegin, TimeEnd, CalcPeriodLengthMinutes, true, nullptr, 0, 0);

    // The grid of the calculation steps.
    std::vector<double> grid;
    if (CalcPeriodLengthMinutes > 0 && std::isfinite(TimeBegin) && std::isfinite(TimeEnd))
        for (int64_t k = 0;; ++k) {
            const TDateTime t = IncMinute(TimeBegin, k * CalcPeriodLengthMinutes);
            if (!(t <= TimeEnd)) break;
            grid.push_back(t);
        }

    // Every point time of the sources and of the old content, plus the grid,
    // merged at once (inserting them one by one would move the arrays each time).
    std::vector<double> times{TimeBegin};
    for (const TTimeValue* s : Sources)
        if (s) times.insert(times.end(), s->Times().begin(), s->Times().end());
    times.insert(times.end(), old.Times().begin(), old.Times().end());
    times.insert(times.end(), grid.begin(), grid.end());
    times.erase(std::remove_if(times.begin(), times.end(), [](double t) { return std::isnan(t); }), times.end());
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    auto sumAt = [&](TDateTime t, bool withOld) {
        double sum = 0;
        for (const TTimeValue* s : Sources)
            if (s) sum += s->Value(t);
        if (withOld) sum += old.Value(t);
        return sum;
    };
    TTimeValueAr pts(times.size());
    size_t g = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        pts[i].Time = times[i];
        while (g < grid.size() && grid[g] < times[i]) ++g;
        if (g < grid.size() && grid[g] == times[i])
            pts[i].Value = sumAt(times[i], had);
        else if (i == 0)
            pts[i].Value = sumAt(times[i], old.Count() > 0);
    }
    Target.Clear();
    Target.AddArray(pts, false);
}

// A series on the grid meets the next step's minute at every point: the remainder is
// worked out only where it does not (a gap, a point off the grid).
bool StampsOffTheStep(const TTimeValue& Series, int64_t StepMinutes, TMinuteTies Ties)
{
    const auto& times = Series.Times();
    if (times.empty()) return false;
    // A grid of whole minutes (at least two points) meets every step's minute where its
    // step is a multiple of the steps, and misses at its second point where it is not.
    if (const int64_t ms = times.GridStepMs(); StepMinutes > 0 && ms > 0 && ms % 60000 == 0)
        return (ms / 60000) % StepMinutes != 0;
    const TDateTime first = times.front();
    int64_t next = 0;
    for (TDateTime t : times) {
        const double at = (t - first) * 1440.0;
        // Rounded to next where within half a minute of it (the difference of the two is
        // exact there); a tie or a point further off is rounded by the rule.
        const double off = at - double(next);
        if (off > -0.5 && off < 0.5) {
            next += StepMinutes;
            continue;
        }
        const int64_t minutes = Ties == TMinuteTies::ToEven ? Round(at) : std::llround(at);
        if (minutes == next) {
            next += StepMinutes;
            continue;
        }
        if (minutes % StepMinutes != 0) return true;
        next = minutes + StepMinutes;
    }
    return false;
}

}  // namespace kx
