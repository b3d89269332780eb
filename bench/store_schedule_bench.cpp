// The priority path's schedule of a heat store with charging limits: the district-heating
// example with its 40 MWh store (without and with its losses), calculated for one year
// through the program's calculation (the program started offscreen) with the store's
// charging limits on
// (10 MW inlet and outlet, the schedule) and, in the same run just before, off (the same
// store on the site's heat node), at hourly and at 15-minute steps. Counters: both times,
// their ratio, each run's time per calculated step (the same at both step lengths when
// the time grows as the steps do), and each run's model building (the schedule is part
// of it) and solve (the engine). BM_StoreSchedule_Growth: the same plant with one to three
// such stores (the second and third of 20 MWh, 3 MW) at both step lengths, each against
// the same stores on the heat node, and its time per step and store against one store
// hourly measured in the same iteration (1 where the time grows as steps and stores do).
// BM_StoreSchedule_Joint: two and three such stores, the further ones at 85 % each way
// (planned together by the site's joint programme), against the heat node.
#include "app/CalcBridgeRegistry.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataRegister.h"
#include "document/Setting.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "tests/app/StartedProgram.h"
#include "sites/EnergyCarrierIds.h"
#include "units/StStorageFuelData.h"
#include "bench/StartedProgramBench.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using namespace kx;
using TClock = std::chrono::steady_clock;

int64_t NsSince(TClock::time_point From)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now() - From).count();
}

// The time of the model building and of the solve, summed over the periods.
struct TPhaseSums {
    int64_t BuildNs = 0, SolveNs = 0;
};

class TTimedBridge : public TCalcPeriodBridge {
public:
    TTimedBridge(std::unique_ptr<TCalcPeriodBridge> Real, TPhaseSums& Sums) : FReal(std::move(Real)), FSums(Sums) {}
    void BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        const auto t0 = TClock::now();
        FReal->BuildModel(Period, Context);
        FSums.BuildNs += NsSince(t0);
    }
    TCalculationStatus Solve(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        const auto t0 = TClock::now();
        const TCalculationStatus s = FReal->Solve(Period, Context);
        FSums.SolveNs += NsSince(t0);
        return s;
    }
    void PrepareCollation(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        FReal->PrepareCollation(Period, Context);
    }
    void Collate(const TEngCalcData& Period, TeEngDataCalcContext& Context) override { FReal->Collate(Period, Context); }

private:
    std::unique_ptr<TCalcPeriodBridge> FReal;
    TPhaseSums& FSums;
};

struct TProgram : bench::TStartedProgram {
    TStStorageFuelData* Store = nullptr;

    TProgram()
    {
        if (!Alt) return;
        examples::TDistrictHeatingOptions o;
        o.WithStore = true;
        o.StoreChargePower = 10;
        examples::BuildDistrictHeatingPlant(*Alt, o);
        TKVSubData& stores = examples::Node(*Alt, ridStorageDataCalc);
        for (int32_t i = 0; i < stores.SubData().Count() && !Store; ++i)
            Store = dynamic_cast<TStStorageFuelData*>(stores.SubData().Items(i).BaseData());
        // The losses a run may switch on: at full and at empty storage (MW).
        if (Store) {
            Store->SetFormularFullStorage(QStringLiteral("0.05"));
            Store->SetFormularEmptyStorage(QStringLiteral("0.02"));
        }
        // The coarse series' note on a 15-minute step is a warning the run does not need.
        GetProjectIDCalc()->GetData()->SetWarnTimeStepResolution(false);
        Ok = Store != nullptr;
    }

    // The example's store and Count - 1 more beside it, made as the storage list's "New"
    // makes a store and typed as its editor takes them (their inlet and outlet at
    // Efficiency %).
    void SetStoreCount(int Count, double Efficiency = 95)
    {
        TKVSubData& stores = examples::Node(*Alt, ridStorageDataCalc);
        for (int32_t i = stores.SubData().Count() - 1; i >= 0; --i)
            if (stores.SubData().Items(i).BaseData() != Store) stores.SubData().Delete(i);
        for (int k = 2; k <= Count; ++k) {
            auto& s = examples::NewItem<TStStorageFuelData>(*Alt, stores, 0, "TStStorageFuelData",
                                                            QStringLiteral("Store %1").arg(k));
            s.SetSiteID(Store->GetSiteID());
            s.SetFuelId(kHeatFuelID);
            s.SetMaxCapacity(20);
            s.SetPrimoStorage(0);
            s.SetInletCapacityEx(QStringLiteral("3"));
            s.SetOutletCapacityEx(QStringLiteral("3"));
            s.SetInletEfficiency(Efficiency);
            s.SetOutletEfficiency(Efficiency);
        }
    }

