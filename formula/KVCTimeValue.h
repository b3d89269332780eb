// The time-value series: the one representation of every time series of the
// program (weather, prices, demands, formula and calculation results). A series
// is a step function: a point's value holds from its time until the next point,
// the last value from then on. Times are local times of the series' own zone.
//
// Points are kept in two parallel flat arrays (times, values) in ascending time
// order with no two equal times; on a regular step grid only the values are kept and
// the times follow from the grid's start and step (TPointTimes). Appending in time order is O(1) amortised, a
// lookup by time is a binary search that first tries the neighbourhood of the
// previous lookup, so stepping through a series in time order is O(1) per step.
// All time arithmetic is done in whole milliseconds (IncMilliSecond and its
// relatives), so times produced by stepping compare exactly.
#pragma once

#include "formula/KVCPointTimes.h"
#include "formula/KVCPointValues.h"
#include "foundation/QELTimeZoneRules.h"
#include "platform/rtl/DateUtils.h"
#include "platform/systools/StColl.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <initializer_list>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace kx {

// A point as passed to charts, exports and editors. Tags is a marker of which the
// series writes and tests only the first four bytes: 0 ordinary, 2 changed.
struct TTimeValueRec {
    TDateTime Time = 0.0;
    double Value = 0.0;
    int32_t Tags = 0;
    int32_t TagsHigh = 0;
};
static_assert(sizeof(TTimeValueRec) == 24, "a point record has 24 bytes");
using TTimeValueAr = std::vector<TTimeValueRec>;

// A point as a day number (0 = 1 January 1600; -1 = none) and the seconds of the
// day (-1 = none).
struct TStDateTimeValueRec {
    int32_t Date = 0;
    int32_t Time = 0;
    double Value = 0.0;
};
static_assert(sizeof(TStDateTimeValueRec) == 16, "a day-number point record has 16 bytes");
using TStDateTimeValueAr = std::vector<TStDateTimeValueRec>;

using TDateTimeAr = std::vector<TDateTime>;
using TArOfDouble = std::vector<double>;
// A period stepper such as adding a number of months (IncMonth fits).
using TIntervalFunction = TDateTime (*)(TDateTime value, int32_t number);

// The Double that marks the absence of a value in the period copy.
inline constexpr double NoTimeValue = 2147483647.0;

// Three-way ascending comparison of two Doubles (for the container pack's sorter).
int CompareDoubles(const void* P, const void* Q);
// Orders two TTimeValueRec by descending Value; never 0.
int CompareTimeValueRecsByValueDesc(const void* L, const void* R);

class TTimeValue : public TStSortedCollection {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    TTimeValue();
    TTimeValue(const TTimeValue& other);
    TTimeValue& operator=(const TTimeValue& other);
    ~TTimeValue() override = default;

    // ---- container ------------------------------------------------------------
    int32_t Count() const override { return int32_t(FValues.size()); }
    void Clear() override;
    // Index 0 .. Count-1; outside raises EListError.
    TTimeValueRec At(int32_t Index) const;
    // Direct read access to the points, in time order (the times of a series on a regular
    // grid are worked out as they are read: TPointTimes; a series of one value keeps it
    // once: TPointValues).
    const TPointTimes& Times() const { return FTimes; }
    const TPointValues& ValuesArray() const { return FValues; }
    // The index of the point with exactly this time, or -1.
    int32_t IndexOf(TDateTime Time) const;
    // Removes the point at Index.
    void DeleteAt(int32_t Index);
    void Reserve(int32_t n);
    // Reserve for room that will be filled: its pages faulted in at once, cheaper than
    // the first writes' faults page by page (Reserve's room where it is large enough for
    // huge pages).
    void ReserveFaultedIn(int32_t n);
    // Takes the storage of Times and Values (no elements, room for more than this series
    // has) while the series has no points; they get its old storage. Room made and first
    // touched elsewhere (another thread, before a series' turn) saves the page faults of
    // the first appends. The points and everything else stay as they are.
    void TakeRoom(std::vector<double>& Times, std::vector<double>& Values);
    // Gives back room that holds nothing while the series' values are one (taken for a
    // year that may still stay all one value); the room asked for is made when they vary.
    void ReleaseIdleRoom() { FValues.ReleaseIdleRoom(); }
    // Becomes what a copy of Other would be, taking its points' storage instead of
    // copying them; Other is left without points (its other state as it was).
    void TakePoints(TTimeValue& Other);

