// A new project's calculation through the mixed-integer path with HiGHS (WebAssembly
// under node, the launcher build/program/highs): a gas boiler of 8 MW and a CHP unit of
// 3 MW heat and 2.5 MW power on an hourly spot market for 20,000 MWh of heat a year
// spread evenly, one year of hourly steps in monthly optimisation periods, so 12 solves
// in turn. Measured against the same plant by the priority path in the same run.
// Counters (seconds, and ratios to the priority path):
//   priority_s            the priority path (the reference)
//   highs_cold_s          HiGHS with no solver server running (the first calculation)
//   highs_warm_s          HiGHS with the server of the calculation before still warm
//   highs_fresh_s         HiGHS with a node process per solve (KX_HIGHS_NO_SERVER=1)
//   *_ratio               each against priority_s
#include "calcrun/KVCalculation.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataRegister.h"
#include "examples/PlantBuilding.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/StartedProgram.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "bench/StartedProgramBench.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace kx;

void BuildSmallHighsPlant(TKVMain& Alt)
{
    const examples::TPlantYear year = examples::PlantYear(2025);
    const TExtCondWeather& spot = examples::StartPlantProject(Alt, year);
    const uint32_t site = examples::FirstSiteId(Alt);
    auto& gas = examples::NewItem<TFuels>(Alt, examples::Node(Alt, ridFuelDataCalc), 0, "TFuels",
                                          examples::plant::Gas);
    const double hours = double(year.Spot.size());
    examples::AddHeatDemand(Alt, year.Start, site, QStringLiteral("Town"),
                            std::vector<double>(year.Spot.size(), 20000.0 / hours));
    const TPriorityPeriods& market = examples::AddSpotMarket(Alt, spot);
    examples::AddUnit(Alt, site, puBoiler, QStringLiteral("Boiler"), examples::plant::Gas, gas.UniqueID(), 8 / 0.92, 8,
                      [](TEnergyPlant&, TPowerCurve&) {});
    TEnergyPlant& chp = examples::AddUnit(Alt, site, puCHP, QStringLiteral("CHP"), examples::plant::Gas,
                                          gas.UniqueID(), 5.5 / 0.88, 3, [](TEnergyPlant&, TPowerCurve& pc) {
                                              examples::AddCurveEntry(pc, QStringLiteral("Electricity"), 0, 2.5);
                                              pc.SetColumnValue(pvElProd, 2.5f);
                                          });
    chp.SetElectricityMarketID(market.UniqueID());
    examples::DefaultStrategy(Alt);
    examples::AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                         QStringLiteral("Output(CHP;Electricity)"), 1, examples::plant::Spot + QStringLiteral("(_)"));
    examples::AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
                         QStringLiteral("Input(CHP;Boiler;Gas)"), 35, QString());
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

// The solver servers' folder of this run (the launcher's XDG_RUNTIME_DIR).
QTemporaryDir* Runtime = nullptr;

// Ends the server of this run, so that the next calculation starts one.
void EndServer()
{
    const QDir dir(Runtime->path() + QStringLiteral("/kalorimax-highs"));
    for (const QString& name : dir.entryList({QStringLiteral("highs-*")}, QDir::System | QDir::Files)) {
        if (name.contains(QLatin1Char('.'))) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            ucred peer{};
            socklen_t size = sizeof peer;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0) kill(peer.pid, SIGKILL);
        }
        close(fd);
        QFile::remove(dir.filePath(name));
    }
}

struct TProgram : bench::TStartedProgram {
    TProgram()
    {
        if (!Alt) return;
        BuildSmallHighsPlant(*Alt);
        // The launcher as the build places it beside the program.
        SetHiGHSLocalPath(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../program/highs")));
        Ok = true;
    }

    // One calculation by the priority path or by HiGHS: seconds, negative on failure.
    double Calculate(bool Highs)
    {
        SetCurrentKVMain(Alt);
        GetProjectIDCalc()->GetData()->SetUseMilpSolver(Highs);
        if (Highs) GetProjectIDCalc()->GetData()->SetSolverEngine(solvEngHiGHS);
        return TimedCalculate();
    }
};

TProgram* Program = nullptr;

void BM_HighsMonthlyPlant_Ratio(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    double priority = 0, cold = 0, warm = 0, fresh = 0;
    for (auto _ : state) {
        const double p = Program->Calculate(false);
        EndServer();
        const double c = Program->Calculate(true);
        const double w = Program->Calculate(true);
        qputenv("KX_HIGHS_NO_SERVER", "1");
        const double f = Program->Calculate(true);
        qunsetenv("KX_HIGHS_NO_SERVER");
        if (p < 0 || c < 0 || w < 0 || f < 0) {
            state.SkipWithError("the calculation failed");
            return;
        }
        priority += p;
        cold += c;
        warm += w;
        fresh += f;
    }
    const double n = double(state.iterations());
    state.counters["priority_s"] = priority / n;
    state.counters["highs_cold_s"] = cold / n;
    state.counters["highs_warm_s"] = warm / n;
    state.counters["highs_fresh_s"] = fresh / n;
    state.counters["cold_ratio"] = priority > 0 ? cold / priority : 0;
    state.counters["warm_ratio"] = priority > 0 ? warm / priority : 0;
    state.counters["fresh_ratio"] = priority > 0 ? fresh / priority : 0;
}
// The host's own load moves a run by a tenth and more: the median of three is the figure.
BENCHMARK(BM_HighsMonthlyPlant_Ratio)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir runtime;
    if (!runtime.isValid()) return 1;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    Runtime = &runtime;
    const int code = kx::bench::RunStartedProgramBenchmarks(argc, argv, Program);
    EndServer();
    return code;
}
