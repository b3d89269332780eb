// Command files run by the program itself, without a display ("-XMLMod job.xml"), on a
// copy of the district-heating example; the project is then opened again in the test's
// own program to see what the job left.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "sites/DemandData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/SystemPython.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {
namespace {

// Returns the hash as hex text, and an empty array when the file cannot be opened. Two missing
// files therefore compare equal, which lets a caller check that a file which was absent before a
// run is still absent after it.
QByteArray Sha256(const QString& File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// ASSERT_TRUE needs a function returning void, and it leaves only this helper: the calling test
// goes on after a failed open. An existing file is emptied first. Without QIODevice::Text the line
// ends go out as written, and the QFile's destructor closes the file, so it is complete when the
// caller starts a program on it.
void WriteRunFile(const QString& File, const QString& Text)
{
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << File.toStdString();
    f.write(Text.toUtf8());
}

// A missing file reads as an empty string, so a test's contains() fails on it instead of needing
// an existence check first. The file is opened without QIODevice::Text, so "\r\n" stays as it is;
// the checks for "Bottomline: \r\n" rely on that.
QString ReadRunFile(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// xmllint's verdict on a file (the files are shared with other programs).
bool WellFormed(const QString& File)
{
    // An xmllint that is not installed makes waitForFinished return false, so the file then counts
    // as not well-formed. Each test that builds a command file with Job needs the tool for this
    // reason.
    QProcess p;
    p.start("xmllint", {"--noout", File});
    return p.waitForFinished(test::WaitLimitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Walks the category's tree from its root and keeps the first item whose name is exactly Name,
// upper and lower case included. The result is null when the category or the name is not there.
// The item belongs to Alt, so the pointer may be used only while the project is open, inside the
// function given to Reopen. The tests look in category 200 for time series, 500 for the demand and
// 600 for the boiler.
TKVBaseData* ItemNamed(TKVMain& Alt, int32_t CategoryId, const QString& Name)
{
    TKVBaseData* hit = nullptr;
    if (TKVSubData* root = Alt.SubDataById(CategoryId))
        ForEachNodePreOrder(*root, [&](TKVSubData& n) {
            // The walk does not stop at a hit; the test on hit keeps a later item of the same name
            // from replacing the first.
            if (!hit && n.BaseData() && n.BaseData()->GetDataName() == Name) hit = n.BaseData();
        });
    return hit;
}

// Inner goes in as it is, without escaping, so it has to be well-formed XML. The line break puts
// the next element on a line of its own, which matters for messages that name a data element's
// line.
QString DataElement(const QString& Inner)
{
    return "<Element>" + Inner + "</Element>\n";
}

// Each test works in a new folder on its own copy of the example project. A job runs in a separate
// process through Run or StartUnattended and is judged by exit code, stderr, files and hashes;
// Reopen then loads the project into the test's process to look at the values. The two must not
// overlap on the project: the process has to end before the project is reopened.
class XmlCommandFileRun : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs on a project
    // that could not be copied.
    void SetUp() override
    {
        FDir = test::NewTempFolder("xmlrun");
        // The path starts at the test executable's folder, not the current one, so the tests may
        // be started from anywhere. KX_EXAMPLES_RELATIVE_PATH is a string macro that is joined to
        // the literals beside it when compiling.
        const QString built =
            QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_EXAMPLES_RELATIVE_PATH "/DistrictHeating.kxpx");
        ASSERT_TRUE(QFileInfo(built).isFile()) << built.toStdString() << ": the build makes it (kx_example_projects)";
        FProject = FDir + "/plant.kxpx";
        ASSERT_TRUE(QFile::copy(built, FProject));
        // Taken before any run, this is the hash the tests compare with to show that a run left
        // the project alone. It no longer fits once a test saves into FProject, so tests that
        // change the project first take a hash of their own.
        FSha = Sha256(FProject);
    }

    // The job's command file in the project's folder, checked by xmllint.
    QString Job(const QString& Head, const QString& Elements, const QString& Tail = QString())
    {
        // The name is the same on each call, so a second Job replaces the first one's file. A test
        // that needs two command files at once has to write the other one itself. The file lies
        // beside the project, which is why the heads can name it simply "plant.kxpx".
        const QString file = FDir + "/job.xml";
        // Tail follows the input elements and carries the OutputDataElements block where a job has
        // outputs. Head, Elements and Tail are inserted unescaped; a slip in them is reported by
        // the xmllint check below and not first by the program under test.
        WriteRunFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job>\n<Head>" + Head + "</Head>\n<InputDataElements>\n" +
                            Elements + "</InputDataElements>\n" + Tail + "</Job>\n");
        EXPECT_TRUE(WellFormed(file)) << file.toStdString();
        return file;
    }

    // The program without a display, or with the offscreen platform chosen as a headless
    // machine sets it for every Qt program (nobody sees its boxes either).
    void StartUnattended(QProcess& P, const QStringList& Args, bool Offscreen)
    {
        // Both branches use the same settings file in the test's folder, so a run neither reads
        // nor changes the settings of the person running the tests. The caller keeps P and has to
        // wait for it.
        if (!Offscreen) {
            test::StartProgramWithoutDisplay(P, Args, FDir + "/program-settings.kxreg");
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The display variables are inherited from the desktop the tests may run on. They are
        // removed so that the run has just the offscreen platform to go by, as on a machine
        // without a screen.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QLatin1String(name));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KX_SETTINGS_FILE", FDir + "/program-settings.kxreg");
        P.setProcessEnvironment(env);
        P.start(test::ProgramExecutable(), Args);
    }
    // The job run unattended; its exit code, and its stderr in FErr.
    int Run(const QString& XmlFile, bool Offscreen = false)
    {
        // Starts the job, waits for its end and keeps its stderr in FErr, replacing the text of
        // the run before. ErrorLines and the tests' checks on FErr therefore speak of the latest
        // run. A run that exceeds the time limit is recorded as a failure by the EXPECT, not by
        // the returned number.
        QProcess p;
        StartUnattended(p, {"-XMLMod", XmlFile}, Offscreen);
        EXPECT_TRUE(p.waitForFinished(test::WaitLimitMs));
        FErr = QString::fromLocal8Bit(p.readAllStandardError());
        // A crashed process has no meaningful exit code. It is reported as -1, which no normal
        // exit gives on this platform, so a test expecting 1 does not mistake a crash for a
        // refused job.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Counts messages by their beginning: a line has to start with "Error: ". Warnings and the
    // indented lines that continue a message are left out, so the size of the list is the number
    // of errors reported.
    QStringList ErrorLines() const
    {
        QStringList lines;
        for (const QString& l : FErr.split('\n'))
            if (l.startsWith("Error: ")) lines << l;
        return lines;
    }

    // The project opened in the test's own program for Check (saved after it when Save).
    void Reopen(const QString& File, const std::function<void(TKVMain&)>& Check, bool Save = false)
    {
        // The settings file has to be chosen before the program units start. It is a different
        // file from the one the separate program uses, so what the test's own start stores cannot
        // influence a later run of a job.
        TRegistryStore::SetDefaultFileName(FDir + "/test-settings.kxreg");
        std::unique_ptr<TStartup> startup;
        // This and the load below leave Reopen alone when they fail; the calling test continues
        // with its next statement.
        ASSERT_EQ(test::StartProgram(startup, {QStringLiteral("/NoStartFormCMD")}), 0);
        auto form = std::make_unique<TKXMainForm>();
        form->show();
        ASSERT_TRUE(form->LoadProject(File, false));
        // Check gets the first alternative of the loaded project. An ASSERT that fails inside
        // Check returns from Check only, so the lines below still run and the program units are
        // shut down properly for the next Reopen or test.
        Check(*KVMainList().Items(0));
        if (Save) {
            EXPECT_TRUE(form->SaveProject(false));
        }
        // The changed marks are cleared in the list and in the form before the program is stopped.
        // What Check altered is thus dropped unless Save was given: a Reopen that only looks, or
        // that only exports a series, leaves the project file as it was.
        KVMainList().ResetDataChanged();
        form->UnMarkDataChanged();
        test::StopProgram(form, startup);
    }

    // FDir is the test's folder, FProject the full path of the project copy in it, and FErr the
    // stderr text of the latest run.
    QString FDir, FProject, FErr;
    QByteArray FSha;
};

TEST_F(XmlCommandFileRun, ChangesDemandCurveNonAvailabilityAndSeriesAndSaves)
{
    // The single-item file of the spot price series with three points of its own.
    Reopen(FProject, [&](TKVMain& Alt) {
        auto* spot = dynamic_cast<TExtCondWeather*>(ItemNamed(Alt, 200, "Spot price"));
        ASSERT_TRUE(spot);
        spot->WeatherData().Clear();
        // The points are 40, 41 and 42 at 00:00, 01:00 and 02:00 on 1 January 2030. Three points
        // with these values cannot be confused with the example's own series when the project is
        // checked after the job.
        for (int h = 0; h < 3; ++h) spot->WeatherData().InsertTimeValue(EncodeDateTime(2030, 1, 1, h, 0, 0, 0), 40 + h);
        Alt.SaveData(Alt.GetSubData(spot), FDir + "/spot.kxw");
    });
    ASSERT_EQ(Sha256(FProject), FSha) << "the fixture's project is untouched";
    // The three text files differ in how they write times and numbers, so one job covers several
    // readers. This one states its date format in an element of its own and uses decimal points.
    WriteRunFile(FDir + "/outdoor.xml",
              "<?xml version=\"1.0\"?>\n<Series><TimeSeriesElement><DataName>Outdoor temperature</DataName>"
              "<DateTimeFormat>dd.mm.yyyy</DateTimeFormat><DateValueElements>"
              "<P Time=\"01.01.2030 00:00\" Value=\"-3.5\"/><P Time=\"01.01.2030 01:00\" Value=\"-4\"/>"
              "</DateValueElements></TimeSeriesElement></Series>\n");
    ASSERT_TRUE(WellFormed(FDir + "/outdoor.xml"));
    // The town's file has decimal commas: "12,5" has to arrive as 12.5. The weekly profile after
    // it has a locale line and decimal points, and gives a weekday and a clock time instead of a
    // date.
    WriteRunFile(FDir + "/town.csv", "dd-mm-yyyy hh:mm;MW\n01-01-2030 00:00;12,5\n01-01-2030 01:00;13,25\n");
    WriteRunFile(FDir + "/week.csv", "#locale en-us\nMonday;06:00;4\nSunday;22:30;2.5\n");

    // The elements are applied in their order, and the spelling varies on purpose. The demand is
    // addressed as "Town", "Site 1.town" and "Site 1.Town", so the site prefix and the case of
    // letters must not matter. The group is given by number, by name in BaseID, or as the first
    // part of DataElementName. The file type appears as "XML" as well as "csv". The checks after
    // the run show that each of these forms reached its item.
    const QString job = Job(
        "<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>true</Calculate><Save>true</Save>"
        "<LoggingType>OnlyLogging</LoggingType>",
        "<!-- the demand entered as amounts (so they are saved), from March, then its amount -->\n" +
            DataElement("<DataElementName>DemandData.ShowAsTimeSeries</DataElementName><DataName>Town</DataName>"
                    "<DataElementValue>false</DataElementValue>") +
            DataElement("<DataElementName>DemandData.DemandFrom</DataElementName><DataName>Site 1.town</DataName>"
                    "<DataElementTimeValue>2030-03-01</DataElementTimeValue>") +
            DataElement("<DataElementName>DemandData.Demand</DataElementName><DataName>Site 1.Town</DataName>"
                    "<DataElementValue>1200</DataElementValue>") +
            DataElement("<BaseID>600</BaseID><DataElementName>PowerCurve.HeatProd</DataElementName><DataName>Boiler</DataName>"
                    "<DataElementIndex>0</DataElementIndex><DataElementValue>10.5</DataElementValue>") +
            DataElement("<BaseID>EnergyConversionUnitData</BaseID><DataElementName>PowerCurveETypeOutPut.Value</DataElementName>"
                    "<DataName>Boiler</DataName><DataElementEnergyType>Heat</DataElementEnergyType>"
                    "<DataElementValue>11</DataElementValue>") +
            DataElement("<DataElementName>EnergyConversionUnitData.NonAvailableTimes.StartTime</DataElementName>"
                    "<DataName>Boiler</DataName><DataElementTimeValue>2030-03-01T06:00:00</DataElementTimeValue>") +
            DataElement("<DataElementName>EnergyConversionUnitData.NonAvailableTimes.EndTime</DataElementName>"
                    "<DataName>Boiler</DataName><DataElementTimeValue>2030-03-08T06:00:00</DataElementTimeValue>") +
            DataElement("<DataElementName>EnergyConversionUnitData.NonAvailableTimes.Occurrence</DataElementName>"
                    "<DataName>Boiler</DataName><DataElementIndex>1</DataElementIndex><DataElementValue>Weekly</DataElementValue>") +
            DataElement("<DataElementName>TimeSeriesData.TimeSeries</DataElementName><DataName>Spot price</DataName>"
                    "<TimeSeriesFileName>spot.kxw</TimeSeriesFileName><TimeSeriesFileType>kxw</TimeSeriesFileType>") +
            DataElement("<DataElementName>TimeSeriesData.TimeSeries</DataElementName><DataName>Outdoor temperature</DataName>"
                    "<TimeSeriesFileName>outdoor.xml</TimeSeriesFileName><TimeSeriesFileType>XML</TimeSeriesFileType>") +
            DataElement("<DataElementName>DemandData.TimeSeries</DataElementName><DataName>Town</DataName>"
                    "<TimeSeriesFileName>town.csv</TimeSeriesFileName><TimeSeriesFileType>csv</TimeSeriesFileType>") +
            DataElement("<DataElementName>DemandData.FixedProfile</DataElementName><DataName>Town</DataName>"
                    "<TimeSeriesFileName>week.csv</TimeSeriesFileName><TimeSeriesFileType>csv</TimeSeriesFileType>") +
            "<!-- the start in both passes, to a whole minute -->\n" +
            DataElement("<AltName>referenz</AltName><BaseID>200</BaseID><DataElementName>CalcStart</DataElementName>"
                        "<DataElementTimeValue>2030-01-01T00:59:59</DataElementTimeValue>") +
            "<!-- a name that is no property changes nothing and says so -->\n" +
            DataElement("<DataElementName>DemandData.NoSuchProperty</DataElementName><DataName>Town</DataName>"
                    "<DataElementValue>1</DataElementValue>"),
        // Calculating, but no output needs it: nothing is calculated, and the job saves.
        "<OutputDataElements/>\n");
    // The unknown property is a warning and not an error: the job still ends with 0, applies the
    // other elements and saves.
    ASSERT_EQ(Run(job), 0) << FErr.toStdString();
    EXPECT_TRUE(ErrorLines().isEmpty()) << FErr.toStdString();
    EXPECT_TRUE(FErr.contains("Warning: Nothing changed: \"NoSuchProperty\" is no property of Town")) << FErr.toStdString();

    // The command file is kept as its copy only; the project's copy before the changes.
    EXPECT_FALSE(QFileInfo::exists(job));
    EXPECT_TRUE(ReadRunFile(FDir + "/job.ReadXML").contains("NoSuchProperty"));
    EXPECT_EQ(Sha256(FDir + "/plant.bcu"), FSha);
    // The saved project has to differ, while the copy above still has the hash from before the
    // run. Together they show that the copy was taken before the changes and not after the save.
    EXPECT_NE(Sha256(FProject), FSha);
    // The middle part of the log's name differs from run to run, hence the wildcard. Exactly one
    // match is demanded, so a job that opened a second log would be noticed, and front() below is
    // valid.
    const QStringList logs = QDir(FDir).entryList({"log_*_plant.csv"});
    ASSERT_EQ(logs.size(), 1) << FDir.toStdString();
    const QString log = ReadRunFile(FDir + "/" + logs.front());
    // The log is a delimited file: a text that contains quotation marks is enclosed in quotation
    // marks and its own are doubled. That is why the warning is looked for with "" around
    // NoSuchProperty here and with single ones in stderr.
    for (const char* line : {";Info;Kalorimax ", " started", ";Info;" , "job.xml read", ";Info;plant.kxpx is read and modified",
                             "plant.kxpx saved", ";Info;Kalorimax closed", ";Warning;\"Nothing changed: \"\"NoSuchProperty\"\""})
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.toStdString();
    EXPECT_FALSE(log.contains("calculation done")) << log.toStdString();

    Reopen(FProject, [&](TKVMain& Alt) {
        auto* town = dynamic_cast<TDemandData*>(ItemNamed(Alt, 500, "Town"));
        ASSERT_TRUE(town);
        EXPECT_DOUBLE_EQ(town->DemandFrom(), EncodeDate(2030, 3, 1));
        EXPECT_DOUBLE_EQ(town->Demand(), 1200);
        // The split into months is checked only when the example's demand does not depend on the
        // weather.
        if (!town->WeatherDependend()) {
            // March 2030 to February 2031 has 365 days: 1200 / 365 * 31 for March.
            EXPECT_FLOAT_EQ(town->MonthlyAmounts().GetItem(2), float(1200.0 / 365 * 31));
        }
        ASSERT_EQ(town->Demands().Count(), 2);
        EXPECT_DOUBLE_EQ(town->Demands().At(0).Time, EncodeDate(2030, 1, 1));
        EXPECT_DOUBLE_EQ(town->Demands().At(0).Value, 12.5);
        EXPECT_DOUBLE_EQ(town->Demands().At(1).Value, 13.25);
        EXPECT_EQ(town->TimeCycleType(), tcWeekly);
        ASSERT_EQ(town->TimeCycle().Count(), 2);
        // A weekly time is a weekday number plus the fraction of the day. In the day count that
        // starts on 1899-12-30, a Saturday, day 2 is a Monday and day 8 the Sunday after it.
        // Monday 06:00 is 2 + 6/24 = 2.25, and Sunday 22:30 is 8 + 22.5/24 = 8.9375.
        EXPECT_NEAR(town->TimeCycle().At(0).Time, 2.25, 1e-9);             // Monday 06:00
        EXPECT_NEAR(town->TimeCycle().At(1).Time, 8 + 22.5 / 24, 1e-9);    // Sunday 22:30
        EXPECT_DOUBLE_EQ(town->TimeCycle().At(1).Value, 2.5);

        auto* boiler = dynamic_cast<TEnergyPlant*>(ItemNamed(Alt, 600, "Boiler"));
        ASSERT_TRUE(boiler);
        TPowerCurve& point = boiler->OperState().Items(0).PowerCurve().Items(0);
        // Two elements of the job wrote to this same point: 10.5 to its heat column and 11 to the
        // output value of the energy type "Heat". Both have to be there afterwards, so neither may
        // have overwritten the other.
        EXPECT_FLOAT_EQ(point.ColumnValue(pvHeatProd), 10.5f);
        ASSERT_TRUE(point.energyTypes().getOutputelementByType("Heat"));
        EXPECT_DOUBLE_EQ(point.energyTypes().getOutputelementByType("Heat")->Value(), 11);
        const TNonAvailableTimesData& na = boiler->NonAvailableTimes();
        // The start and end elements carried no index and went to period 0. The occurrence had
        // index 1 and belongs to the second period, whose frequency is read below.
        ASSERT_EQ(na.PeriodCount(), 2);
        EXPECT_DOUBLE_EQ(na.PeriodStart(0), EncodeDateTime(2030, 3, 1, 6, 0, 0, 0));
        EXPECT_DOUBLE_EQ(na.PeriodEnd(0), EncodeDateTime(2030, 3, 8, 6, 0, 0, 0));
        EXPECT_EQ(na.GetRepeatFrequency(1), rpWeekly);

        auto* ext = dynamic_cast<TExtCond*>(Alt.GetDataLevel0(200));
        ASSERT_TRUE(ext);
        // The job asked for 00:59:59; the stored start is rounded to the whole minute, 01:00.
        EXPECT_DOUBLE_EQ(ext->StoredCalcStart(), EncodeDateTime(2030, 1, 1, 1, 0, 0, 0));

        auto* spot = dynamic_cast<TExtCondWeather*>(ItemNamed(Alt, 200, "Spot price"));
        ASSERT_TRUE(spot);
        ASSERT_EQ(spot->WeatherData().Count(), 3);
        // This is the third exported point, 40 + 2. It shows that the series came through the
        // exported file into the saved project, replacing the example's points.
        EXPECT_DOUBLE_EQ(spot->WeatherData().At(2).Value, 42);
        auto* outdoor = dynamic_cast<TExtCondWeather*>(ItemNamed(Alt, 200, "Outdoor temperature"));
        ASSERT_TRUE(outdoor);
        ASSERT_EQ(outdoor->WeatherData().Count(), 2);
        EXPECT_DOUBLE_EQ(outdoor->WeatherData().At(1).Time, EncodeDateTime(2030, 1, 1, 1, 0, 0, 0));
        EXPECT_DOUBLE_EQ(outdoor->WeatherData().At(1).Value, -4);
    });
}

// One Danish local year of 2025, every hour a value of its own, into the Danish example: a
// text file on the local clock (30 March without 02:00, 26 October with it twice) and an XML
// file with offsets and "Z". Each value lies on its UTC hour in standard time, as the import
// wizard puts it (Qt's zone database is the oracle); the outdoor series, of its own zone UTC,
// holds the UTC stamps; the log says what was moved.
TEST_F(XmlCommandFileRun, ADanishLocalYearThroughTextAndXmlFilesLandsOnItsGridHours)
{
    Reopen(
        FProject,
        [&](TKVMain& Alt) {
            auto* outdoor = dynamic_cast<TExtCondWeather*>(ItemNamed(Alt, 200, "Outdoor temperature"));
            ASSERT_TRUE(outdoor);
            // The zone has to be set twice on the series: by its ID, and as the zone data that
            // belongs to that ID.
            TTZIPersistent utc;
            utc.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID("UTC"));
            outdoor->SetTimeZone("UTC");
            outdoor->SetTimeZoneInfo(utc);
        },
        true);
    const QTimeZone cph("Europe/Copenhagen");
    // 23:00 UTC on 31 December is 00:00 on 1 January in Copenhagen, one hour ahead in winter. The
    // hours are counted in UTC from here, so each real hour occurs once, even where the local
    // clock skips or repeats one.
    const QDateTime firstUtc(QDate(2024, 12, 31), QTime(23, 0), QTimeZone::utc());
    QString csv = "dd-mm-yyyy hh:mm;EUR/MWh\n";
    QString xml = "<?xml version=\"1.0\"?>\n<Series><TimeSeriesElement><DataName>Outdoor temperature</DataName>"
                  "<DateValueElements>\n";
    for (int h = 0; h < 8760; ++h) {
        const QDateTime u = firstUtc.addSecs(3600 * h);
        // The local text has no offset. On 30 March, 00:00 UTC becomes "01:00" and the next hour
        // "03:00". The value is the hour's number with .25 behind it, so a point that was shifted,
        // lost or doubled shows by its value.
        csv += u.toTimeZone(cph).toString("dd-MM-yyyy HH:mm") + QString(";%1.25\n").arg(h);
        // Odd hours are written in UTC with "Z", even ones in local time with their offset, so
        // both forms alternate through the year. The value is -h followed by ".5": hour 3 gives
        // "-3.5", while hour 0 gives "0.5", since zero is printed without a sign.
        xml += QString("<P Time=\"%1\" Value=\"%2.5\"/>\n").arg(h % 2 ? u.toString(Qt::ISODate) : u.toTimeZone(cph).toString(Qt::ISODate)).arg(-h);
    }
    xml += "</DateValueElements></TimeSeriesElement></Series>\n";
    WriteRunFile(FDir + "/spot.csv", csv);
    WriteRunFile(FDir + "/outdoor.xml", xml);
    const QString job = Job("<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>false</Calculate><Save>true</Save>"
                            "<LoggingType>OnlyLogging</LoggingType>",
                            DataElement("<DataElementName>TimeSeriesData.TimeSeries</DataElementName><DataName>Spot price</DataName>"
                                        "<TimeSeriesFileName>spot.csv</TimeSeriesFileName><TimeSeriesFileType>csv</TimeSeriesFileType>") +
                                DataElement("<DataElementName>TimeSeriesData.TimeSeries</DataElementName>"
                                            "<DataName>Outdoor temperature</DataName><TimeSeriesFileName>outdoor.xml"
                                            "</TimeSeriesFileName><TimeSeriesFileType>xml</TimeSeriesFileType>"));
    ASSERT_EQ(Run(job), 0) << FErr.toStdString();
    EXPECT_TRUE(ErrorLines().isEmpty()) << FErr.toStdString();
    const QStringList logs = QDir(FDir).entryList({"log_*_plant.csv"});
    ASSERT_EQ(logs.size(), 1) << FDir.toStdString();
    const QString log = ReadRunFile(FDir + "/" + logs.front());
    // Summer time runs from 30 March to 26 October, 210 days or 5,040 hours, and those local times
    // move back one hour. In the XML file half of them, 2,520, carry an offset and move likewise;
    // the 4,380 times with "Z" move one hour later; winter times with +01:00 stay.
    for (const char* line : {"spot.csv: Read in local time (summer time included): 5,040 time(s) moved 1 hour earlier onto "
                             "standard time, UTC+01:00",
                             "outdoor.xml: Times with an offset read at their instants: 2,520 time(s) moved 1 hour earlier, "
                             "4,380 time(s) moved 1 hour later onto standard time, UTC+01:00",
                             "outdoor.xml: stored on the series' own clock (standard time, UTC+00:00)"})
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.toStdString();
    Reopen(FProject, [&](TKVMain& Alt) {
        auto* spot = dynamic_cast<TExtCondWeather*>(ItemNamed(Alt, 200, "Spot price"));
        auto* outdoor = dynamic_cast<TExtCondWeather*>(ItemNamed(Alt, 200, "Outdoor temperature"));
        ASSERT_TRUE(spot && outdoor);
        ASSERT_EQ(spot->WeatherData().Count(), 8760);
        ASSERT_EQ(outdoor->WeatherData().Count(), 8760);
        for (int h = 0; h < 8760; ++h) {
            // Standard time is UTC plus one hour, so the expected clock time is that of the UTC
            // hour h + 1. For h = 0 this gives 2025-01-01 00:00. It does not depend on the season,
            // which is the point of the test.
            const QDateTime grid = firstUtc.addSecs(3600 * (h + 1));
            const TDateTime t = EncodeDateTime(grid.date().year(), grid.date().month(), grid.date().day(), grid.time().hour(), 0, 0, 0);
            // Times are compared in whole milliseconds, as fractions of a day cannot all be held
            // exactly in a double. The values in .25 and .5 can, so they are compared exactly.
            // ASSERT ends the loop at the first wrong hour instead of reporting thousands.
            ASSERT_EQ(DateTimeToMilliseconds(spot->WeatherData().At(h).Time), DateTimeToMilliseconds(t)) << h;
            ASSERT_EQ(spot->WeatherData().At(h).Value, h + 0.25) << h;
            // The outdoor series has its own zone, UTC, so its points are expected without the
            // added hour: h = 0 is 2024-12-31 23:00, one hour before the first point of the spot
            // series.
            const QDateTime u = firstUtc.addSecs(3600 * h);
            ASSERT_EQ(DateTimeToMilliseconds(outdoor->WeatherData().At(h).Time),
                      DateTimeToMilliseconds(EncodeDateTime(u.date().year(), u.date().month(), u.date().day(), u.time().hour(), 0, 0, 0)))
                << h;
            // Repeats how the text was made: -h with .5 behind it is -h - 0.5, except for h = 0,
            // whose text was "0.5".
            ASSERT_EQ(outdoor->WeatherData().At(h).Value, -h + (h ? -0.5 : 0.5)) << h;
        }
    });
}

// Each bad command file: one clear message, exit code 1, the project as it was.
TEST_F(XmlCommandFileRun, BadFilesEndWithOneErrorAndLeaveTheProject)
{
    // Save is on, so a job that went on to save in spite of its error would show in the project's
    // hash.
    const QString head = "<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>0</Calculate><Save>1</Save>";
    const QString town = "<DataName>Town</DataName>";
    // "1.234,5" has a thousands point as well as a decimal comma. In this file it stands in the
    // first data line; in the next one a sound line comes first, so the check has to cover the
    // later lines too and not just the line the format is taken from.
    WriteRunFile(FDir + "/thousands.csv", "dd-mm-yyyy hh:mm;MW\n01-01-2030 00:00;1.234,5\n");
    WriteRunFile(FDir + "/thousands2.csv", "dd-mm-yyyy hh:mm;MW\n01-01-2030 00:00;12,5\n01-01-2030 01:00;1.234,5\n");
    WriteRunFile(FDir + "/repeated.csv", "Time;MW\n2030-07-01T12:00;5\n2030-07-01T13:00;6\n2030-07-01T12:00;7\n");
    // A ".~" name is the backup of a save and is never written over.
    ASSERT_TRUE(QFile::copy(FProject, FDir + "/plant.~kxpx"));
    // Message has to occur in the one error line of the run. Most texts end before the line number
    // or the path, so a change in the job's layout does not break them.
    struct TCase {
        const char* What;
        QString Text;  // the whole command file, or empty: Head and Elements
        QString Head, Elements;
        const char* Message;
    } cases[] = {
        {"not well-formed", "<Job>\n<Head>\n</Job>\n", "", "", "is not well-formed XML"},
        {"no Head", "<Job><InputDataElements/></Job>\n", "", "", "has no element \"Head\""},
        {"missing project", "", "<KalorimaxDataFile>nothere.kxpx</KalorimaxDataFile><Calculate>0</Calculate>", "",
         "specified in XML-file does not exist"},
        {"Calculate yes", "", "<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>yes</Calculate>", "",
         "Head/Calculate: 'yes' is not a valid boolean value"},
        {"unknown group", "", head,
         DataElement("<DataElementName>NoSuchGroup.Demand</DataElementName>" + town + "<DataElementValue>5</DataElementValue>"),
         "BASEID Name not found (data element 1, line"},
        {"unknown alternative", "", head,
         DataElement("<AltName>Variant B</AltName><DataElementName>DemandData.Demand</DataElementName>" + town +
                     "<DataElementValue>5</DataElementValue>"),
         "Variant B not found (data element 1, line"},
        {"unfound item", "", head,
         DataElement("<DataElementName>DemandData.Demand</DataElementName><DataName>Nobody</DataName>"
                 "<DataElementValue>5</DataElementValue>"),
         "Error reading: Nobody (data element 1, line"},
        {"period two beyond the last", "", head,
         DataElement("<DataElementName>EnergyConversionUnitData.NonAvailableTimes.Occurrence</DataElementName>"
                     "<DataName>Boiler</DataName><DataElementIndex>5</DataElementIndex><DataElementValue>daily</DataElementValue>"),
         "Error reading: NonAvailableTimes Boiler"},
        {"missing series file", "", head,
         DataElement("<DataElementName>DemandData.TimeSeries</DataElementName>" + town +
                     "<TimeSeriesFileName>none.csv</TimeSeriesFileName><TimeSeriesFileType>csv</TimeSeriesFileType>"),
         "File not found: "},
        {"thousand separators", "", head,
         DataElement("<DataElementName>DemandData.TimeSeries</DataElementName>" + town +
                 "<TimeSeriesFileName>thousands.csv</TimeSeriesFileName><TimeSeriesFileType>csv</TimeSeriesFileType>"),
         "Thousand separators not allowed in Imported file: "},
        {"thousand separators after the first line", "", head,
         DataElement("<DataElementName>DemandData.TimeSeries</DataElementName>" + town +
                 "<TimeSeriesFileName>thousands2.csv</TimeSeriesFileName><TimeSeriesFileType>csv</TimeSeriesFileType>"),
         "Thousand separators not allowed in Imported file: "},
        {"a time repeated where the clock does not repeat it", "", head,
         DataElement("<DataElementName>DemandData.TimeSeries</DataElementName>" + town +
                     "<TimeSeriesFileName>repeated.csv</TimeSeriesFileName><TimeSeriesFileType>csv</TimeSeriesFileType>"),
         "repeated.csv\", line 4: \"2030-07-01T12:00\" is the time of line 2 again"},
        {"bad date", "", head,
         DataElement("<DataElementName>DemandData.DemandFrom</DataElementName>" + town +
                 "<DataElementTimeValue>someday</DataElementTimeValue>"),
         "error ConvertAndSaveXML: 'someday' is not a valid date and time"},
        {"failed save", "", head + "<SaveAs>plant.~kxpx</SaveAs>",
         DataElement("<DataElementName>DemandData.Demand</DataElementName>" + town + "<DataElementValue>5</DataElementValue>"),
         "Failed to save "},
    };
    // The file is the target of the "failed save" case. Its hash is checked after each case, so it
    // may not be replaced or cut short even though the save was asked for.
    const QByteArray backupSha = Sha256(FDir + "/plant.~kxpx");
    for (const TCase& c : cases)
        for (const bool offscreen : {false, true}) {
            SCOPED_TRACE(offscreen ? "QT_QPA_PLATFORM=offscreen" : "no display");
            QString job;
            // Texts that are meant to be broken are written directly. Job would hand them to
            // xmllint and record a failure of its own for a file that is wrong on purpose.
            if (!c.Text.isEmpty()) {
                job = FDir + "/job.xml";
                WriteRunFile(job, c.Text);
            } else {
                job = Job(c.Head, c.Elements);
            }
            EXPECT_EQ(Run(job, offscreen), 1) << c.What << "\n" << FErr.toStdString();
            const QStringList errors = ErrorLines();
            // Exactly one error is demanded, so a failure that sets off further messages is
            // noticed. It has to be an ASSERT because front() below needs an element.
            ASSERT_EQ(errors.size(), 1) << c.What << "\n" << FErr.toStdString();
            EXPECT_TRUE(errors.front().contains(c.Message)) << c.What << "\n" << errors.front().toStdString();
            EXPECT_EQ(Sha256(FProject), FSha) << c.What;
            EXPECT_EQ(Sha256(FDir + "/plant.~kxpx"), backupSha) << c.What;
            // A job that was read leaves job.ReadXML, one that could not be read leaves job.xml.
            // Both are removed so that the next run starts in the same folder state.
            QFile::remove(FDir + "/job.xml");
            QFile::remove(FDir + "/job.ReadXML");
        }
    // The not well-formed file names where: line 3.
    WriteRunFile(FDir + "/job.xml", "<Job>\n<Head>\n</Job>\n");
    Run(FDir + "/job.xml");
    EXPECT_TRUE(FErr.contains("(line 3, column")) << FErr.toStdString();
    // A file the job could not read stays where it was.
    EXPECT_TRUE(QFileInfo::exists(FDir + "/job.xml"));
}

// A plain job keeps a shown window open on a project the data check refuses; without a
// display nobody would see it, so the run ends with the reasons.
TEST_F(XmlCommandFileRun, AProjectThatFailsTheReadyCheckEndsAHeadlessRun)
{
    // The file has no title line and writes its times in ISO form. The second value, -5, is what
    // the data check has to refuse; the file itself can be read.
    WriteRunFile(FDir + "/negative.csv", "2025-01-01T00:00;5\n2025-01-01T01:00;-5\n");
    const QString job = Job("<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>0</Calculate>",
                            DataElement("<DataElementName>DemandData.TimeSeries</DataElementName><DataName>Town</DataName>"
                                        "<TimeSeriesFileName>negative.csv</TimeSeriesFileName>"
                                        "<TimeSeriesFileType>csv</TimeSeriesFileType>"));
    // Two errors are expected, the reason and the conclusion drawn from it, so this test does not
    // ask for a single error line. The check also applies with Calculate 0: nothing was to be
    // calculated, and the run still fails.
    EXPECT_EQ(Run(job), 1) << FErr.toStdString();
    EXPECT_TRUE(FErr.contains("Error: Town: Negative demands are not allowed")) << FErr.toStdString();
    EXPECT_TRUE(FErr.contains("Error: the project is not ready for calculation")) << FErr.toStdString();
    EXPECT_EQ(Sha256(FProject), FSha);
}

// The outputs of a job are written by the program itself after its calculation; an
// output naming no report is found before anything is calculated and stops them all.
TEST_F(XmlCommandFileRun, AHeadlessJobCalculatesAndWritesItsOutputs)
{
    const QString head = "<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>1</Calculate><Save>0</Save>";
    // The hourly output gives no file type and the monthly one gives csv. Both have to come out as
    // delimited text.
    const QString hourly = "<Output><ReportBaseID>ToolsCopyEnergyConversion</ReportBaseID><ReportFileName>hourly.csv"
                           "</ReportFileName><ReportResolution>Hour</ReportResolution><ReportDelimiter>;</ReportDelimiter>"
                           "</Output>\n";
    const QString monthly = "<Output><ReportBaseID>EnergyConversionMonthly</ReportBaseID><ReportFileName>m.csv"
                            "</ReportFileName><ReportFileType>csv</ReportFileType><ReportDelimiter>;</ReportDelimiter>"
                            "</Output>\n";
    QString job = Job(head, QString(), "<OutputDataElements>\n" + hourly + monthly + "</OutputDataElements>\n");
    ASSERT_EQ(Run(job), 0) << FErr.toStdString();
    EXPECT_TRUE(ErrorLines().isEmpty()) << FErr.toStdString();
    // The hourly export as Python's csv reads it: 8760 rows whose boiler heat adds up to
    // the example's 20,098.9 MWh; the monthly table has its twelve month columns.
    QProcess py;
    // The script prints four things: the number of data rows, the sum of the third column, that
    // column's name from the fifth row, and whether the widest row of the monthly table has at
    // least 13 cells, a label and twelve months. The first seven rows are headings, and rows
    // without the first two cells are left out.
    py.start(test::Python3(),
             {"-c",
              "import csv,sys\n"
              "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'))\n"
              "data=[r for r in rows[7:] if len(r)>1 and r[0] and r[1]]\n"
              "m=list(csv.reader(open(sys.argv[2],encoding='cp1252',newline=''),delimiter=';'))\n"
              "print(len(data), round(sum(float(r[2]) for r in data),1), rows[4][2], max(len(r) for r in m)>=13)",
              FDir + "/hourly.csv", FDir + "/m.csv"});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), "8760 20098.9 Boiler True")
        << py.readAllStandardError().toStdString();
    EXPECT_EQ(Sha256(FProject), FSha) << "Save 0 leaves the project file";

    // The files of the first run have to go, or the check at the end would find the old hourly.csv
    // and not tell whether the second run wrote one.
    QFile::remove(FDir + "/hourly.csv");
    QFile::remove(FDir + "/m.csv");
    // The valid output stands first and the unknown one second. If the names were checked only as
    // each output is written, hourly.csv would already exist when the error came up. The message
    // counts outputs from 1, hence "(output 2)".
    job = Job(head, QString(),
              "<OutputDataElements>\n" + hourly +
                  "<Output><ReportBaseID>NoSuchReport</ReportBaseID><ReportFileName>x.csv</ReportFileName></Output>\n"
                  "</OutputDataElements>\n");
    EXPECT_EQ(Run(job), 1) << FErr.toStdString();
    const QStringList errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1) << FErr.toStdString();
    EXPECT_TRUE(errors.front().contains("BASEID reportName not found: NoSuchReport (output 2)")) << FErr.toStdString();
    EXPECT_FALSE(QFileInfo::exists(FDir + "/hourly.csv"));
}

