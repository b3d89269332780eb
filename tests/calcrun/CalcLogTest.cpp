// The calculation log's three ";" lists: golden texts of an analytic run, a MILP run
// with every warning section and a run stopped on its time limit (made through the
// summary), the number forms, and the quoting that Python's csv module must read back.
#include "calcrun/CalcSummary.h"
#include "document/ProjectIDData.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Feeds hand-made period results through the calculation summary and compares the three lists it
// leaves in the project data with exact texts. The fixture's services hand the summary fixed
// values, so version, clock, currency and total result are the same in each run. Tests set the
// project's solver options and the fixture's site count and markets first, then call Summarise,
// then read the lists. The number test bypasses the summary and drives a log object directly. The
// last two tests write the lists to a file and let Python split it, which shows whether the
// quoting holds outside this program.
class CalcLogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format settings are shared by the whole process, so they are saved here and put back
        // in TearDown. Texts such as "3/4/2025 2:05:06 PM" and "1,500" depend on the en-US form.
        FSavedFormat = FormatSettings();
        SetFormatSettings(TFormatSettings::EnUS());
        // The summary writes its lists through this pointer, so tests read them from the fixture's
        // own PID afterwards.
        Svc.ProjectID = [this] { return &PID; };
        Svc.AltName = [] { return QStringLiteral("Base"); };
        // Read when the summary asks, not now: a test may still change Sites or Markets after
        // SetUp.
        Svc.SiteCount = [this] { return Sites; };
        Svc.ElectricityMarkets = [this] { return Markets; };
        Svc.ProgramVersion = [] { return QStringLiteral("5.1.341"); };
        Svc.TotalResult = [] { return 1500.5; };
        Svc.Currency = [] { return QStringLiteral("EUR"); };
        Svc.Now = [] { return EncodeDateTime(2025, 3, 4, 14, 5, 6, 0); };
        PID.SetSolverEngine(solvEngHiGHS);
    }
    void TearDown() override { SetFormatSettings(FSavedFormat); }

    // One calendar month as a period whose end is the first day of the next month. December has to
    // roll over by hand: month 12 of 2025 ends on 1/1/2026, as there is no month 13 to encode.
    static TMilpCalcRes Month(int Year, int M, double Objective)
    {
        TMilpCalcRes R;
        R.DT = EncodeDate(Year, M, 1);
        R.DTTo = M == 12 ? EncodeDate(Year + 1, 1, 1) : EncodeDate(Year, M + 1, 1);
        R.ResultObjective = Objective;
        return R;
    }
    // The fixed 12345 ms is what the general list shows as "12.3 Seconds".
    void Summarise(std::vector<TMilpCalcRes> List, double TotalObjective, const QString& TimeStep = {},
                   bool CalcOk = true)
    {
        RunCalculationSummary(List, TotalObjective, 12345, TimeStep, CalcOk, Log, Svc);
    }

    TProjectID PID;
    TCalcSummaryServices Svc;
    TCalculationLog Log;
    int32_t Sites = 1;
    std::vector<TCalcSummaryMarket> Markets;

private:
    TFormatSettings FSavedFormat;
};

// First line of the MILP list. It holds no separator, so a csv reader sees it as a row with one
// field.
const QString CalcLogRule(211, QLatin1Char('-'));

TEST_F(CalcLogFixture, AnalyticRunGolden)
{
    PID.SetUseMilpSolver(false);
    Summarise({Month(2025, 1, 10), Month(2025, 2, 20)}, 30);
    // A run by priority names its method and no solver, and has no objective and no table
    // of periods.
    EXPECT_EQ(PID.CalcLogSLGeneral(), (QStringList{"Calculation date-time:;3/4/2025 2:05:06 PM",
                                                   "Kalorimax Version:;5.1.341", "Solver:;None (Analytic method, dispatch by priority)",
                                                   "Total calculation time:;12.3 Seconds", "Total result:;1,500 EUR", ""}));
    EXPECT_TRUE(PID.CalcLogSLMilp().isEmpty());
    EXPECT_TRUE(PID.CalcLogSLWarnings().isEmpty());
    EXPECT_FALSE(Log.AnyStoppedOnTimeLimit || Log.AnyWarnMissDemand || Log.AnyWarnProdNotPos
                 || Log.AnyWarnStorageContent);
    // Two period results went in, but a run without the solver keeps none of them.
    EXPECT_TRUE(Log.MilpCalcInfoList().empty());
}

