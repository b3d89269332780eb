// The trading schedule left to run: the district-heating plant with its store, its CHP unit
// traded on the day-ahead market through a SQLite store, a schedule row every five minutes
// that calculates and sends tomorrow's bids, on a hand-moved clock (the program started
// offscreen). 200 records from 09:55 on a Monday, so the stretch runs past midnight into
// a new day's schedule. BM_TradingSchedule200Records: the automatic operation headless,
// the trading runs behind it; BM_TradingWindowSchedule200Records: the trading station
// itself (the program started with "-kmarkt" and the saved project in a process of its
// own, the trading main window and its timers). The process's anonymous memory (RssAnon
// of /proc/self/status) and the allocator's bytes in use are read after the 20th and
// after the 200th record. Counters: records, anon_mib_20 / anon_mib_200 (the anonymous
// memory then), anon_growth_mib (200th less 20th) and anon_kib_per_record,
// heap_growth_mib and heap_kib_per_record (bytes in use by malloc), the notifications
// listed (notifications_200, notifications_per_record), seconds per record.
// KX_BENCH_RECORDS gives another number of records (at least 40).
#include "app/ui/KXMainFrm.h"
#include "bench/ProcessMemory.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/RootDataRegister.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/Examples.h"
#include "examples/PlantBuilding.h"
#include "formula/KVCUtils.h"
#include "foundation/SharedTimer.h"
#include "foundation/axsDialogs.h"
#include "platform/registry/RegistryStore.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "sites/StrategyData.h"
#include "tests/app/StartedProgram.h"
#include "tests/foundation/FakeClock.h"
#include "tests/trading/SendingAutoRuns.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktAutoOperation.h"
#include "trading/KmarktClock.h"
#include "trading/TradeRuns.h"
#include "trading/KmarktNotifications.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "bench/StartedProgramBench.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <functional>
#include <memory>

namespace {

using namespace kx;
using TClock = std::chrono::steady_clock;

constexpr double OneHour = 1.0 / 24.0;

int Records()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KX_BENCH_RECORDS", &ok);
    return ok && n >= 40 ? n : 200;
}

using bench::AnonMiB;
using bench::HeapMiB;

// The plant and its trading set-up in Alt: the CHP unit traded on the day-ahead market
// through a SQLite store in Dir, a schedule row every five minutes that sends tomorrow's
// bids, the automatic calculation on. False where a part of it is missing.
bool BuildTradedPlant(TKVMain& Alt, const QString& Dir)
{
    examples::TDistrictHeatingOptions o;
    o.WithStore = true;
    o.UnitsInEditor = true;
    examples::BuildDistrictHeatingPlant(Alt, o);
    SetCurrentKVMain(&Alt);
    examples::DefaultStrategy(Alt).SetOptiDaysAhead(2);
    TKVSubData& providers = examples::ExtCondGroup(Alt, "TDataProviderBaseBaseData");
    auto& store = examples::NewItem<TDataProviderQelStoreSqlite>(Alt, providers, 0, "TDataProviderQelStoreSqlite",
                                                               QStringLiteral("Store"));
    store.SetFilename(Dir + QStringLiteral("/store.sqlite"));
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    TKVSubData* folder = nullptr;
    for (int32_t i = 0; i < Alt.Root().Count(); ++i)
        ForEachNodePreOrder(Alt.Root().Items(i), [&](TKVSubData& n) {
            if (!folder && n.DataClassName() == QLatin1String("TKmTradedUnitSubData")) folder = &n;
        });
    TEnergyPlant* chp = nullptr;
    TEnergyPlantCalc& pc = *GetEnergyPlantCalc();
    for (int32_t i = 0; i < pc.ProductionUnitCount(); ++i)
        if (pc.GetProdUnit(i)->GetDataName() == examples::dh::Chp) chp = pc.GetProdUnit(i);
    if (!folder || !chp) return false;
    auto& unit = examples::NewItem<TKmTradedUnit>(Alt, *folder, 0, "TKmTradedUnit", QStringLiteral("CHP unit"));
    unit.IncludeKaloUnit(true, chp->UniqueID());
    unit.SetDayAheadProvider(store.UniqueID());
    unit.SetDayAheadBidType(kmDABPriceDep);
    TKaloriMarktData& setup = *GetKaloriMarktDataCalc()->Data();
    TKmarktAutoCalcItem& row = setup.AutoCalcItems().Add();
    row.DaysInWeekFilter = "All";
    row.Intervals = 5;  // minutes (3600 is once a day)
    row.Dt = 0;
    row.SendDayAhead = kmdtNextDay;
    setup.SetAutoRecalculationEnabled(true);
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    return true;
}

// Monday of the example's year, and the start of the stretch: 09:59, four minutes after
// the 09:55 record, which is the first to run.
const TDateTime Monday = EncodeDate(examples::dh::Year, 1, 6);
const TDateTime StretchStart = Monday + 9 * OneHour + 59.0 / 1440;

