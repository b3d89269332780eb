/*
 * Writes small climate files into a temporary folder and checks what the loaders of
 * TNCARESystemBasicData make of them: the return value, the row count, the values and the
 * messages. The Int...Enabled flags are set before each load that should succeed, as they choose
 * the quantities that are read. The fixture collects the loader's messages through a hook, so a
 * test can tell a silent failure from a reported one.
 */
#include <gtest/gtest.h>

#include <QtCore/QFile>

#include "online/client/NCARESystemBasicData.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace kx::test {
namespace {

// A climate file: Header lines of preamble (line index of the header), the header, rows.
QString WriteClimateFile(const QString& Folder, const QString& Name, int HeaderLine, const QString& Header,
                         const QStringList& Rows, const QStringList& Preamble = {})
{
    // HeaderLine counts from 0: with 22 and no preamble, notes 0 to 21 are written and the header
    // becomes the 23rd line. A preamble longer than HeaderLine is not cut and pushes the header
    // down.
    QStringList lines = Preamble;
    while (lines.size() < HeaderLine) lines << QStringLiteral("# note %1").arg(lines.size());
    lines << Header << Rows;
    const QString file = Folder + "/" + Name;
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(lines.join("\r\n").toUtf8() + "\r\n");
    return file;
}

class ClimateFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Folder = NewTempFolder("climate");
        TNCARESystemBasicData::SetDataErrorMessageHook([this](const QString& m) { Messages << m; });
    }
    // The hook is static and its lambda holds this fixture's address, so it has to be cleared
    // before the fixture is destroyed.
    void TearDown() override { TNCARESystemBasicData::SetDataErrorMessageHook({}); }
    QString Folder;
    QStringList Messages;
};

TEST_F(ClimateFiles, EachSourceReadsItsColumnsByNameFromItsHeaderLine)
{
    // The "extra" column, with text in its rows, stands before temperature: a reader that went by
    // a fixed position or converted every field would trip over it.
    const QString cfsrHeader = "time\tsolarRad\twSpeed\textra\ttemperature\thumidity\tprecipRate";
    const QStringList cfsrRows = {"2019-01-01 00:00:00\t0\t3.5\tx\t-1.25\t2.5\t0.1",
                                  "2019-01-01 01:00:00\t12.5\t4\tx\t-1.5\t2.4\t0"};
    TNCARESystemBasicData d;
    // Pressure stays off here, which is what the range error expected from GetPressure below
    // depends on.
    d.IntAirTemperatureEnabled = d.IntWindEnabled = d.IntHumidityEnabled = d.IntPrecipEnabled = d.IntSolarEnabled =
        true;
    ASSERT_TRUE(d.LoadFromCfsrFile(WriteClimateFile(Folder, "cfsr.txt", 22, cfsrHeader, cfsrRows)));
    EXPECT_EQ(d.FDataSetType, odsCfsr);
    ASSERT_EQ(d.Count(), 2);
    EXPECT_EQ(d.GetAirTemperature(0), -1.25);
    EXPECT_EQ(d.GetWind(1), 4);
    EXPECT_EQ(d.GetSolar(1), 12.5);
    EXPECT_EQ(d.GetHumidity(0), 2.5);
    EXPECT_EQ(d.GetPrecip(0), 0.1);
    EXPECT_DOUBLE_EQ(d.GetDateTime(1), EncodeDateTime(2019, 1, 1, 1, 0, 0, 0));
    // Outside the range: 0; a quantity never loaded: a range error.
    EXPECT_EQ(d.GetAirTemperature(-1), 0);
    EXPECT_EQ(d.GetAirTemperature(d.Count()), 0);
    EXPECT_THROW(d.GetPressure(0), ERangeError);
    EXPECT_TRUE(Messages.isEmpty());

    // CFSR2: line 22 without "time" puts the header on line 16. Appended to the same series.
    ASSERT_TRUE(d.LoadFromCfsr2File(WriteClimateFile(Folder, "cfsr2.txt", 16, cfsrHeader, cfsrRows)));
    EXPECT_EQ(d.FDataSetType, odsCfsr2);
    EXPECT_EQ(d.Count(), 4);
    EXPECT_EQ(d.GetAirTemperatureAsArray().size(), 4u);
    ASSERT_TRUE(d.LoadFromCfsr2File(WriteClimateFile(Folder, "cfsr2b.txt", 22, cfsrHeader, cfsrRows)));
    EXPECT_EQ(d.Count(), 6);

    // ERA5, header on line 13, names by blanks, in another order.
    TNCARESystemBasicData e;
    e.IntAirTemperatureEnabled = e.IntPressureEnabled = e.IntHumidityEnabled = true;
    // The header is split at runs of blanks, the leading ones included, while the row is split at
    // tabs. So psfc is field 1 and takes 1013.5, rh.2 is field 2 and takes 80.
    ASSERT_TRUE(e.LoadFromERA5File(WriteClimateFile(Folder, "era5.txt", 13,
                                                    "  time  psfc   rh.2 temperature.2 wSpeed.10 ssrdAcc",
                                                    {"2020-06-01 12:00:00\t1013.5\t80\t21.5\t2\t600"})));
    EXPECT_EQ(e.GetPressure(0), 1013.5);
    EXPECT_EQ(e.GetHumidity(0), 80);
    EXPECT_EQ(e.GetAirTemperature(0), 21.5);
    EXPECT_TRUE(e.GetWindAsArray().empty());  // not enabled: untouched
}