TEST_F(CalcLogFixture, MilpRunGoldenWithEveryWarningSection)
{
    PID.SetUseMilpSolver(true);
    Sites = 2;
    Markets = {{"Spot", false}};
    // Jan and Feb lie on both sides of a change in the objective's form. 1234567.8 is written in
    // full as "1,234,567.8", while 123456789.0 becomes "1.2345679E8", rounded to eight significant
    // digits.
    TMilpCalcRes Jan = Month(2025, 1, 1234567.8);
    Jan.ResultGap = 0.01;
    Jan.CalcTime = 12.34;
    Jan.PreProces = 1.26;
    Jan.PostProces = 0.5;
    // Three entries in one period give three rows, and only the first carries the period; the
    // others start with an empty column. The entry without a site ends after its name, with no
    // trailing separator.
    Jan.WarnMissDemand = {{"Heat", "Site A"}, {"Cooling", "Site B"}, {"Electricity", ""}};
    // Both storages share one row in the log, by name only: "01-2025-02-2025;Tank;Pit".
    Jan.WarnStorageContent = {{"Tank", "Site A"}, {"Pit", "Site B"}};
    // One entry for the single market. The periods are added up per market, 2 + 1 = 3 steps, and
    // the earliest start is named, here January 20.
    Jan.SimulMarketSteps = {2};
    Jan.SimulMarketFirstDt = {EncodeDateTime(2025, 1, 20, 0, 0, 0, 0)};
    TMilpCalcRes Feb = Month(2025, 2, 123456789.0);
    Feb.CalcTime = 1234.5;
    Feb.WarnProdNotPossible = {"Boiler 1"};
    Feb.SimulMarketSteps = {1};
    Feb.SimulMarketFirstDt = {EncodeDateTime(2025, 2, 5, 3, 0, 0, 0)};
    // Each line of the time step text becomes a row of its own with "-" put before it. The
    // objective is the sum of both months, 124691356.8, shown rounded as 124,691,357.
    Summarise({Jan, Feb}, 124691356.8, ">Outdoor temp\n>Heat demand");

    EXPECT_EQ(PID.CalcLogSLGeneral()[5], "Total objective:;124,691,357");
    EXPECT_EQ(PID.CalcLogSLMilp(),
              (QStringList{CalcLogRule, "Optimization period;Gap;Calc time;Preprocess;PostProcess;Objective",
                           ";%;Seconds;Seconds;Seconds", "01-2025 - 02-2025;0.0100;12.3;1.3;0.5;1,234,567.8",
                           "02-2025 - 03-2025;0.0000;1,234.5;0.0;0.0;1.2345679E8"}));
    EXPECT_EQ(PID.CalcLogSLWarnings(),
              (QStringList{"", "WARNING: Demands not met", "01-2025 - 02-2025;Heat;Site A", ";Cooling;Site B",
                           ";Electricity", "", "WARNING: Productions not possible", "02-2025 - 03-2025;Boiler 1", "",
                           "WARNING: The following items has a resolution that doesn't match the calculation step:",
                           "->Outdoor temp", "->Heat demand", "", "", "WARNING: Wanted storage content not met",
                           "01-2025-02-2025;Tank;Pit", "", "WARNING: Simultaneous market import and export",
                           "-Spot: 3 time step(s), first on 1/20/2025",
                           "Consider enabling 'Prevent simultaneous market import-export' on the market"}));
}

