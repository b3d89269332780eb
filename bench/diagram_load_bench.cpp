// Making the plant diagram of a project of 500 components and 1,000 lines as a load
// does (the program started offscreen): the graphical controller's creation of every
// component over the data tree, then the lines it derives from the carriers (20 units
// feeding 50 heat demands, and 430 demands of a carrier nobody gives). The counter
// vs_plain_scene is that time over drawing the same 500 symbols and 1,000 lines
// directly on a diagram scene, measured in the same run: what deriving the diagram
// from the data adds to drawing it.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "diagram/GraphicalController.h"
#include "diagram/ui/DiagramScene.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "examples/PlantBuilding.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "tests/app/StartedProgram.h"
#include "units/EnergyPlant.h"
#include "bench/StartedProgramBench.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {
using namespace kx;
using TClock = std::chrono::steady_clock;

constexpr int Units = 20, HeatDemands = 50, OtherDemands = 430;

struct TProgram : bench::TStartedProgram {
    TProgram()
    {
        if (!Alt) return;
        SetCurrentKVMain(Alt);
        examples::StartPlantProject(*Alt, examples::PlantYear(2025));
        const uint32_t site = examples::FirstSiteId(*Alt);
        const uint32_t gas =
            examples::NewItem<TFuels>(*Alt, examples::Node(*Alt, 400), 0, "TFuels", QStringLiteral("Gas")).UniqueID();
        for (int k = 0; k < Units; ++k)
            examples::AddUnit(*Alt, site, puBoiler, QStringLiteral("Boiler %1").arg(k), QStringLiteral("Gas"), gas, 1.1,
                              1.0, nullptr);
        const std::vector<double> hours(24, 1.0);
        for (int k = 0; k < HeatDemands + OtherDemands; ++k) {
            TDemandData& d = examples::AddHeatDemand(*Alt, EncodeDate(2025, 1, 1), site,
                                                     QStringLiteral("Demand %1").arg(k), hours);
            if (k >= HeatDemands) d.SetFuelId(kCoolingFuelID);
        }
    }
};
TProgram* Program = nullptr;

// The same number of symbols and lines drawn straight on a scene.
double PlainSceneSeconds()
{
    const auto t0 = TClock::now();
    {
        TDiagramScene scene;
        std::vector<std::unique_ptr<TGraphicalComponent>> comps;
        std::vector<std::unique_ptr<TGraphicalConnection>> lines;
        for (int i = 0; i < Units + HeatDemands + OtherDemands; ++i) {
            comps.push_back(std::make_unique<TGraphicalComponent>());
            comps.back()->SetUnitType(i < Units ? gutECU : gutDemand);
            comps.back()->SetLeft(i < Units ? 270 : 770);
            comps.back()->SetTop(40 + 124 * (i % 100));
            scene.AddComponent(comps.back().get());
        }
        for (int u = 0; u < Units; ++u)
            for (int d = 0; d < HeatDemands; ++d) {
                lines.push_back(std::make_unique<TGraphicalConnection>());
                lines.back()->SetStartComponent(comps[size_t(u)].get());
                lines.back()->SetEndComponent(comps[size_t(Units + d)].get());
                scene.AddConnection(lines.back().get());
            }
        scene.ApplyPendingResizes();
        lines.clear();
        for (auto& c : comps) c->SetRegistrator(nullptr);
    }
    return std::chrono::duration<double>(TClock::now() - t0).count();
}

void BM_DiagramOfAProject(benchmark::State& State)
{
    if (!Program || !Program->Alt) {
        State.SkipWithError("the program did not start");
        return;
    }
    TGraphicalController& gc = AddGraphicalController(*Program->Alt);
    double controller = 0, plain = 0;
    int lines = 0, components = 0;
    for (auto _ : State) {
        const auto t0 = TClock::now();
        // The load's order: forms freed, every node's components, every node's lines.
        for (int32_t i = 0; i < Program->Alt->Root().Count(); ++i) Program->Alt->Root().Items(i).ClearGraphical();
        gc.BeforeLoad();
        gc.CreateDiagram();
        gc.AfterLoad();
        controller += std::chrono::duration<double>(TClock::now() - t0).count();
        State.PauseTiming();
        plain += PlainSceneSeconds();
        const TGraphicalPresenter* f = gc.GetPresenterFormBySiteId(examples::FirstSiteId(*Program->Alt));
        components = f ? f->GetNumberOfComponents() : 0;
        lines = f ? f->GetNumberOfConnections() : 0;
        State.ResumeTiming();
    }
    State.counters["components"] = components;
    State.counters["lines"] = lines;
    State.counters["vs_plain_scene"] = plain > 0 ? controller / plain : 0;
}
BENCHMARK(BM_DiagramOfAProject)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return kx::bench::RunStartedProgramBenchmarks(argc, argv, Program);
}
