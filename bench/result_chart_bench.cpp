// "Production, graphic" built for an hourly year of 20 units: the district-heating plant
// with 18 further gas boilers at its site, calculated once, then the window's catalogue,
// charts and series gathered again and again (FreeData and GetData, as a change of the
// site selector does). The counter vs_plain_chart is that time over a reference measured
// in the same run: the same 20 units' heat output copied point by point into plain Qt
// line series of one chart, the least any window showing them must do.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/Setting.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "results/ui/TimeSeriesResult.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "tests/app/StartedProgram.h"
#include "units/EnergyPlantCalc.h"
#include "bench/StartedProgramBench.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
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

constexpr int Units = 20;

struct TProgram : bench::TStartedProgram {
    TProgram()
    {
        if (!Alt) return;
        examples::BuildDistrictHeatingPlant(*Alt, {});
        const TFuelDataCalc* fuels = GetFuelDataCalc();
        const uint32_t gas = fuels ? fuels->DataNameToUid(examples::plant::Gas) : 0;
        for (int k = 2; k < Units; ++k)
            examples::AddUnit(*Alt, examples::FirstSiteId(*Alt), puBoiler, QStringLiteral("Boiler %1").arg(k),
                              examples::plant::Gas, gas, 1.1, 1.0, nullptr);
        SetCurrentKVMain(Alt);
        Ok = Alt->Calculate();
        if (!Ok) std::fprintf(stderr, "calculation failed: %s\n", Alt->ErrorList().join("; ").toLocal8Bit().constData());
        if (TFuels* heat = GetFuelDataCalc()->GetDataUID(kHeatFuelID)) heat->SetVisibleInProductionGraphic(true);
    }
};

TProgram* Program = nullptr;

// The heat output of every unit copied into plain line series of one chart.
double PlainChartSeconds()
{
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    const QString heat = GetFuelDataCalc()->GetDataUID(kHeatFuelID)->GetDataName();
    const auto t0 = TClock::now();
    QChartView view;
    for (int32_t i = 0; i < plants->ProductionUnitCount(); ++i) {
        const TTimeValue* tv = plants->AGetPowerOutputTimeSeries2(i, heat, 0);
        if (!tv) continue;
        auto* series = new QLineSeries();
        QList<QPointF> points;
        points.reserve(2 * tv->Count());
        for (int32_t k = 0; k + 1 < tv->Count(); ++k) {
            points.append(QPointF(tv->Times()[size_t(k)], tv->ValuesArray()[size_t(k)]));
            points.append(QPointF(tv->Times()[size_t(k + 1)], tv->ValuesArray()[size_t(k)]));
        }
        series->replace(points);
        view.chart()->addSeries(series);
    }
    view.chart()->createDefaultAxes();
    return std::chrono::duration<double>(TClock::now() - t0).count();
}

void BM_ResultChartWindowHourlyYear20Units(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    double reference = 1e9;
    for (int i = 0; i < 3; ++i) reference = std::min(reference, PlainChartSeconds());
    TTimeSeriesResultForm w;
    w.resize(1200, 800);
    double built = 0;
    int64_t cycles = 0;
    int32_t areas = 0;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        w.FreeData();
        w.GetData(false, false);
        built += std::chrono::duration<double>(TClock::now() - t0).count();
        ++cycles;
        areas = 0;
        const int32_t heat = 400 + GetFuelDataCalc()->UIDToNdx(kHeatFuelID);
        for (size_t i = 0; i < w.GAr.size() && i < w.ChartSeries.size(); ++i)
            if (w.GAr[i].GraphTypeNdx == heat)
                for (const auto& s : w.ChartSeries[i])
                    if (s->Kind == TResultSeriesKind::Area) ++areas;
    }
    if (areas != Units) state.SkipWithError("not one heat area per unit");
    state.counters["areas"] = areas;
    state.counters["vs_plain_chart"] = cycles ? (built / double(cycles)) / reference : 0.0;
}
BENCHMARK(BM_ResultChartWindowHourlyYear20Units)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return kx::bench::RunStartedProgramBenchmarks(argc, argv, Program);
}
