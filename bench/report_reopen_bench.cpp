// Reports opened and closed again and again in the started program: the solar heat pump
// example calculated once, then its annual report (BM_AnnualReportOpened200Times) and its
// production chart (BM_ProductionChartOpened200Times) opened from their ribbon buttons and
// closed again, 200 times each. The process's anonymous memory (RssAnon of
// /proc/self/status) and malloc's bytes in use are read after the 20th and after the
// 200th opening: what an opened report keeps shows as growth between the two. Qt's style
// keeps pixmaps of the widgets it draws in its pixmap cache (QPixmapCache, bounded by its
// cache limit, 10 MiB by default), and every new preview window adds to it; so the cache
// is emptied at the 20th opening, the 200th is read as it is (anon_mib_200,
// anon_growth_mib, anon_kib_per_open, heap_growth_mib, heap_kib_per_open: what the
// program and the refilled cache hold) and with the cache emptied again
// (own_heap_growth_mib, own_heap_kib_per_open: what the program holds). Also opened,
// anon_mib_20, s_per_open. KX_BENCH_OPENS gives another
// number of openings (at least 40).
#include "app/ui/KXMainFrm.h"
#include "bench/ProcessMemory.h"
#include "app/ui/KXRibbon.h"
#include "bench/StartedProgramBench.h"
#include "document/KVMain.h"
#include "examples/SolarHeatPumpPlant.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtGui/QPixmapCache>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>

namespace {

using namespace kx;

int Opens()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KX_BENCH_OPENS", &ok);
    return ok && n >= 40 ? n : 200;
}

using bench::AnonMiB;
using bench::HeapMiB;

struct TProgram : bench::TStartedProgram {
    TProgram()
    {
        if (!Alt) return;
        examples::BuildSolarHeatPumpPlant(*Alt);
        Ok = TimedCalculate() >= 0;
    }
};

TProgram* Program = nullptr;

// Opens the report of that ribbon button and closes it again, as a person clicks them:
// the window it showed (the annual report's preview) by its close, or, for a button that
// stays down while its chart is shown, by a second click on the button. False where no
// window showed. KX_BENCH_LEAVE_OPEN=1: the windows are left open, each click opening
// the report again over the last.
bool OpenAndClose(const char* Button)
{
    QAction* a = Program->Form->Ribbon()->Action(QLatin1String(Button));
    if (!a) return false;
    a->trigger();
    QCoreApplication::processEvents();
    bool shown = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != Program->Form.get() && w->isVisible() && !w->inherits("QMenu")) {
            shown = true;
            if (!a->isCheckable() && !qEnvironmentVariableIsSet("KX_BENCH_LEAVE_OPEN")) w->close();
        }
    if (a->isCheckable() && a->isChecked()) a->trigger();
    QCoreApplication::processEvents();
    // What the windows leave to be deleted later goes now, as the event loop would do.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shown;
}

void Measure(benchmark::State& state, const char* Button)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    SetCurrentKVMain(Program->Alt);
    const int opens = Opens();
    double anon20 = 0, own20 = 0, anonEnd = 0, heapEnd = 0, ownEnd = 0, seconds = 0;
    int opened = 0;
    // Qt's pixmap cache emptied: what the program itself holds.
    const auto own = [] {
        QPixmapCache::clear();
        malloc_trim(0);
        return HeapMiB();
    };
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 1; i <= opens; ++i) {
            if (OpenAndClose(Button)) ++opened;
            if (i == 20) {
                own20 = own();
                anon20 = AnonMiB();
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        malloc_trim(0);
        anonEnd = AnonMiB();
        heapEnd = HeapMiB();
        ownEnd = own();
    }
    if (opened != opens) {
        state.SkipWithError(("opened " + std::to_string(opened) + " of " + std::to_string(opens)).c_str());
        return;
    }
    const double span = opens - 20;
    state.counters["opened"] = opens;
    state.counters["anon_mib_20"] = anon20;
    state.counters["anon_mib_200"] = anonEnd;
    state.counters["anon_growth_mib"] = anonEnd - anon20;
    state.counters["anon_kib_per_open"] = (anonEnd - anon20) * 1024.0 / span;
    state.counters["heap_growth_mib"] = heapEnd - own20;
    state.counters["heap_kib_per_open"] = (heapEnd - own20) * 1024.0 / span;
    state.counters["own_heap_growth_mib"] = ownEnd - own20;
    state.counters["own_heap_kib_per_open"] = (ownEnd - own20) * 1024.0 / span;
    state.counters["s_per_open"] = seconds / opens;
}

void BM_AnnualReportOpened200Times(benchmark::State& state) { Measure(state, "bbtEnergyAnnual"); }
BENCHMARK(BM_AnnualReportOpened200Times)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ProductionChartOpened200Times(benchmark::State& state) { Measure(state, "bbtProductionGraphic"); }
BENCHMARK(BM_ProductionChartOpened200Times)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return kx::bench::RunStartedProgramBenchmarks(argc, argv, Program); }
