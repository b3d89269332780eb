// A planner's ten-year study with stores through the program's calculation: the two-site
// example (heat pump and gas boiler at site 1, gas and electric boiler at site 2, the heat
// line), a heat store at each site that starts every year empty and is wanted empty at
// its end, 15-minute steps, monthly optimisation with the contents passed from month to
// month (the project's defaults). Each year's first month starts from the stores' given
// content, so the years need not wait for one another; the months of a year do.
// Measured in the same run: the calculation in turn on one thread and in parallel on eight
// of the processors (the run's threads take the CPU mask of the thread that starts it),
// after an unmeasured run in turn that faults in the results' memory. Counters: both
// times, their ratio (speedup_8), the periods. KX_BENCH_YEARS gives another number of
// years, KX_BENCH_STEP_MINUTES another step.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataRegister.h"
#include "document/Setting.h"
#include "examples/PlantBuilding.h"
#include "examples/TwoSitePlant.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SitesDataCalc.h"
#include "tests/app/StartedProgram.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"
#include "bench/StartedProgramBench.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sched.h>

namespace {

using namespace kx;

int EnvInt(const char* Name, int Default)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(Name, &ok);
    return ok && v > 0 ? v : Default;
}

const int Years = EnvInt("KX_BENCH_YEARS", 10);
const int StepMinutes = EnvInt("KX_BENCH_STEP_MINUTES", 15);
constexpr double StoreCapacity = 40;  // MWh at each site

struct TProgram : bench::TStartedProgram {
    TProgram()
    {
        if (!Alt) return;
        examples::BuildTwoSitePlant(*Alt, {});
        TSitesDataCalc* sites = GetSitesDataCalc();
        if (!sites || sites->SiteListCount() != 2) return;
        for (int32_t s = 0; s < 2; ++s) examples::AddHeatStore(*Alt, sites->GetSiteData(s)->UniqueID(), StoreCapacity, 0);
        TEnergyPlantCalc* units = GetEnergyPlantCalc();
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
            units->GetProdUnit(u)->State0()->SetAllowedStorage(kHeatFuelID, true);
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(*Alt, ridExtCondCalc).BaseData());
        if (!ext) return;
        ext->SetCalcEnd(IncMonth(ext->GetCalcStart(), 12 * Years));
        TProjectID& id = *GetProjectIDCalc()->GetData();
        id.SetCalcPeriodLengthMinutes(StepMinutes);
        id.SetTransferInMonthCalc(true);
        Alt->RootDataRegister().UpdateInternalData(0, 0);
        Ok = true;
    }

    // One calculation: the wall time in seconds, or a negative value when it failed.
    double Calculate(bool Threading)
    {
        Settings()->Threading = Threading;
        return TimedCalculate();
    }
};

TProgram* Program = nullptr;

// Narrows the calling thread to the first Count processors of its mask while it lives.
class TProcessorsScope {
public:
    explicit TProcessorsScope(int Count)
    {
        CPU_ZERO(&FOld);
        if (sched_getaffinity(0, sizeof(FOld), &FOld) != 0 || CPU_COUNT(&FOld) <= Count) return;
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < Count; ++cpu)
            if (CPU_ISSET(cpu, &FOld)) {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        FNarrowed = sched_setaffinity(0, sizeof(fewer), &fewer) == 0;
    }
    ~TProcessorsScope()
    {
        if (FNarrowed) sched_setaffinity(0, sizeof(FOld), &FOld);
    }

private:
    cpu_set_t FOld;
    bool FNarrowed = false;
};

void BM_TwoSitesTenYearsWithStores_Ratio(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    static const double warm = Program->Calculate(false);
    if (warm < 0) {
        state.SkipWithError("the calculation failed");
        return;
    }
    double inTurn = 0, eight = 0;
    for (auto _ : state) {
        const double a = Program->Calculate(false);
        double b = -1;
        {
            const TProcessorsScope scope(8);
            b = Program->Calculate(true);
        }
        if (a < 0 || b < 0) {
            state.SkipWithError("the calculation failed");
            return;
        }
        inTurn += a;
        eight += b;
    }
    const double n = double(state.iterations());
    state.counters["years"] = Years;
    state.counters["step_minutes"] = StepMinutes;
    state.counters["first_run_s"] = warm;
    state.counters["one_thread_s"] = inTurn / n;
    state.counters["eight_cores_s"] = eight / n;
    state.counters["speedup_8"] = eight > 0 ? inTurn / eight : 0;
}
BENCHMARK(BM_TwoSitesTenYearsWithStores_Ratio)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return kx::bench::RunStartedProgramBenchmarks(argc, argv, Program);
}
