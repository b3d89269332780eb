// The dispatch engine on its reference plants, for one month and one year of hourly
// steps: once with the journaled undo the engine uses, once with the whole-array
// snapshots of the tests' reference undo, so that the ratio shows in one run. Each
// case reports the time of one dispatch (the plant is built outside the timing), the
// trials, the node balances computed, the operating cost of the result and a
// fingerprint of every step result, which are the same for both undo forms. The ratio
// case runs the ten units' year with both forms in turn and reports their ratio; the
// sites' ratio case runs the ten units, two sites and a ring of five sites in turn.
#include "tests/engine/EnginePlants.h"
#include "tests/engine/SnapshotUndo.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>


namespace {

using namespace kx;
using namespace kx::test;

using TMakePlant = TPlant (*)(int32_t);

void RunDispatch(benchmark::State& state, TMakePlant make, int32_t steps, bool snapshot)
{
    double cost = 0.0;
    int64_t trials = 0;
    int64_t balances = 0;
    int64_t evaluations = 0;
    int64_t passes = 0;
    uint64_t fingerprint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TPlant p = make(steps);
        if (snapshot) p.Eng->UseUndoLogs(&NewSnapshotUndoLog);
        state.ResumeTiming();
        if (p.Eng->Calculate() != TCalculationStatus::csOK) state.SkipWithError("dispatch did not finish");
        state.PauseTiming();
        cost = DispatchCost(p, 1, steps);
        trials = p.Eng->Statistics().Trials;
        balances = p.Eng->Statistics().Balances;
        evaluations = p.Eng->Statistics().Evaluations;
        passes = p.Eng->Statistics().Passes;
        fingerprint = ResultFingerprint(*p.Eng);
        state.ResumeTiming();
    }
    state.counters["trials"] = double(trials);
    state.counters["balances"] = double(balances);
    state.counters["evaluations"] = double(evaluations);
    state.counters["passes"] = double(passes);
    state.counters["cost"] = cost;
    char label[32];
    std::snprintf(label, sizeof label, "results %016" PRIx64, fingerprint);
    state.SetLabel(label);
}

constexpr int32_t Month = 744;
constexpr int32_t Year = 8760;

TPlant TenUnits(int32_t N)
{
    return ReferencePlant(N);
}

TPlant TenUnitsMixedStore(int32_t N)
{
    return ReferencePlantContentLosses(N);
}

TPlant TenUnitsNoStore(int32_t N)
{
    return ReferencePlantNoStore(N);
}

TPlant TwoSites(int32_t N)
{
    return ReferenceTwoSitePlant(N);
}

TPlant RingOfFive(int32_t N)
{
    return ReferenceRingPlant(N);
}

// CPU time of this thread: the dispatch runs on one core, and a slice the machine gives
// to others does not count.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The ten units' year with both undo forms in turn, each iteration one of each, so that a
// shared machine's drift meets both: the ratio of the summed times, and whether the
// results were the same.
void BM_TenUnits_Year_Ratio(benchmark::State& state)
{
    double seconds[2] = {0.0, 0.0};
    uint64_t fingerprint[2] = {0, 0};
    bool same = true;
    for (auto _ : state) {
        for (const bool snapshot : {false, true}) {
            TPlant p = TenUnits(Year);
            if (snapshot) p.Eng->UseUndoLogs(&NewSnapshotUndoLog);
            const double t0 = ThreadSeconds();
            if (p.Eng->Calculate() != TCalculationStatus::csOK) state.SkipWithError("dispatch did not finish");
            seconds[snapshot] += ThreadSeconds() - t0;
            fingerprint[snapshot] = ResultFingerprint(*p.Eng);
        }
        same = same && fingerprint[0] == fingerprint[1];
    }
    const double n = double(state.iterations());
    state.counters["journal_ms"] = 1000.0 * seconds[0] / n;
    state.counters["snapshot_ms"] = 1000.0 * seconds[1] / n;
    state.counters["ratio"] = seconds[0] > 0.0 ? seconds[1] / seconds[0] : 0.0;
    char label[48];
    std::snprintf(label, sizeof label, "results %016" PRIx64 " %s", fingerprint[0], same ? "same" : "DIFFER");
    state.SetLabel(label);
}