    // ---- construction and storage ---------------------------------------------------
    // A TTimeValue source replaces the points; others go to the base.
    void Assign(const TPersistent& Source) override;
    // The binary property "TTimeValue", written only when there are points.
    void DefineProperties(TFiler& filer) override;
    void LoadFromStream(TStream& s) override;
    int32_t GetMemoryDumpSize() const;
    // Size when the stored form has exactly Size bytes (copied to Address), else -2.
    int32_t StoreToMemory(void* Address, int32_t Size) const;
    int32_t ReadFromMemory(const void* Address, int32_t Size);

    // ---- inserting and removing points ----------------------------------------------------
    // A NaN time has no place in the order and is not inserted.
    void InsertTimeValue(TDateTime Time, double Value)
    {
        // Inline, the common case: the next time of the series' grid.
        if (FTimes.AppendNextOnGrid(Time)) {
            FValues.push_back(Value);
            return;
        }
        InsertTimeValueOffTheGrid(Time, Value);
    }
    // InsertTimeValue(Times[i], Values[i]) for i = 0 .. n - 1 in turn; points that all
    // follow the last one at strictly rising times (none NaN) are copied as a block.
    void InsertTimeValues(const double* Times, const double* Values, size_t n);
    // InsertTimeValues(Times, Values, n) into each series in turn, Values its own row. The
    // series empty before take the times the first of them made of the row, without
    // looking at them again, where it took all of them in order (a period's flags, or its
    // power and capacity, at the steps' times).
    static void InsertTimeValuesInto(std::initializer_list<std::pair<TTimeValue*, const double*>> Series,
                                     const double* Times, size_t n);
    void InsertOrAddTimeValue(TDateTime Time, double Value);
    // InsertTimeValue where the place is tried first at Cursor and the index after it (a
    // walk along rising times), then searched; Cursor becomes the point's index. Either
    // way the place is the first point not before Time, so the points are InsertTimeValue's.
    void InsertTimeValueAt(TDateTime Time, double Value, int32_t& Cursor);
    // GetTimeValueFound(T) and then InsertTimeValue of Add plus the value found at the time
    // found (at T on an empty series): a sum kept at the point in force at T, in one search.
    void AddToPointInForce(TDateTime T, double Add);
    // AddToPointInForce where the point after Cursor is tried first, found when its time is
    // T itself (sums taken step by step at the points' own times); Cursor becomes the
    // point's index.
    void AddToPointInForceAt(TDateTime T, double Add, int32_t& Cursor);
    bool InsertPeriodValue(TDateTime TimeStart, TDateTime TimeEnd, double Value);
    // TimeAtEnd: the array holds values at the end of their interval, so each
    // time takes the value of the element after it; times of 23:58 or later move
    // to the next midnight in A itself.
    void AddArray(TTimeValueAr& A, bool DataClear, bool TimeAtEnd, const TTimeValue* TVDoNotAdd);
    void AddArray(const TTimeValueAr& A, bool DataClear);
    // A 0/1 series of the points marked changed (Tags bit 2), each 1 lasting one
    // calculation step; the 23:58 rounding is applied to A's times in place.
    void AddChangedArray(TTimeValueAr& A, int32_t CalcPeriodLengthMinutes);
    void AddStArray(const TStDateTimeValueAr& A, bool DataClear);
    void AddTimeValue(const TTimeValue& TV, const TTimeValue* TVDoNotAdd);
    void AddZeroValueTS(const TDateTimeAr& ACT);
    // Deletes startTime <= t <= endTime, keeping points where TVDoNotDelete is 1.
    void DeletePeriod(TDateTime startTime, TDateTime endTime, const TTimeValue* TVDoNotDelete);
    // Runs of equal values keep their first point, and unless strict also their
    // last point before a change.
    void RemoveDublicatedValues(bool AStrictflag);
    // Replaces the points when the new content differs (times to the millisecond,
    // values within a relative 1E-12); true when it did.
    bool SetTimeseriesChanged(const TTimeValue& NewTS);
    bool SetTimeseriesChanged(const TTimeValueAr& NewTsAr);

