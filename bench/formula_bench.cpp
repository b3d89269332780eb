// Compile time and evaluation time per call of typical formulas.
#include "formula/ArtFormula.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#ifdef KX_HAVE_MUPARSER
#include <muParser.h>
#endif

using namespace kx;

namespace {

struct Setup {
    TArtFormula f;
    double x = 3, y = 4;
    // Numeric bodies (a plain function on numbers, as muParser's), or general bodies
    // on the value stack.
    explicit Setup(bool numeric = true)
    {
        if (numeric) {
            f.AddNumericFunction("PRICE", 0, [](void* s, const double*) { return static_cast<Setup*>(s)->x; }, this);
            f.AddNumericFunction(
                "LOAD", 1, [](void* s, const double* a) { return static_cast<Setup*>(s)->y * a[0]; }, this);
        } else {
            f.AddUserFunction("PRICE", 0, [this](TFormulaCalc&) { return NumberItem(x); });
            f.AddUserFunction("LOAD", 1, [this](TFormulaCalc& c) { return NumberItem(y * c.ItemN(0)); });
        }
    }
};

const char* const kFormulas[] = {
    "PRICE*2,5+LOAD(0,5)/3-1",
    "IF(PRICE>2;PRICE*LOAD(1);0)",
    "MAX(PRICE;LOAD(1);2,5)",
    "(PRICE>1)&(PRICE<10)|(LOAD(1)=4)",
};

void BM_Compile(benchmark::State& state)
{
    Setup s;
    const QString text = QString::fromLatin1(kFormulas[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.f.Compile(text));
    state.SetLabel(kFormulas[state.range(0)]);
}
BENCHMARK(BM_Compile)->DenseRange(0, 3);

// On a busy machine the fastest of several repetitions
// (--benchmark_repetitions=N) is the figure to compare.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Compiled code runs in its direct form (decoded once); in step mode
// (range(1) == 1) the stored code runs instruction by instruction, as before
// the direct form existed.
void BM_Evaluate(benchmark::State& state)
{
    Setup s;
    s.f.Compile(QString::fromLatin1(kFormulas[state.range(0)]));
    s.f.Step = state.range(1) == 1;
    double sum = 0;
    for (auto _ : state) {
        s.x += 1e-9;
        sum += s.f.ComputeN();
    }
    benchmark::DoNotOptimize(sum);
    QString label = QString::fromLatin1(kFormulas[state.range(0)]);
    if (s.f.Step)
        label += QStringLiteral(", step by step");
    else if (state.range(0) == 0)
        label += QStringLiteral(" (target: at most 20 ns)");
    state.SetLabel(label.toStdString());
}
BENCHMARK(BM_Evaluate)->ArgsProduct({{0, 1, 2, 3}, {0}})->Args({0, 1})->ComputeStatistics("min", Fastest);

void BM_EvaluateWithVariables(benchmark::State& state)
{
    TArtFormula f;
    const QStringList vars{"A", "B"};
    f.Compile("A*B+A/2-B", 2, &vars);
    TCalcArray vals{NumberItem(1), NumberItem(2)};
    double sum = 0;
    for (auto _ : state) {
        vals[0].data += 1;
        sum += f.ComputeN(2, &vals);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EvaluateWithVariables);

// The plant formula of a boiler's supplement: outdoor temperature T and load
// P bound by slot as declared variables (range(0) == 0) or as registered
// functions returning bound values (== 1). Target: at most 50 ns.
constexpr const char* kPlantFormula = "IF(T<15; (15-T)*2.5; 0) + MAX(0; P*0.9 - 3)";

void BM_EvaluatePlant(benchmark::State& state)
{
    TArtFormula f;
    double t = 10, p = 8;
    TCalcArray vals{NumberItem(t), NumberItem(p)};
    const QStringList vars{"T", "P"};
    const bool asFunctions = state.range(0) == 1;
    if (asFunctions) {
        f.AddUserFunction("T", 0, [&t](TFormulaCalc&) { return NumberItem(t); });
        f.AddUserFunction("P", 0, [&p](TFormulaCalc&) { return NumberItem(p); });
        f.Compile(kPlantFormula);
    } else {
        f.Compile(kPlantFormula, 2, &vars);
    }
    f.Step = state.range(1) == 1;
    double sum = 0;
    for (auto _ : state) {
        t += 1e-9;
        vals[0].data = t;
        sum += asFunctions ? f.ComputeN() : f.ComputeN(2, &vals);
    }
    benchmark::DoNotOptimize(sum);
    std::string label = asFunctions ? "T, P as functions" : "T, P as variables";
    label += f.Step ? ", step by step" : " (target: at most 50 ns)";
    state.SetLabel(label);
}
BENCHMARK(BM_EvaluatePlant)->ArgsProduct({{0, 1}, {0, 1}})->ComputeStatistics("min", Fastest);

// A year of hourly values of a formula over another series, as the
// calculation fills a formula-defined series (8784 steps in 2024).
void BM_ComputeToTimeValueHourlyYear(benchmark::State& state)
{
    const TDateTime start = EncodeDate(2024, 1, 1), end = EncodeDate(2025, 1, 1);
    TTimeValue heat;
    for (int h = 0; h < 8784; ++h)
        heat.InsertTimeValue(IncHour(start, h), 10 + (h % 24));
    TKXArtExpression e;
    e.AddUserFunction("HEAT", 1, [&heat](TFormulaCalc& c) { return NumberItem(heat.Value(c.ItemN(0))); });
    e.Compile("MAX(HEAT(_)*1\t5-5;0)+IFF(HOUR(_)>=22;2;0)");
    int64_t points = 0;
    for (auto _ : state) {
        auto tv = e.ComputeToTimeValue(start, end, 60);
        points += tv->Count();
        benchmark::DoNotOptimize(tv);
    }
    state.SetItemsProcessed(points);
}
BENCHMARK(BM_ComputeToTimeValueHourlyYear)->Unit(benchmark::kMillisecond);

#ifdef KX_HAVE_MUPARSER
// The same formulas against muParser and native code in one run: each iteration
// evaluates a block with each of the three in turn (so that a shared machine's drift
// meets all of them), each with its own inputs changing every call in the same way. The
// counters give the time of an evaluation and the ratio of the project's evaluator to
// muParser (the target is at most 1); the sums are compared with native code's.
namespace mp {
double x = 3, y = 4;
double Price() { return x; }
double Load(double a) { return y * a; }
}  // namespace mp

struct TComparedFormula {
    const char* Kx;
    const char* MuParser;
    double (*Native)(double x, double y);
};

// x is PRICE (or T), y is LOAD's factor (or P).
const TComparedFormula kCompared[] = {
    {"PRICE*2,5+LOAD(0,5)/3-1", "PRICE()*2.5+LOAD(0.5)/3-1",
     [](double x, double y) { return x * 2.5 + y * 0.5 / 3 - 1; }},
    {"IF(PRICE>2;PRICE*LOAD(1);0)", "(PRICE()>2) ? PRICE()*LOAD(1) : 0",
     [](double x, double y) { return x > 2 ? x * (y * 1) : 0.0; }},
    {"MAX(PRICE;LOAD(1);2,5)", "max(PRICE(), LOAD(1), 2.5)",
     [](double x, double y) { return std::max({x, y * 1, 2.5}); }},
    {"(PRICE>1)&(PRICE<10)|(LOAD(1)=4)", "(PRICE()>1)&&(PRICE()<10)||(LOAD(1)==4)",
     [](double x, double y) { return (x > 1 && x < 10) || y * 1 == 4 ? 1.0 : 0.0; }},
    {kPlantFormula, "((T<15) ? (15-T)*2.5 : 0) + max(0, P*0.9-3)",
     [](double t, double p) { return (t < 15 ? (15 - t) * 2.5 : 0.0) + std::max(0.0, p * 0.9 - 3); }},
};
constexpr int kPlantCompared = 4;

template <class F>
double TimedBlock(F&& evaluate, int calls)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        evaluate();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_AgainstMuParser(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const TComparedFormula& cf = kCompared[which];
    const bool plant = which == kPlantCompared;
    constexpr int Block = 512;

    // The project's evaluator: PRICE and LOAD as registered functions, T and P as
    // declared variables bound by slot.
    Setup s;
    TArtFormula& f = s.f;
    const QStringList vars{"T", "P"};
    TCalcArray vals{NumberItem(10), NumberItem(8)};
    if (plant)
        f.Compile(QString::fromLatin1(cf.Kx), 2, &vars);
    else
        f.Compile(QString::fromLatin1(cf.Kx));

    mu::Parser m;
    double mt = 10, mpv = 8;
    m.DefineVar("T", &mt);
    m.DefineVar("P", &mpv);
    // Not folded at parse time: their values change between calls.
    m.DefineFun("PRICE", &mp::Price, false);
    m.DefineFun("LOAD", &mp::Load, false);
    m.SetExpr(cf.MuParser);

    double nx = plant ? 10 : 3, ny = plant ? 8 : 4;
    mp::x = 3;
    mp::y = 4;
    double sums[3] = {0, 0, 0}, ns[3] = {0, 0, 0};
    int64_t calls = 0;
    for (auto _ : state) {
        if (plant) {
            ns[0] += TimedBlock([&] {
                vals[0].data += 1e-9;
                sums[0] += f.ComputeN(2, &vals);
            }, Block);
            ns[1] += TimedBlock([&] {
                mt += 1e-9;
                sums[1] += m.Eval();
            }, Block);
        } else {
            ns[0] += TimedBlock([&] {
                s.x += 1e-9;
                sums[0] += f.ComputeN();
            }, Block);
            ns[1] += TimedBlock([&] {
                mp::x += 1e-9;
                sums[1] += m.Eval();
            }, Block);
        }
        ns[2] += TimedBlock([&] {
            nx += 1e-9;
            double v = cf.Native(nx, ny);
            benchmark::DoNotOptimize(v);
            sums[2] += v;
        }, Block);
        calls += Block;
    }
    const double n = double(std::max<int64_t>(calls, 1));
    state.counters["kx_ns"] = ns[0] / n;
    state.counters["muparser_ns"] = ns[1] / n;
    state.counters["native_ns"] = ns[2] / n;
    state.counters["ratio"] = ns[1] > 0 ? ns[0] / ns[1] : 0;
    // Native code is the reference: the evaluator keeps its order of operations, so its
    // sum is the same to the last bit; muParser's optimiser may reorder and round
    // differently.
    const bool kxSame = sums[0] == sums[2];
    const bool muSame = sums[1] == sums[2];
    state.counters["kx_equals_native"] = kxSame ? 1 : 0;
    state.counters["muparser_equals_native"] = muSame ? 1 : 0;
    if (!kxSame || !muSame)
        std::fprintf(stderr, "%s: sums %.17g (evaluator) %.17g (muParser) %.17g (native)\n", cf.Kx, sums[0], sums[1],
                     sums[2]);
    if (!kxSame)
        state.SkipWithError("the evaluator's sum differs from native code's");
    state.SetLabel(std::string(cf.Kx) + (muSame ? " (sums equal)" : " (evaluator = native; muParser rounds differently)"));
}
BENCHMARK(BM_AgainstMuParser)->DenseRange(0, 4)->ComputeStatistics("min", Fastest);
#endif

}  // namespace
