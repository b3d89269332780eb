// The priority calculation of the operation-strategy editor (run on every month choice
// and slider move) for a plant of 40 units on three wholesale markets of five tariff
// periods each, in the started program (offscreen): CalcPriorities, which builds the
// payments' formula objects and the units' price lines anew on each call, against the
// markets' net-production-cost pass alone on formula objects built once (the
// reference). Counter: vs_npc_pass, the time of one CalcPriorities over the reference.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "tests/app/StartedProgram.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StrategyPriorities.h"
#include "units/UnitsServices.h"
#include "bench/StartedProgramBench.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using namespace kx;
using TClock = std::chrono::steady_clock;

constexpr int Units = 40;
const QStringList Periods = {"P1", "P2", "P3", "P4", "P5"};

struct TProgram : bench::TStartedProgram {
    TProgram()
    {
        if (!Alt) return;
        examples::BuildDistrictHeatingPlant(*Alt, {});
        const TFuelDataCalc* fuels = GetFuelDataCalc();
        const uint32_t gas = fuels ? fuels->DataNameToUid(examples::plant::Gas) : 0;
        // Three wholesale markets of five tariff periods: the plant's spot market and two
        // tariff markets.
        std::vector<TPriorityPeriods*> markets;
        TKVSubData& node = examples::Node(*Alt, ridPriorityPeriodsCalc);
        for (int32_t i = 0; i < node.SubData().Count(); ++i)
            if (auto* m = dynamic_cast<TPriorityPeriods*>(node.SubData().Items(i).BaseData())) markets.push_back(m);
        for (int k = 0; k < 2; ++k) {
            auto& m = examples::NewItem<TPriorityPeriods>(*Alt, node, int32_t(kElectricityFuelID), "TPriorityPeriods",
                                                          QStringLiteral("Tariff %1").arg(k + 1));
            m.SetMainMarketType(mmtWholesale);
            m.SetMarketType(mtFixedTariffsAuto);
            markets.push_back(&m);
        }
        for (TPriorityPeriods* m : markets) m->SetPeriodNames(Periods);
        for (int k = 2; k < Units; ++k) {
            const bool chp = k % 2 == 0;
            TEnergyPlant& u = examples::AddUnit(
                *Alt, examples::FirstSiteId(*Alt), chp ? puCHP : puBoiler, QStringLiteral("Unit %1").arg(k),
                examples::plant::Gas, gas, chp ? 2.2 : 1.1, 1.0, [chp](TEnergyPlant&, TPowerCurve& C) {
                    if (chp) examples::AddCurveEntry(C, QStringLiteral("Electricity"), 0, 0.9);
                });
            if (chp) u.SetElectricityMarketID(markets[size_t(k / 2) % markets.size()]->UniqueID());
        }
        SetCurrentKVMain(Alt);
        Alt->RootDataRegister().UpdateInternalData(0, 0);
        const TPriorityPeriodsCalc* calc = GetPriorityPeriodsCalc();
        const TEnergyPlantCalc* units = GetEnergyPlantCalc();
        Ok = calc && units && calc->GetMarketCount(mmtWholesale) == 3 && calc->PriorityMaxCount() == 5 &&
             units->ProductionUnitCount() == Units;
        if (!Ok) std::fprintf(stderr, "the plant is not of 40 units on three markets of five periods\n");
    }
};

TProgram* Program = nullptr;

// The markets' pass alone, on formula objects built once.
double NpcPassSeconds(TNPCFormulaSet& F)
{
    const auto t0 = TClock::now();
    GetPriorityPeriodsCalc()->CalcNPC(F.Prices, F.Amounts, 0, ectNPO, false);
    return std::chrono::duration<double>(TClock::now() - t0).count();
}

void BM_CalcPriorities40Units3Markets5Periods(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the plant did not start");
        return;
    }
    TNPCFormulaSet formulas;
    formulas.Build(ectNPO, false);
    double reference = 1e9;
    for (int i = 0; i < 5; ++i) reference = std::min(reference, NpcPassSeconds(formulas));
    double spent = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        CalcPriorities(0, false, ectNPO, true, false);
        spent += std::chrono::duration<double>(TClock::now() - t0).count();
        ++calls;
    }
    state.counters["vs_npc_pass"] = calls && reference > 0 ? (spent / double(calls)) / reference : 0.0;
    state.counters["npc_pass_ms"] = reference * 1e3;
}
BENCHMARK(BM_CalcPriorities40Units3Markets5Periods)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return kx::bench::RunStartedProgramBenchmarks(argc, argv, Program);
}
