// Date arithmetic in the shape of a calculation run: 100 years of hourly steps.
#include "platform/rtl/DateUtils.h"

#include <benchmark/benchmark.h>

namespace {

// Two benchmarks cover the 876,600 hours (36,525 days of 24) from 2000 to the end of 2099: one
// steps a date hour by hour and takes each apart, the other builds dates from their parts.
constexpr int HoursOf100Years = 876600;

void BM_IncHourAndDecode(benchmark::State& state)
{
    for (auto _ : state) {
        kx::TDateTime t = kx::EncodeDate(2000, 1, 1);
        int64_t sum = 0;
        for (int i = 0; i < HoursOf100Years; ++i) {
            t = kx::IncHour(t);
            uint16_t y, m, d, h, n, s, z;
            kx::DecodeDateTime(t, y, m, d, h, n, s, z);
            sum += y + m + d + h;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * HoursOf100Years);
}
BENCHMARK(BM_IncHourAndDecode)->Unit(benchmark::kMillisecond);

void BM_EncodeDateTime(benchmark::State& state)
{
    for (auto _ : state) {
        double sum = 0;
        // The day stays within 1 to 28, so it exists in every month; the last i, 876,599, still
        // gives the year 2099.
        for (int i = 0; i < HoursOf100Years; ++i)
            sum += kx::EncodeDateTime(2000 + i / 8766, 1 + i % 12, 1 + i % 28, i % 24, 0, 0, 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * HoursOf100Years);
}
BENCHMARK(BM_EncodeDateTime)->Unit(benchmark::kMillisecond);

}  // namespace