// A batch job as a planner writes one: a changed value, a calculation, a table and a
// printed report, and the project saved under a new name beside a copy of the old one.
TEST_F(XmlCommandFileRun, AJobChangesCalculatesReportsAndSavesUnderANewName)
{
    // The monthly table goes to a csv file and the annual report to a pdf file, so one job covers
    // both the written and the printed way out.
    const QString job =
        Job("<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>1</Calculate><Save>1</Save>"
            "<SaveAs>plant2.kxpx</SaveAs><LoggingType>OnlyLogging</LoggingType>",
            DataElement("<DataElementName>DemandData.DemandCalcConstant</DataElementName><DataName>Town</DataName>"
                        "<DataElementValue>0.25</DataElementValue>"),
            "<OutputDataElements>\n"
            "<Output><ReportBaseID>EnergyConversionMonthly</ReportBaseID><ReportFileName>m.csv</ReportFileName>"
            "<ReportFileType>csv</ReportFileType><ReportDelimiter>;</ReportDelimiter></Output>\n"
            "<Output><ReportBaseID>EnergyConversionAnnual</ReportBaseID><ReportFileName>a.pdf</ReportFileName>"
            "<ReportFileType>pdf</ReportFileType></Output>\n"
            "</OutputDataElements>\n");
    ASSERT_EQ(Run(job), 0) << FErr.toStdString();
    EXPECT_EQ(Sha256(FProject), FSha) << "the project itself stays as it was";
    // The copy of the project is made although the job saves under another name; it has the bytes
    // of the untouched original.
    EXPECT_EQ(Sha256(FDir + "/plant.bcu"), FSha);
    const QStringList logs = QDir(FDir).entryList({"log_*_plant.csv"});
    ASSERT_EQ(logs.size(), 1) << FDir.toStdString();
    const QString log = ReadRunFile(FDir + "/" + logs.front());
    for (const char* line : {"job.xml read", "plant.kxpx is read and modified", "Kalorimax calculation done",
                             "plant2.kxpx saved", "Kalorimax closed"})
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.toStdString();
    // ";Error;" is the log's column for the kind of entry. The word elsewhere in a message would
    // not match.
    EXPECT_FALSE(log.contains(";Error;")) << log.toStdString();
    // The outputs as outside tools read them.
    QProcess tool;
    // The "-" makes pdftotext write to stdout. Text found this way shows that the pdf holds real
    // text and not just a picture of the page.
    tool.start("pdftotext", {"-layout", FDir + "/a.pdf", "-"});
    ASSERT_TRUE(tool.waitForFinished(test::WaitLimitMs));
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardOutput()).contains("Energy conversion"));
    tool.start(test::Python3(), {"-c",
                                 "import csv,sys\n"
                                 "m=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'))\n"
                                 "print(max(len(r) for r in m)>=13)",
                                 FDir + "/m.csv"});
    ASSERT_TRUE(tool.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()).trimmed(), "True") << tool.readAllStandardError().toStdString();
    // The new file is opened, not FProject: the changed value must be in plant2.kxpx, while the
    // hash above shows that the original does not have it.
    Reopen(FDir + "/plant2.kxpx", [](TKVMain& Alt) {
        auto* town = dynamic_cast<TDemandData*>(ItemNamed(Alt, 500, "Town"));
        ASSERT_TRUE(town);
        EXPECT_DOUBLE_EQ(town->DemandCalcConstant(), 0.25);
    });
}

