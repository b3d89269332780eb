// The time-series editor's table with a 15-minute year (35,040 lines): filling it
// from the line array, editing every fourth value through the model (as the
// table's cell editor does), and reading the lines back (the table's exit). The
// counter vs_TTimeValue is the editor's time per cycle over that of the same
// work on a plain TTimeValue (filling it from the array, setting the same values
// and extracting the array), measured in the same run.
#include "timeseries/ui/EditTimeSeriesFrm.h"
#include "timeseries/ui/TimeSeriesTableModel.h"

#include "bench/WidgetBenchMain.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>

namespace {

constexpr int Lines = 365 * 96;

kx::TTimeValueAr QuarterHourYear()
{
    kx::TTimeValueAr a(Lines);
    const kx::TDateTime begin = kx::EncodeDate(2024, 1, 1);
    for (int i = 0; i < Lines; ++i) a[size_t(i)] = {begin + i / 96.0, double(i % 97), 0, 0};
    return a;
}

// The same work on a plain series: fill, set every fourth value, read back.
double ReferenceSeconds(const kx::TTimeValueAr& Source)
{
    double best = 1e9;
    for (int rep = 0; rep < 20; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        kx::TTimeValue tv;
        tv.AddArray(Source, true);
        kx::TTimeValueAr back;
        tv.ExtractArray(back);
        for (size_t i = 0; i < back.size(); i += 4) back[i].Value += 1.0;
        tv.AddArray(back, true);
        tv.ExtractArray(back);
        benchmark::DoNotOptimize(back.data());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_EditorQuarterHourYear(benchmark::State& state)
{
    const kx::TTimeValueAr source = QuarterHourYear();
    kx::TEditTimeSeriesForm editor;
    editor.resize(800, 600);
    const double reference = ReferenceSeconds(source);
    double total = 0;
    int64_t cycles = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        editor.TTVA = source;
        editor.UpdateTSTable(kx::tsfLocal);
        kx::TTimeSeriesTableModel& model = *editor.Model;
        for (int row = 0; row < Lines; row += 4) {
            const QModelIndex cell = model.index(row, kx::TTimeSeriesTableModel::colValue);
            model.setData(cell, QString::number(model.Line(row).Value + 1.0));
        }
        editor.TSGridExit();
        benchmark::DoNotOptimize(editor.TTVA.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++cycles;
    }
    if (editor.TTVA.size() != size_t(Lines) || editor.TTVA[4].Value != source[4].Value + 1.0)
        state.SkipWithError("the lines read back differ from the edits");
    state.SetItemsProcessed(cycles * Lines);
    state.counters["vs_TTimeValue"] = cycles ? (total / double(cycles)) / reference : 0.0;
}
BENCHMARK(BM_EditorQuarterHourYear)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kx::bench::RunWidgetBenchmarks(argc, argv); }