    // One calculation in turn with the store's charging limits on or off at the step
    // length, with or without the store's losses: the wall time in seconds, or a
    // negative value when it failed.
    double Calculate(bool ChargingLimits, int StepMinutes, bool Losses, TPhaseSums& Sums)
    {
        Settings()->Threading = false;
        TKVMain* alt = Alt;
        SetCalcPeriodBridgeFactory([alt, &Sums](const TEngCalcData& Period) -> std::unique_ptr<TCalcPeriodBridge> {
            return std::make_unique<TTimedBridge>(MakeEngDataCalcBridgeFactory(alt)(Period), Sums);
        });
        TKVSubData& stores = examples::Node(*Alt, ridStorageDataCalc);
        for (int32_t i = 0; i < stores.SubData().Count(); ++i)
            if (auto* s = dynamic_cast<TStStorageFuelData*>(stores.SubData().Items(i).BaseData())) {
                s->SetUseCharging(ChargingLimits);
                s->SetIncludeLoss(Losses && s == Store);
            }
        GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(StepMinutes);
        Alt->RootDataRegister().UpdateInternalData(0, 0);
        const double seconds = TimedCalculate();
        SetCalcPeriodBridgeFactory(EngineDataBridgeFactory());
        return seconds;
    }
};

TProgram* Program = nullptr;

void BM_ChargingLimitedStore_Ratio(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    const int minutes = int(state.range(0));
    const bool losses = state.range(1) != 0;
    double node = 0, limited = 0;
    TPhaseSums sums[2];
    for (auto _ : state) {
        const double a = Program->Calculate(false, minutes, losses, sums[0]);
        const double b = Program->Calculate(true, minutes, losses, sums[1]);
        if (a < 0 || b < 0) {
            state.SkipWithError("the calculation failed");
            return;
        }
        node += a;
        limited += b;
    }
    Program->SetStoreCount(1);
    const double n = double(state.iterations());
    const double steps = 365.0 * 24 * 60 / minutes;
    state.counters["heat_node_s"] = node / n;
    state.counters["charging_limited_s"] = limited / n;
    state.counters["ratio"] = node > 0 ? limited / node : 0;
    state.counters["charging_limited_us_per_step"] = 1e6 * limited / n / steps;
    state.counters["heat_node_us_per_step"] = 1e6 * node / n / steps;
    state.counters["heat_node_build_s"] = 1e-9 * double(sums[0].BuildNs) / n;
    state.counters["heat_node_solve_s"] = 1e-9 * double(sums[0].SolveNs) / n;
    state.counters["charging_limited_build_s"] = 1e-9 * double(sums[1].BuildNs) / n;
    state.counters["charging_limited_solve_s"] = 1e-9 * double(sums[1].SolveNs) / n;
}
// Hourly and at 15-minute steps, without and with the store's losses (0.05 MW at full,
// 0.02 MW at empty storage); the median of three repetitions is the figure.
BENCHMARK(BM_ChargingLimitedStore_Ratio)
    ->Args({60, 0})
    ->Args({15, 0})
    ->Args({60, 1})
    ->Args({15, 1})
    ->ArgNames({"step_minutes", "losses"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->UseRealTime();

// The example's store and state.range(1) - 1 more (their inlets and outlets at
// Efficiency %) at state.range(0) minutes, each iteration one store hourly as the
// reference, then the stores on the heat node, then with charging limits.
void StoreScheduleGrowth(benchmark::State& state, double Efficiency)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    const int minutes = int(state.range(0));
    const int count = int(state.range(1));
    double reference = 0, node = 0, limited = 0;
    TPhaseSums sums[3];
    for (auto _ : state) {
        Program->SetStoreCount(1);
        const double r = Program->Calculate(true, 60, false, sums[0]);
        Program->SetStoreCount(count, Efficiency);
        const double a = Program->Calculate(false, minutes, false, sums[1]);
        const double b = Program->Calculate(true, minutes, false, sums[2]);
        if (r < 0 || a < 0 || b < 0) {
            state.SkipWithError("the calculation failed");
            return;
        }
        reference += r;
        node += a;
        limited += b;
    }
    Program->SetStoreCount(1);
    const double n = double(state.iterations());
    const double steps = 365.0 * 24 * 60 / minutes, hours = 365.0 * 24;
    state.counters["one_store_hourly_s"] = reference / n;
    state.counters["heat_node_s"] = node / n;
    state.counters["charging_limited_s"] = limited / n;
    state.counters["ratio"] = node > 0 ? limited / node : 0;
    // The time per step and store against one store's hourly: 1 for a linear growth.
    state.counters["per_step_and_store_vs_one_hourly"] =
        reference > 0 ? (limited / (steps * count)) / (reference / hours) : 0;
    state.counters["charging_limited_build_s"] = 1e-9 * double(sums[2].BuildNs) / n;
}

void BM_StoreSchedule_Growth(benchmark::State& state)
{
    StoreScheduleGrowth(state, 95);
}
// One, two and three stores hourly and at 15-minute steps; the median of three
// repetitions is the figure.
BENCHMARK(BM_StoreSchedule_Growth)
    ->ArgsProduct({{60, 15}, {1, 2, 3}})
    ->ArgNames({"step_minutes", "stores"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->UseRealTime();

// The same growth with the further stores at 85 % each way, unlike the example's 95 %:
// the site's stores are then planned together by one linear programme.
void BM_StoreSchedule_Joint(benchmark::State& state)
{
    StoreScheduleGrowth(state, 85);
}
BENCHMARK(BM_StoreSchedule_Joint)
    ->ArgsProduct({{60, 15}, {2, 3}})
    ->ArgNames({"step_minutes", "stores"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return kx::bench::RunStartedProgramBenchmarks(argc, argv, Program);
}