// A spooling job stays, takes the command files that arrive in its spool folder one at a
// time on the project it keeps open, goes on past a file that fails, and ends with the
// file that switches spooling off.
TEST_F(XmlCommandFileRun, ASpoolingJobTakesTheFilesThatArrive)
{
    const QString spool = FDir + "/spool";
    ASSERT_TRUE(QDir().mkpath(spool));
    // The project is named by its full path, since the later command files lie in the spool folder
    // and not beside it. Spooling decides whether the program stays for further files or ends
    // after this one.
    auto head = [&](bool Spooling) {
        return "<KalorimaxDataFile>" + FProject + "</KalorimaxDataFile><Calculate>0</Calculate><Save>1</Save><Spool>" +
               (Spooling ? "1" : "0") + "</Spool><SpoolPath>" + spool + "/</SpoolPath>";
    };
    auto demand = [](const QString& Name, const char* Value) {
        return DataElement("<DataElementName>DemandData.DemandCalcConstant</DataElementName><DataName>" + Name +
                           "</DataName><DataElementValue>" + Value + "</DataElementValue>");
    };
    // The values 70, 75 and 80 follow each other through the files, so the value in the saved
    // project tells which file was applied last.
    const QString first = Job(head(true), demand("Town", "70"));
    QProcess p;
    // Run is not used here because it waits for the program's end, and this job ends only when a
    // later file tells it to.
    test::StartProgramWithoutDisplay(p, {"-XMLMod", first}, FDir + "/program-settings.kxreg");
    ASSERT_TRUE(p.waitForStarted(test::WaitLimitMs));
    auto arrive = [&](const QString& Name, const QString& Head, const QString& Elements) {
        const QString text = "<?xml version=\"1.0\"?>\n<Job><Head>" + Head + "</Head><InputDataElements>" + Elements +
                             "</InputDataElements></Job>\n";
        // Written under another name and renamed, as a writer that shares a folder does.
        WriteRunFile(spool + "/" + Name + ".part", text);
        ASSERT_TRUE(QFile::rename(spool + "/" + Name + ".part", spool + "/" + Name + ".xml"));
        QElapsedTimer waited;
        waited.start();
        // The copy with the ending .ReadXML is the sign that the program has taken the file.
        // Waiting for it before returning keeps the next file from arriving early, so the order a,
        // b, c is certain.
        while (!QFileInfo::exists(spool + "/" + Name + ".ReadXML") && waited.elapsed() < test::WaitLimitMs &&
               p.state() == QProcess::Running)
            QThread::msleep(100);
        EXPECT_TRUE(QFileInfo::exists(spool + "/" + Name + ".ReadXML")) << Name.toStdString();
    };
    arrive("a", head(true), demand("Town", "75"));
    // "Nobody" is no item of the project. The file fails, and its copy has to appear all the same,
    // because the program takes failed files out of the spool folder too.
    arrive("b", head(true), demand("Nobody", "1"));
    arrive("c", head(false), demand("Town", "80"));
    ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
    FErr = QString::fromLocal8Bit(p.readAllStandardError());
    // The failed file is the run's one error: the exit code says so.
    EXPECT_EQ(p.exitCode(), 1) << FErr.toStdString();
    const QStringList errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1) << FErr.toStdString();
    EXPECT_TRUE(errors.front().contains("Nobody")) << FErr.toStdString();
    Reopen(FProject, [](TKVMain& Alt) {
        auto* town = dynamic_cast<TDemandData*>(ItemNamed(Alt, 500, "Town"));
        ASSERT_TRUE(town);
        // 80 comes from the file after the failed one. Had the program stopped at the error, the
        // value would still be 75.
        EXPECT_DOUBLE_EQ(town->DemandCalcConstant(), 80);
    });
}

