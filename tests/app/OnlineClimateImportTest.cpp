// The online climate import's series in a started program's project: names, symbols,
// units and values from a data set that stands in for the selector's download.
#include "document/KVSubData.h"
#include "online/client/NCARESystemBasicData.h"
#include "online/ui/OnlineClimateSeries.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/StartedPlant.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

namespace kx::test {
namespace {

// Puts a function that fills in a fixed data set in the place of the climate selector, runs the
// import and looks at the weather series the project then holds. Data supplies three quantities
// with two values each, and a test alters what its case needs. Series lists the project's weather
// series in group order, so new ones are found by their offset from the count taken before the
// import.
class OnlineClimateImport : public TStartedPlantTest {
protected:
    OnlineClimateImport() : TStartedPlantTest(QStringLiteral("climate-import")) {}
    void TearDown() override
    {
        // The selector is set through a free function and does not belong to the fixture, so
        // without this it would stay in place for the next test in the process.
        SetClimateSelector({});
        TStartedPlantTest::TearDown();
    }
    static TNCARESystemBasicData Data(TOnlineDatasetType Type)
    {
        TNCARESystemBasicData d;
        d.FDataSetType = Type;
        d.FImportYear = 2020;
        d.LatiString = "55.5N";
        d.LongiString = "-12.3W";
        d.Lati = 55.5;
        d.Longi = -12.3;
        // Two times an hour apart, matched by two values in each list below; the tests expect a
        // count of 2 in every imported series.
        d.TimeData = {EncodeDateTime(2020, 6, 1, 12, 0, 0, 0), EncodeDateTime(2020, 6, 1, 13, 0, 0, 0)};
        d.IntAirTemperatureEnabled = d.IntWindEnabled = d.IntHumidityEnabled = true;
        d.AirTemperatureData = {21.5, 22.5};
        d.WindData = {2, 3};
        d.HumidityData = {80, 78};
        return d;
    }
    // Items of the group that are not weather series are passed over, so positions in the result
    // can differ from those in the group.
    static std::vector<TExtCondWeather*> Series()
    {
        std::vector<TExtCondWeather*> out;
        TKVSubData* group = GetExtCondCalc()->GetTimeSeriesSubData();
        for (int i = 0; i < group->SubData().Count(); ++i)
            if (auto* w = dynamic_cast<TExtCondWeather*>(group->SubData().Items(i).BaseData())) out.push_back(w);
        return out;
    }
    static QString Name(TExtCondWeather* W) { return W->GetDataName(); }
};

TEST_F(OnlineClimateImport, OneSeriesPerQuantityInTheTablesOrderWithItsSymbolAndUnit)
{
    StartWith([](TKVMain&) {});
    // Counted rather than taken as 0, so the test holds whatever series a started project already
    // has.
    const size_t before = Series().size();
    SetClimateSelector([](TNCARESystemBasicData& d) {
        d = Data(odsERA5);
        return true;
    });
    ASSERT_TRUE(AddOnlineClimateTimeSeries(nullptr));
    std::vector<TExtCondWeather*> s = Series();
    ASSERT_EQ(s.size(), before + 3);
    // The position is rewritten for the name: "55.5N" becomes "55_5N", and "-12.3W" becomes
    // "12_3W" without its sign. The description checked further down keeps both texts as they were
    // entered.
    const struct {
        const char *Name, *Symbol, *Unit;
    } expected[] = {{"ERA5 Temperature 55_5N 12_3W 2020", "T", "C"},
                    {"ERA5 Wind  55_5N 12_3W 2020", "WSpeed", "m/s"},  // the pattern ends in a blank
                    {"ERA5 Humidity 55_5N 12_3W 2020", "RHpct", "%"}};
    for (size_t i = 0; i < 3; ++i) {
        TExtCondWeather* w = s[before + i];
        EXPECT_EQ(Name(w), expected[i].Name);
        // Only the start is compared, since a symbol may differ from the plain one to stay unique
        // in the project.
        EXPECT_TRUE(w->Symbol().startsWith(expected[i].Symbol)) << w->Symbol().toStdString();
        EXPECT_EQ(w->WeatherUnit(), expected[i].Unit);
        EXPECT_EQ(w->WeatherData().Count(), 2);
        EXPECT_DOUBLE_EQ(w->Latitude(), 55.5);
    }
    EXPECT_EQ(s[before]->Description(),
              "Air temperature time series created from online ERA5 data at position 55.5N -12.3W in the year 2020");

    // A second import of the same quantity gets a symbol of its own; CFSR humidity is specific.
    SetClimateSelector([](TNCARESystemBasicData& d) {
        d = Data(odsCfsr);
        // With wind off, this import adds two series: temperature at before + 3 and humidity at
        // before + 4, which makes five in all.
        d.IntWindEnabled = false;
        return true;
    });
    ASSERT_TRUE(AddOnlineClimateTimeSeries(nullptr));
    s = Series();
    ASSERT_EQ(s.size(), before + 5);
    EXPECT_NE(s[before + 3]->Symbol(), s[before]->Symbol());
    EXPECT_EQ(s[before + 4]->Symbol().left(2), "SH");
    EXPECT_EQ(s[before + 4]->WeatherUnit(), "g/kg");
}

TEST_F(OnlineClimateImport, NothingIsAddedWhenTheSelectorFailsOrAQuantityHasNoValues)
{
    StartWith([](TKVMain&) {});
    const size_t before = Series().size();
    SetClimateSelector([](TNCARESystemBasicData&) { return false; });
    EXPECT_FALSE(AddOnlineClimateTimeSeries(nullptr));
    // Confirmed, but the download did not arrive: the quantities have no values.
    SetClimateSelector([](TNCARESystemBasicData& d) {
        d = Data(odsERA5);
        // The three quantities stay enabled, so it is the empty lists alone that keep series from
        // being added.
        d.AirTemperatureData.clear();
        d.WindData.clear();
        d.HumidityData.clear();
        return true;
    });
    EXPECT_FALSE(AddOnlineClimateTimeSeries(nullptr));
    // One count covers both attempts, as neither may have added a series.
    EXPECT_EQ(Series().size(), before);
}

}  // namespace
}  // namespace kx::test