TEST_F(CalcLogFixture, StoppedOnTimeLimitGolden)
{
    PID.SetUseMilpSolver(true);
    PID.SetMilpMaxSec(120);
    // A ratio, not a percentage: 0.01 appears in the warning as 1.0000%. ResultGap is already in
    // percent, so 2.5 appears as 2.5000%.
    PID.SetMilpCbcRatio(0.01);
    TMilpCalcRes Jan = Month(2025, 1, 1000);
    // One stopped period is enough to add the "Stopped on time limit" column to the whole table.
    // February then shows 0 in it and January -1.
    Jan.StoppedOnTimeLimit = true;
    Jan.ResultGap = 2.5;
    Jan.CalcTime = 120;
    Jan.PreProces = 1;
    Jan.PostProces = 0.5;
    TMilpCalcRes Feb = Month(2025, 2, 900);
    Feb.ResultGap = 0.01;
    Feb.CalcTime = 3;
    Summarise({Jan, Feb}, 1900);

    EXPECT_EQ(PID.CalcLogSLMilp(),
              (QStringList{CalcLogRule,
                           "Optimization period;Stopped on time limit;Gap;Calc time;Preprocess;PostProcess;Objective",
                           ";true/false;%;Seconds;Seconds;Seconds", "01-2025 - 02-2025;-1;2.5000;120.0;1.0;0.5;1,000.0",
                           "02-2025 - 03-2025;0;0.0100;3.0;0.0;0.0;900.0"}));
    // Only the stopped period is listed; February finished and is left out.
    EXPECT_EQ(PID.CalcLogSLWarnings(), (QStringList{"", "WARNING: Stopped on time limit",
                                                    "01-2025 - 02-2025;>1/1/2025 : 2/1/2025 Precision=2.5000%"}));
    // Must hold before the element is read below. The "Base:" in front of the text is the name
    // given by the AltName service.
    ASSERT_EQ(PID.WarningList().size(), 1);
    EXPECT_EQ(PID.WarningList()[0],
              "Base:The following calculations exceeded the maximum solution time (120 seconds) before finding a "
              "solution within the wanted precision (1.0000%):\n>1/1/2025 : 2/1/2025 Precision=2.5000%\nYou can try "
              "increasing the max. solution time to have a solution within the wanted precision or you can increase "
              "the wanted precision, to have a faster calculation. You change the settings in the Project "
              "Identification, where you can also disable this warning if the produced result and the calculation "
              "time is acceptable.");
}

TEST_F(CalcLogFixture, NumberForms)
{
    struct NumberCase {
        int32_t Ms;
        double Result;
        const char* Time;
        const char* ResultText;
    };
    // Ties in the result go to the even number: 1500.5 and 2500.5 round down, 3.5 rounds up to 4
    // and -1499.5 goes to -1,500. The largest int32_t time checks that 2147483647 ms comes out as
    // 2,147,483.6 seconds without overflow.
    const NumberCase Cases[] = {
        {12345, 1500.5, "Total calculation time:;12.3 Seconds", "Total result:;1,500 EUR"},   // tie to even
        {12355, 2500.5, "Total calculation time:;12.4 Seconds", "Total result:;2,500 EUR"},
        {0, -1499.5, "Total calculation time:;0.0 Seconds", "Total result:;-1,500 EUR"},
        {INT32_MAX, 3.5, "Total calculation time:;2,147,483.6 Seconds", "Total result:;4 EUR"},
    };
    for (const NumberCase& C : Cases) {
        // A new log for each case, so nothing carries over from the one before.
        TCalculationLog L;
        L.SetTotalCalcTimeMilliS(C.Ms);
        L.SetTotalResult(C.Result);
        L.SetCurrency("EUR");
        L.GenerateExportLogAsStringlist();
        // Guards the fixed positions used below: 3 is the time and 4 the result.
        ASSERT_EQ(L.ExportLogSLGeneral.size(), 7);
        EXPECT_EQ(L.ExportLogSLGeneral[3], C.Time) << C.Ms;
        EXPECT_EQ(L.ExportLogSLGeneral[4], C.ResultText) << C.Result;
    }
}

// Joins the lists as a file would hold them and lets Python's csv module split them.
QJsonArray CalcLogCsvRows(const QStringList& Lines)
{
    const QString File = test::NewTempFolder("calclog") + "/log.csv";
    {
        // The inner block ends the file's life before Python starts; its destructor flushes and
        // closes it, else Python could read an incomplete file.
        QFile F(File);
        // EXPECT and not ASSERT, since a function that returns a value cannot use the fatal form.
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Lines.join('\n').toUtf8() + '\n');
    }
    QProcess P;
    // newline='' leaves line breaks inside quoted fields to the csv module. json.dumps writes
    // plain ASCII, so the output does not depend on the locale's encoding.
    P.start(test::Python3(),
            {"-c",
             "import csv, json, sys\n"
             "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
             "    print(json.dumps([r for r in csv.reader(f, delimiter=';')]))\n",
             File});
    EXPECT_TRUE(P.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    // If Python failed, its output does not parse and the array is empty, so the caller's
    // comparison fails too.
    return QJsonDocument::fromJson(P.readAllStandardOutput()).array();
}