// The project file From with Old replaced by New (once) in its first tree's bytes,
// written anew by Python's zipfile (so the entry's checksum is that of the changed bytes,
// as a sound file has it) to To. Occurrence: which of several the same bytes (0 the
// first); -1: they must be there once.
void ChangedProject(const QString& From, const QString& To, const QByteArray& Old, const QByteArray& New,
                    int Occurrence = -1)
{
    // The bytes are handed over as hex because a command-line argument cannot hold a zero byte.
    // Only entries whose name begins with "KVMains" are changed; the others are copied. From and
    // To must be different files, as the source is still being read while the target is written.
    QProcess py;
    py.start(test::Python3(), {"-c",
                               "import sys, zipfile\n"
                               "old, new = bytes.fromhex(sys.argv[3]), bytes.fromhex(sys.argv[4])\n"
                               "nth = int(sys.argv[5])\n"
                               "src = zipfile.ZipFile(sys.argv[1])\n"
                               "out = zipfile.ZipFile(sys.argv[2], 'w')\n"
                               "for i in src.infolist():\n"
                               "    d = src.read(i.filename)\n"
                               "    if i.filename.startswith('KVMains'):\n"
                               "        if nth < 0:\n"
                               "            assert d.count(old) == 1, d.count(old)\n"
                               "            d = d.replace(old, new)\n"
                               "        else:\n"
                               "            at = -1\n"
                               "            for _ in range(nth + 1):\n"
                               "                at = d.index(old, at + 1)\n"
                               "            d = d[:at] + new + d[at + len(old):]\n"
                               "    out.writestr(i, d)\n"
                               "out.close()\n",
                               From, To, QString::fromLatin1(Old.toHex()), QString::fromLatin1(New.toHex()),
                               QString::number(Occurrence)});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    // The script ends with an error when the bytes do not occur as often as expected, so a changed
    // example project is noticed here. Otherwise the test would go on with a project that was not
    // damaged at all.
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
}

