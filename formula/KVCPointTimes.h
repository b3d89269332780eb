// The times of a time-value series' points. A series on a regular step grid (every
// point start + i x step to the millisecond: calculation results, weather and price
// series at a fixed step) keeps no times at all, only the grid's start, step and point
// count; any other keeps them one by one. A series starts on the grid when its first two
// points allow it and leaves it for good (the times are made out) at the first point off
// it or any change in its middle. The times read are the very doubles that were
// appended: a point joins the grid only when the grid's time for it is bit for bit its
// own, so lookups, stored files and exports see the same figures either way.
#pragma once

#include "formula/KVCIndexIterator.h"
#include "platform/rtl/DateUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace kx {

// The fraction of the day of every whole minute, as MillisecondsToDateTime makes it (the
// millisecond of the day over the milliseconds of a day): the grid's times on whole minutes
// are read from it instead of divided out at every read, the very same doubles.
inline constexpr std::array<double, 1440> MinuteDayFractions = [] {
    std::array<double, 1440> f{};
    for (int32_t m = 0; m < 1440; ++m) f[size_t(m)] = double(m * 60000) / MSecsPerDay;
    return f;
}();

class TPointTimes {
public:
    // ---- reading (what a const std::vector<double> offers) --------------------------------
    size_t size() const { return FGrid ? FCount : FTimes.size(); }
    bool empty() const { return size() == 0; }
    [[gnu::always_inline]] double operator[](size_t i) const { return FGrid ? GridTime(i) : FTimes[i]; }
    double front() const { return (*this)[0]; }
    double back() const { return FGrid ? FLast : FTimes.back(); }
    // On the grid: no time is kept.
    bool OnGrid() const { return FGrid; }
    int64_t GridStepMs() const { return FGrid ? FStepMs : 0; }
    // The times kept one by one; nullptr on the grid.
    const std::vector<double>* Kept() const { return FGrid ? nullptr : &FTimes; }

