// The simulated trading of a month against the same month calculated once in the market
// module: the district-heating plant with its store on the spot market, January in hourly
// steps (the program started offscreen). The walk calculates every step's optimisation
// window three times and the whole month once at its end. Counters: the two times and
// their ratio. KX_BENCH_DAYS gives another length (a profile of a shorter walk);
// KX_BENCH_LOOKAHEAD the days the walk's windows look ahead (1 by default; a window
// reaches at least to tomorrow's end, the day the day-ahead trade bids for).
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "timeseries/ExtCondData.h"
#include "trading/kMarktCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "bench/StartedProgramBench.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace kx;
using TClock = std::chrono::steady_clock;

int EnvInt(const char* Name, int Default)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(Name, &ok);
    return ok && v > 0 ? v : Default;
}

struct TProgram : bench::TStartedProgram {
    TProgram()
    {
        if (!Alt) return;
        examples::TDistrictHeatingOptions o;
        o.WithStore = true;
        examples::BuildDistrictHeatingPlant(*Alt, o);
        SetCurrentKVMain(Alt);
        GetProjectIDCalc()->GetData()->SetMarketModuleSelected(true);
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(*Alt, ridExtCondCalc).BaseData());
        const TDateTime start = EncodeDate(examples::dh::Year, 1, 1);
        ext->SetCalcStart(start);
        ext->SetCalcEnd(start + EnvInt("KX_BENCH_DAYS", 31));
        examples::DefaultStrategy(*Alt).SetOptiDaysAhead(EnvInt("KX_BENCH_LOOKAHEAD", 1));
        Alt->RootDataRegister().UpdateInternalData(0, 0);
        // The market module trades the spot market in hours.
        GetMarketsCalc()->GetData(mmtWholesale, 0)->SetTimeIntervalOfMarketMinutes(60);
        TEnergyPlantCalc& pc = *GetEnergyPlantCalc();
        for (int32_t i = 0; i < pc.ProductionUnitCount(); ++i)
            if (pc.GetProdUnit(i)->GetDataName() == examples::dh::Boiler)
                pc.GetProdUnit(i)->SetUseInBoilerSubstitutionKaloriMarkt(true);
        Ok = true;
    }
};

TProgram* Program = nullptr;

double SecondsSince(TClock::time_point T0)
{
    return std::chrono::duration<double>(TClock::now() - T0).count();
}

void BM_SimulatedMonth_Ratio(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    double once = 0, walked = 0;
    for (auto _ : state) {
        SetCurrentKVMain(Program->Alt);
        auto t0 = TClock::now();
        const bool a = Program->Alt->Calculate();
        once += SecondsSince(t0);
        t0 = TClock::now();
        // As the main window's "Stepping" runs it (its ribbon laid out after the walk).
        MainFormServices().RunTradingStepping(*Program->Form);
        const bool b = GetKMarktCalc().FActualAbsStepNdx == GetKMarktCalc().AnaEndNdx;
        walked += SecondsSince(t0);
        if (!a || !b) {
            state.SkipWithError("a calculation failed");
            return;
        }
    }
    const double n = double(state.iterations());
    state.counters["calculated_s"] = once / n;
    state.counters["simulated_s"] = walked / n;
    state.counters["ratio"] = once > 0 ? walked / once : 0;
    state.counters["steps"] = GetKMarktCalc().AnaEndNdx;
}
BENCHMARK(BM_SimulatedMonth_Ratio)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return kx::bench::RunStartedProgramBenchmarks(argc, argv, Program);
}
