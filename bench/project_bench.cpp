// A whole project's run: the district-heating example calculated for 25 years of hourly
// steps through the program's calculation (the engine data bridge, the dispatch engine,
// the collation), once with its periods in turn on one thread and once in parallel on
// every core. A recorder around the bridge sums the time of each phase: the model
// building and the collation are the time outside the engine, the solve the engine's.
// Five repetitions of the three runs; their median row is the figure.
// Every run measured is warm: a calculation in turn runs first, unmeasured (first_run_s),
// as the first calculation of a session faults in the memory of its results and models,
// which the allocator keeps for a calculation that follows soon; without it the run in
// turn alone would pay for that against parallel runs that do not.
// Counters: seconds per calculated year, the speed-up of all cores against one and of
// eight cores against one (eight_cores_s, speedup_8: the run's threads take the CPU
// mask of the thread that starts it, narrowed to eight of its processors; with it
// eight_work_ratio, the same work's time on eight cores against one thread's), the
// share outside the engine (of the one-thread run's time), the periods, and the phases'
// sums in the parallel run (all_*_s: what running side by side costs each phase; of the
// collation, all_collate_reads_s was taken before the period's turn), and
// the span of the periods alone in each run with its speed-up (periods_speedup).
// The memory benchmarks run this program again as a child that only calculates the project
// once (KX_BENCH_CHILD, KX_BENCH_YEARS, KX_BENCH_STEP_MINUTES; KX_BENCH_STORE: the plant with
// its heat store handing its content on from month to month, as a new project calculates
// it), in folders of its own, and read its peak memory (its own VmHWM) and its seconds:
// per simulated 15-minute year against the hourly year; the store plant per 15-minute year
// on every core and on one; its ten years at 15 minutes on one core and on every core; and
// the 100-year 15-minute run of the store plant on every core and on one, beside the plant
// without a store. BM_HourlyYearWithStatusWindow: a simulated hourly year in turn with the
// status window shown, and the share of it the status texts cost.
#include "app/CalcBridgeRegistry.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "calcrun/KVCalculation.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "document/RootDataRegister.h"
#include "foundation/ShowStatus.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "tests/app/StartedProgram.h"
#include "units/StStorageFuelData.h"
#include "bench/StartedProgramBench.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace kx;
using TClock = std::chrono::steady_clock;

// KX_BENCH_YEARS gives another number of years (a profile of a shorter run).
const int Years = [] {
    bool ok = false;
    const int y = qEnvironmentVariableIntValue("KX_BENCH_YEARS", &ok);
    return ok && y > 0 ? y : 25;
}();

// KX_BENCH_STEP_MINUTES gives the calculation step (the example's own: an hour).
const int StepMinutes = [] {
    bool ok = false;
    const int m = qEnvironmentVariableIntValue("KX_BENCH_STEP_MINUTES", &ok);
    return ok && m > 0 ? m : 0;
}();

// KX_BENCH_CHILD set: the process only calculates the project once (in parallel) and
// ends, its exit code 0 when the calculation succeeded; the memory benchmarks below read
// its peak memory.
const bool ChildRun = !qEnvironmentVariableIsEmpty("KX_BENCH_CHILD");

// KX_BENCH_STORE set: the plant with its heat store, the storage content handed on from
// month to month (the project's default), as a new project calculates it.
const bool WithStore = !qEnvironmentVariableIsEmpty("KX_BENCH_STORE");

int64_t NsSince(TClock::time_point From)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now() - From).count();
}

// The phases' sums, and the span from the first period's build to the last period's
// collation (the run without its set-up before the periods and its summary after).
struct TPhaseSums {
    std::atomic<int64_t> BuildNs{0}, SolveNs{0}, CollateNs{0};
    std::atomic<int64_t> CollateReadsNs{0};  // the part of CollateNs taken before the period's turn
    std::atomic<int> Periods{0};
    TClock::time_point Epoch = TClock::now();
    std::atomic<int64_t> FirstNs{INT64_MAX}, LastNs{0};
    void Began(TClock::time_point T)
    {
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(T - Epoch).count();
        for (int64_t seen = FirstNs.load(); ns < seen && !FirstNs.compare_exchange_weak(seen, ns);) {}
    }
    void Ended()
    {
        const int64_t ns = NsSince(Epoch);
        for (int64_t seen = LastNs.load(); ns > seen && !LastNs.compare_exchange_weak(seen, ns);) {}
    }
    double PeriodsSpan() const { return LastNs > FirstNs ? 1e-9 * double(LastNs - FirstNs) : 0.0; }
    // The phases' time summed over the threads.
    double WorkSeconds() const { return 1e-9 * double(BuildNs + SolveNs + CollateNs); }
};