// Expected rows in the shape Python returns. An empty list stands for a blank line, which
// csv.reader gives as a row without fields.
QJsonArray CalcLogJsonRows(const std::vector<QStringList>& Rows)
{
    QJsonArray A;
    for (const QStringList& R : Rows)
        A.append(QJsonArray::fromStringList(R));
    return A;
}

TEST_F(CalcLogFixture, NamesWithSeparatorsKeepTheirColumnsForCsvReaders)
{
    PID.SetUseMilpSolver(true);
    Sites = 2;
    TMilpCalcRes Jan = Month(2025, 1, 0);
    // Covers the three characters that force quoting: the separator, the double quote and the line
    // break. The name with the break still takes one list element, W[3], though it spans two lines
    // in the file.
    Jan.WarnMissDemand = {{"Heat;LT", "Site \"North\""}, {"Cool\nA", "B"}};
    Jan.WarnStorageContent = {{"Tank;1", "S"}, {"Pit", "S"}};
    Summarise({Jan}, 0);

    const QStringList& W = PID.CalcLogSLWarnings();
    EXPECT_EQ(CalcLogCsvRows(W), CalcLogJsonRows({{},
                                                  {"WARNING: Demands not met"},
                                                  {"01-2025 - 02-2025", "Heat;LT", "Site \"North\""},
                                                  {"", "Cool\nA", "B"},
                                                  {},
                                                  {"WARNING: Wanted storage content not met"},
                                                  {"01-2025-02-2025", "Tank;1", "Pit"}}));
    // Our own reader splits the stored lines the same way.
    EXPECT_EQ(SplitCalcLogLine(W[2]), (QStringList{"01-2025 - 02-2025", "Heat;LT", "Site \"North\""}));
    EXPECT_EQ(SplitCalcLogLine(W[3]), (QStringList{"", "Cool\nA", "B"}));
    EXPECT_EQ(SplitCalcLogLine("a;;b"), (QStringList{"a", "", "b"}));
    // Differs from Python here: an empty line gives one empty field, not zero fields.
    EXPECT_EQ(SplitCalcLogLine(""), QStringList{""});
    // The project's warning list names the site of each, with the name unsplit.
    EXPECT_TRUE(PID.WarningList().contains(
        "Heat;LT demand not met in Site \"North\" for period: 1/1/2025 - 2/1/2025"));
    // The date is the period's end, and unlike the log row this text does name the site.
    EXPECT_TRUE(PID.WarningList().contains("Tank;1 in S: The content on 2/1/2025 differs from the wanted content"));
}

TEST_F(CalcLogFixture, GeneralAndMilpListsReadByCsvIntoTheirColumns)
{
    PID.SetUseMilpSolver(true);
    TMilpCalcRes Jan = Month(2025, 1, 1234567.8);
    // Adds the optional column, which is why heading and period row have seven fields below.
    Jan.StoppedOnTimeLimit = true;
    Jan.ResultGap = 2.5;
    Summarise({Jan}, 1234567.8);
    const QJsonArray General = CalcLogCsvRows(PID.CalcLogSLGeneral());
    ASSERT_EQ(General.size(), 7);  // the empty last line is a row without fields
    for (int I = 0; I < 6; ++I)
        EXPECT_EQ(General[I].toArray().size(), 2) << I;
    EXPECT_EQ(General[6].toArray().size(), 0);
    const QJsonArray Milp = CalcLogCsvRows(PID.CalcLogSLMilp());
    // Rule, heading, units and the one period.
    ASSERT_EQ(Milp.size(), 4);
    EXPECT_EQ(Milp[1].toArray().size(), 7);  // heading
    EXPECT_EQ(Milp[2].toArray().size(), 6);  // units: the objective has none
    EXPECT_EQ(Milp[3].toArray().size(), 7);
    // The thousands commas stay inside the field, as only ";" separates.
    EXPECT_EQ(Milp[3].toArray()[6].toString(), "1,234,567.8");
}

}  // namespace
}  // namespace kx