TEST_F(ClimateFiles, HeliosatSkipsNightRowsAndDerivesDiffuse)
{
    TNCARESystemBasicData d;
    d.IntSolarEnabled = d.IntSolarDirectEnabled = d.IntSolarDiffuseEnabled = true;
    ASSERT_TRUE(
        d.LoadFromHeliosatFile(WriteClimateFile(Folder, "helio.txt", 6, "time\tSID\tSIS",
                                                {"2021-03-01 00:00:00\t-999\t-999", "2021-03-01 12:00:00\t300\t500", "",
                                                 "2021-03-01 13:00:00\t\"100\"\t150"})));
    // Four lines give two rows: the -999 row and the empty line are dropped, so index 0 is midday.
    // Diffuse is SIS less SID: 500 - 300 = 200, then 150 - 100 = 50, where the quoted "100" is
    // read as a number.
    ASSERT_EQ(d.Count(), 2);
    EXPECT_EQ(d.GetSolar(0), 500);
    EXPECT_EQ(d.GetSolarDirect(0), 300);
    EXPECT_EQ(d.GetSolarDiffuse(0), 200);
    EXPECT_EQ(d.GetSolarDiffuse(1), 50);
    EXPECT_DOUBLE_EQ(d.GetDateTime(0), EncodeDateTime(2021, 3, 1, 12, 0, 0, 0));
    EXPECT_EQ(d.FDataSetType, odsHeliosat);

    TNCARESystemBasicData bad;
    bad.IntSolarEnabled = true;
    // The columns are swapped here, so "n/a" falls under SIS, the one enabled quantity, and the
    // load fails.
    EXPECT_FALSE(bad.LoadFromHeliosatFile(
        WriteClimateFile(Folder, "helio2.txt", 6, "time SIS SID", {"2021-03-01 12:00:00\tn/a\t1"})));
}

TEST_F(ClimateFiles, HeaderAndLineFaults)
{
    // Ok is the loader's expected return value, Count the rows present afterwards, and Message
    // whether exactly one message is told. They are independent: a failed load can leave a row
    // behind.
    struct TCase {
        const char* Name;
        const char* Header;
        QStringList Rows;
        bool Ok;
        int Count;
        bool Message;
    };
    // Only temperature is enabled in these cases, so a fault matters when it hits the time or that
    // column. A row counts once its time has parsed: the empty temperature field and the row with
    // nothing but a time both fail with Count 1, the unreadable time with Count 0. A missing
    // header column is told in either case, but fails the load only if it is enabled:
    // "Temperature" does, the absent precipRate does not.
    const TCase cases[] = {
        {"two tabs in the header are one separator",
         "time\t\ttemperature\twSpeed\thumidity\tprecipRate\tsolarRad",
         {"2019-01-01 00:00:00\t5\t1\t2\t3\t4"},
         true,
         1,
         false},
        {"two tabs in a data line make an empty field",
         "time\ttemperature\twSpeed\thumidity\tprecipRate\tsolarRad",
         {"2019-01-01 00:00:00\t\t5\t1\t2\t3"},
         false,
         1,
         false},
        {"a name in quotes may hold a blank",
         "time \"temperature\" wSpeed humidity precipRate solarRad \"a b\"",
         {"2019-01-01 00:00:00\t5\t1\t2\t3\t4\t9"},
         true,
         1,
         false},
        {"another letter case is a missing column",
         "time\tTemperature\twSpeed\thumidity\tprecipRate\tsolarRad",
         {"2019-01-01 00:00:00\t5\t1\t2\t3\t4"},
         false,
         0,
         true},
        {"a missing column not enabled only tells",
         "time\ttemperature\twSpeed\thumidity\tsolarRad",
         {"2019-01-01 00:00:00\t5\t1\t2\t4"},
         true,
         1,
         true},
        {"an empty line is skipped",
         "time\ttemperature\twSpeed\thumidity\tprecipRate\tsolarRad",
         {"2019-01-01 00:00:00\t5\t1\t2\t3\t4", "", "2019-01-01 01:00:00\t5\t1\t2\t3\t4"},
         true,
         2,
         false},
        {"too few fields fail",
         "time\ttemperature\twSpeed\thumidity\tprecipRate\tsolarRad",
         {"2019-01-01 00:00:00"},
         false,
         1,
         false},
        {"a time that does not parse fails",
         "time\ttemperature\twSpeed\thumidity\tprecipRate\tsolarRad",
         {"01.01.2019\t5\t1\t2\t3\t4"},
         false,
         0,
         false},
        {"a later duplicate name counts",
         "time\ttemperature\twSpeed\ttemperature\thumidity\tprecipRate\tsolarRad",
         {"2019-01-01 00:00:00\t1\t2\t7\t2\t3\t4"},
         true,
         1,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        // A new object for each case, since loads append to the series and an earlier case's rows
        // would upset Count.
        TNCARESystemBasicData d;
        d.IntAirTemperatureEnabled = true;
        EXPECT_EQ(d.LoadFromCfsrFile(WriteClimateFile(Folder, "c.txt", 22, c.Header, c.Rows)), c.Ok);
        EXPECT_EQ(d.Count(), c.Count);
        EXPECT_EQ(Messages.size(), c.Message ? 1 : 0);
        // Return value and count are the same whichever column wins, so the value decides:
        // temperature stands at fields 1 and 3, holding 1 and 7, and the later one is kept.
        if (QString(c.Name).startsWith("a later")) {
            EXPECT_EQ(d.GetAirTemperature(0), 7);
        }
    }
    TNCARESystemBasicData d;
    // A file that does not exist is reported by the return value, not by an exception.
    EXPECT_FALSE(d.LoadFromERA5File(Folder + "/no-such-file.txt"));
}

}  // namespace
}  // namespace kx::test
