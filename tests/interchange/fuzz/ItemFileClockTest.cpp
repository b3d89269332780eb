// The clock of the series a job reads from files into the seed project (a Danish one): an
// item file (".kxw") of a UTC series, the Danish wall-clock year as text, and an item file
// of a series in summer time, each read into a series and collated as the calculation
// collates it; every hour's value stands on its instant's grid hour (the project zone's
// standard time), with Qt's zone database as the oracle.
#include "interchange/XmlCommandFileSeries.h"
#include "platform/rtl/DateUtils.h"
#include "tests/interchange/fuzz/CoreReaders.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QTimeZone>

namespace kx {
namespace {

using namespace test;

class ItemFileClock : public TCoreReaderTest {
protected:
    void SetUp() override
    {
        TCoreReaderTest::SetUp();
        ASSERT_TRUE(Load(Seed(), "the seed"));
        TKVMain& alt = *CurrentKVMain();
        for (int32_t i = 0; i < alt.Root().Count(); ++i)
            ForEachNodePreOrder(alt.Root().Items(i), [&](TKVSubData& N) {
                if (auto* w = dynamic_cast<TExtCondWeather*>(N.BaseData())) FSeries[w->GetDataName()] = &N;
            });
        ASSERT_TRUE(FSeries.count("Outdoor temperature") && FSeries.count("Spot price"));
        ASSERT_EQ(GetExtCondCalc()->TimeZone(), QStringLiteral("Romance Standard Time"));
        FCalcStart = GetExtCondCalc()->CalcStartTime();
        ASSERT_EQ(FCalcStart, EncodeDate(2025, 1, 1));
    }
    TExtCondWeather& Series(const char* Name) { return *static_cast<TExtCondWeather*>(FSeries.at(Name)->BaseData()); }
    // The grid hour of UTC hour H of 2025: its instant on Copenhagen's standard time.
    static TDateTime GridHour(int H)
    {
        const QDateTime utc = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(3600LL * H);
        const QDateTime grid = utc.addSecs(QTimeZone("Europe/Copenhagen").standardTimeOffset(utc));
        return EncodeDateTime(grid.date().year(), grid.date().month(), grid.date().day(), grid.time().hour(), 0, 0, 0);
    }
    // The hours of 2025 whose value the collated series does not hold at their grid hour
    // (their value is their UTC hour).
    int WrongHours(TExtCondWeather& W)
    {
        GetExtCondCalc()->CollateTS(&W, false, 0, 0, false, false);
        int wrong = 0;
        // The last UTC hour's grid hour lies after the planning period.
        for (int h = 0; h < 8759; ++h) wrong += W.CalcWeatherData().Value(GridHour(h)) != h;
        return wrong;
    }
    std::map<QString, TKVSubData*> FSeries;
    TDateTime FCalcStart = 0;
    QStringList FReported;
    const TXmlJobReport FReport = [this](const QString& Text, TEventType) { FReported << Text; };
};

// A series of the zone UTC saved as the window saves it, its stamps the UTC hours, read from
// its item file into the outdoor temperature (the project's zone, marked as in summer time):
// each hour on its own grid hour, the autumn's two hours kept (the mark taken off and told),
// none an hour early as when the stamps were copied as they stood.
TEST_F(ItemFileClock, AUtcItemFileLandsOnTheGridWithEveryHour)
{
    TExtCondWeather& spot = Series("Spot price");
    spot.SetTimeZone(QStringLiteral("UTC"));
    TTZIPersistent utc;
    utc.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QStringLiteral("UTC")));
    spot.SetTimeZoneInfo(utc);
    spot.SetIsInDaylightSaving(false);
    TTimeValue hours;
    for (int h = 0; h < 8760; ++h) hours.InsertTimeValue(IncHour(FCalcStart, h), h);
    spot.SetWeatherData(hours);
    const QString file = FDir + "/spot.kxw";
    CurrentKVMain()->SaveData(FSeries.at("Spot price"), file);

