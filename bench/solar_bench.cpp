// A year of hourly yield (8,784 steps of 2024) of one PV field with row shading on
// sloped ground and of one flat-plate collector field: the radiation model runs once
// per unit and step, so a year should take well under 50 ms.
#include <cmath>
#include <memory>

#include "document/KVMain.h"
#include "foundation/QELDialogsImpl.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "platform/rtl/DateUtils.h"
#include "sites/FuelsData.h"
#include "sites/SitesUnits.h"
#include "document/RootDataRegister.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/UnitsRegister.h"

#include <benchmark/benchmark.h>

namespace {

// Builds one in-memory project with synthetic weather and two solar units, then sums each unit's
// shaded production over the year. The first call of SolarBenchProject registers the classes, then
// adds the nodes, the weather series and finally the units, which refer to the series by ID. Both
// benchmarks share that project through the two pointers here, which point into units held by the
// project and own nothing. SolarYear picks one of them and times only the yearly loop.
struct TSolarBenchProject {
    kx::TSolarUnitData* Pv = nullptr;
    kx::TSolarUnitData* Collector = nullptr;
};

// Adds a child whose class name decides what BaseData() holds. Callers cast that result with
// static_cast, which checks nothing, so the name passed and the type cast to must agree. A BaseId
// of 0 leaves the node's base ID untouched.
kx::TKVSubData& SolarBenchNode(kx::TKVSubDataColl& Parent, const char* ClassName, int32_t BaseId = 0)
{
    auto& sd = static_cast<kx::TKVSubData&>(Parent.AddItem());
    sd.SetDataClassName(QString::fromLatin1(ClassName));
    if (BaseId) sd.SetBaseID(BaseId);
    return sd;
}

// Makes an hourly series that repeats the same day all year: Base at night, plus a half sine of
// height Peak by day.
kx::TExtCondWeather& SolarBenchSeries(kx::TKVSubData& Group, const char* Symbol, double Peak, double Base)
{
    using namespace kx;
    auto& w = *static_cast<TExtCondWeather*>(SolarBenchNode(Group.SubData(), "TExtCondWeather").BaseData());
    w.SetDataName(QString::fromLatin1(Symbol));
    w.SetSymbol(QString::fromLatin1(Symbol));
    auto ts = std::make_unique<TTimeValue>();
    const TDateTime start = EncodeDate(2024, 1, 1);
    // The <= adds a closing point: h = 8784 is 366 days after the start, 1 January 2025, where the
    // calculation period ends.
    for (int32_t h = 0; h <= 366 * 24; ++h) {
        const double hour = h % 24 + 0.5;
        // Evaluated at mid-hour, so the curve runs from 5.5 to 18.5 and is symmetric about noon.
        // For h = 12, hour is 12.5 and the sine of 7.5/14 of pi is about 0.994, giving some 547
        // for a Peak of 550.
        const double v = hour > 5 && hour < 19 ? Peak * std::sin(3.141592653589793 * (hour - 5) / 14) : 0;
        ts->InsertTimeValue(start + h / 24.0, Base + v);
    }
    w.SetACalcWeatherData(0, std::move(ts));
    w.SetLatitude(55.7);
    w.SetLongitude(12.5);
    return w;
}

TSolarBenchProject& SolarBenchProject()
{
    // A function-local static, so the registrations and the project building run once per process,
    // whichever benchmark comes first.
    static TSolarBenchProject p = [] {
        using namespace kx;
        auto settings = std::make_unique<TSettings>();
        settings->puHeatStr = settings->puElectricityStr = QStringLiteral("MW");
        settings->duLargeStr = QStringLiteral("Meters");
        settings->auAreaStr = QStringLiteral("SquareMeters");
        settings->tuTemperatureStr = QStringLiteral("Celsius");
        SetSettings(std::move(settings));
        RegisterQELDialogsImpl();
        RegisterBaseDataClasses();
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        RegisterProjectIDDataUnit();
        ClearRootDataCBs();
        RegisterProjectIDCalcUnit();
        RegisterExtCondCalcUnit();
        RegisterSitesUnits();
        RegisterUnitsUnits();
        TKVMain* main = &KVMainList().Add();
        SetCurrentKVMain(main);
        SolarBenchNode(main->Root(), "TProjectID", ridProjectIDCalc);
        TKVSubData& extNode = SolarBenchNode(main->Root(), "TExtCond", ridExtCondCalc);
        auto& ext = *static_cast<TExtCond*>(extNode.BaseData());
        ext.SetCalcStart(EncodeDate(2024, 1, 1));
        ext.SetCalcEnd(EncodeDate(2025, 1, 1));
        TKVSubData& fuels = SolarBenchNode(main->Root(), "TKVBaseData", ridFuelDataCalc);
        for (uint32_t id : {100u, 103u}) {
            auto& fuel = *static_cast<TFuels*>(SolarBenchNode(fuels.SubData(), "TFuels").BaseData());
            fuel.SetDataName(id == 100 ? QStringLiteral("Heat") : QStringLiteral("Electricity"));
            fuel.SetUniqueID(id);
        }
        TKVSubData& units = SolarBenchNode(main->Root(), "TKVBaseData", ridEnergyPlantCalc);
        TKVSubData& group = SolarBenchNode(extNode.SubData(), "TExtCondSubDataTimeSeries");
        main->RootDataRegister().UpdateInternalData(0, 0);
        TExtCondWeather& amb = SolarBenchSeries(group, "AMB", 8, 5);
        TExtCondWeather& beam = SolarBenchSeries(group, "BEAM", 550, 0);
        TExtCondWeather& diff = SolarBenchSeries(group, "DIFF", 150, 0);
        // The units below take the series' unique IDs, which are read only after this second
        // update.
        main->RootDataRegister().UpdateInternalData(0, 0);
        TSolarBenchProject r;
        // These are unit types; the 100 here is unrelated to the fuel ID 100 above. Both units get
        // the full set of values, and only the array shading depends on the type.
        for (int32_t type : {101, 100}) {
            auto& u = *static_cast<TEnergyPlant*>(SolarBenchNode(units.SubData(), "TEnergyPlant").BaseData());
            u.SetDataName(type == 101 ? QStringLiteral("PV") : QStringLiteral("Collector"));
            u.Initialize(type);
            TSolarUnitData& s = u.SolarUnit();
            s.SetAmbientWeatherTSID(int32_t(amb.UniqueID()));
            s.SetDirectOrAggregatedRadTSID(int32_t(beam.UniqueID()));
            s.SetDiffuseRadTSID(int32_t(diff.UniqueID()));
            s.SetInclinationEx(QStringLiteral("30"));
            s.SetReflectionFactor(0.2);
            s.SetInstalledElecCapacity(1000);
            s.SetTempCoeffPowerEx(QStringLiteral("-0.4"));
            s.SetNOCTEx(QStringLiteral("45"));
            s.SetIncludeArrayShading(type == 101);
            s.SetNumberOfRows(8);
            s.SetUnitHeight(2);
            s.SetDistanceBetweenRows(5);
            s.SetInclinationGround(5);
            s.SetN0(0.8);
            s.SetK0(3.5);
            s.SetK1(0.015);
            s.SetTotalArea(1000);
            s.SetIncidenceAngleModCoef(3.6);
            (type == 101 ? r.Pv : r.Collector) = &s;
        }
        main->RootDataRegister().UpdateInternalData(0, 0);
        return r;
    }();
    return p;
}

void SolarYear(benchmark::State& State, bool Collector)
{
    // Fetched before the timed loop, so building the project on the first call is not counted.
    TSolarBenchProject& p = SolarBenchProject();
    kx::TSolarUnitData& s = Collector ? *p.Collector : *p.Pv;
    const double start = kx::EncodeDate(2024, 1, 1);
    for (auto _ : State) {
        double sum = 0;
        // One call per hour, the last starting at 23:00 on 31 December. Collector also chose the
        // unit above, so the flag and the unit's type always match.
        for (int32_t h = 0; h < 366 * 24; ++h) sum += s.CalcValues(start + h / 24.0, 60, Collector, false).ProductionShade;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_SolarPvYearHourly(benchmark::State& State) { SolarYear(State, false); }
void BM_SolarCollectorYearHourly(benchmark::State& State) { SolarYear(State, true); }

}  // namespace

BENCHMARK(BM_SolarPvYearHourly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolarCollectorYearHourly)->Unit(benchmark::kMillisecond);