    // ---- traversal (FIndex) --------------------------------------------------------------
    bool First(TDateTime& Time, double& Value);
    bool Last(TDateTime& Time, double& Value);
    bool Next(TDateTime& Time, double& Value);
    bool Prev(TDateTime& Time, double& Value);
    // The point after the one at exactly Time; Value is set to 0 first.
    bool NextTimeValue(TDateTime& Time, double& Value) const;
    int32_t CurrentIndex() const { return FIndex; }

    // ---- lookup by time -----------------------------------------------------------------
    // The point at exactly Time (Found) or else at or before it (the first point
    // for a time before it): Time and Value become that point's, TimeIndex its
    // index. An empty series gives Value 0 and leaves the rest.
    void GetTimeValueFound(TDateTime& Time, double& Value, bool& Found, int32_t& TimeIndex) const;
    void GetTimeValue(TDateTime& Time, double& Value) const;
    int32_t GetTimeIndex(TDateTime& Time, double& Value) const;
    // A point on the same millisecond as Time exists.
    bool IsTimeValueFound(TDateTime Time) const;
    // The step function's value; a point up to one second after Time counts as
    // lying at it (for Time > 0); 0 on an empty series.
    double Value(TDateTime Time) const;
    // Value(Time) of several series read one after another at one Time: the second later
    // that Value looks at is made at the first series with points (where Value makes it,
    // so an empty series still answers 0 without it) and kept for the next.
    struct TLookUp {
        explicit TLookUp(TDateTime T) : Time(T) {}
        TDateTime Time;
        TDateTime At = 0;
        bool Made = false;
    };
    double Value(TLookUp& L) const;
    // Value(Time) at times that mostly rise, one after another, of series that do not
    // change meanwhile (a loop over a period's steps): each look-up walks on from the
    // point the last one found in the same series. The same values as Value gives; a
    // time the walk cannot tell for sure (the rounding Value does could move it past a
    // point, or it lies before the last one) is asked of Value.
    class TValueWalk {
    public:
        [[gnu::always_inline]] double Value(const TTimeValue& Series, TDateTime Time)
        {
            // Inline, the common look-ups: at the last point found, or at the next one
            // (a series on the steps' own grid), taken in place at the caller: left to
            // itself the compiler made it a call of its own.
            if (&Series == FSeries && Time > 0 && Time < 3e6 && Series.FTimes.size() == FCount) {
                const double a = Time + Second, low = a - Margin, high = a + Margin;
                if (FTime <= low) {
                    if (FNext <= low && FAt + 1 < FCount) {
                        ++FAt;
                        FTime = FNext;
                        FNext = FAt + 1 < FCount ? Series.FTimes[FAt + 1] : NoNext;
                    }
                    if (high < FNext) return Series.FValues[FAt];
                }
            }
            return Walk(Series, Time);
        }

    private:
        static constexpr double Second = 1.0 / SecsPerDay, Margin = 2.0 / MSecsPerDay;
        static constexpr double NoNext = std::numeric_limits<double>::infinity();
        double Walk(const TTimeValue& Series, TDateTime Time);

