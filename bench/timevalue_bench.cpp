// Time-value series of an hourly year (8,760 points) and of a 15-minute century
// (3,506,304 points): building in time order, sequential traversal and stepwise
// lookup, random lookup, and the period copy (inside the source, and a one-year
// source repeated day by day over the whole period).
#include "formula/KVCTimeValue.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

struct TShape {
    int32_t years;
    int32_t stepMinutes;
};
const TShape Shapes[] = {{1, 60}, {100, 15}};

int64_t PointsOf(const TShape& s)
{
    const kx::TDateTime b = kx::EncodeDate(2000, 1, 1);
    const kx::TDateTime e = kx::EncodeDate(2000 + s.years, 1, 1);
    return int64_t(e - b) * 1440 / s.stepMinutes;
}

kx::TTimeValue Build(const TShape& s)
{
    kx::TTimeValue tv;
    const kx::TDateTime b = kx::EncodeDate(2000, 1, 1);
    const int64_t n = PointsOf(s);
    tv.Reserve(int32_t(n));
    for (int64_t i = 0; i < n; ++i) tv.InsertTimeValue(kx::IncMinute(b, i * s.stepMinutes), double(i % 977));
    return tv;
}

void BM_Build(benchmark::State& state)
{
    const TShape& s = Shapes[state.range(0)];
    for (auto _ : state) {
        kx::TTimeValue tv = Build(s);
        benchmark::DoNotOptimize(tv.Count());
    }
    state.SetItemsProcessed(state.iterations() * PointsOf(s));
}
BENCHMARK(BM_Build)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_TraverseNext)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a calculation does: Value(t) at every step in time order.
void BM_SequentialValue(benchmark::State& state)
{
    const TShape& s = Shapes[state.range(0)];
    kx::TTimeValue tv = Build(s);
    const kx::TDateTime b = kx::EncodeDate(2000, 1, 1);
    const int64_t n = PointsOf(s);
    for (auto _ : state) {
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) sum += tv.Value(kx::IncMinute(b, i * s.stepMinutes));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SequentialValue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RandomValue(benchmark::State& state)
{
    const TShape& s = Shapes[state.range(0)];
    kx::TTimeValue tv = Build(s);
    const kx::TDateTime b = kx::EncodeDate(2000, 1, 1);
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int64_t> minute(0, PointsOf(s) * s.stepMinutes);
    std::vector<kx::TDateTime> q(100000);
    for (auto& t : q) t = kx::IncMinute(b, minute(rng));
    for (auto _ : state) {
        double sum = 0;
        for (kx::TDateTime t : q) sum += tv.Value(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(q.size()));
}
BENCHMARK(BM_RandomValue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole source period copied into a target with the same dates.
void BM_CopyInside(benchmark::State& state)
{
    const TShape& s = Shapes[state.range(0)];
    kx::TTimeValue src = Build(s);
    const kx::TDateTime b = kx::EncodeDate(2000, 1, 1), e = kx::EncodeDate(2000 + s.years, 1, 1);
    kx::TTimeValue target;
    for (auto _ : state) {
        target.CopyTimeSeries(src, false, b, e, s.stepMinutes, false, nullptr, 0, 0);
        benchmark::DoNotOptimize(target.Count());
    }
    state.SetItemsProcessed(state.iterations() * src.Count());
}
BENCHMARK(BM_CopyInside)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A one-year source of the shape's step repeated over the shape's years, by
// date (0) and by week (1); for the hourly year the source is 1999.
void BM_CopyRepeated(benchmark::State& state)
{
    const TShape& s = Shapes[state.range(0)];
    const bool byWeek = state.range(1) != 0;
    kx::TTimeValue src;
    const kx::TDateTime sb = kx::EncodeDate(1999, 1, 1);
    for (int64_t i = 0; i < 365 * 1440 / s.stepMinutes; ++i)
        src.InsertTimeValue(kx::IncMinute(sb, i * s.stepMinutes), double(i % 977));
    const kx::TDateTime b = kx::EncodeDate(2000, 1, 1), e = kx::EncodeDate(2000 + s.years, 1, 1);
    kx::TTimeValue target;
    for (auto _ : state) {
        target.CopyTimeSeries(src, false, b, e, s.stepMinutes, byWeek, nullptr, 0, 0);
        benchmark::DoNotOptimize(target.Count());
    }
    state.SetItemsProcessed(state.iterations() * PointsOf(s));
}
BENCHMARK(BM_CopyRepeated)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_StoreAndLoad(benchmark::State& state)
{
    kx::TTimeValue tv = Build(Shapes[state.range(0)]);
    for (auto _ : state) {
        kx::TMemoryStream m;
        tv.StoreToStream(m);
        m.SetPosition(0);
        kx::TTimeValue back;
        back.LoadFromStream(m);
        benchmark::DoNotOptimize(back.Count());
    }
    state.SetItemsProcessed(state.iterations() * tv.Count());
}
BENCHMARK(BM_StoreAndLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