// The networks of sites against the ten units' year: the ten units at one site, the two
// sites and the ring of five in turn in each iteration (so that a shared machine's drift
// meets all three), the thread CPU time of each and the ratios of the networks to the
// ten units. A network's year should take at most three times the ten units' one.
void BM_Sites_Year_Ratio(benchmark::State& state)
{
    constexpr TMakePlant plants[] = {&TenUnits, &TwoSites, &RingOfFive};
    double seconds[3] = {0.0, 0.0, 0.0};
    uint64_t fingerprint[3] = {0, 0, 0};
    int64_t balances[3] = {0, 0, 0};
    for (auto _ : state) {
        for (size_t i = 0; i < 3; ++i) {
            TPlant p = plants[i](Year);
            const double t0 = ThreadSeconds();
            if (p.Eng->Calculate() != TCalculationStatus::csOK) state.SkipWithError("dispatch did not finish");
            seconds[i] += ThreadSeconds() - t0;
            fingerprint[i] = ResultFingerprint(*p.Eng);
            balances[i] = p.Eng->Statistics().Balances;
        }
    }
    const double n = double(state.iterations());
    state.counters["ten_units_ms"] = 1000.0 * seconds[0] / n;
    state.counters["two_sites_ms"] = 1000.0 * seconds[1] / n;
    state.counters["ring_ms"] = 1000.0 * seconds[2] / n;
    state.counters["two_sites_ratio"] = seconds[0] > 0.0 ? seconds[1] / seconds[0] : 0.0;
    state.counters["ring_ratio"] = seconds[0] > 0.0 ? seconds[2] / seconds[0] : 0.0;
    state.counters["two_sites_balances"] = double(balances[1]);
    state.counters["ring_balances"] = double(balances[2]);
    char label[96];
    std::snprintf(label, sizeof label, "results %016" PRIx64 " %016" PRIx64 " %016" PRIx64, fingerprint[0],
                  fingerprint[1], fingerprint[2]);
    state.SetLabel(label);
}

void BM_TenUnits_Month_Journal(benchmark::State& s) { RunDispatch(s, &TenUnits, Month, false); }
void BM_TenUnits_Month_Snapshot(benchmark::State& s) { RunDispatch(s, &TenUnits, Month, true); }
void BM_TenUnits_Year_Journal(benchmark::State& s) { RunDispatch(s, &TenUnits, Year, false); }
void BM_TenUnits_Year_Snapshot(benchmark::State& s) { RunDispatch(s, &TenUnits, Year, true); }
void BM_TwoSites_Month_Journal(benchmark::State& s) { RunDispatch(s, &TwoSites, Month, false); }
void BM_TwoSites_Month_Snapshot(benchmark::State& s) { RunDispatch(s, &TwoSites, Month, true); }
void BM_TwoSites_Year_Journal(benchmark::State& s) { RunDispatch(s, &TwoSites, Year, false); }
void BM_TwoSites_Year_Snapshot(benchmark::State& s) { RunDispatch(s, &TwoSites, Year, true); }
void BM_Ring_Month_Journal(benchmark::State& s) { RunDispatch(s, &RingOfFive, Month, false); }
void BM_Ring_Year_Journal(benchmark::State& s) { RunDispatch(s, &RingOfFive, Year, false); }
void BM_TenUnitsNoStore_Year_Journal(benchmark::State& s) { RunDispatch(s, &TenUnitsNoStore, Year, false); }
void BM_TenUnitsNoStore_Year_Snapshot(benchmark::State& s) { RunDispatch(s, &TenUnitsNoStore, Year, true); }
void BM_TenUnitsContentLosses_Month_Journal(benchmark::State& s) { RunDispatch(s, &TenUnitsMixedStore, Month, false); }
void BM_TenUnitsContentLosses_Year_Journal(benchmark::State& s) { RunDispatch(s, &TenUnitsMixedStore, Year, false); }

BENCHMARK(BM_TenUnits_Month_Journal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenUnits_Month_Snapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenUnits_Year_Journal)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenUnits_Year_Snapshot)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TwoSites_Month_Journal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoSites_Month_Snapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoSites_Year_Journal)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TwoSites_Year_Snapshot)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ring_Month_Journal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ring_Year_Journal)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenUnitsNoStore_Year_Journal)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenUnitsNoStore_Year_Snapshot)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenUnitsContentLosses_Month_Journal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenUnitsContentLosses_Year_Journal)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenUnits_Year_Ratio)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sites_Year_Ratio)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