        const TTimeValue* FSeries = nullptr;
        size_t FCount = 0, FAt = 0;
        double FTime = 0, FNext = 0;  // the times of point FAt and of the next one
    };
    // The time whose point in force Value(Time) answers: a second later for Time > 0,
    // rounded to the millisecond (cursors that walk a series' points at rising times).
    static TDateTime LookUpTime(TDateTime Time) { return Time > 0 ? IncMilliSecond(Time, MSecsPerSec) : Time; }

    // ---- extraction ------------------------------------------------------------------
    void ExtractArray(TTimeValueAr& A) const;
    void ExtractArray(TTimeValueAr& A, const TTimeValue& AWDChanged) const;
    void ExtractArray(TTimeValueAr& A, TDateTime AStartTime, TDateTime AEndTime) const;
    void ExtractArrayPercentage(TTimeValueAr& A);
    void ExtractStArray(TStDateTimeValueAr& A) const;
    void ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const;
    // Adds to Data the part between the two times with the exact values at both
    // ends (0: the first / last point's time).
    void Values(TTimeValue& Data, TDateTime TimeBegin, TDateTime TimeEnd) const;
    // The same for the period copy, reading the series cyclically before its
    // start; Data is cleared first.
    void ValuesForCopyTimeSeries(TTimeValue& Data, TDateTime TimeBegin, TDateTime TimeEnd) const;

    // ---- text -------------------------------------------------------------------------
    // One line per point: date-time text, TAB, value, in the process's settings.
    void DumpToClipboard(QStringList& SL) const;
    // The same lines joined by CR LF: the text the window layer puts on the clipboard.
    QString DumpToClipboardText() const;
    // "time#value;" per point, floats in general form with the process's settings.
    QString DumpToString() const;
    // Reads "time#value" elements separated by ";" (blanks also separate). A
    // trailing empty element is ignored and "." or "," are both read as the
    // decimal mark, so DumpToString's output reads back in any locale. A bad
    // element raises; the points before it stay.
    void ReadFromString(const QString& aStr);

    // ---- statistics, scaling and profiles --------------------------------------------------
    // The extreme of the value in force at TimeBegin and of every point up to and
    // including TimeEnd (0 = the last time); a NaN or infinite value wins at once.
    double MaxValue(TDateTime TimeBegin, TDateTime TimeEnd);
    double MinValue(TDateTime TimeBegin, TDateTime TimeEnd);
    // Over Values(TimeBegin, TimeEnd - 1 s); atTime is the latest time of the maximum.
    double MaxValuePer(TDateTime TimeBegin, TDateTime TimeEnd);
    double MaxValuePer(TDateTime TimeBegin, TDateTime TimeEnd, TDateTime& atTime);
    double MinValuePer(TDateTime TimeBegin, TDateTime TimeEnd);
    // Integral of the step function in value x hours.
    double SumValue(TDateTime TimeBegin, TDateTime TimeEnd) const;
    double MeanValue(TDateTime TimeBegin, TDateTime TimeEnd) const;
    // Each point counts until the next, the last one for one hour.
    double Total() const;
    int32_t UniqueValuesCount() const;
    TDateTime LastValueGreatherThan(double val) const;
    // The latest calculation step of month AMnd after AStartDt at which the
    // month's maximum holds. When no step has exactly the maximum (it comes from a
    // point between steps), the time of the maximum's latest point.
    TTimeValueRec LastMaxValueInMonth(TDateTime AStartDt, int32_t AMnd, int32_t AMinutes);
    // [upper APct-percentile, maximum, lower percentile, minimum] of samples every
    // AMinuters minutes; all 0 without samples.
    TArOfDouble PctValueHourly(TDateTime ATimeStart, TDateTime aTimeEnd, int32_t APct, int32_t AMinuters) const;
    // Mean 24-hour profile of each period (lengthFunc steps one period), written
    // hour by hour into returnTV (not cleared) or a new series; nullptr when there
    // is nothing to compute. A period without a day of data gets no profile.
    TTimeValue* DailyMeans(TDateTime TimeBegin, TDateTime TimeEnd, TIntervalFunction lengthFunc,
                           TTimeValue* returnTV) const;
    // Mean 24-hour profile of each weekday within each period (periods begin on a
    // month's first day); a weekday that does not occur in a period gets no profile.
    TTimeValue* WeeklyMeans(TDateTime TimeBegin, TDateTime TimeEnd, TIntervalFunction lengthFunc,
                            TTimeValue* returnTV) const;
    void AddNumberToAll(double val);
    void MulNumberToAll(double val);
    void TimeSeriesScaling(double AGradient, double AOffset);
    void ConvertToAccumulated(TTimeValue& AAccTS, double AConvertFactor) const;
    // AAccTS made as ConvertToAccumulated makes it into an empty series, where AAccTS
    // already holds that running total for this series' first Kept points (their times
    // are checked; otherwise it is made anew): only the points from Kept on are summed.
    void ContinueAccumulated(TTimeValue& AAccTS, double AConvertFactor, int32_t Kept) const;
    void ResampleInto(TTimeValue& Target, TDateTime TimeBegin, TDateTime TimeEnd, int32_t StepMinutes) const;

