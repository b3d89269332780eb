// The dashboard's message of a 20-year hourly project of three alternatives (the
// district-heating plant and two alternatives made from it, calculated once): every
// alternative's energy-conversion and cash-flow exports gathered into one JSON text.
// The counter vs_bare_exports is that time over the bare exports of the same reports
// into their line lists, measured in the same run: the least the message can cost.
#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "bench/StartedProgramBench.h"
#include "compare/ui/ExportDashboardFrm.h"
#include "document/InternalHourlyValues.h"
#include "document/KVMain.h"
#include "examples/DistrictHeatingPlant.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/StartedProgram.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

namespace {

using namespace kx;
using TClock = std::chrono::steady_clock;

constexpr int Years = 20;

struct TProgram : bench::TStartedProgram {
    TProgram()
    {
        if (!Alt) return;
        TKVMain* ref = Alt;
        examples::BuildDistrictHeatingPlant(*ref, {});
        SetCurrentKVMain(ref);
        TExtCondCalc& ext = *GetExtCondCalc();
        ext.GetData()->SetCalcEnd(IncMonth(ext.CalcStartTime(), 12 * Years));
        Form->btCreateAlternativeClick();
        Form->btCreateAlternativeClick();
        Ok = KVMainList().Count() == 3;
        for (int32_t a = 0; Ok && a < KVMainList().Count(); ++a) {
            TKVMain* alt = KVMainList().Items(a);
            SetCurrentKVMain(alt);
            Ok = alt->Calculate();
            if (!Ok)
                std::fprintf(stderr, "calculation failed: %s\n", alt->ErrorList().join("; ").toLocal8Bit().constData());
        }
        SetCurrentKVMain(ref);
    }
};

TProgram* Program = nullptr;

// Every alternative's two exports into their line lists, nothing more; the lines counted.
double BareExportSeconds(qsizetype& Lines)
{
    const auto t0 = TClock::now();
    Lines = 0;
    TCurrentKVMainGuard keep;
    for (int32_t a = 0; a < KVMainList().Count(); ++a) {
        TKVMain* alt = KVMainList().Items(a);
        SetCurrentKVMain(alt);
        for (const int32_t id : {300, 10000})
            if (auto* r = dynamic_cast<IInternalHourlyValues*>(alt->ReportFormByID(id))) {
                QStringList sl;
                r->ExtractInternalHourlyValues(sl, rHour);
                Lines += sl.size();
            }
    }
    return std::chrono::duration<double>(TClock::now() - t0).count();
}

void BM_DashboardMessage20YearsThreeAlternatives(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    qsizetype lines = 0;
    double reference = 1e9;
    for (int i = 0; i < 2; ++i) reference = std::min(reference, BareExportSeconds(lines));
    double built = 0;
    int64_t cycles = 0;
    qsizetype size = 0;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        const QString message = TDashboardReportForm::DashboardDataMessage();
        built += std::chrono::duration<double>(TClock::now() - t0).count();
        ++cycles;
        size = message.size();
    }
    // Three alternatives of 20 hourly years: two exports of at least 175,000 lines each.
    if (lines < 3 * 2 * Years * 8760) state.SkipWithError("the exports do not hold every hour of the 20 years");
    state.counters["export_lines"] = double(lines);
    state.counters["message_mchars"] = double(size) / 1e6;
    state.counters["vs_bare_exports"] = cycles ? (built / double(cycles)) / reference : 0.0;
}
BENCHMARK(BM_DashboardMessage20YearsThreeAlternatives)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunStartedProgramBenchmarks(argc, argv, Program);
}