    // The outdoor temperature marked as in summer time, as its box does.
    TExtCondWeather& outdoor = Series("Outdoor temperature");
    outdoor.SetIsInDaylightSaving(true);
    ASSERT_TRUE(ReadSingleItemTimeSeriesFile(outdoor, 205, file, FReport)) << FReported.join('\n').toStdString();
    EXPECT_EQ(outdoor.WeatherData().Count(), 8760);
    EXPECT_FALSE(outdoor.IsInDaylightSaving());
    EXPECT_TRUE(FReported.join('\n').contains("spot.kxw: both hours of the autumn's clock change kept on the series' standard "
                                              "time (standard time, UTC+01:00); \"Outdoor temperature\" is no longer marked"))
        << FReported.join('\n').toStdString();
    EXPECT_EQ(WrongHours(outdoor), 0);
}

// The Danish year written on the wall clock (the spring's 02:00 missing, the autumn's 02:00
// twice) as a job's text file, read into the series marked as in summer time: 8,760 hours,
// each on its grid hour. And the same series saved with its own summer-time stamps and read
// back from its item file into a series of standard time: the same grid hours.
TEST_F(ItemFileClock, TheDanishYearInASummerTimeSeriesKeepsEveryHour)
{
    const QTimeZone dk("Europe/Copenhagen");
    QString text = QStringLiteral("dd-mm-yyyy hh:mm;MW\n");
    for (int h = 0; h < 8760; ++h) {
        const QDateTime wall = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(3600LL * h - 3600).toTimeZone(dk);
        text += wall.toString(QStringLiteral("dd-MM-yyyy HH:mm")) + QStringLiteral(";%1\n").arg(h - 1);
    }
    const QString csv = FDir + "/dk.csv";
    FuzzWriteBytes(csv, text.toUtf8());
    TExtCondWeather& outdoor = Series("Outdoor temperature");
    outdoor.SetIsInDaylightSaving(true);
    ASSERT_TRUE(ReadTextTimeSeriesFile(outdoor, 205, csv, ';', FReport)) << FReported.join('\n').toStdString();
    EXPECT_EQ(outdoor.WeatherData().Count(), 8760);
    EXPECT_FALSE(outdoor.IsInDaylightSaving());
    EXPECT_EQ(WrongHours(outdoor), 0);

    // A summer-time series' own stamps (one for the autumn's repeated hour, as such a file
    // holds them) read from its item file into a series on standard time: every hour the
    // collation gives the marked series stands on the same grid hour.
    TExtCondWeather& spot = Series("Spot price");
    TTimeValue wallHours;
    for (int h = 0; h < 8760; ++h) {
        const QDateTime wall = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(3600LL * h - 3600).toTimeZone(dk);
        wallHours.InsertTimeValue(EncodeDateTime(wall.date().year(), wall.date().month(), wall.date().day(), wall.time().hour(), 0, 0, 0), h - 1);
    }
    outdoor.SetWeatherData(wallHours);
    outdoor.SetIsInDaylightSaving(true);
    const QString kxw = FDir + "/outdoor.kxw";
    CurrentKVMain()->SaveData(FSeries.at("Outdoor temperature"), kxw);
    GetExtCondCalc()->CollateTS(&outdoor, false, 0, 0, false, false);
    spot.SetIsInDaylightSaving(false);
    ASSERT_TRUE(ReadSingleItemTimeSeriesFile(spot, 205, kxw, FReport)) << FReported.join('\n').toStdString();
    EXPECT_EQ(spot.WeatherData().Count(), 8759) << "the item file holds the autumn's repeated hour once";
    GetExtCondCalc()->CollateTS(&spot, false, 0, 0, false, false);
    int differ = 0;
    for (int h = 0; h < 8759; ++h) differ += spot.CalcWeatherData().Value(GridHour(h)) != outdoor.CalcWeatherData().Value(GridHour(h));
    EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace kx