// Damaged projects and jobs that cannot succeed, each run by the program without a
// display and again on the offscreen platform chosen (nobody sees its boxes either): it
// ends (no crash, no hang) with exit code 1 and a message that says what is wrong, the
// project file and every file the job reads as they were, and no report of a
// calculation that did not succeed.
TEST_F(XmlCommandFileRun, DamagedProjectsAndFailingJobsEndWithTheirReasonAndLeaveEveryFile)
{
    const QString monthly = "<Output><ReportBaseID>EnergyConversionMonthly</ReportBaseID><ReportFileName>m.csv"
                            "</ReportFileName><ReportFileType>csv</ReportFileType></Output>\n";
    auto outputTo = [](const QString& File) {
        return "<Output><ReportBaseID>EnergyConversionMonthly</ReportBaseID><ReportFileName>" + File +
               "</ReportFileName><ReportFileType>csv</ReportFileType></Output>\n";
    };
    // Takes the step as text, so values such as "0" and "-60" reach the program exactly as a job's
    // author would write them.
    auto step = [](const char* Minutes) {
        return DataElement("<DataElementName>ProjectIdentificationData.CalcPeriodLengthMinutes</DataElementName>"
                           "<DataElementValue>" + QString::fromLatin1(Minutes) + "</DataElementValue>");
    };
    const QString townSeries = DataElement("<DataElementName>DemandData.TimeSeries</DataElementName><DataName>Town</DataName>"
                                           "<TimeSeriesFileName>town.csv</TimeSeriesFileName>"
                                           "<TimeSeriesFileType>csv</TimeSeriesFileType>");
    // The cases start from this copy, since FProject is replaced for each of them.
    const QString good = FDir + "/good.kxpx";
    ASSERT_TRUE(QFile::copy(FProject, good));
    // Gas purchase's Amount (35) and the fifth point of Town's series as stored, and
    // their numbers damaged: the integer bit cleared (bytes no number is written as), the
    // exponent beyond the range of doubles, a NaN as a double is written.
    const QByteArray amount = QByteArray::fromHex("0f42617365446174612e416d6f756e7405000000000000008c0440");
    const QByteArray damagedAmount = QByteArray::fromHex("0f42617365446174612e416d6f756e7405000000000000000c0440");
    const QByteArray hugeAmount = QByteArray::fromHex("0f42617365446174612e416d6f756e7405000000000000008c0470");
    const QByteArray nanAmount = QByteArray::fromHex("0f42617365446174612e416d6f756e740500000000000000c0ff7f");
    const QByteArray townPoint = QByteArray::fromHex("050058555555355ab20e400500807b8c88eccab20240");
    const QByteArray damagedTownPoint = QByteArray::fromHex("050058555555355ab20e400500807b8c88ecca320240");
    const QByteArray nanTownPoint = QByteArray::fromHex("050058555555355ab20e400500000000000000c0ff7f");
    // The town's point 4,000 as stored (the value of point 3,999, then the index 4,000 as
    // 03 a0 0f and its time's tag), and the index's tag made 0: once the end of the points.
    const QByteArray townPoint4000 = QByteArray::fromHex("050098999999999999fe3f03a00f05");
    QByteArray cutTown = townPoint4000;
    // The value of the point before fills the first 11 bytes, so byte 11 is the tag of the index.
    // The points 0 to 3,999 stay readable, which is why the message speaks of 4000 points.
    cutTown[11] = '\0';
    // A year of the town's hours with one stray delimiter in line 1,001, which once made the
    // whole file "date; time; value" and left one point of it.
    QString strayTown = QStringLiteral("dd-mm-yyyy hh:mm;MW\n");
    for (int h = 0; h < 8759; ++h) {
        // The hours are counted in UTC, so no summer time adds a gap or a repeated hour that could
        // be refused for another reason than the delimiter.
        const QDateTime t = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(3600 * h);
        strayTown += (h == 999 ? QStringLiteral("11;-02-2025 15:00") : t.toString(QStringLiteral("dd-MM-yyyy HH:mm"))) +
                     QStringLiteral(";5,50\n");
    }
    const QByteArray chpPeriods = QByteArray("NonAvailableTimes.StartEndTimes.TDoubleMat") +
                                  QByteArray::fromHex("0a28000000060a54446f75626c654d6174020102020208090a10000000") +
                                  QByteArray(16, '\0');
    // It is as long as the 16 zero bytes it replaces at the end of the pattern, so what follows in
    // the file keeps its place; only the first 8 bytes differ.
    const QByteArray nanStart = QByteArray::fromHex("000000000000f87f") + QByteArray(8, '\0');
    // With Old empty the project is used undamaged and the fault lies in the job. Elements,
    // Outputs and Town matter only to "-XMLMod"; the other switches get the project's path alone.
    // All Messages have to occur in stderr. In the literals a byte such as "\x03" is kept apart
    // from the letters after it, because a hex escape would otherwise take in a following letter
    // from A to F.
    struct TCase {
        const char* What;
        QByteArray Old, New;  // the project's bytes changed, or none
        const char* Switch;   // "-XMLMod" (a job saving and writing its outputs) or "-TestCalc"
        QString Elements, Outputs;
        QString Town;         // town.csv's text, when the job reads it
        QStringList Messages;
        int Occurrence = -1;  // of the project's bytes changed, when the Boiler's are the same
    } cases[] = {
        {"a node named unlike its item", QByteArray("\x04Name\x06\x03" "CHP"), QByteArray("\x04Name\x06\x03" "CHQ"),
         "-TestCalc", {}, {}, {}, {"The calculation did not succeed", "Error in function"}},
        // The exponent of the fifth time of Town's series raised by 7: a point near the
        // year 17,900, which the step adaptation would fill to.
        {"a series point beyond the year 9999", QByteArray::fromHex("02400205050058555555355ab20e40"), QByteArray::fromHex("02400205050058555555355ab21540"), "-TestCalc", {}, {}, {},
         {"Error: Town: A series point's time 5844250.666666667 lies outside the years 100 to 9999",
          "The project file \"" + FProject + "\" is damaged"}},
        {"a series point beyond the year 9999, in a job", QByteArray::fromHex("02400205050058555555355ab20e40"), QByteArray::fromHex("02400205050058555555355ab21540"), "-XMLMod", {}, monthly, {},
         {"Town: A series point's time 5844250.666666667 lies outside the years 100 to 9999",
          "The project \"" + FProject + "\" could not be loaded"}},
        {"a node named unlike its item, in a job", QByteArray("\x04Name\x06\x03" "CHP"),
         QByteArray("\x04Name\x06\x03" "CHQ"), "-XMLMod", {}, monthly, {},
         {"The calculation of the alternative \"Reference\" did not succeed",
          "Output 1 (" + FDir + "/m.csv) is left out: the calculation of the alternative \"Reference\" did not succeed"}},
        {"a node named unlike its item, in a quantity test", QByteArray("\x04Name\x06\x03" "CHP"),
         QByteArray("\x04Name\x06\x03" "CHQ"), "-QuantTest", {}, {}, {},
         {"The calculation did not succeed", "Error in function"}},
        {"a series point beyond the year 9999, for the quantity tester", QByteArray::fromHex("02400205050058555555355ab20e40"),
         QByteArray::fromHex("02400205050058555555355ab21540"), "-FromQuantTester", {}, {}, {},
         {"lies outside the years 100 to 9999", "The project file \"" + FProject + "\" is damaged"}},
        {"a damaged number", amount, damagedAmount, "-TestCalc", {}, {}, {},
         {"Error: Gas purchase: BaseData.Amount: the stored number is damaged (its bytes 00 00 00 00 00 00 00 0C 04 40 "
          "are no number) when loading project",
          "The project file \"" + FProject + "\" is damaged"}},
        {"a number beyond the range of numbers, in a job", amount, hugeAmount, "-XMLMod", {}, monthly, {},
         {"Gas purchase: BaseData.Amount: the stored number is beyond the range of numbers (its bytes 00 00 00 00 00 00 "
          "00 8C 04 70)",
          "The project \"" + FProject + "\" could not be loaded"}},
        {"a damaged number in a series", townPoint, damagedTownPoint, "-QuantTest", {}, {}, {},
         {"Error: Town: ", "the stored number is damaged (its bytes 00 80 7B 8C 88 EC CA 32 02 40 are no number)",
          "The project file \"" + FProject + "\" is damaged"}},
        {"a NaN", amount, nanAmount, "-TestCalc", {}, {}, {},
         {"Warning: The project file \"" + FProject + "\" holds values that are no number:\n  Gas purchase: Amount is NaN\n",
          "Gas purchase: Amount is no number (NaN); enter a number in its place", "The calculation did not succeed"}},
        {"a NaN in a series", townPoint, nanTownPoint, "-QuantTest", {}, {}, {},
         {"holds values that are no number:\n  Town: Demands.TTimeValue is NaN\n",
          "Town: Demands holds a value that is no number (NaN or INF); enter a number in its place",
          "The calculation did not succeed"}},
        // The CHP's first non-availability period (kept as a matrix of times) starting at NaN.
        {"a NaN in a unit's non-availability periods", chpPeriods, chpPeriods.left(chpPeriods.size() - 16) + nanStart,
         "-TestCalc", {}, {}, {},
         {"holds values that are no number:\n  CHP: NonAvailableTimes.StartEndTimes.TDoubleMat is NaN\n",
          "CHP: NonAvailableTimes.StartEndTimes holds a value that is no number (NaN or INF); enter a number in its place",
          "The calculation did not succeed"},
         1},
        // A choice this version does not have: refused, not an unknown field, and lost by a save.
        {"a refused value, in a job", QByteArray("\x15" "BaseData.AutoPrioType\x07\x07" "aptCalc"),
         QByteArray("\x15" "BaseData.AutoPrioType\x07\x07" "aptCalx"), "-XMLMod", {}, {}, {},
         {"holds values this program refuses; each key keeps the value it had before:\n"
          "  CHP: AutoPrioType: aptCalx is refused (Invalid property value)\n",
          "holds values this program refuses (CHP: AutoPrioType: aptCalx is refused (Invalid property value)); a save "
          "stores the keys' values in their place, so \"" + FProject + "\" is not saved"},
         1},
        {"a NaN, in a job", amount, nanAmount, "-XMLMod", {}, monthly, {},
         {"holds values that are no number:\n  Gas purchase: Amount is NaN\n",
          "The calculation of the alternative \"Reference\" did not succeed: Gas purchase: Amount is no number (NaN)",
          "Output 1 (" + FDir + "/m.csv) is left out"}},
        // A planning start of 10^15 days: no date, and no series can be laid on it.
        {"a planning start beyond every date", QByteArray::fromHex("1242617365446174612e43616c635374617274050000000000005ab20e40"),
         QByteArray::fromHex("1242617365446174612e43616c63537461727405000000a031a95fe33040"), "-TestCalc", {}, {}, {},
         {"Error: External conditions: The planning period's start 1000000000000000 is no date of the years 100 to 9999 "
          "when loading project",
          "The project file \"" + FProject + "\" is damaged"}},
        {"a step of 7 minutes", {}, {}, "-XMLMod", step("7"), monthly, {},
         {"The calculation step of 7 minutes is not supported", "Output 1 (" + FDir + "/m.csv) is left out"}},
        {"a step of 0 minutes", {}, {}, "-XMLMod", step("0"), monthly, {},
         {"The calculation step of 0 minutes is not supported", "Output 1 (" + FDir + "/m.csv) is left out"}},
        {"a negative step, saved without outputs", {}, {}, "-XMLMod", step("-60"), {}, {},
         {"the project is not ready for calculation; \"" + FProject + "\" is not saved"}},
        {"an output over the project", {}, {}, "-XMLMod", {}, monthly + outputTo("plant.kxpx"), {},
         {"Output 2: ReportFileName \"" + FProject + "\" is the job's project; no output is written"}},
        {"an output over the project's copy", {}, {}, "-XMLMod", {}, outputTo("plant.bcu"), {},
         {"is the project's copy before the changes"}},
        {"an output over the command file's copy", {}, {}, "-XMLMod", {}, outputTo("job.ReadXML"), {},
         {"is the command file's copy"}},
        {"an output over a series file the job reads", {}, {}, "-XMLMod", townSeries, outputTo("./town.csv"),
         "dd-mm-yyyy hh:mm;MW\n01-01-2025 00:00;12,5\n", {"is a series file the job reads"}},
        {"a payment's amount of 1e400", {}, {}, "-XMLMod",
         DataElement("<DataElementName>EconomyData.Amount</DataElementName><DataName>Gas purchase</DataName>"
                     "<DataElementValue>1e400</DataElementValue>"),
         monthly, {}, {"'1e400' is no finite number for Amount", "(data element 1, line"}},
        {"a payment's amount of NaN", {}, {}, "-XMLMod",
         DataElement("<DataElementName>EconomyData.Amount</DataElementName><DataName>Gas purchase</DataName>"
                     "<DataElementValue>NaN</DataElementValue>"),
         monthly, {}, {"Gas purchase: 'NaN' is no finite number for Amount", "(data element 1, line"}},
        {"a payment's amount of INF", {}, {}, "-XMLMod",
         DataElement("<DataElementName>EconomyData.Amount</DataElementName><DataName>Gas purchase</DataName>"
                     "<DataElementValue>INF</DataElementValue>"),
         monthly, {}, {"Gas purchase: 'INF' is no finite number for Amount", "(data element 1, line"}},
        {"a period of 175 years", {}, {}, "-XMLMod",
         DataElement("<BaseID>200</BaseID><DataElementName>CalcEnd</DataElementName>"
                     "<DataElementTimeValue>2200-01-01</DataElementTimeValue>"),
         {}, {}, {"The planning period from 2025-01-01 to 2200-01-01 is longer than 100 years; it must be 1 to 100 years"}},
        {"an end before the start", {}, {}, "-XMLMod",
         DataElement("<BaseID>200</BaseID><DataElementName>CalcEnd</DataElementName>"
                     "<DataElementTimeValue>2024-06-01</DataElementTimeValue>"),
         monthly, {}, {"No calculation periods found", "Output 1 (" + FDir + "/m.csv) is left out"}},
        // A year alone is a number of days: 9999 is 1927-05-17, before the start.
        {"an end written as a year alone", {}, {}, "-XMLMod",
         DataElement("<BaseID>200</BaseID><DataElementName>CalcEnd</DataElementName>"
                     "<DataElementTimeValue>9999</DataElementTimeValue>"),
         monthly, {}, {"CalcEnd '9999' is read as a number of days since 1899-12-30; the calculation period from "
                       "2025-01-01 00:00 to 1927-05-17 00:00 it gives is empty", "(data element 1, line"}},
        {"an end that is no date", {}, {}, "-XMLMod",
         DataElement("<BaseID>200</BaseID><DataElementName>CalcEnd</DataElementName>"
                     "<DataElementTimeValue>someday</DataElementTimeValue>"),
         monthly, {}, {"CalcEnd 'someday': ", "(data element 1, line"}},
        {"a newer project's unknown data field", QByteArray("\x17" "BaseData.CsvDumpEnabled"),
         QByteArray("\x17" "BaseData.CsvDumpEnabler"), "-XMLMod", {}, {}, {},
         {"holds data fields unknown to this version (it was probably saved by a newer one): ",
          "CsvDumpEnabler; a save loses them, so \"" + FProject + "\" is not saved"}},
        // A first line of words is taken for column titles: with nothing after it, no point.
        {"a series file without a readable point", {}, {}, "-XMLMod", townSeries, monthly, "\x01\x7f garbage\n",
         {"town.csv\" holds no point that could be read; the series of Town is left as it was"}},
        {"a series file of garbage lines", {}, {}, "-XMLMod", townSeries, monthly, "\x01\x7f garbage\nno;point\n",
         {"town.csv\", line 2: \"no;point\" gives no point: the file's lines hold date and time, then the value in 2 "
          "fields; nothing is stored"}},
        {"a series point's tag made 0", townPoint4000, cutTown, "-TestCalc", {}, {}, {},
         {"Error: Town: BaseData.Demands.TTimeValue: the stored list breaks off after 4000 points",
          "The project file \"" + FProject + "\" is damaged"}},
        {"a series point's tag made 0, in a job that saves", townPoint4000, cutTown, "-XMLMod", {}, monthly, {},
         {"Town: BaseData.Demands.TTimeValue: the stored list breaks off after 4000 points",
          "The project \"" + FProject + "\" could not be loaded"}},
        {"a series file with one stray delimiter", {}, {}, "-XMLMod", townSeries, monthly, strayTown,
         {"town.csv\", line 1001: \"11;-02-2025 15:00;5,50\" gives no point: the file's lines hold date and time, then "
          "the value in 2 fields; nothing is stored"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // QFile::copy does not replace an existing file, so the old project has to be removed
        // first.
        QFile::remove(FProject);
        if (c.Old.isEmpty()) {
            ASSERT_TRUE(QFile::copy(good, FProject));
        } else {
            ChangedProject(good, FProject, c.Old, c.New, c.Occurrence);
        }
        // The hash is taken after the damage was done. The run must leave even a damaged project
        // byte for byte as it found it.
        const QByteArray project = Sha256(FProject);
        if (!c.Town.isEmpty()) WriteRunFile(FDir + "/town.csv", c.Town);
        // For a case without a series file the hash is empty, and the later comparison then checks
        // that the run did not make one.
        const QByteArray town = Sha256(FDir + "/town.csv");
        for (const bool offscreen : {false, true}) {
            SCOPED_TRACE(offscreen ? "QT_QPA_PLATFORM=offscreen" : "no display");
            QStringList args{c.Switch, FProject};
            if (QLatin1String(c.Switch) == QLatin1String("-XMLMod")) {
                // The job asks for a calculation and a save although neither may succeed, so a
                // wrongly made save shows in the hash and a wrongly written report as m.csv.
                args = QStringList{c.Switch, Job("<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>1</Calculate>"
                                                 "<Save>1</Save>",
                                                 c.Elements, "<OutputDataElements>\n" + c.Outputs + "</OutputDataElements>\n")};
                // The job's mode words too, in turn: without a person the run ends all the same.
                if (offscreen) args << ((&c - cases) % 2 == 0 ? "FromMenu" : "nohide");
            }
            QProcess p;
            StartUnattended(p, args, offscreen);
            const bool ended = p.waitForFinished(test::WaitLimitMs);
            // A hanging program is ended before the ASSERT leaves the test, so it does not go on
            // working in the folder.
            if (!ended) p.kill();
            ASSERT_TRUE(ended) << "the run waits for somebody";
            FErr = QString::fromLocal8Bit(p.readAllStandardError());
            // The exit status is checked apart from the code: a crash could otherwise pass for an
            // ordinary failure.
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << FErr.toStdString();
            EXPECT_EQ(p.exitCode(), 1) << FErr.toStdString();
            for (const QString& m : c.Messages) EXPECT_TRUE(FErr.contains(m)) << m.toStdString() << "\n" << FErr.toStdString();
            // Exit code 1 could also come from a program that did not start at all, for instance
            // for want of a display platform. This line rules that out.
            EXPECT_FALSE(FErr.contains("cannot start")) << "the program started; the project failed" << FErr.toStdString();
            EXPECT_EQ(Sha256(FProject), project);
            EXPECT_EQ(Sha256(FDir + "/town.csv"), town);
            EXPECT_FALSE(QFileInfo::exists(FDir + "/m.csv")) << "a report of a calculation that did not succeed";
            // A test run's result files name no figure, and none becomes the base of later runs.
            for (const char* f : {"/BottomLine.txt", "/Results/BottomLine.txt"})
                if (QFileInfo::exists(FDir + f)) {
                    EXPECT_TRUE(ReadRunFile(FDir + f).endsWith("Bottomline: \r\n")) << f << "\n" << ReadRunFile(FDir + f).toStdString();
                }
            for (const char* f : {"/QuantTestResult.xml", "/Results/QuantTestResult.txt"})
                if (QFileInfo::exists(FDir + f)) {
                    EXPECT_TRUE(ReadRunFile(FDir + f).contains("<ABottomLine/>")) << f;
                }
            EXPECT_FALSE(QFileInfo::exists(FDir + "/Base")) << "a failed run's result as the base";
            // The second platform run and the next case need an empty folder; a result or base
            // left here would be taken for theirs.
            for (const char* d : {"/Results", "/Base"}) QDir(FDir + d).removeRecursively();
            for (const char* f : {"/QuantTestResult.xml", "/BottomLine.txt"}) QFile::remove(FDir + f);
            if (QFileInfo::exists(FDir + "/plant.bcu")) {
                EXPECT_EQ(Sha256(FDir + "/plant.bcu"), project);
            }
            // job.xml is in the list because a command file that was not taken stays under its own
            // name.
            for (const char* f : {"/m.csv", "/job.xml", "/job.ReadXML", "/plant.bcu"}) QFile::remove(FDir + f);
        }
        QFile::remove(FDir + "/town.csv");
    }
}

// A project file that is cut, damaged under its checksum, empty or no project at all: the
// test calculation and a job say which it is, with the file, and end with exit code 1.
TEST_F(XmlCommandFileRun, UnreadableProjectFilesSayWhatIsWrongWithThem)
{
    QFile f(FProject);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // One bit is turned in a byte 40 places after the first "BaseData.DataName". The name can be
    // found in the file's raw bytes, so the data there is not compressed. The checksum stored in
    // the archive stays as it was and no longer fits.
    QByteArray crc = bytes;
    const qsizetype at = crc.indexOf("BaseData.DataName");
    ASSERT_GT(at, 0);
    crc[at + 40] = char(crc[at + 40] ^ 1);
    // The cut case keeps the first 300,000 bytes. A zip archive has its directory at the end, so
    // what remains has lost it; the example project has to stay larger than that for the case to
    // mean anything.
    const struct {
        const char* What;
        QByteArray Bytes;
        QString Says;
    } cases[] = {
        {"cut", bytes.left(300000), "is damaged: it is not a complete zip archive"},
        {"checksum", crc, "the CRC-32 does not match"},
        {"empty", QByteArray(), "is empty"},
        {"not a project", QByteArray("Date;Value\n2025-01-01;1\n"), "is not a Kalorimax project: it is no zip archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The same QFile object is opened again for writing in each case and closed before the
        // run, so the bytes are on disk when the program reads them.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Bytes);
        f.close();
        const QByteArray before = Sha256(FProject);
        // Each file is tried four times: as a test calculation and as a job, each without a
        // display and on the offscreen platform. The same text is expected from all four.
        for (const bool job : {false, true})
            for (const bool offscreen : {false, true}) {
                SCOPED_TRACE(offscreen ? "QT_QPA_PLATFORM=offscreen" : "no display");
                QProcess p;
                StartUnattended(
                    p,
                    job ? QStringList{"-XMLMod", Job("<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>0</"
                                                     "Calculate><Save>1</Save>",
                                                     {})}
                        : QStringList{"-TestCalc", FProject},
                    offscreen);
                ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
                const QString err = QString::fromLocal8Bit(p.readAllStandardError());
                EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
                EXPECT_TRUE(err.contains(c.Says)) << err.toStdString();
                // The message has to name the file by its full path even when the job's head gave
                // just "plant.kxpx".
                EXPECT_TRUE(err.contains(FProject)) << err.toStdString();
                EXPECT_EQ(Sha256(FProject), before);
                QFile::remove(FDir + "/job.ReadXML");
            }
    }
}

// A job may save a newer project (and lose the fields this version does not know) when
// its head says so; it still says what is lost.
TEST_F(XmlCommandFileRun, ANewerProjectIsSavedWhenTheJobAllowsItsUnknownFieldsToGo)
{
    const QString good = FDir + "/good.kxpx";
    // The sound project is moved away first because ChangedProject needs a source and a target
    // that are different files.
    ASSERT_TRUE(QFile::rename(FProject, good));
    // The field's name is changed in its last letter and keeps its length, so the file is sound in
    // structure and holds just one field the program does not know. The same change without the
    // head's permission ends without a save in the test of damaged projects.
    ChangedProject(good, FProject, QByteArray("\x17" "BaseData.CsvDumpEnabled"), QByteArray("\x17" "BaseData.CsvDumpEnabler"));
    const QByteArray before = Sha256(FProject);
    ASSERT_EQ(Run(Job("<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>0</Calculate><Save>1</Save>"
                      "<DropUnknownDataFields>true</DropUnknownDataFields><LoggingType>OnlyLogging</LoggingType>",
                      DataElement("<DataElementName>DemandData.DemandCalcConstant</DataElementName><DataName>Town</DataName>"
                                  "<DataElementValue>0.25</DataElementValue>"))),
              0)
        << FErr.toStdString();
    EXPECT_TRUE(FErr.contains("Warning: \"" + FProject + "\" holds data fields unknown to this version")) << FErr.toStdString();
    EXPECT_TRUE(FErr.contains("CsvDumpEnabler; a save loses them, as the head allows")) << FErr.toStdString();
    const QStringList logs = QDir(FDir).entryList({"log_*_plant.csv"});
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(ReadRunFile(FDir + "/" + logs.front()).contains("CsvDumpEnabler")) << "the job's log says so too";
    EXPECT_NE(Sha256(FProject), before);
    // The fields the save drops are still in this copy, which has the bytes of the project before
    // the job.
    EXPECT_EQ(Sha256(FDir + "/plant.bcu"), before);
}

// The tests run as root, who may read and write every file; here the program runs as the
// unprivileged user on a project it may not read and in a folder it may not write: it
// ends with exit code 1 and says which file and that permission is wanting, and every
// project stays as it was. A project it may read but not write is calculated by a run
// that does not save it, and a job that would save over it ends before it calculates.
TEST_F(XmlCommandFileRun, AProjectItMayNotReadOrAFolderItMayNotWriteEndsTheRunWithThePermission)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not root: the test cannot run the program as another user";
    }
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty()) {
        GTEST_SKIP() << "setpriv (util-linux) is missing";
    }
    // The entry lies in storage that the C library may reuse at its next user lookup, so no other
    // lookup should be put between here and the last use of it.
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        GTEST_SKIP() << "the system has no user \"nobody\"";
    }
    // Root's additional groups are dropped as well. Otherwise a file could still be open to the
    // program through one of them, and the permissions set below would not decide the outcome.
    const QStringList asNobody{"--reuid=nobody", "--regid=" + QString::number(nobody->pw_gid), "--clear-groups"};
    // The way to the test's folders is open to others, for searching only.
    for (QString d = FDir; d.size() > 1; d = QFileInfo(d).path()) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(d).constData(), &st), 0) << d.toStdString();
        if (!(st.st_mode & S_IXOTH)) {
            // Adds the one bit to the permissions already there; the mask takes away the file type
            // that st_mode also holds.
            ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), (st.st_mode & 07777) | S_IXOTH), 0);
        }
    }
    {
        // A program built below a closed home folder cannot be started by the other user. Trying
        // that beforehand turns an unsuitable machine into a skipped test instead of a row of
        // failures.
        QProcess reach;
        reach.start(setpriv, asNobody + QStringList{"test", "-x", test::ProgramExecutable()});
        ASSERT_TRUE(reach.waitForFinished(test::WaitLimitMs));
        if (reach.exitCode() != 0) {
            GTEST_SKIP() << "the unprivileged user cannot reach the program " << test::ProgramExecutable().toStdString();
        }
    }
    // Its own folder (home, settings, a job elsewhere); a folder of its own holding a
    // project it may not read; a folder of root's it may read, not write.
    // A folder of its own holding root's project, which it may read, not write.
    const QString home = FDir + "/home", read = FDir + "/read", write = FDir + "/write", own = FDir + "/own";
    for (const QString& d : {home, read, write, own, home + "/tmpdir"}) ASSERT_TRUE(QDir().mkpath(d));
    // The folder "write" is missing from this list on purpose: it stays root's, and with mode 0755
    // others can enter and list it but not create a file in it.
    for (const QString& d : {home, read, own, home + "/tmpdir"})
        ASSERT_EQ(::chown(QFile::encodeName(d).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(write).constData(), 0755), 0);
    const QString job = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job>\n<Head><KalorimaxDataFile>%1</KalorimaxDataFile>"
                        "<Calculate>0</Calculate><Save>1</Save></Head>\n<InputDataElements>\n" +
                        DataElement("<DataElementName>DemandData.DemandCalcConstant</DataElementName><DataName>Town</DataName>"
                                    "<DataElementValue>0.25</DataElementValue>") +
                        "</InputDataElements>\n</Job>\n";
    const QString unreadable = read + "/plant.kxpx", unwritable = write + "/plant.kxpx", readable = own + "/plant.kxpx";
    for (const QString& f : {unreadable, unwritable, readable}) ASSERT_TRUE(QFile::copy(FProject, f));
    // The copies belong to root, who runs the test. Mode 0600 shuts the other user out of this
    // one, 0644 lets him read the other two. The modes are set explicitly so that the umask of the
    // machine has no say.
    ASSERT_EQ(::chmod(QFile::encodeName(unreadable).constData(), 0600), 0);
    for (const QString& f : {unwritable, readable}) ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0644), 0);
    WriteRunFile(read + "/job.xml", job.arg("plant.kxpx"));
    WriteRunFile(write + "/job.xml", job.arg("plant.kxpx"));
    // This command file lies in a folder the user may write, so the job gets past making its copy
    // and fails at the project, which is named by its full path.
    WriteRunFile(home + "/job.xml", job.arg(unwritable));
    // On the project it may read, not write: a calculation and an output, saved or not.
    const QString output = "<OutputDataElements>\n<Output><ReportBaseID>EnergyConversionMonthly</ReportBaseID>"
                           "<ReportFileName>m.csv</ReportFileName><ReportFileType>csv</ReportFileType>"
                           "<ReportDelimiter>;</ReportDelimiter></Output>\n</OutputDataElements>\n";
    const QString calculating = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job>\n<Head><KalorimaxDataFile>plant.kxpx"
                                "</KalorimaxDataFile><Calculate>1</Calculate><Save>%1</Save></Head>\n<InputDataElements>\n" +
                                DataElement("<DataElementName>DemandData.DemandCalcConstant</DataElementName><DataName>Town"
                                            "</DataName><DataElementValue>0.25</DataElementValue>") +
                                "</InputDataElements>\n" + output + "</Job>\n";
    WriteRunFile(own + "/calculate.xml", calculating.arg(0));
    // The two files differ in Save alone, so the different outcomes below come from the wish to
    // save and not from the calculation.
    WriteRunFile(own + "/save.xml", calculating.arg(1));
    // The command files are given to the user so that the run can take them. The one in "write"
    // stays root's, and that job has to fail when copying it.
    for (const QString& f : {read + "/job.xml", home + "/job.xml", own + "/calculate.xml", own + "/save.xml"})
        ASSERT_EQ(::chown(QFile::encodeName(f).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    // Exit is 0 for the runs that only calculate on the read-only project, and Made then names the
    // file they write. The project's permission thus matters only when it is to be saved, while
    // the folder's matters to a test calculation too, which puts its results there.
    const struct {
        const char* What;
        QStringList Args;
        QStringList Messages;
        int Exit;
        QString Made;  // a result the run writes, or empty: the run writes none
    } cases[] = {
        {"a project it may not read", {"-TestCalc", unreadable},
         {"The project file \"" + unreadable + "\" cannot be opened: Permission denied"}, 1, {}},
        {"a project it may not read, in a job", {"-XMLMod", read + "/job.xml"},
         {"The project file \"" + unreadable + "\" cannot be opened: Permission denied"}, 1, {}},
        {"a job in a folder it may not write", {"-XMLMod", write + "/job.xml"},
         {"The command file \"" + write + "/job.xml\" could not be copied to \"" + write + "/job.ReadXML\": ",
          "Permission denied"}, 1, {}},
        {"a job that saves a project it may not write", {"-XMLMod", home + "/job.xml"},
         {"Error: The project file \"" + unwritable + "\" cannot be saved: Permission denied"}, 1, {}},
        {"a test calculation in a folder it may not write", {"-TestCalc", unwritable},
         {"The folder \"" + write + "/Results\" cannot be created: Permission denied"}, 1, {}},
        {"a test calculation of a project it may not write", {"-TestCalc", readable}, {}, 0,
         own + "/Results/QuantTestResult.txt"},
        {"a quantity test of a project it may not write", {"-QuantTest", readable}, {}, 0, own + "/QuantTestResult.xml"},
        {"a job that calculates a project it may not write", {"-XMLMod", own + "/calculate.xml"}, {}, 0, own + "/m.csv"},
        {"a job that calculates and saves a project it may not write", {"-XMLMod", own + "/save.xml"},
         {"Error: The project file \"" + readable + "\" cannot be saved: Permission denied"}, 1, {}},
    };
    const QByteArray sha = Sha256(unwritable);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QLatin1String(name));
        // The sandbox's folders are root's: the user's own below its home instead.
        env.insert("HOME", home);
        // The folder's name is the variable's in small letters, so TMPDIR becomes home/tmpdir.
        // That one was made beforehand, since programs expect the temporary folder to exist.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"})
            env.insert(QLatin1String(name), home + "/" + QLatin1String(name).toString().toLower());
        env.insert("XDG_RUNTIME_DIR", home);
        env.insert("KX_SETTINGS_FILE", home + "/settings.kxreg");
        QProcess p;
        p.setProcessEnvironment(env);
        // setpriv takes its own options first, then replaces itself with the program, so the exit
        // code and stderr read below are the program's.
        p.start(setpriv, asNobody + QStringList{test::ProgramExecutable()} + c.Args);
        const bool ended = p.waitForFinished(test::WaitLimitMs);
        if (!ended) p.kill();
        ASSERT_TRUE(ended);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(p.exitCode(), c.Exit) << err.toStdString();
        for (const QString& m : c.Messages) EXPECT_TRUE(err.contains(m)) << m.toStdString() << "\n" << err.toStdString();
        if (!c.Made.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.Made).size() > 0) << c.Made.toStdString() << "\n" << err.toStdString();
        }
        // A job refused its save has calculated nothing: no output, no copy of the project.
        EXPECT_EQ(QFileInfo::exists(own + "/m.csv"), c.Made == own + "/m.csv");
        EXPECT_FALSE(QFileInfo::exists(own + "/plant.bcu"));
        // The results in "own" are removed because five of the cases share that folder.
        for (const QString& f : {own + "/m.csv", own + "/QuantTestResult.xml"}) QFile::remove(f);
        QDir(own + "/Results").removeRecursively();
        // The test itself runs as root and can read the file the program could not, so its hash is
        // a real one and not the empty result of a failed open.
        EXPECT_EQ(Sha256(unreadable), FSha);
        EXPECT_EQ(Sha256(unwritable), sha);
        EXPECT_EQ(Sha256(readable), FSha);
        EXPECT_TRUE(QFileInfo::exists(write + "/job.xml")) << "the job it could not copy stays";
        // The list is complete and sorted by name: the folder may hold nothing else, neither a
        // Results folder nor a partly written copy.
        EXPECT_EQ(QDir(write).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"job.xml", "plant.kxpx"}));
    }
}

