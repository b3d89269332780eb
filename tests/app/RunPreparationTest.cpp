// What a run prepares before its periods (the hook the calculation calls first): the
// series brought up to date, every demand's year series and the demands' totals per
// carrier, year and site. The district-heating plant of two years with a second site,
// a weather-dependent demand there (its formula reads the outdoor series, whose span the
// demand's own update changes) and a short demand of irregular times on the first site.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "tests/app/StartedPlant.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace kx {
namespace {

using TPoints = std::pair<std::vector<double>, std::vector<double>>;

TPoints PointsOf(const TTimeValue* S)
{
    return S ? TPoints{S->Times(), S->ValuesArray()} : TPoints{};
}

// Everything the preparation leaves for the run, each series point by point.
struct TPrepared {
    std::vector<TPoints> DemandYears;
    std::vector<double> MonthMeans, MinValues;
    std::map<std::tuple<uint32_t, int32_t, int32_t>, TPoints> Totals;
    std::vector<TPoints> Weather;
    bool operator==(const TPrepared&) const = default;
};

class RunPreparation : public test::TStartedPlantTest {
protected:
    RunPreparation() : TStartedPlantTest(QStringLiteral("run-preparation")) {}

    TKVMain& Start(int32_t Years = 2)
    {
        examples::TDistrictHeatingOptions o;
        o.Years = Years;
        return StartWith([&](TKVMain& Alt) {
            examples::BuildDistrictHeatingPlant(Alt, o);
            // Two days either side of every year: the last days of a window read the next year.
            GetProjectIDCalc()->GetData()->SetExtendTSDays(2);
            const TDateTime start = GetExtCondCalc()->CalcStartTime();
            TKVSubData& sites = examples::Node(Alt, ridSitesDataCalc);
            const uint32_t site2 =
                examples::NewItem<TSitedata>(Alt, sites, 0, "TSitedata", QStringLiteral("Site 2")).UniqueID();
            auto& estate = examples::NewItem<TDemandData>(Alt, examples::Node(Alt, ridDemandCalc),
                                                          int32_t(kHeatFuelID), "TDemandData", QStringLiteral("Estate"));
            estate.SetSiteID(site2);
            estate.SetPowerUnitAsStr(QStringLiteral("MW"));
            estate.SetDemandFrom(start);
            estate.SetDemand(20000);
            estate.SetWeatherDependend(true);
            estate.SetDaylyWeatherRatios(dwrUserDefined);
            estate.SetDaylyRatioFormular(QStringLiteral("40-OUTDOOR(_)"));
            estate.SetWeatherDepSeasonFrom(0);
            estate.SetWeatherDepSeasonTo(0);
            // Times off the hour and out of step with the town's hours.
            TTimeValue odd;
            odd.InsertTimeValue(start, 1.5);
            odd.InsertTimeValue(start + 10.0 + 1.0 / 48, 3.25);
            odd.InsertTimeValue(start + 400.0 + 7.0 / 1440, 0.5);
            examples::AddHeatDemand(Alt, start, examples::FirstSiteId(Alt), QStringLiteral("Workshop"), {1.5})
                .SetDemands(odd);
            Alt.RootDataRegister().UpdateInternalData(0, 0);
        });
    }

    static TDemandData& Demand(const QString& Name)
    {
        TDemandCalc* calc = GetDemandCalc();
        for (int32_t i = 0; i < calc->DataCountD(); ++i)
            if (calc->GetDemandData(i)->GetDataName() == Name) return *calc->GetDemandData(i);
        throw std::runtime_error("no demand " + Name.toStdString());
    }

    // The preparation as a run calls it (the run raises the full-update flag first).
    static void Prepare(TKVMain& Alt)
    {
        Alt.FFullUpdateTimeseriesFlag = true;
        ASSERT_TRUE(KVMainHooks().PrepareCalculation);
        KVMainHooks().PrepareCalculation();
    }

