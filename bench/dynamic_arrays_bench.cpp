// Element access and summation of 876,000 values (100 years of hours) in a TDoubleAr
// against a plain std::vector, and growing a vector one element at a time.
#include "foundation/DynamicArrays.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The three summing benchmarks fill their array with the same values before the timed loop, so
// their times differ only by the way of reading. The two writing benchmarks keep the writes inside
// the loop, and the rate of each benchmark is in elements.
constexpr int32_t N = 876000;

void BM_TDoubleAr_GetItemSum(benchmark::State& state)
{
    kx::TDoubleAr a(N);
    for (int32_t i = 0; i < N; ++i) a.SetItem(i, i * 0.25);
    for (auto _ : state) {
        double s = 0.0;
        for (int32_t i = 0; i < N; ++i) s += a.GetItem(i);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_TDoubleAr_GetItemSum);

void BM_TDoubleAr_Sum(benchmark::State& state)
{
    kx::TDoubleAr a(N);
    for (int32_t i = 0; i < N; ++i) a.SetItem(i, i * 0.25);
    for (auto _ : state) benchmark::DoNotOptimize(a.Sum());
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_TDoubleAr_Sum);

void BM_StdVector_Sum(benchmark::State& state)
{
    std::vector<double> v(N);
    for (int32_t i = 0; i < N; ++i) v[i] = i * 0.25;
    for (auto _ : state) {
        double s = 0.0;
        for (int32_t i = 0; i < N; ++i) s += v[i];
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_StdVector_Sum);

void BM_TDoubleAr_SetItem(benchmark::State& state)
{
    kx::TDoubleAr a(N);
    for (auto _ : state) {
        for (int32_t i = 0; i < N; ++i) a.SetItem(i, i * 0.5);
        // Nothing reads the array afterwards; this makes the compiler treat the stored values as
        // used, so that it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_TDoubleAr_SetItem);

void BM_TDoubleAr_GrowByAppending(benchmark::State& state)
{
    for (auto _ : state) {
        // A new array in each iteration, or only the first would grow. It starts with one element:
        // index 0 fits, and from index 1 on each write lands just past the end.
        kx::TDoubleAr a(1);
        for (int32_t i = 0; i < N; ++i) a.SetItem(i, i * 0.5);
        benchmark::DoNotOptimize(a.Count());
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_TDoubleAr_GrowByAppending);

}  // namespace
