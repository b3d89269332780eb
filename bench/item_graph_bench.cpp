// The graph window of an item with a 15-minute year (35,040 steps): building the window
// (its main series and the statistics) and scrolling it week by week through the year,
// each week drawn. The counter vs_all_points is that time over the same scroll on a
// plain Qt chart that holds every point of the series, measured in the same run: the
// window draws only a few points per pixel column.
#include "bench/WidgetBenchMain.h"
#include "formula/KVCTimeValue.h"
#include "formula/ui/KxChartView.h"
#include "platform/rtl/DateUtils.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "timeseries/ExtCondWeather.h"

#include <benchmark/benchmark.h>

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <chrono>
#include <cmath>

namespace {

constexpr int Steps = 365 * 96;
const kx::TDateTime Begin = kx::EncodeDate(2025, 1, 1);

kx::TTimeValue QuarterHourYear()
{
    kx::TTimeValue tv;
    tv.Reserve(Steps);
    for (int i = 0; i < Steps; ++i) tv.InsertTimeValue(Begin + i / 96.0, 10 + 8 * std::sin(i / 300.0) + (i % 7));
    return tv;
}

// Every point in one Qt line series, scrolled and drawn the same way.
double AllPointsSeconds(const kx::TTimeValue& TV)
{
    QChartView view;
    view.resize(1000, 300);
    auto* series = new QLineSeries();
    QList<QPointF> points;
    for (int i = 0; i < TV.Count(); ++i) points.append(QPointF(TV.At(i).Time, TV.At(i).Value));
    series->replace(points);
    view.chart()->addSeries(series);
    auto* x = new QValueAxis();
    auto* y = new QValueAxis();
    view.chart()->addAxis(x, Qt::AlignBottom);
    view.chart()->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    y->setRange(0, 30);
    const auto t0 = std::chrono::steady_clock::now();
    for (int week = 0; week < 52; ++week) {
        x->setRange(Begin + 7 * week, Begin + 7 * week + 7);
        benchmark::DoNotOptimize(view.grab());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ItemGraphWindowQuarterHourYear(benchmark::State& state)
{
    kx::TExtCondWeather weather;
    weather.SetDataName(QStringLiteral("Outdoor"));
    weather.SetWeatherUnit(QStringLiteral("°C"));
    weather.CalcWeatherData() = QuarterHourYear();
    double reference = 1e9;
    for (int i = 0; i < 3; ++i) reference = std::min(reference, AllPointsSeconds(weather.CalcWeatherData()));
    double scrolled = 0;
    int64_t cycles = 0;
    for (auto _ : state) {
        kx::ShowEnergyUnitsTimeSeriesForm(&weather, Begin, Begin + 365, kx::ctLines, false);
        kx::TEnergyUnitsTimeSeriesForm* w = kx::EnergyUnitsTimeSeriesFormOf(QStringLiteral("Outdoor"));
        if (!w || w->ChartCount != 1) {
            state.SkipWithError("no window with one chart");
            break;
        }
        w->resize(1000, 340);
        QApplication::processEvents();
        kx::TKxChart* chart = w->GetChart(0);
        const auto t0 = std::chrono::steady_clock::now();
        for (int week = 0; week < 52; ++week) {
            w->ScrollBar1->setValue(int(Begin) + 7 * week);
            benchmark::DoNotOptimize(chart->grab());
        }
        scrolled += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++cycles;
        kx::CloseEnergyUnitsTimeSeriesForms();
    }
    state.SetItemsProcessed(cycles * Steps);
    state.counters["vs_all_points"] = cycles ? (scrolled / double(cycles)) / reference : 0.0;
}
BENCHMARK(BM_ItemGraphWindowQuarterHourYear)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return kx::bench::RunWidgetBenchmarks(argc, argv); }