    static TPrepared Snapshot()
    {
        TPrepared p;
        TDemandCalc* calc = GetDemandCalc();
        TExtCondCalc* ext = GetExtCondCalc();
        const int32_t years = ext->YearSlotsInCalculation();
        for (int32_t i = 0; i < calc->DataCountD(); ++i) {
            const TDemandData& d = *calc->GetDemandData(i);
            for (int32_t j = 0; j < years; ++j) p.DemandYears.push_back(PointsOf(d.GetACalcDemandData(j)));
            for (int32_t m = 0; m < d.MTSMean().Count(); ++m) p.MonthMeans.push_back(d.MTSMean()[m]);
            p.MinValues.push_back(d.DemandMinValue);
        }
        for (int32_t j = 0; j < years; ++j)
            for (int32_t site = -1; site < GetSitesDataCalc()->SiteListCount(); ++site)
                for (uint32_t fuel : {kHeatFuelID, kElectricityFuelID})
                    p.Totals[{fuel, j, site}] = PointsOf(calc->GetACalcDemandSiteTimeSeries(fuel, j, site));
        for (int32_t w = 0; w < ext->GetWeatherCount(); ++w) {
            const TExtCondWeather* s = ext->GetWeather(w);
            p.Weather.push_back(PointsOf(&s->CalcWeatherData()));
            for (int32_t j = 0; j < s->YearSlotCount(); ++j) p.Weather.push_back(PointsOf(s->GetACalcWeatherData(j)));
        }
        return p;
    }
};

// The totals as they were made before: the times at which any of the carrier's demands
// changes in the year's window (in order, one a millisecond, none in the millisecond of
// 0), the window's start and its end, each with the sum the demands' look-up gives there.
TTimeValue TotalAsLookedUp(uint32_t Fuel, int32_t Year, uint32_t SiteId, TDateTime From, TDateTime To)
{
    TDemandCalc* calc = GetDemandCalc();
    std::vector<TDateTime> times;
    for (int32_t i = 0; i < calc->DataCountD(); ++i) {
        const TDemandData& d = *calc->GetDemandData(i);
        if (d.FuelId() != Fuel || !d.GetACalcDemandData(Year)) continue;
        for (TDateTime t : d.GetACalcDemandData(Year)->Times())
            if (From <= t && t < To) times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    TTimeValue total;
    total.InsertTimeValue(From, calc->DemandInBasePU(Fuel, -1, From, SiteId, 0));
    int64_t last = DateTimeToMilliseconds(0);
    for (TDateTime t : times) {
        if (DateTimeToMilliseconds(t) == last) continue;
        last = DateTimeToMilliseconds(t);
        total.InsertTimeValue(t, calc->DemandInBasePU(Fuel, -1, t, SiteId, 0));
    }
    total.InsertTimeValue(To, calc->DemandInBasePU(Fuel, -1, To - 1e-5, SiteId, 0));
    return total;
}

TEST_F(RunPreparation, TotalsPerSiteAndOfAllSitesAreTheDemandsSummedAtEveryChange)
{
    TKVMain& alt = Start();
    Prepare(alt);
    TDemandCalc* calc = GetDemandCalc();
    const TSitesDataCalc* sites = GetSitesDataCalc();
    ASSERT_EQ(sites->SiteListCount(), 2);
    const TDateTime first = StartOfTheMonth(GetExtCondCalc()->CalcStartTime());
    for (int32_t j = 0; j < 2; ++j) {
        const TDateTime from = IncDay(IncMonth(first, 12 * j), -2);
        const TDateTime to = IncDay(IncMonth(from, 12), 4);
        for (int32_t site = -1; site < 2; ++site) {
            const TTimeValue* made = calc->GetACalcDemandSiteTimeSeries(kHeatFuelID, j, site);
            ASSERT_NE(made, nullptr) << "year " << j << " site " << site;
            const TTimeValue expected = TotalAsLookedUp(kHeatFuelID, j, site < 0 ? 0 : sites->SiteNdxToUID(site), from, to);
            EXPECT_EQ(made->Times(), expected.Times()) << "year " << j << " site " << site;
            EXPECT_EQ(made->ValuesArray(), expected.ValuesArray()) << "year " << j << " site " << site;
        }
    }
    // The figures are those of the demands: the town and the workshop on the first
    // site, the estate on the second, all three in the total. The workshop's half hour
    // of 3.25 MW is its hour's mean on the hourly grid.
    const TDateTime t = first + 10.0;
    const double town = Demand(QStringLiteral("Town")).GetACalcDemandData(0)->Value(t);
    const double estate = Demand(QStringLiteral("Estate")).GetACalcDemandData(0)->Value(t);
    const double workshop = Demand(QStringLiteral("Workshop")).GetACalcDemandData(0)->Value(t);
    EXPECT_GT(estate, 0);
    EXPECT_NEAR(workshop, 2.375, 1e-9);
    EXPECT_DOUBLE_EQ(calc->GetACalcDemandSiteTimeSeries(kHeatFuelID, 0, 0)->Value(t), town + workshop);
    EXPECT_DOUBLE_EQ(calc->GetACalcDemandSiteTimeSeries(kHeatFuelID, 0, 1)->Value(t), estate);
    EXPECT_DOUBLE_EQ(calc->GetACalcDemandSiteTimeSeries(kHeatFuelID, 0, -1)->Value(t), town + estate + workshop);
    EXPECT_EQ(calc->GetACalcDemandSiteTimeSeries(kElectricityFuelID, 0, -1), nullptr);
}

// The same against the look-up for other extensions: none (every time in its own year),
// and more than a month (a window's first weeks read the year before, its last ones the
// last year's series beyond its end).
TEST_F(RunPreparation, TotalsFollowTheLookUpForEveryExtension)
{
    TKVMain& alt = Start();
    TDemandCalc* calc = GetDemandCalc();
    const TSitesDataCalc* sites = GetSitesDataCalc();
    const TDateTime first = StartOfTheMonth(GetExtCondCalc()->CalcStartTime());
    for (const int32_t days : {0, 1, 45}) {
        GetProjectIDCalc()->GetData()->SetExtendTSDays(days);
        Prepare(alt);
        for (int32_t j = 0; j < 2; ++j) {
            const TDateTime from = IncDay(IncMonth(first, 12 * j), -days);
            const TDateTime to = IncDay(IncMonth(from, 12), 2 * days);
            for (int32_t site = -1; site < 2; ++site) {
                SCOPED_TRACE(testing::Message() << days << " days, year " << j << ", site " << site);
                const TTimeValue* made = calc->GetACalcDemandSiteTimeSeries(kHeatFuelID, j, site);
                ASSERT_NE(made, nullptr);
                const TTimeValue expected =
                    TotalAsLookedUp(kHeatFuelID, j, site < 0 ? 0 : sites->SiteNdxToUID(site), from, to);
                EXPECT_EQ(made->Times(), expected.Times());
                EXPECT_EQ(made->ValuesArray(), expected.ValuesArray());
            }
        }
    }
}

TEST_F(RunPreparation, GivesWhatTheSeriesUpdateAndTheFullCollationGaveAndFollowsEdits)
{
    TKVMain& alt = Start();
    // As the preparation was: the series' update with its own collation of every
    // demand, then the collation of every demand with the totals.
    alt.FFullUpdateTimeseriesFlag = true;
    GetExtCondCalc()->TimeSeriesFullUpdate();
    GetDemandCalc()->CollateDemands(-2);
    const TPrepared before = Snapshot();
    ASSERT_FALSE(before.Totals.at({kHeatFuelID, 1, -1}).first.empty());
    Prepare(alt);
    EXPECT_TRUE(Snapshot() == before);

    // An edit between two runs: the next run's preparation follows it.
    TDemandData& workshop = Demand(QStringLiteral("Workshop"));
    const TDateTime start = GetExtCondCalc()->CalcStartTime();
    TTimeValue edited;
    edited.InsertTimeValue(start, 6);
    workshop.SetDemands(edited);
    Prepare(alt);
    const TDateTime t = start + 100.0;
    const double town = Demand(QStringLiteral("Town")).GetACalcDemandData(0)->Value(t);
    EXPECT_EQ(workshop.GetACalcDemandData(0)->Value(t), 6);
    EXPECT_EQ(workshop.GetACalcDemandData(1)->Value(IncMonth(t, 12)), 6);
    EXPECT_DOUBLE_EQ(GetDemandCalc()->GetACalcDemandSiteTimeSeries(kHeatFuelID, 0, 0)->Value(t), town + 6);

    // The series' update outside a run (the windows' refresh after an edit) still
    // collates the demands itself.
    edited.Clear();
    edited.InsertTimeValue(start, 2);
    workshop.SetDemands(edited);
    GetExtCondCalc()->TimeSeriesFullUpdate();
    EXPECT_EQ(workshop.GetACalcDemandData(0)->Value(t), 2);
}

// Each year's series of a demand is its window updated on its own (no earlier window in
// the same collation), with the same finding on the time stamps: the irregular workshop
// averages its points over the hours in every year, the hourly series do not; after an
// edit that puts the workshop on the hour, in every year neither.
// Four years: the middle ones are copied side by side where the preparation has threads.
TEST_F(RunPreparation, EveryYearIsTheDemandsWindowUpdatedOnItsOwn)
{
    TKVMain& alt = Start(4);
    const TDateTime start = GetExtCondCalc()->CalcStartTime();
    const TDateTime first = StartOfTheMonth(start);
    TTimeValue onTheHour;
    onTheHour.InsertTimeValue(start, 1.5);
    onTheHour.InsertTimeValue(start + 10.0, 3.25);
    onTheHour.InsertTimeValue(start + 400.0 + 1.0 / 24, 0.5);
    struct TCase {
        const char* Name;
        bool Irregular, OnTheHour;  // the finding before and after the edit
    };
    const TCase cases[] = {{"Town", false, false}, {"Estate", false, false}, {"Workshop", true, false}};
    const bool threading = Settings()->Threading;
    TFinally restore([threading] { Settings()->Threading = threading; });
    for (const bool edited : {false, true})
        for (const bool threads : {false, true}) {
            Settings()->Threading = threads;
            if (edited) Demand(QStringLiteral("Workshop")).SetDemands(onTheHour);
            Prepare(alt);
            const int32_t years = GetExtCondCalc()->YearSlotsInCalculation();
            ASSERT_EQ(years, 4);
            for (const TCase& c : cases) {
                TDemandData& d = Demand(QString::fromLatin1(c.Name));
                const bool irregular = edited ? c.OnTheHour : c.Irregular;
                const double minimum = d.DemandMinValue;
                double smallest = 0;
                for (int32_t j = 0; j < years; ++j) {
                    SCOPED_TRACE(testing::Message() << c.Name << " year " << j << (edited ? " after the edit" : "")
                                                    << (threads ? " with threads" : ""));
                    TTimeValue* series = d.GetACalcDemandData(j);
                    const TPoints collated = PointsOf(series);
                    ASSERT_FALSE(collated.first.empty());
                    const TDateTime s0 = IncMonth(first, 12 * j);
                    for (int32_t m = 0; m < 12; ++m)
                        EXPECT_EQ(d.MTSMean()[12 * j + m], series->MeanValue(IncMonth(s0, m), IncMonth(s0, m + 1)));
                    smallest = std::min(smallest, series->MinValue(0, 0));
                    const TDateTime from = IncDay(s0, -2);
                    d.ForceCalcDemandSpecified = false;
                    d.UpdateInternal(from, IncDay(IncMonth(from, 12), 4));
                    EXPECT_EQ(d.HasAsyncValues, irregular);
                    EXPECT_TRUE(PointsOf(&d.CalcDemands()) == collated);
                }
                EXPECT_EQ(minimum, smallest) << c.Name;
            }
        }
}

// The finding on the time stamps of a demand's own series: a stamp off the step (counted
// in minutes from the first and rounded to the minute) makes it irregular, wherever it
// lies; gaps of whole steps and seconds' noise do not.
TEST_F(RunPreparation, AStampOffTheStepMakesADemandIrregular)
{
    TKVMain& alt = Start(1);
    const TDateTime start = GetExtCondCalc()->CalcStartTime();
    struct TCase {
        const char* Name;
        std::vector<double> Minutes;  // from the first stamp
        bool Irregular;
    };
    std::vector<double> long_run;
    for (int i = 0; i < 5000; ++i) long_run.push_back(60.0 * i);
    std::vector<double> late_off = long_run;
    late_off.push_back(late_off.back() + 90);
    const TCase cases[] = {
        {"hourly", {0, 60, 120, 180}, false},
        {"every two hours", {0, 120, 240, 360}, false},
        {"every half hour", {0, 30, 60, 90}, true},
        {"gaps of whole hours", {0, 60, 180, 600, 660}, false},
        {"a quarter past", {0, 60, 75, 135}, true},
        {"on the hour again after a stamp off it", {0, 30, 60, 120}, true},
        {"a long regular run, then off", late_off, true},
        {"a long regular run", long_run, false},
        {"29 seconds late", {0, 60, 120 + 29.0 / 60, 180}, false},
        {"31 seconds late", {0, 60, 120 + 31.0 / 60, 180}, true},
        {"a single stamp off the hour", {7}, false},
    };
    TDemandData& d = Demand(QStringLiteral("Workshop"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTimeValue series;
        for (size_t i = 0; i < c.Minutes.size(); ++i)
            series.InsertTimeValue(start + 3.0 / 24 + c.Minutes[i] / 1440.0, double(i % 7));
        d.SetDemands(series);
        Prepare(alt);
        d.ForceCalcDemandSpecified = false;
        d.UpdateInternal(start, IncMonth(start, 12));
        EXPECT_EQ(d.HasAsyncValues, c.Irregular);
    }
}

}  // namespace
}  // namespace kx
