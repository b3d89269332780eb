// Time-series functions of an hourly year (8,784 grid points of 2024): the annual
// collation of a function that reads another series, a band function and the hour
// of the day (a value change at nearly every hour), and the generation of a formula
// without a series item. Both should take well under a second.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataRegister.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks work on one project, built when the first of them asks for it and kept for the
// rest of the run: an alternative calculated over 2024, with an hourly temperature series and a
// function that reads it. One benchmark collates the function stored in the project, the other
// generates a formula passed as text from the same temperatures. The pointers lead into that
// alternative and are not freed here.
struct TBenchProject {
    kx::TKVMain* Main = nullptr;
    kx::TExtCondCalc* Calc = nullptr;
    kx::TExtCondWeather* Outside = nullptr;
    kx::TExtCondWeather* Function = nullptr;
};

// The class name comes first because the name is set on the data object, which is looked up only
// after it. The node is returned so that children can be added below it.
kx::TKVSubData& BenchNode(kx::TKVSubDataColl& Parent, const char* ClassName, const QString& Name)
{
    auto& sd = static_cast<kx::TKVSubData&>(Parent.AddItem());
    sd.SetDataClassName(QString::fromLatin1(ClassName));
    if (sd.BaseData()) sd.BaseData()->SetDataName(Name);
    return sd;
}

// One alternative of 2024 with an hourly outside temperature and a function of it.
TBenchProject& BenchProject()
{
    static TBenchProject p = [] {
        using namespace kx;
        // The classes are registered before the first node is added, since the nodes below are
        // given their data by class name.
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        RegisterProjectIDDataUnit();
        ClearRootDataCBs();
        RegisterProjectIDCalcUnit();
        RegisterExtCondCalcUnit();
        TBenchProject r;
        r.Main = &KVMainList().Add();
        SetCurrentKVMain(r.Main);
        auto& ext = static_cast<TKVSubData&>(r.Main->Root().AddItem());
        ext.SetDataClassName(QStringLiteral("TExtCond"));
        ext.SetBaseID(ridExtCondCalc);
        auto& cond = *static_cast<TExtCond*>(ext.BaseData());
        cond.SetCalcStart(EncodeDate(2024, 1, 1));
        cond.SetCalcEnd(EncodeDate(2025, 1, 1));
        auto& pidNode = BenchNode(r.Main->Root(), "TProjectID", QStringLiteral("Project"));
        pidNode.SetBaseID(ridProjectIDCalc);
        static_cast<TProjectID*>(pidNode.BaseData())->SetOperationModuleSelected(true);
        TKVSubData& series = BenchNode(ext.SubData(), "TExtCondSubDataTimeSeries", QStringLiteral("Time series"));
        TKVSubData& functions =
            BenchNode(ext.SubData(), "TExtCondSubDataTimeSeriesFunctions", QStringLiteral("Time series functions"));
        r.Outside = static_cast<TExtCondWeather*>(BenchNode(series.SubData(), "TExtCondWeather", "Outside").BaseData());
        r.Outside->SetSymbol(QStringLiteral("TAMB"));
        r.Outside->WeatherData().Clear();
        // The end is included: h = 8,784 is midnight of 1 January 2025, the end of the
        // calculation. Values run from -5 to 17 and differ from one hour to the next: -5, 2, 9,
        // 16, 0.
        for (int h = 0; h <= 366 * 24; ++h)
            r.Outside->WeatherData().InsertTimeValue(IncHour(EncodeDate(2024, 1, 1), h), double((h * 7) % 23) - 5);
        r.Function = static_cast<TExtCondWeather*>(BenchNode(functions.SubData(), "TExtCondWeather", "Heat").BaseData());
        r.Function->SetSymbol(QStringLiteral("HEAT"));
        r.Function->SetWeatherDataType(wdtTSFunctions);
        r.Function->WeatherData().Clear();
        // As no temperature exceeds 17, 18-TAMB(_) is at least 1 and MAX never falls back to 0, so
        // this term changes hourly.
        r.Function->SetFuncFormular(
            QStringLiteral("MAX(0;18-TAMB(_))*IFF(HOUR(_)<6;0\t8;1)+Intervals(OUTSIDE;4;10)"));
        r.Calc = static_cast<TExtCondCalc*>(r.Main->RootDataRegister().GetFromId(ridExtCondCalc));
        r.Calc->UpdateInternalData(0, 0);
        // The series the function reads is collated once here, outside the timing.
        r.Calc->CollateTS(r.Outside, true, 0, 0, false, false);
        return r;
    }();
    return p;
}

void BM_CollateFunctionHourlyYear(benchmark::State& state)
{
    TBenchProject& p = BenchProject();
    for (auto _ : state) {
        p.Calc->CollateTS(p.Function, true, 0, 0, false, false);
        benchmark::DoNotOptimize(p.Function->GetACalcWeatherData(0)->Count());
    }
    state.counters["points"] = double(p.Function->GetACalcWeatherData(0)->Count());
}
BENCHMARK(BM_CollateFunctionHourlyYear)->Unit(benchmark::kMillisecond);

void BM_GenerateFormulaHourlyYear(benchmark::State& state)
{
    TBenchProject& p = BenchProject();
    kx::TTimeValue out;
    for (auto _ : state) {
        // The period equals the project's own, so the temperatures cover all of it.
        p.Calc->GenerateFunctionTSNew(nullptr, QStringLiteral("TAMB(_)*2+HOUR(_)"), out, kx::EncodeDate(2024, 1, 1),
                                      kx::EncodeDate(2025, 1, 1), false, false);
        benchmark::DoNotOptimize(out.Count());
    }
    state.counters["points"] = double(out.Count());
}
BENCHMARK(BM_GenerateFormulaHourlyYear)->Unit(benchmark::kMillisecond);

}  // namespace