class TTimedBridge : public TCalcPeriodBridge {
public:
    TTimedBridge(std::unique_ptr<TCalcPeriodBridge> Real, TPhaseSums& Sums) : FReal(std::move(Real)), FSums(Sums) {}
    void BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        const auto t0 = TClock::now();
        FSums.Began(t0);
        FReal->BuildModel(Period, Context);
        FSums.BuildNs += NsSince(t0);
        ++FSums.Periods;
    }
    TCalculationStatus Solve(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        const auto t0 = TClock::now();
        const TCalculationStatus s = FReal->Solve(Period, Context);
        FSums.SolveNs += NsSince(t0);
        return s;
    }
    void PrepareCollation(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        const auto t0 = TClock::now();
        FReal->PrepareCollation(Period, Context);
        const int64_t ns = NsSince(t0);
        FSums.CollateNs += ns;
        FSums.CollateReadsNs += ns;
    }
    void Collate(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        const auto t0 = TClock::now();
        FReal->Collate(Period, Context);
        FSums.CollateNs += NsSince(t0);
        FSums.Ended();
    }

private:
    std::unique_ptr<TCalcPeriodBridge> FReal;
    TPhaseSums& FSums;
};

// The program started once, with the project built in its main window's new project.
struct TProgram : bench::TStartedProgram {
    TProgram()
    {
        if (!Alt) return;
        examples::TDistrictHeatingOptions o;
        o.Years = Years;
        o.WithStore = WithStore;
        examples::BuildDistrictHeatingPlant(*Alt, o);
        // The project's default hands storage contents on from month to month: each month
        // of a year then waits for the month before it. The example without its store
        // calculates the same figures without the transfer, with its months in parallel.
        GetProjectIDCalc()->GetData()->SetTransferInMonthCalc(WithStore);
        if (StepMinutes > 0) GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(StepMinutes);
        Ok = true;
        if (ChildRun) {
            TPhaseSums sums;
            const double seconds = Calculate(qEnvironmentVariable("KX_BENCH_CHILD") != QLatin1String("turn"), sums);
            const bool ok = seconds >= 0;
            std::fprintf(stderr, "calculated %d years at %d minutes in %.3f s, %d periods\n", Years, StepMinutes,
                         seconds, sums.Periods.load());
            // The peak of this process's own memory (VmHWM, KiB; the rusage a parent gets
            // also counts the parent's memory when the child was spawned) and the seconds.
            if (const QString peak = qEnvironmentVariable("KX_BENCH_PEAK_FILE"); ok && !peak.isEmpty()) {
                QFile status(QStringLiteral("/proc/self/status")), out(peak);
                if (status.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                    for (const QByteArray& line : status.readAll().split('\n'))
                        if (line.startsWith("VmHWM:"))
                            out.write(line.mid(6).trimmed().split(' ').value(0) + ' ' + QByteArray::number(seconds));
            }
            std::fflush(nullptr);
            std::_Exit(ok ? 0 : 3);
        }
    }

    // One calculation: the wall time in seconds, or a negative value when it failed.
    double Calculate(bool Threading, TPhaseSums& Sums)
    {
        Settings()->Threading = Threading;
        TKVMain* alt = Alt;
        SetCalcPeriodBridgeFactory([alt, &Sums](const TEngCalcData& Period) -> std::unique_ptr<TCalcPeriodBridge> {
            return std::make_unique<TTimedBridge>(MakeEngDataCalcBridgeFactory(alt)(Period), Sums);
        });
        const double seconds = TimedCalculate();
        SetCalcPeriodBridgeFactory(EngineDataBridgeFactory());
        return seconds;
    }
};

TProgram* Program = nullptr;

// Narrows the calling thread to the first Count processors of its mask while it lives;
// Narrowed is false where the mask has no more than Count.
class TProcessorsScope {
public:
    explicit TProcessorsScope(int Count)
    {
        CPU_ZERO(&FOld);
        if (sched_getaffinity(0, sizeof(FOld), &FOld) != 0 || CPU_COUNT(&FOld) <= Count)
            return;
        cpu_set_t Fewer;
        CPU_ZERO(&Fewer);
        for (int Cpu = 0, Taken = 0; Cpu < CPU_SETSIZE && Taken < Count; ++Cpu)
            if (CPU_ISSET(Cpu, &FOld)) {
                CPU_SET(Cpu, &Fewer);
                ++Taken;
            }
        Narrowed = sched_setaffinity(0, sizeof(Fewer), &Fewer) == 0;
    }
    ~TProcessorsScope()
    {
        if (Narrowed)
            sched_setaffinity(0, sizeof(FOld), &FOld);
    }
    bool Narrowed = false;

private:
    cpu_set_t FOld;
};

void BM_DistrictHeating25Years(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    double seconds[2] = {0, 0}, eight = 0, eightPeriods = 0, eightTurn = 0, eightWork = 0;
    TPhaseSums sums[2];
    // The warm-up once for all repetitions: they follow one another in the same process.
    static const double first = [] {
        TPhaseSums firstSums;
        return Program->Calculate(false, firstSums);
    }();
    if (first < 0) {
        state.SkipWithError("the calculation failed");
        return;
    }
    state.counters["first_run_s"] = first;
    for (auto _ : state) {
        for (const bool threading : {false, true}) {
            const double s = Program->Calculate(threading, sums[threading]);
            if (s < 0) {
                state.SkipWithError("the calculation failed");
                return;
            }
            seconds[threading] += s;
        }
        const TProcessorsScope Eight(8);
        TPhaseSums eightSums;
        const double s = Eight.Narrowed ? Program->Calculate(true, eightSums) : seconds[1];
        if (s < 0) {
            state.SkipWithError("the calculation failed");
            return;
        }
        eight += s;
        eightPeriods += eightSums.PeriodsSpan();
        eightTurn += 1e-9 * double(eightSums.CollateNs - eightSums.CollateReadsNs);
        eightWork += eightSums.WorkSeconds();
    }
    const double n = double(state.iterations());
    const double one = seconds[0] / n, all = seconds[1] / n;
    state.counters["eight_cores_s"] = eight / n;
    // The eight-core run's periods and its ordered collation (the turns run one after the
    // other): the periods take at least as long as the turns, and as their work spread
    // over the threads (0 where the mask has no more than eight processors).
    state.counters["eight_periods_s"] = eightPeriods / n;
    state.counters["eight_turn_s"] = eightTurn / n;
    // What the eight-core run does on one thread before and after its periods (the series'
    // update, the backup, the status window, the cut; the summary and the window's hiding),
    // and the share of its periods' span the ordered collations take.
    state.counters["eight_outside_periods_s"] = (eight - eightPeriods) / n;
    state.counters["eight_turn_share"] = eightPeriods > 0 ? eightTurn / eightPeriods : 0;
    // The same periods' work on eight cores against one thread's (above 1 where the cores
    // slow one another down: the shared caches and memory, a host that takes from them),
    // and how busy it kept the eight cores over its periods' span. The eight cores'
    // speed-up moves with the first from run to run; the second stays.
    const double oneWork = sums[0].WorkSeconds();
    state.counters["eight_work_ratio"] = oneWork > 0 ? eightWork / oneWork : 0;
    state.counters["eight_busy"] = eightPeriods > 0 ? eightWork / (8 * eightPeriods) : 0;
    state.counters["speedup_8"] = eight > 0 ? one / (eight / n) : 0;
    const double solve = 1e-9 * double(sums[0].SolveNs) / n;
    const double build = 1e-9 * double(sums[0].BuildNs) / n, collate = 1e-9 * double(sums[0].CollateNs) / n;
    state.counters["one_thread_s"] = one;
    state.counters["all_cores_s"] = all;
    state.counters["s_per_year_one"] = one / Years;
    state.counters["s_per_year_all"] = all / Years;
    state.counters["speedup"] = all > 0 ? one / all : 0;
    state.counters["threads"] = double(UsableProcessors());
    state.counters["build_s"] = build;
    state.counters["solve_s"] = solve;
    state.counters["collate_s"] = collate;
    // The part of the collation the eight-core run makes in period order, in turn: against
    // eight_turn_s, what running beside the fronts costs the ordered collations.
    state.counters["one_turn_s"] = 1e-9 * double(sums[0].CollateNs - sums[0].CollateReadsNs) / n;
    state.counters["outside_engine_share"] = one > 0 ? (one - solve) / one : 0;
    state.counters["periods"] = double(sums[0].Periods) / n;
    // The phases' sums in the parallel run (over all threads): against the run in turn
    // they show what running side by side costs each phase.
    state.counters["all_build_s"] = 1e-9 * double(sums[1].BuildNs) / n;
    state.counters["all_solve_s"] = 1e-9 * double(sums[1].SolveNs) / n;
    state.counters["all_collate_s"] = 1e-9 * double(sums[1].CollateNs) / n;
    state.counters["all_collate_reads_s"] = 1e-9 * double(sums[1].CollateReadsNs) / n;
    // The periods alone, from the first build to the last collation: what the run does
    // before them (the series' update, the demands' year series, the project's backup,
    // the 12-month windows' refresh) and after (the summary) runs on one thread.
    const double spanOne = sums[0].PeriodsSpan() / n, spanAll = sums[1].PeriodsSpan() / n;
    state.counters["one_periods_s"] = spanOne;
    state.counters["all_periods_s"] = spanAll;
    state.counters["one_outside_periods_s"] = one - spanOne;
    state.counters["periods_speedup"] = spanAll > 0 ? spanOne / spanAll : 0;
}
// Repeated: a run in turn of a second and more meets the host's own load now and then,
// which moves one pair's ratio by a third; the median row (of every counter, the ratios
// taken in each repetition) is the figure, the repetitions' rows show the spread.
BENCHMARK(BM_DistrictHeating25Years)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->UseRealTime();


// A simulated hourly year calculated in turn with the status window shown (the periods in
// parallel show none): the seconds per year, the status texts shown per year, and the
// share of the run those showings cost: each showing timed in the same run (a hundred
// texts of the collation's kind set on the shown window) times the showings, over the
// run's time.
void BM_HourlyYearWithStatusWindow(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    struct TCounting : IStatusLabel {
        void SetText(const QString&) override { ++Shown; }
        int64_t Shown = 0;
    } label;
    TStatusMsg* status = GetStatusMsg();
    status->addLabel(&label);
    status->Show();
    double seconds = 0, perShow = 0;
    int64_t shown = 0;
    for (auto _ : state) {
        TPhaseSums sums;
        label.Shown = 0;
        const double s = Program->Calculate(false, sums);
        if (s < 0) {
            state.SkipWithError("the calculation failed");
            break;
        }
        seconds += s;
        shown += label.Shown;
        const auto t0 = TClock::now();
        for (int i = 0; i < 100; ++i)
            status->SetStatus(QStringLiteral("Collating monthly values %1 %2/2025").arg(i % 7).arg(1 + i % 12));
        perShow += 1e-9 * double(NsSince(t0)) / 100;
    }
    status->removeLabel(&label);
    status->Hide();
    const double n = double(state.iterations());
    state.counters["s_per_year"] = seconds / n / Years;
    state.counters["shows_per_year"] = double(shown) / n / Years;
    state.counters["s_per_show"] = perShow / n;
    state.counters["status_share"] = seconds > 0 ? double(shown) * (perShow / n) / seconds : 0;
}
BENCHMARK(BM_HourlyYearWithStatusWindow)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// How a child calculates the project: its periods in parallel on every core or in turn,
// the plant with its store (and the transfer) or without.
struct TChildRun {
    bool Parallel = true;
    bool Store = false;
};

// What a child measured: its peak resident memory (MiB, its own VmHWM) and its calculation's
// seconds (the first calculation of its process); both negative when it failed.
struct TChildFigures {
    double PeakMiB = -1;
    double Seconds = -1;
    bool Ok() const { return PeakMiB > 0 && Seconds >= 0; }
};

// This program run as a child that calculates the project once for Years years at
// StepMinutes-minute steps. Each child has folders of its own (home, settings, runtime
// and temporary folder), removed when it has ended: a child ends without closing its
// program, and the auto-backup it leaves must reach no other run.
TChildFigures RunChild(int Years, int StepMinutes, TChildRun Run)
{
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    const QString peakFile = dir.filePath(QStringLiteral("peak"));
    std::vector<std::string> env = {"KX_BENCH_YEARS=" + std::to_string(Years),
                                    "KX_BENCH_STEP_MINUTES=" + std::to_string(StepMinutes),
                                    "KX_BENCH_PEAK_FILE=" + peakFile.toStdString(),
                                    Run.Parallel ? "KX_BENCH_CHILD=1" : "KX_BENCH_CHILD=turn"};
    if (Run.Store) env.push_back("KX_BENCH_STORE=1");
    const QStringList own = examples::PrivateHomeEnvironment(dir.filePath(QStringLiteral("home")));
    for (const QString& v : own) env.push_back(v.toStdString());
    const auto ownVariable = [&own](const std::string& v) {
        const QString name = QString::fromStdString(v.substr(0, v.find('=') + 1));
        for (const QString& o : own)
            if (o.startsWith(name)) return true;
        return false;
    };
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("KX_BENCH_", 0) != 0 && !ownVariable(v)) env.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = QCoreApplication::applicationFilePath().toStdString(), filter = "--benchmark_filter=^$";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    QFile peak(peakFile);
    const QList<QByteArray> words = peak.open(QIODevice::ReadOnly) ? peak.readAll().trimmed().split(' ') : QList<QByteArray>();
    bool kibOk = false, secondsOk = false;
    const double kib = words.value(0).toDouble(&kibOk), seconds = words.value(1).toDouble(&secondsOk);
    if (!kibOk || !secondsOk) return {};
    return {kib / 1024.0, seconds};
}