struct TFigures {
    int Calculated = 0;
    double Anon20 = 0, AnonEnd = 0, Heap20 = 0, HeapEnd = 0, Seconds = 0;
    int Notes20 = 0, NotesEnd = 0;
};

// The trading set-up's notifications (the list the trading window shows).
int Notifications()
{
    TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
    return calc && calc->Data() ? calc->Data()->Notifications().Count() : 0;
}

void Report(benchmark::State& state, const TFigures& F, int Records)
{
    const double span = Records - 20;
    state.counters["records"] = Records;
    state.counters["anon_mib_20"] = F.Anon20;
    state.counters["anon_mib_200"] = F.AnonEnd;
    state.counters["anon_growth_mib"] = F.AnonEnd - F.Anon20;
    state.counters["anon_kib_per_record"] = (F.AnonEnd - F.Anon20) * 1024.0 / span;
    state.counters["heap_growth_mib"] = F.HeapEnd - F.Heap20;
    state.counters["heap_kib_per_record"] = (F.HeapEnd - F.Heap20) * 1024.0 / span;
    state.counters["notifications_per_record"] = (F.NotesEnd - F.Notes20) / span;
    state.counters["notifications_200"] = F.NotesEnd;
    state.counters["s_per_record"] = F.Seconds / Records;
}

struct TProgram : bench::TStartedProgram {
    TProgram()
    {
        Ok = Alt && BuildTradedPlant(*Alt, Dir.path());
    }
    ~TProgram()
    {
        SimulatedTimeTestMode = false;
    }
};

TProgram* Program = nullptr;

// The schedule's runs headless: the automatic operation with the trading runs behind it and
// the real sendings into the store, its timer ticked each second of the moved clock.
void BM_TradingSchedule200Records(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    const int records = Records();
    TFigures f;
    int failed = 0;
    for (auto _ : state) {
        TKmarktTradeRuns tradeRuns;
        struct TRuns : test::TSendingAutoRuns {
            TKmarktTradeRuns* Runs = nullptr;
            int Calculated = 0, Failed = 0;
            bool CalculateDayAhead() override
            {
                ++Calculated;
                const bool ok = Runs->DayAheadCalculation(false);
                if (!ok) ++Failed;
                return ok;
            }
            bool CalculateRegulating(bool S, TKmarktHourType H) override { return Runs->CalculateRegulating(S, uint8_t(H)); }
            void RefreshTradeData() override
            {
                TDateTime a = 0, b = 0;
                Runs->RefreshTradeData(a, b);
            }
        } runs;
        runs.Runs = &tradeRuns;
        test::TFakeClock clock;
        SimulatedTimeTestMode = true;
        SimulatedNow = StretchStart;
        KmarktClock().Reset();
        KmarktClock().SetNow(StretchStart);
        {
            TKmarktAutoOperation op(runs);
            runs.Op = &op;
            op.Start();
            THeadlessDialogs::Clear();
            const auto t0 = TClock::now();
            // A record counts once its calculation ran (each bounded by a day of clock).
            for (int r = 1; r <= records; ++r) {
                for (int s = 0; runs.Calculated < r && s < 86400; ++s) {
                    clock.Advance(1000);
                    if (op.tiAutoCalc().Enabled()) op.tiAutoCalcTimer();
                }
                if (r == 20) {
                    f.Anon20 = AnonMiB();
                    f.Heap20 = HeapMiB();
                    f.Notes20 = Notifications();
                }
            }
            f.Seconds = std::chrono::duration<double>(TClock::now() - t0).count();
            f.AnonEnd = AnonMiB();
            f.HeapEnd = HeapMiB();
            f.NotesEnd = Notifications();
            runs.Op = nullptr;
        }
        KmarktClock().Reset();
        THeadlessDialogs::Clear();
        f.Calculated = runs.Calculated;
        failed = runs.Failed;
    }
    if (f.Calculated != records || failed > 0) {
        state.SkipWithError(("records calculated " + std::to_string(f.Calculated) + " of " + std::to_string(records) +
                             ", failed " + std::to_string(failed))
                                .c_str());
        return;
    }
    Report(state, f, records);
}
BENCHMARK(BM_TradingSchedule200Records)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The trading station itself, in a process of its own: the project saved, the program
// started with "-kmarkt" and it, the trading main window shown and its own timers run by
// the moved clock, one second of it each time the event loop comes round (also inside
// the postpone question, which goes ahead after its 30 seconds). Figures into Dir/figures.
int TradingWindowChild(const QString& Dir)
{
    const QString project = Dir + QStringLiteral("/plant.kmpx");
    bool built = false;
    const QString error = examples::SaveNewProject(project, [&](TKVMain& Alt) { built = BuildTradedPlant(Alt, Dir); });
    if (!error.isEmpty() || !built) {
        std::fprintf(stderr, "the project was not saved: %s\n", qPrintable(error));
        return 2;
    }
    TRegistryStore::SetDefaultFileName(Dir + QStringLiteral("/settings.kxreg"));
    test::TFakeClock clock;
    std::unique_ptr<TStartup> startup;
    if (test::StartProgram(startup, {QStringLiteral("-kmarkt"), project}) != 0) return 3;
    // Messages and questions are answered headless.
    OnShowMessageForm = nullptr;
    OnShowMsgDlgForm = nullptr;
    SimulatedTimeTestMode = true;
    SimulatedNow = StretchStart;
    // The system clock is the wall clock moved on by the hand-moved one (the window keeps
    // the wall clock's reading of its start as the end of the last automatic action).
    KmarktClock().Reset();
    std::unique_ptr<QMainWindow> window = MainFormServices().CreateTradingMainWindow(std::make_unique<TKXMainForm>());
    window->show();
    QCoreApplication::processEvents();
    TKmarktAutoOperation* op = CurrentKmarktAutoOperation();
    if (!op || !op->tiAutoCalc().Enabled()) return 4;

    const int records = Records();
    TFigures f;
    TDateTime lastEnd = op->LastEndOfAutoCalculateOrProviderUpdate;
    QEventLoop loop;
    int64_t ticks = 0;
    bool done = false;
    const auto t0 = TClock::now();
    // Each second is a call of its own posted anew, so that it comes round also in the
    // event loop of a question the second before opened (a repeating timer would not
    // fire again inside its own handler).
    std::function<void()> second = [&] {
        if (done) return;
        QTimer::singleShot(0, &loop, second);
        clock.Advance(1000);
        SharedTimerManager().TimerTick();
        if (TKmarktAutoOperation* now = CurrentKmarktAutoOperation();
            now && now->LastEndOfAutoCalculateOrProviderUpdate != lastEnd && !now->CalculationInProgress) {
            lastEnd = now->LastEndOfAutoCalculateOrProviderUpdate;
            ++f.Calculated;
            if (f.Calculated == 20) {
                f.Anon20 = AnonMiB();
                f.Heap20 = HeapMiB();
                f.Notes20 = Notifications();
            }
        }
        if (f.Calculated >= records || ++ticks > int64_t(records + 1) * 86400) {
            done = true;
            loop.quit();
        }
    };
    QTimer::singleShot(0, &loop, second);
    loop.exec();
    f.Seconds = std::chrono::duration<double>(TClock::now() - t0).count();
    f.AnonEnd = AnonMiB();
    f.HeapEnd = HeapMiB();
    f.NotesEnd = Notifications();
    QFile out(Dir + QStringLiteral("/figures"));
    if (!out.open(QIODevice::WriteOnly)) return 5;
    out.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                  .arg(f.Calculated)
                  .arg(f.Anon20, 0, 'f', 3)
                  .arg(f.AnonEnd, 0, 'f', 3)
                  .arg(f.Heap20, 0, 'f', 3)
                  .arg(f.HeapEnd, 0, 'f', 3)
                  .arg(f.Seconds, 0, 'f', 3)
                  .arg(f.Notes20)
                  .arg(f.NotesEnd)
                  .toLatin1());
    out.close();
    // The figures are out; the window's and the program's teardown is not measured.
    std::fflush(nullptr);
    std::_Exit(0);
}

