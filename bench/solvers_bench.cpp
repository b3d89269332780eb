// The mixed-integer model of the engine's ten-unit reference plant (two CHPs, boilers,
// a heat pump and an electric boiler, a heat store with losses) for an hourly year and
// a month: building the model from the engine model and writing its LP file (to the
// temporary folder). The plant is built outside the timing; each case reports the
// model's size and the file's. Beside it the bridge's part of building a period's model
// that the engine plant has not: the current alternative, which the payment evaluations
// ask for, on a period's thread.
#include "document/KVMain.h"
#include "solvers/SolverCalc.h"
#include "tests/engine/EnginePlants.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using namespace kx;
using namespace kx::test;

// The reference plant with an electricity market the model can price: bought from a
// supply at the price plus a margin, sold to a dump at the price; fuel at its price.
TPlant SolverBenchPlant(int32_t N)
{
    TPlant p = NewPlant(N);
    TeEngSupply* buy = p.Eng->AddSupply(0, p.El, true, true, 0.0);
    TeEngDump* sell = p.Eng->AddDump(0, p.El, true, true, 0.0);
    for (int32_t k = 0; k <= N; ++k) {
        buy->SetCost(k, p.ElPriceOf[size_t(k)] + 8.0);
        sell->SetCost(k, -p.ElPriceOf[size_t(k)]);
    }
    AddHeatDemand(p, 0, 30.0);
    p.Eng->AddStorage(0, p.Heat, true, false, 120.0)->SetLoss(0.1, 0.3);
    AddChp(p, 0, QStringLiteral("CHP 1"), 12.0, 10.0, 26.0, 30.0, 0.5);
    AddChp(p, 0, QStringLiteral("CHP 2"), 8.0, 6.0, 17.0, 32.0, 0.5);
    AddBoiler(p, 0, QStringLiteral("Wood"), 6.0, 0.85, 22.0, 1.5);
    AddElectricHeater(p, 0, QStringLiteral("Heat pump"), 5.0, 3.2, 1.0);
    AddElectricHeater(p, 0, QStringLiteral("Electric boiler"), 10.0, 0.99);
    AddBoiler(p, 0, QStringLiteral("Boiler 1"), 15.0, 0.92, 35.0);
    AddBoiler(p, 0, QStringLiteral("Boiler 2"), 15.0, 0.90, 35.0);
    AddBoiler(p, 0, QStringLiteral("Boiler 3"), 10.0, 0.88, 38.0);
    AddBoiler(p, 0, QStringLiteral("Oil boiler"), 20.0, 0.85, 60.0);
    AddBoiler(p, 0, QStringLiteral("Peak boiler"), 30.0, 0.80, 80.0);
    for (const TPlantUnit& pu : p.Units) {
        TeEngECUEnergyTypeSpecific* gas = pu.Unit->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Gas));
        if (gas && gas->Input()) gas->Input()->SetStaticCost(pu.FuelPrice);
        for (int32_t k = 0; k <= N; ++k) pu.Unit->SetStartCost(k, 25.0);
    }
    return p;
}

void WriteSolverModel(benchmark::State& state, int32_t steps)
{
    int64_t variables = 0, rows = 0, bytes = 0;
    const QString file = QDir::temp().filePath(QStringLiteral("kx_solvers_bench-%1.lp").arg(steps));
    for (auto _ : state) {
        state.PauseTiming();
        TPlant p = SolverBenchPlant(steps);
        state.ResumeTiming();
        TKxSolverCalc calc(p.Eng.get(), solvEngCbc);
        calc.CreateModel();
        calc.WriteLp(file);
        state.PauseTiming();
        if (calc.InfeasibleInCreateModel()) state.SkipWithError("model marked infeasible");
        variables = calc.Variables().Count();
        rows = int64_t(calc.Constraints().size());
        bytes = QFileInfo(file).size();
        state.ResumeTiming();
    }
    QFile::remove(file);
    state.counters["variables"] = double(variables);
    state.counters["rows"] = double(rows);
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_SolverModelMonth(benchmark::State& state) { WriteSolverModel(state, 24 * 31 + 1); }
void BM_SolverModelYear(benchmark::State& state) { WriteSolverModel(state, 8760 + 1); }

BENCHMARK(BM_SolverModelMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolverModelYear)->Unit(benchmark::kMillisecond);

// The current alternative as the model build reads it, once per payment evaluation
// (968,474 times in the district-heating example's year on CBC), on a period's thread while
// the run holds its alternative: as the period's phase binds it to its thread, and as
// every call asked which thread it was on before ("ratio": the first over the second,
// measured side by side in each iteration).
void BM_CurrentAlternativeInAPeriod(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "kx_solvers_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    TKVMain alternative;
    SetCurrentKVMain(&alternative);
    HoldCurrentKVMainForRun(true, &alternative);
    constexpr int Calls = 1000000;
    double bound = 0, unbound = 0;
    for (auto _ : state) {
        std::thread period([&] {
            using TClock = std::chrono::steady_clock;
            const auto asked = [&] {
                const TClock::time_point t0 = TClock::now();
                for (int i = 0; i < Calls; ++i) benchmark::DoNotOptimize(CurrentKVMain());
                return std::chrono::duration<double, std::nano>(TClock::now() - t0).count() / Calls;
            };
            unbound += asked();
            const TThreadKVMainBinding binding(&alternative);
            bound += asked();
        });
        period.join();
    }
    HoldCurrentKVMainForRun(false);
    SetCurrentKVMain(nullptr);
    const double n = double(state.iterations());
    state.counters["bound_ns"] = bound / n;
    state.counters["unbound_ns"] = unbound / n;
    state.counters["ratio"] = unbound > 0 ? bound / unbound : 0;
}

BENCHMARK(BM_CurrentAlternativeInAPeriod)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