TEST_F(XmlCommandFileRun, AMissingCommandFileEndsTheRun)
{
    // The path goes to Run directly, since Job would create the file. The message has to repeat
    // the path as it was given.
    EXPECT_EQ(Run(FDir + "/none.xml"), 1);
    EXPECT_TRUE(FErr.contains("XML file not found: " + FDir + "/none.xml")) << FErr.toStdString();
}

// A run's mode switch takes the words after it wherever it stands among the options
// (other programs put their own before it): the project of a test run, the command file
// of a job; one missing is said so.
TEST_F(XmlCommandFileRun, TheModeSwitchTakesTheWordsAfterItWhereverItStands)
{
    // One of the cases uses this command file, and just one can: the run takes it away and leaves
    // job.ReadXML. A further job case would have to write its file anew.
    const QString job = Job("<KalorimaxDataFile>plant.kxpx</KalorimaxDataFile><Calculate>1</Calculate><Save>0</Save>", {},
                            "<OutputDataElements>\n<Output><ReportBaseID>EnergyConversionMonthly</ReportBaseID>"
                            "<ReportFileName>m.csv</ReportFileName><ReportFileType>csv</ReportFileType></Output>\n"
                            "</OutputDataElements>\n");
    // Says and Writes exclude each other: failing cases name a message, successful ones a file
    // relative to FDir. In the case "-QuantTest", "-OldUI", project, the word straight after the
    // switch is another option, so the project counts as missing although it follows later.
    const struct {
        const char* What;
        QStringList Args;
        int ExitCode;
        QString Says;    // on stderr, for a run that fails
        QString Writes;  // the run's result in the project's folder, for one that succeeds
    } cases[] = {
        {"an option of another program before the test run", {"/LangID=9999", "-TestCalc", FProject}, 0, {},
         "Results/QuantTestResult.txt"},
        {"options after the project", {"-TestCalc", FProject, "-OldUI", "/LangID=9999"}, 0, {}, "Results/QuantTestResult.txt"},
        {"an option before the quantity test", {"/LangID=9999", "-QuantTest", FProject}, 0, {}, "QuantTestResult.xml"},
        {"an option before the job", {"/LangID=9999", "-XMLMod", job}, 0, {}, "m.csv"},
        {"a test run without its project", {"/LangID=9999", "-TestCalc"}, 1,
         "No project to calculate: name its file after -TestCalc", {}},
        {"a test run whose project follows another option", {"-QuantTest", "-OldUI", FProject}, 1,
         "No project to calculate: name its file after -QuantTest", {}},
        {"a test run of a project that is not there", {"-TestCalc", FDir + "/missing.kxpx"}, 1,
         "The project file \"" + FDir + "/missing.kxpx\" does not exist", {}},
        {"a job without its command file", {"/LangID=9999", "-XMLMod"}, 1, "XML file not found: ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QProcess p;
        StartUnattended(p, c.Args, false);
        ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
        FErr = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.ExitCode) << FErr.toStdString();
        EXPECT_FALSE(FErr.contains("cannot start")) << FErr.toStdString();
        if (!c.Says.isEmpty()) {
            EXPECT_TRUE(FErr.contains(c.Says)) << FErr.toStdString();
        }
        if (!c.Writes.isEmpty()) {
            // A missing result reads as empty text, so the next check covers both a file that was
            // not written and one without content.
            const QString result = ReadRunFile(FDir + "/" + c.Writes);
            EXPECT_FALSE(result.isEmpty()) << c.Writes.toStdString() << "\n" << FErr.toStdString();
            // These are the forms a result without a figure takes after a failed run. Finding
            // neither shows that the calculation gave a figure.
            EXPECT_FALSE(result.contains("Bottomline: \r\n") || result.contains("<ABottomLine/>")) << result.toStdString();
        }
        EXPECT_EQ(Sha256(FProject), FSha);
        // Cases with the same result file follow each other, so an old one would let the next case
        // pass without writing anything.
        for (const char* d : {"/Results", "/Base"}) QDir(FDir + d).removeRecursively();
        for (const char* f : {"/QuantTestResult.xml", "/BottomLine.txt", "/m.csv", "/job.ReadXML", "/plant.bcu"})
            QFile::remove(FDir + f);
    }
}

}  // namespace
}  // namespace kx