    using const_iterator = TIndexIterator<TPointTimes>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // A copy of the times (readers that keep a vector of them).
    operator std::vector<double>() const { return std::vector<double>(begin(), end()); }
    friend bool operator==(const TPointTimes& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    // Whether the first n times of both are equal (n at most either's size); two grids
    // of one start and step are, without a look at each time.
    bool SameFirst(const TPointTimes& o, size_t n) const
    {
        if (FGrid && o.FGrid && FStartMs == o.FStartMs && FStepMs == o.FStepMs) return true;
        return std::equal(begin(), begin() + std::ptrdiff_t(n), o.begin());
    }
    friend bool operator==(const TPointTimes& a, const TPointTimes& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    // F(i, time) for the times From, From + 1, ... before To while it answers true: on the
    // grid's whole minutes the day and the minute of the day are stepped on, not divided
    // out at every time (the same doubles as indexing gives).
    template <class F>
    void Walk(size_t From, size_t To, F&& f) const
    {
        To = std::min(To, size());
        if (FGrid && FMinutes && From < To && WalkMinutes(From, To - From, f)) return;
        for (size_t i = From; i < To; ++i)
            if (!f(i, (*this)[i])) return;
    }

    // The number of times <= t (std::upper_bound's place) and < t (std::lower_bound's).
    size_t UpperCount(double t) const
    {
        if (!FGrid) return size_t(std::upper_bound(FTimes.begin(), FTimes.end(), t) - FTimes.begin());
        if (std::isnan(t)) return FCount;  // no time is greater than NaN
        size_t i = GridGuess(t);
        while (i < FCount && GridTime(i) <= t) ++i;
        while (i > 0 && GridTime(i - 1) > t) --i;
        return i;
    }
    size_t LowerCount(double t) const
    {
        if (!FGrid) return size_t(std::lower_bound(FTimes.begin(), FTimes.end(), t) - FTimes.begin());
        if (std::isnan(t)) return 0;  // no time is less than NaN
        size_t i = GridGuess(t);
        while (i < FCount && GridTime(i) < t) ++i;
        while (i > 0 && GridTime(i - 1) >= t) --i;
        return i;
    }

    // ---- changing ----------------------------------------------------------------------------
    void clear()
    {
        FGrid = false;
        FCount = 0;
        FTimes.clear();
    }
    // Room for n times, made where they are kept one by one; on the grid (or before it is
    // known) the room is made only if the series leaves it.
    void reserve(size_t n)
    {
        FRoom = std::max(FRoom, n);
        if (!FGrid && FTimes.size() >= 2) ReserveTimes(n);
    }
    size_t capacity() const { return FGrid ? SIZE_MAX : (FTimes.size() >= 2 ? FTimes.capacity() : SIZE_MAX); }
    void push_back(double t)
    {
        if (FGrid) {
            const double g = GridTime(FCount);
            if (SameBits(g, t)) {
                ++FCount;
                FLast = g;
                return;
            }
            MakeTimes();
        } else if (FTimes.size() == 1 && StartGrid(FTimes[0], t)) {
            return;
        }
        if (FTimes.size() == FTimes.capacity()) ReserveTimes(std::max({FRoom, FTimes.size() + 1, FTimes.size() * 2}));
        FTimes.push_back(t);
    }
    // Appends t where it is the grid's next time (bit for bit); false, appending nothing,
    // otherwise.
    [[gnu::always_inline]] bool AppendNextOnGrid(double t)
    {
        if (!FGrid) return false;
        const double g = GridTime(FCount);
        if (!SameBits(g, t)) return false;
        ++FCount;
        FLast = g;
        return true;
    }
    // Appends Other's times From .. To - 1 (To at most Other's size).
    void Append(const TPointTimes& Other, size_t From, size_t To)
    {
        // Once both grids go on alike (an empty series' grid starts with the first two
        // times), the rest is the other's grid.
        for (size_t i = From; i < To; ++i) {
            if (FGrid && Other.FGrid && Other.FStepMs == FStepMs &&
                Other.FStartMs + int64_t(i) * Other.FStepMs == FStartMs + int64_t(FCount) * FStepMs) {
                FCount += To - i;
                FLast = To == Other.size() ? Other.FLast : Other[To - 1];
                return;
            }
            // Off the grid for good: the rest is copied as one block.
            if (!FGrid && FTimes.size() >= 2) {
                AppendKept(Other, i, To);
                return;
            }
            push_back(Other[i]);
        }
    }
    // Appends Other's times from From on.
    void Append(const TPointTimes& Other, size_t From) { Append(Other, From, Other.size()); }
    // Appends the leading times of T that are the grid's next ones; their number (none
    // off the grid). They rise after the last time by the grid's making.
    size_t AppendOnTheGrid(const double* T, size_t n) { return FGrid && n ? AppendOnGrid(T, n) : 0; }
    void Append(const double* T, size_t n)
    {
        for (size_t i = 0; i < n;) {
            if (FGrid) {
                i += AppendOnGrid(T + i, n - i);
                if (i >= n) break;
            } else if (FTimes.size() >= 2) {
                // Off the grid for good: the rest is copied as one block.
                RoomForKept(n - i);
                FTimes.insert(FTimes.end(), T + i, T + n);
                return;
            }
            push_back(T[i++]);
        }
    }
    // The times kept one by one from now on, for any change but an append.
    std::vector<double>& Times()
    {
        if (FGrid) MakeTimes();
        return FTimes;
    }
    // Takes the room of Times (no elements) while there are no times.
    void TakeRoom(std::vector<double>& Times)
    {
        if (!empty() || !Times.empty() || Times.capacity() <= FTimes.capacity()) return;
        FTimes.swap(Times);
    }
    void swap(TPointTimes& o) noexcept
    {
        std::swap(FGrid, o.FGrid);
        std::swap(FStartMs, o.FStartMs);
        std::swap(FStepMs, o.FStepMs);
        std::swap(FCount, o.FCount);
        std::swap(FLast, o.FLast);
        std::swap(FMinutes, o.FMinutes);
        std::swap(FStartMin, o.FStartMin);
        std::swap(FStepMin, o.FStepMin);
        std::swap(FStepsPerDay, o.FStepsPerDay);
        std::swap(FRoom, o.FRoom);
        FTimes.swap(o.FTimes);
    }
    // Keeps the first n times.
    void resize(size_t n)
    {
        if (n >= size()) return;
        if (FGrid) {
            FCount = n;
            if (n < 2) {
                const double first = n ? GridTime(0) : 0.0;
                FGrid = false;
                FCount = 0;
                FTimes.clear();
                if (n) FTimes.push_back(first);
            } else {
                FLast = GridTime(n - 1);
            }
            return;
        }
        FTimes.resize(n);
    }

private:
    static bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    // MillisecondsToDateTime with its common case inline.
    static double MsTime(int64_t ms)
    {
        if (ms >= 0) {
            const int64_t day = ms / MSecsPerDay;
            if (day >= DateDelta && day <= INT32_MAX)
                return double(int32_t(day) - DateDelta) + double(int32_t(ms - day * MSecsPerDay)) / MSecsPerDay;
        }
        return MillisecondsToDateTime(ms);
    }
    [[gnu::always_inline]] double GridTime(size_t i) const
    {
        if (FMinutes) [[likely]] {
            // Whole minutes from the day zero on: the day and the minute of the day by
            // division by a constant, the fraction from the table. Unsigned, a minute
            // before the day zero is a day far past INT32_MAX: one test takes the days
            // DateDelta .. INT32_MAX alone.
            const uint64_t m = uint64_t(FStartMin + int64_t(i) * FStepMin);
            const uint64_t day = m / 1440;
            if (day - uint64_t(DateDelta) <= uint64_t(INT32_MAX) - uint64_t(DateDelta))
                return double(int32_t(day) - DateDelta) + MinuteDayFractions[size_t(m - day * 1440)];
        }
        return OffMinutesTime(i);
    }
    [[gnu::noinline]] double OffMinutesTime(size_t i) const { return MsTime(FStartMs + int64_t(i) * FStepMs); }
    // F(i, time) for the grid's times From .. From + Count - 1 (Count > 0) on whole
    // minutes while it answers true, the day and the minute of the day stepped on instead
    // of divided out at every time (the same doubles as GridTime gives); false, walking
    // none, where those days lie outside the ones GridTime works out so.
    template <class F>
    bool WalkMinutes(size_t From, size_t Count, F&& f) const
    {
        const int64_t m = FStartMin + int64_t(From) * FStepMin;
        const int64_t last = FStartMin + int64_t(From + Count - 1) * FStepMin;
        if (!(m >= 0 && m / 1440 >= DateDelta && last / 1440 <= INT32_MAX)) return false;
        int64_t day = m / 1440, minute = m - day * 1440;
        for (size_t i = From; i < From + Count; ++i) {
            if (!f(i, double(int32_t(day) - DateDelta) + MinuteDayFractions[size_t(minute)])) break;
            minute += FStepMin;
            while (minute >= 1440) {
                minute -= 1440;
                ++day;
            }
        }
        return true;
    }
    // The leading times of T that are the grid's next ones, appended; their number. The
    // grid's times are made as GridTime makes them; off whole minutes the day and its
    // milliseconds are stepped on instead of divided out at every time.
    size_t AppendOnGrid(const double* T, size_t n)
    {
        if (FMinutes) {
            size_t i = 0;
            const auto next = [&](size_t, double g) {
                if (!SameBits(g, T[i])) return false;
                ++i;
                return true;
            };
            if (n == 0 || !WalkMinutes(FCount, n, next))
                while (i < n && SameBits(GridTime(FCount + i), T[i])) ++i;
            if (i > 0) {
                FCount += i;
                FLast = T[i - 1];
            }
            return i;
        }
        const int64_t ms = FStartMs + int64_t(FCount) * FStepMs;
        if (ms < 0 || FStepMs >= MSecsPerDay) return 0;
        int64_t day = ms / MSecsPerDay, of = ms - day * MSecsPerDay;
        size_t i = 0;
        for (; i < n && day >= DateDelta && day <= INT32_MAX; ++i) {
            const double g = double(int32_t(day) - DateDelta) + double(int32_t(of)) / MSecsPerDay;
            if (!SameBits(g, T[i])) break;
            of += FStepMs;
            if (of >= MSecsPerDay) {
                of -= MSecsPerDay;
                ++day;
            }
        }
        if (i > 0) {
            FCount += i;
            FLast = T[i - 1];
        }
        return i;
    }
    // Near the place of t on the grid (within a point or two): a start for the walk.
    size_t GridGuess(double t) const
    {
        const double f = (t - GridTime(0)) * FStepsPerDay;
        if (!(f > 0)) return 0;
        if (f >= double(FCount)) return FCount;
        return size_t(f);
    }
    // Room for `more` times kept one by one, grown as push_back grows it.
    void RoomForKept(size_t more)
    {
        if (FTimes.size() + more > FTimes.capacity())
            ReserveTimes(std::max({FRoom, FTimes.size() + more, FTimes.size() * 2}));
    }
    // Other's times From .. To - 1 after the times kept one by one.
    void AppendKept(const TPointTimes& Other, size_t From, size_t To)
    {
        if (From >= To) return;
        RoomForKept(To - From);
        if (!Other.FGrid) {
            FTimes.insert(FTimes.end(), Other.FTimes.begin() + std::ptrdiff_t(From),
                          Other.FTimes.begin() + std::ptrdiff_t(To));
            return;
        }
        const size_t at = FTimes.size();
        FTimes.resize(at + (To - From));
        double* out = FTimes.data() + at - From;
        Other.Walk(From, To, [out](size_t i, double t) {
            out[i] = t;
            return true;
        });
    }
    // Whether a grid can start on the first two times (both exact millisecond times); it
    // starts when it can.
    bool StartGrid(double t0, double t1);
    // Off the grid: the times made out.
    void MakeTimes();
    void ReserveTimes(size_t n) { ReserveInto(FTimes, n); }
    static void ReserveInto(std::vector<double>& v, size_t n);

    std::vector<double> FTimes;  // off the grid
    bool FGrid = false;
    int64_t FStartMs = 0;
    int64_t FStepMs = 0;
    size_t FCount = 0;
    double FLast = 0;
    bool FMinutes = false;  // the start and the step are whole minutes (in FStartMin, FStepMin)
    int64_t FStartMin = 0;
    int64_t FStepMin = 0;
    double FStepsPerDay = 0;  // for the guess of a time's place
    size_t FRoom = 0;  // room asked for, made once the times are kept
};

}  // namespace kx
