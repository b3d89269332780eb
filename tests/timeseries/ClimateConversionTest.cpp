#include "timeseries/ClimateDataConversion.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kx;

namespace {

TTZI PlusOneNoDst()
{
    TTZI z;
    z.Bias = -60;
    return z;
}

std::vector<std::pair<TDateTime, double>> Points(const TTimeValue& tv)
{
    std::vector<std::pair<TDateTime, double>> out;
    for (int32_t i = 0; i < tv.Count(); ++i) out.emplace_back(tv.At(i).Time, tv.At(i).Value);
    return out;
}

}  // namespace

TEST(ClimateConversion, NamesOfSeries)
{
    TClimateDataSet d;
    d.DataSetType = odsERA5;
    d.LatiString = "55.5N";
    d.LongiString = "12.3E";
    d.ImportYear = 2020;
    EXPECT_EQ(ClimateSeriesName("%s Temperature", d), "ERA5 Temperature 55_5N 12_3E 2020");
    EXPECT_EQ(ClimateSeriesName("%s Wind ", d), "ERA5 Wind  55_5N 12_3E 2020");
    d.LatiString = "-33.9";
    d.DataSetType = odsHeliosat;
    EXPECT_EQ(ClimateSeriesName("%s Solar", d), "SARAH Solar 33_9 12_3E 2020");
}

TEST(ClimateConversion, SourcesAndTimeZone)
{
    TClimateDataSet d;
    d.ImportYear = 2020;
    d.Times = {EncodeDateTime(2020, 6, 1, 12, 0, 0, 0), EncodeDateTime(2020, 12, 31, 23, 0, 0, 0)};
    TTimeValue s;
    // CFSR: one hour back, then one ahead: the clock time stays; 1000 (or rounding to it) is missing.
    d.DataSetType = odsCfsr;
    FillClimateValues(d, {5, 7}, PlusOneNoDst(), s);
    EXPECT_EQ(Points(s), (std::vector<std::pair<TDateTime, double>>{{d.Times[0], 5}, {d.Times[1], 7}}));
    FillClimateValues(d, {1000.4, 999.5}, PlusOneNoDst(), s);
    EXPECT_EQ(s.Count(), 0);  // both round to 1000 (999.5 to the even integer)
    FillClimateValues(d, {999.4, std::nan("")}, PlusOneNoDst(), s);
    EXPECT_EQ(s.Count(), 1);
    // ERA5: 31 December 23:00 UTC is the next year's first hour and drops out.
    d.DataSetType = odsERA5;
    FillClimateValues(d, {5, 7}, PlusOneNoDst(), s);
    ASSERT_EQ(s.Count(), 1);
    EXPECT_EQ(DateTimeToMilliseconds(s.At(0).Time), DateTimeToMilliseconds(EncodeDateTime(2020, 6, 1, 13, 0, 0, 0)));
}

// Online climate data come in UTC and land on the grid (the zone's standard time): every
// source in UTC keeps both samples of the autumn's repeated hour, each on its own hour,
// and a summer sample is an hour earlier than the wall clock showed.
TEST(ClimateConversion, UtcSourcesKeepEveryHourOnStandardTime)
{
    TTZI cet;  // Central Europe: last Sunday of March 02:00 to last Sunday of October 03:00
    cet.Bias = -60;
    cet.DaylightBias = -60;
    cet.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    cet.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    for (const TOnlineDatasetType type : {odsHeliosat, odsERA5, odsCfsr}) {
        SCOPED_TRACE(int(type));
        TClimateDataSet d;
        d.DataSetType = type;
        d.ImportYear = 2021;
        // 31 October 2021: 00:00 UTC is 02:00 summer time, 01:00 UTC 02:00 winter time.
        for (int h = 23; h <= 26; ++h) d.Times.push_back(EncodeDateTime(2021, 10, 30, 0, 0, 0, 0) + h / 24.0);
        // 1 July 12:00 UTC: 14:00 on the wall, 13:00 standard time.
        d.Times.push_back(EncodeDateTime(2021, 7, 1, 12, 0, 0, 0));
        std::sort(d.Times.begin(), d.Times.end());
        TTimeValue s;
        FillClimateValues(d, {9, 1, 2, 3, 4}, cet, s);
        ASSERT_EQ(s.Count(), 5);
        // CFSR's samples stand for the hour before them.
        const int64_t back = type == odsCfsr ? 60 : 0;
        for (int32_t i = 0; i < s.Count(); ++i)
            EXPECT_EQ(DateTimeToMilliseconds(s.At(i).Time),
                      DateTimeToMilliseconds(IncMinute(d.Times[size_t(i)], 60 - back)))
                << i;
        EXPECT_EQ(s.Value(EncodeDateTime(2021, 10, 31, 1, 0, 0, 0) - back / 1440.0), 2);
        EXPECT_EQ(s.Value(EncodeDateTime(2021, 10, 31, 2, 0, 0, 0) - back / 1440.0), 3);
    }
}

TEST(ClimateConversion, Resampling)
{
    TClimateDataSet d;
    d.DataSetType = odsNcar;
    d.InternalInterval = 1;
    d.Times = {EncodeDate(2020, 1, 1), EncodeDateTime(2020, 1, 1, 6, 0, 0, 0)};
    TTimeValue s;
    FillClimateValues(d, {0, 6}, TTZI{}, s);
    ASSERT_EQ(s.Count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(s.At(i).Value, i);
        EXPECT_EQ(HourOf(s.At(i).Time), i);
    }

    // Daily means: full groups of four, and an incomplete last group divided by its
    // own size and dated at its first sample.
    d.InternalInterval = 24;
    d.Times.clear();
    for (int i = 0; i < 6; ++i) d.Times.push_back(EncodeDate(2020, 1, 1) + i * 0.25);
    FillClimateValues(d, {1, 2, 3, 4, 10, 20}, TTZI{}, s);
    ASSERT_EQ(s.Count(), 2);
    EXPECT_DOUBLE_EQ(s.At(0).Value, 2.5);
    EXPECT_DOUBLE_EQ(s.At(1).Value, 15);
    EXPECT_EQ(s.At(1).Time, d.Times[4]);
    // Short input: fewer than four samples, or none.
    d.Times.resize(2);
    FillClimateValues(d, {3, 5}, TTZI{}, s);
    ASSERT_EQ(s.Count(), 1);
    EXPECT_DOUBLE_EQ(s.At(0).Value, 4);
    d.Times.clear();
    FillClimateValues(d, {}, TTZI{}, s);
    EXPECT_EQ(s.Count(), 0);
    d.InternalInterval = 1;
    FillClimateValues(d, {}, TTZI{}, s);
    EXPECT_EQ(s.Count(), 0);
}
