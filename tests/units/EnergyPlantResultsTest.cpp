// The result members of a unit sized for a calculation, its per-year and per-fuel
// series, and the times at which its own inputs change.
#include <algorithm>
#include <cmath>

#include "tests/units/EnergyPlantFixture.h"
#include "timeseries/ExtCondWeather.h"
#include "units/UnitsServices.h"

namespace kx::test {
namespace {

using EnergyPlantResults = UnitProject;

// The same unit is sized again and again, upwards from 11 to 36 months, so each round also shows
// that nothing of the previous size remains. Rows follow the months, and columns follow either the
// project's carriers or the priority groups of the market.
TEST_F(EnergyPlantResults, SizingByMonthsFuelsAndPriorityGroups)
{
    TEnergyPlant& u = AddUnit("U");
    struct TSizeCase {
        int32_t Months, Years, Saldo;
    };
    // Years are rounded up: 13 months need 2 and 25 need 3. The saldo array counts full years but
    // has at least one element: 11 months give 1, 24 give 2 and 25 still give 2.
    for (const TSizeCase& c : {TSizeCase{11, 1, 1}, TSizeCase{12, 1, 1}, TSizeCase{13, 2, 1}, TSizeCase{24, 2, 2},
                               TSizeCase{25, 3, 2}, TSizeCase{36, 3, 3}}) {
        // A value is written before each sizing, so the zero found afterwards shows that the
        // arrays are cleared and not merely resized.
        u.MHeatProduction().SetItem(0, 5);
        u.InitializeResultArrays(c.Months);
        for (int32_t f = 0; f < TEnergyPlant::kYearFamilyCount; ++f)
            EXPECT_EQ(int32_t(u.YearSeries(f).size()), c.Years) << c.Months << " family " << f;
        EXPECT_EQ(u.AEEGFullLoadSaldoEigenStromUsed.Count(), c.Saldo) << c.Months;
        EXPECT_EQ(u.MHeatProduction().Count(), c.Months);
        EXPECT_EQ(u.MHeatProduction()[0], 0);  // cleared
        EXPECT_EQ(u.MFuelConsumption2().Rows(), uint32_t(c.Months));
        EXPECT_EQ(u.MFuelConsumption2().Cols(), 5u);  // the project's carriers
        EXPECT_EQ(u.MElecProduction().Cols(), 1u);    // no wholesale market
        EXPECT_EQ(int32_t(u.ElProgvalueAr.size()), c.Months);
    }
    // With a known wholesale market that has three priority groups, the electricity matrices get
    // three columns instead of one. The hooks stay in force for the rejection unit further down,
    // whose matrix also has three.
    UnitsServices().WholesaleMarketCount = [] { return 1; };
    UnitsServices().PriorityGroupCount = [](uint32_t) { return 3; };
    UnitsServices().WholesaleMarketKnown = [](uint32_t) { return true; };
    u.MFuelConsumption().SetItem(4, 2);  // not a member the sizing covers
    u.InitializeResultArrays(24);
    EXPECT_EQ(u.MElecProduction().Rows(), 24u);
    EXPECT_EQ(u.MElecProduction().Cols(), 3u);
    EXPECT_EQ(u.MMatrix("MOperTime")->Cols(), 3u);
    EXPECT_EQ(u.MFuelConsumption()[4], 2);

    // A rejection unit sizes its own members only.
    TEnergyPlant& r = AddUnit("R", 20);
    r.InitializeResultArrays(12);
    EXPECT_EQ(r.MHeatBlowOff().Count(), 12);
    EXPECT_EQ(r.MHeatBlowOffElecConsNew().Cols(), 3u);
    // The members of other kinds keep the single element they had before, and the year series stay
    // empty. Code that reads them for a rejection unit cannot count on one element per month.
    EXPECT_EQ(r.MHeatProduction().Count(), 1);
    EXPECT_TRUE(r.YearSeries(TEnergyPlant::yfImport).empty());
}

TEST_F(EnergyPlantResults, NoFuelsStillGiveOneColumn)
{
    // The fuel list is emptied and the project refreshed before the unit is added. The matrices
    // must then still have one column, not zero.
    Fuels->SubData().Clear();
    Refresh();
    TEnergyPlant& u = AddUnit("U");
    u.InitializeResultArrays(12);
    EXPECT_EQ(u.MFuelConsumption2().Cols(), 1u);
    EXPECT_EQ(u.MMatrix("MFuelProdCap2")->Cols(), 1u);
}

TEST_F(EnergyPlantResults, YearSeriesAccessAndFuelSeries)
{
    TEnergyPlant u;
    // Before any sizing the access methods differ: these two answer null on an empty array, while
    // the next two throw a range error.
    EXPECT_EQ(u.GetAEEGExportTimeSeries2018(0), nullptr);  // empty array: none
    EXPECT_EQ(u.GetAEEGFullLoadWithSpotPriceRestricTS(0), nullptr);
    EXPECT_THROW(u.GetYearSeries(TEnergyPlant::yfEEGExport, 0), ERangeError);
    EXPECT_THROW(u.GetAImportTimeSeries(0), ERangeError);
    // 24 months make two years, so the indices 0 and 1 are valid and 2 is the first that throws.
    u.InitializeResultArrays(24);
    auto s = std::make_unique<TTimeValue>();
    TTimeValue* raw = s.get();
    // The unit takes over ownership of the series. The raw pointer is kept only to check that the
    // same object comes back.
    u.SetAImportTimeSeries(1, std::move(s));
    EXPECT_EQ(u.GetAImportTimeSeries(1), raw);
    EXPECT_THROW(u.SetAImportTimeSeries(2, nullptr), ERangeError);

    EXPECT_EQ(u.AEnergyTypeConsumptionTimeSeries(0, GasId), nullptr);  // no dictionary yet
    u.PowerInputTimeSeries = std::make_unique<TFuelSeriesDic>();
    // The dictionary is keyed by fuel name, while the query passes the fuel id. The reference is
    // used again after the next sizing, so that call must keep this entry alive.
    auto& list = (*u.PowerInputTimeSeries)["Gas"];
    list.push_back(std::make_unique<TTimeValue>());
    list[0]->InsertTimeValue(1, 2);
    EXPECT_EQ(u.AEnergyTypeConsumptionTimeSeries(0, GasId), list[0].get());
    EXPECT_EQ(u.AEnergyTypeConsumptionTimeSeries(0, 100), nullptr);  // not consumed
    // One series is stored, for year 0. Asking for year 1 throws the standard library's
    // out_of_range, not the range error of the year series above.
    EXPECT_THROW(u.AEnergyTypeConsumptionTimeSeries(1, GasId), std::out_of_range);
    u.InitializeResultArrays(12);
    EXPECT_EQ(list.size(), 1u);  // series kept, emptied
    EXPECT_EQ(list[0]->Count(), 0);
}

TEST_F(EnergyPlantResults, ChangeTimesOfPeriodsPlansAndOperationalDates)
{
    const TDateTime s = EncodeDate(2024, 3, 1), e = EncodeDate(2024, 4, 1);
    TEnergyPlant& u = AddUnit("U");
    // Sorting and removing duplicates makes two results comparable, whatever the order in which
    // the times were added and however often one occurs.
    auto times = [&] {
        TDateTimeAr ct;
        u.ChangeTimes(s, e, ct);
        std::sort(ct.begin(), ct.end());
        ct.erase(std::unique(ct.begin(), ct.end()), ct.end());
        return ct;
    };
    // The times the unit reports with nothing special set. Later results are compared with this
    // list, so only what an input adds is judged.
    const TDateTimeAr base = times();
    TNonOperTimes& inside = u.NonOperTimes().Add();
    inside.StartTime = EncodeDate(2024, 3, 5);
    inside.EndTime = EncodeDate(2024, 3, 6);
    TNonOperTimes& outside = u.NonOperTimes().Add();
    outside.StartTime = EncodeDate(2024, 6, 5);
    outside.EndTime = EncodeDate(2024, 6, 6);
    TDateTimeAr ct = times();
    EXPECT_NE(std::find(ct.begin(), ct.end(), inside.StartTime), ct.end());
    EXPECT_NE(std::find(ct.begin(), ct.end(), inside.EndTime), ct.end());
    EXPECT_EQ(std::find(ct.begin(), ct.end(), outside.StartTime), ct.end());
    u.NonOperTimes().Clear();

    // The start-up period is in minutes and adds a time of its own. The plan entry with 0
    // therefore brings three times: its start, 30/1440 of a day later, and its end. The entry with
    // -1 brings none.
    u.SetStartUpPeriod(30);
    u.ProdPlan.push_back({EncodeDate(2024, 3, 10), EncodeDate(2024, 3, 11), -1, false});
    EXPECT_EQ(times(), base);  // no operation period
    u.ProdPlan.push_back({EncodeDate(2024, 3, 12), EncodeDate(2024, 3, 13), 0, false});
    ct = times();
    for (TDateTime t : {EncodeDate(2024, 3, 12), EncodeDate(2024, 3, 12) + 30.0 / 1440, EncodeDate(2024, 3, 13)})
        EXPECT_NE(std::find_if(ct.begin(), ct.end(), [&](TDateTime x) { return std::fabs(x - t) < 1e-6; }), ct.end())
            << t;
    EXPECT_EQ(ct.size(), base.size() + 3);
    u.ProdPlan.clear();

    // An operational date equal to the end of the window adds no time, while one equal to its
    // start must be in the list.
    u.SetRestrictionEnabled(true);
    u.SetOperationalFrom(e);
    EXPECT_EQ(times(), base);
    u.SetOperationalFrom(s);
    ct = times();
    EXPECT_NE(std::find(ct.begin(), ct.end(), s), ct.end());
}

TEST_F(EnergyPlantResults, WeatherChangeTimesOnlyForSeriesTheFormulasUse)
{
    // The weather series goes from 4 to 6 in the middle of the window and then stays at 6, so the
    // middle is the one time that the unit may or may not report.
    TExtCondWeather& w = AddWeather("Outdoor", "TOUT", 4);
    auto series = std::make_unique<TTimeValue>();
    const TDateTime mid = EncodeDate(2024, 3, 15);
    series->InsertTimeValue(EncodeDate(2024, 1, 1), 4);
    series->InsertTimeValue(mid, 6);
    series->InsertTimeValue(EncodeDate(2025, 1, 1), 6);
    w.SetACalcWeatherData(0, std::move(series));
    TEnergyPlant& u = AddUnit("U");
    TPowerCurve& pc = u.State0()->PowerCurve().Items(0);
    pc.SetColumnEx(pvHeatProd, "TOUT(_)");
    // Two switches must be on before the formula counts: this one for the column and the one for
    // the whole state, which is still off at the first check.
    pc.SetUseFunction(pvHeatProd, true);
    auto has = [&] {
        TDateTimeAr ct;
        u.ChangeTimes(EncodeDate(2024, 3, 1), EncodeDate(2024, 4, 1), ct);
        return std::find(ct.begin(), ct.end(), mid) != ct.end();
    };
    EXPECT_FALSE(has());  // formulas off
    u.State0()->SetEnableFormulars(true);
    EXPECT_TRUE(has());
    // Both switches stay on, but the formula is now a constant. The time disappears because no
    // formula refers to the series any longer.
    pc.SetColumnEx(pvHeatProd, "5");
    EXPECT_FALSE(has());
}

}  // namespace
}  // namespace kx::test