// The child's peak (MiB), negative when it failed.
double ChildPeakMiB(int Years, int StepMinutes, TChildRun Run)
{
    const TChildFigures f = RunChild(Years, StepMinutes, Run);
    return f.Ok() ? f.PeakMiB : -1;
}

// Peak memory per simulated 15-minute year: the difference of a 6-year and a 2-year run
// (each its own process, the periods in turn, so that what the parallel periods hold at
// once does not blur it) over the four years between, against the same at hourly steps in
// the same run (a 15-minute year holds four times the steps).
void BM_PeakMemoryPerYear(benchmark::State& state)
{
    double perQuarter = 0, perHour = 0, base = 0;
    for (auto _ : state) {
        const TChildRun inTurn{false, false};
        const double q2 = ChildPeakMiB(2, 15, inTurn), q6 = ChildPeakMiB(6, 15, inTurn);
        const double h2 = ChildPeakMiB(2, 60, inTurn), h6 = ChildPeakMiB(6, 60, inTurn);
        if (q2 < 0 || q6 < 0 || h2 < 0 || h6 < 0) {
            state.SkipWithError("a calculation failed");
            return;
        }
        perQuarter = (q6 - q2) / 4;
        perHour = (h6 - h2) / 4;
        base = q2;
    }
    state.counters["mib_per_15min_year"] = perQuarter;
    state.counters["mb_per_15min_year"] = perQuarter * 1.048576;
    state.counters["mib_per_hourly_year"] = perHour;
    state.counters["ratio_15min_to_hourly"] = perHour > 0 ? perQuarter / perHour : 0;
    state.counters["peak_2_years_15min_mib"] = base;
}
BENCHMARK(BM_PeakMemoryPerYear)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The plant with its store handing its content on, ten years at 15-minute steps: in turn on
// one core and on every core, each in a child of its own (its process's first
// calculation), in the same run. Each year's first month starts from the store's given
// content, so the years run side by side while the months of a year wait for each other;
// how many years run at once the memory of the months solved before their turn bounds.
// Counters: the seconds and the speed-up, both peaks (MiB) and their ratio.
void BM_StorePlantTenYears15Minutes_Ratio(benchmark::State& state)
{
    TChildFigures one, all;
    for (auto _ : state) {
        one = RunChild(10, 15, {false, true});
        all = RunChild(10, 15, {true, true});
        if (!one.Ok() || !all.Ok()) {
            state.SkipWithError("a calculation failed");
            return;
        }
    }
    state.counters["threads"] = double(UsableProcessors());
    state.counters["one_core_s"] = one.Seconds;
    state.counters["all_cores_s"] = all.Seconds;
    state.counters["speedup"] = all.Seconds > 0 ? one.Seconds / all.Seconds : 0;
    state.counters["one_core_peak_mib"] = one.PeakMiB;
    state.counters["all_cores_peak_mib"] = all.PeakMiB;
    state.counters["peak_ratio_all_to_one"] = all.PeakMiB / one.PeakMiB;
}
BENCHMARK(BM_StorePlantTenYears15Minutes_Ratio)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// Peak memory per 15-minute year of the plant with its store handing its content on, as a
// new project calculates it: the difference of a 25-year and a 5-year run over the twenty
// years between, on every core and in turn on one (each run its own process). On every
// core the solved months waiting for their turn to collate add to what the results take;
// the two figures side by side show how much.
void BM_PeakMemoryPerYearWithStore(benchmark::State& state)
{
    double all = 0, one = 0;
    for (auto _ : state) {
        const double a5 = ChildPeakMiB(5, 15, {true, true}), a25 = ChildPeakMiB(25, 15, {true, true});
        const double o5 = ChildPeakMiB(5, 15, {false, true}), o25 = ChildPeakMiB(25, 15, {false, true});
        if (a5 < 0 || a25 < 0 || o5 < 0 || o25 < 0) {
            state.SkipWithError("a calculation failed");
            return;
        }
        all = (a25 - a5) / 20;
        one = (o25 - o5) / 20;
    }
    state.counters["mb_per_year_all_cores"] = all * 1.048576;
    state.counters["mb_per_year_one_core"] = one * 1.048576;
    state.counters["ratio_all_to_one"] = one > 0 ? all / one : 0;
    state.counters["threads"] = double(UsableProcessors());
}
BENCHMARK(BM_PeakMemoryPerYearWithStore)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The longest run the program allows at 15-minute steps: 100 years (KX_BENCH_LONG_YEARS
// gives fewer for a quick look), as a planner runs it: the plant with its store handing
// its content on from month to month, its periods on every core and, in the same run, in
// turn on one; beside it the plant without a store on every core and a 2-year run of it.
// Counters: the peaks (MiB; store_peak_gb in 10^9 bytes) and their ratios.
void BM_PeakMemory100Years15Minutes(benchmark::State& state)
{
    bool ok = false;
    int years = qEnvironmentVariableIntValue("KX_BENCH_LONG_YEARS", &ok);
    if (!ok || years <= 0) years = 100;
    double storeAll = 0, storeOne = 0, peak = 0, small = 0;
    for (auto _ : state) {
        storeAll = ChildPeakMiB(years, 15, {true, true});
        storeOne = ChildPeakMiB(years, 15, {false, true});
        small = ChildPeakMiB(2, 15, {true, false});
        peak = ChildPeakMiB(years, 15, {true, false});
        if (storeAll < 0 || storeOne < 0 || peak < 0 || small < 0) {
            state.SkipWithError("a calculation failed");
            return;
        }
    }
    state.counters["years"] = years;
    state.counters["threads"] = double(UsableProcessors());
    state.counters["store_peak_mib"] = storeAll;
    state.counters["store_peak_gb"] = storeAll * 1.048576 / 1000;
    state.counters["store_one_core_peak_mib"] = storeOne;
    state.counters["store_ratio_all_to_one"] = storeOne > 0 ? storeAll / storeOne : 0;
    state.counters["peak_mib"] = peak;
    state.counters["peak_gb"] = peak * 1.048576 / 1000;
    state.counters["ratio_to_2_years"] = small > 0 ? peak / small : 0;
}
BENCHMARK(BM_PeakMemory100Years15Minutes)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same plant with a battery of 2 MWh on its spot market, against the plant alone
// measured just before in the same run (both on every core). The battery keeps the
// power in the site's balance and the supplier searches then look back over the whole
// period: that once took a minute a year. Counter: the ratio of the two times. Runs last:
// the battery stays in the project.
void BM_DistrictHeatingWithBattery_Ratio(benchmark::State& state)
{
    if (!Program || !Program->Ok) {
        state.SkipWithError("the program or the project did not start");
        return;
    }
    double alone = 0, withBattery = 0;
    for (auto _ : state) {
        TPhaseSums sums[2];
        const double a = Program->Calculate(true, sums[0]);
        static const bool added = [] {
            TKVMain& alt = *Program->Alt;
            auto& battery = examples::NewItem<TStStorageFuelData>(alt, examples::Node(alt, ridStorageDataCalc), 5,
                                                                  "TStStorageFuelData", QStringLiteral("Battery"));
            battery.SetSiteID(examples::FirstSiteId(alt));
            battery.SetMaxCapacityEx(QStringLiteral("2"));
            battery.SetInletCapacityEx(QStringLiteral("1"));
            battery.SetOutletCapacityEx(QStringLiteral("1"));
            battery.SetInletEfficiency(95);
            battery.SetOutletEfficiency(95);
            alt.RootDataRegister().UpdateInternalData(0, 0);
            return true;
        }();
        (void)added;
        const double b = Program->Calculate(true, sums[1]);
        if (a < 0 || b < 0) {
            state.SkipWithError("the calculation failed");
            return;
        }
        alone += a;
        withBattery += b;
    }
    state.counters["alone_s"] = alone / double(state.iterations());
    state.counters["with_battery_s"] = withBattery / double(state.iterations());
    state.counters["ratio"] = alone > 0 ? withBattery / alone : 0;
}
BENCHMARK(BM_DistrictHeatingWithBattery_Ratio)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return kx::bench::RunStartedProgramBenchmarks(argc, argv, Program);
}
