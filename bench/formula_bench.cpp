// Compile time and evaluation time per call of typical formulas.
#include "formula/ArtFormula.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace kx;

namespace {

struct Setup {
    TArtFormula f;
    double x = 3, y = 4;
    Setup()
    {
        f.AddUserFunction("PRICE", 0, [this](TFormulaCalc&) { return NumberItem(x); });
        f.AddUserFunction("LOAD", 1, [this](TFormulaCalc& c) { return NumberItem(y * c.ItemN(0)); });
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

}  // namespace