    // ---- period copy, time-zone and time-step adaptation -------------------------------
    // Replaces the content by ASource's values over the period: copied inside the
    // source's dates, repeated day by day (same date, or same weekday of the same
    // ISO week when AUseWeekConserv) outside them, scaled by the index series,
    // limited to [IncludedFrom, IncludedTo) (IncludedTo 0: no end; a negative
    // IncludedFrom is the date of the index base and sets no lower limit),
    // adapted to the step and converted from ATZI's clock to AProjTZI's.
    void CopyTimeSeries(const TTimeValue& ASource, bool SourceAsync, TDateTime TimeBegin, TDateTime TimeEnd,
                        const TTZI& ATZI, const TTZI& AProjTZI, int32_t CalcPeriodLengthMinutes,
                        bool AUseWeekConserv, const TTimeValue* IndexSource, TDateTime IncludedFrom,
                        TDateTime IncludedTo, bool AScaleFlag, double AScaleGradient, double AScaleOffset);
    // No time-zone change and no scaling.
    void CopyTimeSeries(const TTimeValue& ASource, bool SourceAsync, TDateTime TimeBegin, TDateTime TimeEnd,
                        int32_t CalcPeriodLengthMinutes, bool AUseWeekConserv, const TTimeValue* IndexSource,
                        TDateTime IncludedFrom, TDateTime IncludedTo);
    // Time-weighted means on an hour-aligned grid of AStep hours up to AEnddt
    // (-1: the last point). A step under half a minute leaves the series as it is.
    void ModifyToRespectTimeStep(double AStep, TDateTime AEnddt);
    // Moves every point from the source's clock to the project's.
    void ModifyDayLigth(const TTZI& ATZI, const TTZI& AProjTZI, bool UpDateBiasOffset = false);
    // The factor of a value copied for time T (see CopyTimeSeries).
    double IndexFactor(TDateTime Base, TDateTime T, const TTimeValue* IndexSource, TDateTime IncludedFrom,
                       TDateTime IncludedTo) const;

