// Time-value series of an hourly year (8,760 points), a 15-minute year (35,040),
// a 15-minute decade (350,400) and a 15-minute century (3,506,304): building in
// time order, sequential traversal and stepwise lookup, random lookup, the period
// copy (inside the source, and a one-year source repeated day by day over the
// whole period) and the stored form. Items per second are points per second; the
// growth from one size to the next shows whether an operation stays linear.
// BM_GridReadsAgainstKeptTimes: the reads the collation makes of a year's series (a
// lookup at every step, the change times, the points of a month) on the step grid,
// against the same series keeping its times, in the same run (ratio: grid / kept).
//
// Every benchmark runs its operation once before timing. A process's first touch
// of a hundred megabytes of fresh memory can take longer than the operation
// itself on a virtual machine, and a single timed run of the largest size would
// show only that.
#include "formula/KVCTimeValue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <random>

namespace {

// glibc's malloc raises its thresholds for mapping and returning memory once a
// large block has been freed (up to 32 MiB), as happens early in any
// calculation; without this the sizes measured first would pay for fresh pages
// that later ones, or a program that has run a while, do not.
const bool MallocSettled = [] {
    void* volatile p = std::malloc((size_t(32) << 20) - (size_t(64) << 10));
    std::free(p);
    return true;
}();

// A period of whole days from 1 January 2000 in steps of stepMinutes.
struct TShape {
    int32_t days;
    int32_t stepMinutes;
};
const TShape Shapes[] = {{365, 60}, {365, 15}, {3650, 15}, {36524, 15}};

const kx::TDateTime Begin = kx::EncodeDate(2000, 1, 1);

kx::TDateTime EndOf(const TShape& s)
{
    return Begin + s.days;
}

int64_t PointsOf(const TShape& s)
{
    return int64_t(s.days) * 1440 / s.stepMinutes;
}

template <class TBench>
void AllShapes(TBench* b)
{
    for (int i = 0; i < int(std::size(Shapes)); ++i) b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}

kx::TTimeValue Build(const TShape& s)
{
    kx::TTimeValue tv;
    const int64_t n = PointsOf(s);
    tv.Reserve(int32_t(n));
    for (int64_t i = 0; i < n; ++i) tv.InsertTimeValue(kx::IncMinute(Begin, i * s.stepMinutes), double(i % 977));
    return tv;
}

void BM_Build(benchmark::State& state)
{
    const TShape& s = Shapes[state.range(0)];
    benchmark::DoNotOptimize(Build(s).Count());
    for (auto _ : state) {
        kx::TTimeValue tv = Build(s);
        benchmark::DoNotOptimize(tv.Count());
    }
    state.SetItemsProcessed(state.iterations() * PointsOf(s));
}
BENCHMARK(BM_Build)->Apply(AllShapes);

void BM_TraverseNext(benchmark::State& state)
{
    kx::TTimeValue tv = Build(Shapes[state.range(0)]);
    for (auto _ : state) {
        double t = 0, v = 0, sum = 0;
        for (bool ok = tv.First(t, v); ok; ok = tv.Next(t, v)) sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * tv.Count());
}
BENCHMARK(BM_TraverseNext)->Apply(AllShapes);

// What a calculation does: Value(t) at every step in time order.
void BM_SequentialValue(benchmark::State& state)
{
    const TShape& s = Shapes[state.range(0)];
    kx::TTimeValue tv = Build(s);
    const int64_t n = PointsOf(s);
    for (auto _ : state) {
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) sum += tv.Value(kx::IncMinute(Begin, i * s.stepMinutes));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SequentialValue)->Apply(AllShapes);

void BM_RandomValue(benchmark::State& state)
{
    const TShape& s = Shapes[state.range(0)];
    kx::TTimeValue tv = Build(s);
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int64_t> minute(0, PointsOf(s) * s.stepMinutes);
    std::vector<kx::TDateTime> q(100000);
    for (auto& t : q) t = kx::IncMinute(Begin, minute(rng));
    for (auto _ : state) {
        double sum = 0;
        for (kx::TDateTime t : q) sum += tv.Value(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(q.size()));
}
BENCHMARK(BM_RandomValue)->Apply(AllShapes);

// The whole source period copied into a target with the same dates.
void BM_CopyInside(benchmark::State& state)
{
    const TShape& s = Shapes[state.range(0)];
    kx::TTimeValue src = Build(s);
    kx::TTimeValue target;
    target.CopyTimeSeries(src, false, Begin, EndOf(s), s.stepMinutes, false, nullptr, 0, 0);
    for (auto _ : state) {
        target.CopyTimeSeries(src, false, Begin, EndOf(s), s.stepMinutes, false, nullptr, 0, 0);
        benchmark::DoNotOptimize(target.Count());
    }
    state.SetItemsProcessed(state.iterations() * src.Count());
}
BENCHMARK(BM_CopyInside)->Apply(AllShapes);

// A one-year source (1999) of the shape's step repeated over the shape's days,
// by date (0) and by week (1).
void BM_CopyRepeated(benchmark::State& state)
{
    const TShape& s = Shapes[state.range(0)];
    const bool byWeek = state.range(1) != 0;
    kx::TTimeValue src;
    const kx::TDateTime sb = kx::EncodeDate(1999, 1, 1);
    for (int64_t i = 0; i < 365 * 1440 / s.stepMinutes; ++i)
        src.InsertTimeValue(kx::IncMinute(sb, i * s.stepMinutes), double(i % 977));
    kx::TTimeValue target;
    target.CopyTimeSeries(src, false, Begin, EndOf(s), s.stepMinutes, byWeek, nullptr, 0, 0);
    for (auto _ : state) {
        target.CopyTimeSeries(src, false, Begin, EndOf(s), s.stepMinutes, byWeek, nullptr, 0, 0);
        benchmark::DoNotOptimize(target.Count());
    }
    state.SetItemsProcessed(state.iterations() * PointsOf(s));
}
BENCHMARK(BM_CopyRepeated)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

void StoreAndLoad(const kx::TTimeValue& tv, kx::TMemoryStream& m, kx::TTimeValue& back)
{
    tv.StoreToStream(m);
    m.SetPosition(0);
    back.LoadFromStream(m);
}

// A new stream and a new series each time, as a save and a later load have them.
void BM_StoreAndLoad(benchmark::State& state)
{
    kx::TTimeValue tv = Build(Shapes[state.range(0)]);
    {
        kx::TMemoryStream m;
        kx::TTimeValue back;
        StoreAndLoad(tv, m, back);
    }
    for (auto _ : state) {
        kx::TMemoryStream m;
        kx::TTimeValue back;
        StoreAndLoad(tv, m, back);
        benchmark::DoNotOptimize(back.Count());
    }
    state.SetItemsProcessed(state.iterations() * tv.Count());
}
BENCHMARK(BM_StoreAndLoad)->Apply(AllShapes);

// The same into a stream and a series that keep their memory: the codec alone,
// without the kernel's cost of fresh pages.
void BM_StoreAndLoadReused(benchmark::State& state)
{
    kx::TTimeValue tv = Build(Shapes[state.range(0)]);
    kx::TMemoryStream m;
    kx::TTimeValue back;
    StoreAndLoad(tv, m, back);
    for (auto _ : state) {
        m.SetSize(0);
        StoreAndLoad(tv, m, back);
        benchmark::DoNotOptimize(back.Count());
    }
    state.SetItemsProcessed(state.iterations() * tv.Count());
}
BENCHMARK(BM_StoreAndLoadReused)->Apply(AllShapes);

// The collation's reads of a 15-minute year: Value at every step, the change times of the
// year, a month's points twelve times; on the grid and with the times kept (a point
// inserted off the step and deleted again takes the series off the grid for good).
void BM_GridReadsAgainstKeptTimes(benchmark::State& state)
{
    const TShape& s = Shapes[1];
    const int64_t n = PointsOf(s);
    kx::TTimeValue grid = Build(s), kept = Build(s);
    kept.InsertTimeValue(kx::IncMinute(Begin, 7), 1);
    kept.DeleteAt(1);
    if (!grid.Times().OnGrid() || kept.Times().OnGrid()) {
        state.SkipWithError("the series are not on the grid and off it");
        return;
    }
    auto reads = [&](const kx::TTimeValue& tv) {
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) sum += tv.Value(kx::IncMinute(Begin, i * s.stepMinutes));
        kx::TDateTimeAr ct;
        tv.ChangeTimes(Begin, EndOf(s), ct);
        sum += double(ct.size());
        kx::TTimeValueAr a;
        for (int32_t m = 0; m < 12; ++m) {
            tv.ExtractArray(a, kx::IncMonth(Begin, m), kx::IncMonth(Begin, m + 1));
            sum += a.back().Time;
        }
        return sum;
    };
    using TClock = std::chrono::steady_clock;
    double gridNs = 0, keptNs = 0;
    benchmark::DoNotOptimize(reads(grid) + reads(kept));
    for (auto _ : state) {
        const auto t0 = TClock::now();
        benchmark::DoNotOptimize(reads(grid));
        const auto t1 = TClock::now();
        benchmark::DoNotOptimize(reads(kept));
        const auto t2 = TClock::now();
        gridNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        keptNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
    }
    const double points = double(state.iterations()) * double(n);
    state.counters["grid_ns_per_step"] = gridNs / points;
    state.counters["kept_ns_per_step"] = keptNs / points;
    state.counters["grid_to_kept"] = keptNs > 0 ? gridNs / keptNs : 0;
}
BENCHMARK(BM_GridReadsAgainstKeptTimes)->Unit(benchmark::kMillisecond);

}  // namespace