void BM_TradingWindowSchedule200Records(benchmark::State& state)
{
    const int records = Records();
    TFigures f;
    for (auto _ : state) {
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KX_BENCH_TRADING_WINDOW"), dir.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=^$")});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError(("the trading station ended with " + std::to_string(child.exitCode())).c_str());
            return;
        }
        QFile in(dir.path() + QStringLiteral("/figures"));
        const QStringList v = in.open(QIODevice::ReadOnly) ? QString::fromLatin1(in.readAll()).split(' ') : QStringList();
        if (v.size() != 8) {
            state.SkipWithError("the trading station left no figures");
            return;
        }
        f.Calculated = v[0].toInt();
        f.Anon20 = v[1].toDouble();
        f.AnonEnd = v[2].toDouble();
        f.Heap20 = v[3].toDouble();
        f.HeapEnd = v[4].toDouble();
        f.Seconds = v[5].toDouble();
        f.Notes20 = v[6].toInt();
        f.NotesEnd = v[7].toInt();
    }
    if (f.Calculated != records) {
        state.SkipWithError(("records run " + std::to_string(f.Calculated) + " of " + std::to_string(records)).c_str());
        return;
    }
    Report(state, f, records);
}
BENCHMARK(BM_TradingWindowSchedule200Records)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (const QString dir = qEnvironmentVariable("KX_BENCH_TRADING_WINDOW"); !dir.isEmpty()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("KX_NO_WEB_VIEW", "1");
        QApplication app(argc, argv);
        return TradingWindowChild(dir);
    }
    return kx::bench::RunStartedProgramBenchmarks(argc, argv, Program);
}