    double OldVal() const { return fOldval; }
    TDateTime FirstDate() const { return fFirstDate; }
    TDateTime LastDate() const { return fLastDate; }
    TDateTime IndexingStart() const { return fIndexingStart; }

protected:
    void StoreItem(TWriter& w, int32_t index) const override;
    void LoadItem(TReader& r) override;
    void StoreItems(TWriter& w) const override;
    void LoadItems(TReader& r) override;
    // A point read from the stored form: a time of an earlier point raises.
    void InsertStoredPoint(double t, double v);
    int64_t StoreSizeHint() const override { return int64_t(GetMemoryDumpSize()) + 16; }

private:
    // Index of the last point with time <= t; -1 before the first point.
    int32_t FloorIndex(TDateTime t) const;
    // The hinted point or the one after it where it is the last point at or before every
    // time from Low to High (moving the hint to the next one); -1 where neither is.
    int32_t HintedFloor(double Low, double High) const;
    // Index of the first point with time >= t.
    int32_t LowerIndex(TDateTime t) const;
    void InsertAt(int32_t index, TDateTime t, double v);
    // Room for `more` further points (geometric growth, huge pages for large series).
    void ReserveMore(size_t more);
    // Adds a point after the last one; the caller has checked the order.
    void AppendPoint(TDateTime t, double v);
    void InsertTimeValueOffTheGrid(TDateTime Time, double Value);
    // InsertTimeValues; true where the points were appended in their order (after the last
    // one, rising), false where they were inserted one by one.
    bool AppendTimeValues(const double* Times, const double* Values, size_t n);
    // Whether the point after Cursor is at T (a walk at the points' own times): the times
    // rise strictly, so it is then T's place and the last point not after T.
    bool NextPointAt(int32_t Cursor, TDateTime T) const
    {
        return Cursor >= -1 && Cursor < Count() - 1 && FTimes[size_t(Cursor + 1)] == T;
    }
    void AssignPoints(const TPointTimes& times, const TPointValues& values);
    double Extreme(TDateTime TimeBegin, TDateTime TimeEnd, bool max);
    double ExtremePer(TDateTime TimeBegin, TDateTime TimeEnd, TDateTime* atTime, bool max) const;
    void InsertCopied(TDateTime t, double v);
    // The points of Values(TimeBegin, TimeEnd) into Out (cleared first).
    void BuildValues(TTimeValueAr& Out, TDateTime TimeBegin, TDateTime TimeEnd) const;
    void BuildValuesForCopy(TTimeValueAr& Out, TDateTime TimeBegin, TDateTime TimeEnd) const;
    struct TCopySource;
    // InsertCopied for the source's points k0 .. k1-1, appended as a block where
    // they come after the last point.
    void AppendCopied(const TCopySource& src, int32_t k0, int32_t k1);
    void CopyDayByDate(const TCopySource& src, TDateTime Day, int direction);
    void CopyDayByWeek(const TCopySource& src, TDateTime Day, int direction);

    TPointTimes FTimes;
    TPointValues FValues;
    mutable std::atomic<int32_t> FHint{0};  // where the previous lookup ended

    int32_t FIndex = 0;
    double fOldval = NoTimeValue;
    TDateTime fFirstDate = 0.0;
    TDateTime fLastDate = 0.0;
    TDateTime fIndexingStart = 0.0;
};

// The sum of several series on a calculation grid, kept in Target.
void SumTimeValues(TTimeValue& Target, const std::vector<const TTimeValue*>& Sources, TDateTime TimeBegin,
                   TDateTime TimeEnd, int32_t CalcPeriodLengthMinutes);

// How a time's minutes from the first are rounded where they are not within half a
// minute of the step looked for: half to even (Round) or half away from zero (llround).
enum class TMinuteTies { ToEven, AwayFromZero };
// Whether a time of Series, counted in whole minutes from its first (rounded), is no
// multiple of StepMinutes (> 0).
bool StampsOffTheStep(const TTimeValue& Series, int64_t StepMinutes, TMinuteTies Ties);

// Whether DateTime lies in the daylight-saving period of TZ's rule (or of
// FallbackTZ's when TZ has none, moved by the difference of their biases).
bool IsInDaylightSavingPeriod(TDateTime DateTime, const TTZI& TZ, const TTZI& FallbackTZ);
// The N-th (1..4, 5 = last) DayOfWeek (1 = Sunday .. 7 = Saturday) of a month; 0
// for any other N, a month outside 1..12 or no such day.
TDateTime NthDayOfWeekInMonth(uint16_t Year, uint16_t Month, int32_t DayOfWeek, int32_t N);

// Registers TTimeValue in the class registry (done on first stream read as well).
void RegisterTimeValueClasses();

}  // namespace kx
