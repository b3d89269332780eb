// The catalogue of technical assumptions on the results project (sites North and South,
// a heat line between them): chapter numbers, the monthly statistics of a series, the
// planning period, holidays, indexes, sites, transmissions, resources and
// non-availability, read from the copy-as-data table and, where only printed, from the
// recorded pages.
#include "tests/reports/AssumptionsFixture.h"

#include <QtCore/QRegularExpression>

namespace kx::test {
namespace {

// The number of decimals belongs to the whole series: 4 and 7 need none, but 0.125 beside them
// asks for three. 0.1234 would need four and is held at three, and an empty series gives 0.
TEST_F(AssumptionsReport, DecimalsAreTheMostAnyValueNeedsAndNeverAboveThree)
{
    const struct {
        std::vector<double> Values;
        int32_t Decimals;
    } cases[] = {{{1, 20, -3}, 0}, {{1, 0.5}, 1}, {{2, 0.25}, 2}, {{4, 0.125, 7}, 3}, {{0.1234}, 3}, {{}, 0}};
    for (const auto& c : cases) {
        TTimeValue tv;
        // The values lie one day apart, so each has a time of its own.
        for (size_t i = 0; i < c.Values.size(); ++i) tv.InsertTimeValue(EncodeDate(2024, 1, 1) + double(i), c.Values[i]);
        EXPECT_EQ(TTAssumptionsForm::TimeValueDecimals(tv), c.Decimals) << c.Values.size();
    }
}

TEST_F(AssumptionsReport, MonthlyStatisticsRunFromTheFirstToTheLastMonthOfTheSeries)
{
    // March begins in the middle of the month with a single value, April changes from 2 to 6 on
    // the 16th, and the last entry falls in May.
    TTimeValue tv;
    tv.InsertTimeValue(EncodeDate(2024, 3, 15), 4);
    tv.InsertTimeValue(EncodeDate(2024, 4, 1), 2);
    tv.InsertTimeValue(EncodeDate(2024, 4, 16), 6);
    tv.InsertTimeValue(EncodeDate(2024, 5, 2), 8);
    Form.PrintMonthlyStatistics(Canvas, tv, true, false);
    const QStringList rows = Rows();
    // One heading, three months, the whole period and the note make six rows. The check is an
    // ASSERT because the lines below index into the list.
    ASSERT_EQ(rows.size(), 6) << Dump(rows);
    EXPECT_EQ(rows[0], "|Average|Minimum|Maximum|");
    EXPECT_EQ(rows[1], "March, 2024|4|4|4|");
    EXPECT_TRUE(rows[2].startsWith("April, 2024|")) << Dump(rows);
    // Minimum and maximum are fixed and the average is left open, since it depends on how long
    // each value lasts.
    EXPECT_TRUE(rows[2].endsWith("|2|6|")) << Dump(rows);
    EXPECT_TRUE(rows[3].startsWith("May, 2024|")) << Dump(rows);
    EXPECT_TRUE(rows[3].endsWith("|8|")) << Dump(rows);
    EXPECT_TRUE(rows[4].startsWith("All Period|")) << Dump(rows);
    EXPECT_TRUE(rows[4].endsWith("|2|8|")) << Dump(rows);
    EXPECT_EQ(rows[5], "Time series moved on week basis|");

    // Without the note nothing follows the whole period; an empty series says so.
    Form.ClipBoardData()->Clear();
    // The third argument decides about the note on moved weeks: true above printed it, false here
    // ends the table with the whole period.
    Form.PrintMonthlyStatistics(Canvas, tv, false, true);
    EXPECT_TRUE(Rows().last().startsWith("All Period|"));
    Form.ClipBoardData()->Clear();
    TTimeValue none;
    Form.PrintMonthlyStatistics(Canvas, none, false, false);
    // The comparison is with the full list, so neither a heading nor a row for the period may come
    // with "No values".
    EXPECT_EQ(Rows(), QStringList{"No values|"});
}

TEST_F(AssumptionsReport, PlanningPeriodOrTheExactCalculationTimesInTheOperationModule)
{
    // The end is exclusive, so a period up to 1 January 2025 is shown with December 2024 as its
    // last month.
    Period(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    Form.PrintExternalConditions(Canvas);
    EXPECT_TRUE(Rows().contains("Planning period:  |01/2024 - 12/2024|")) << Dump(Rows());
    EXPECT_TRUE(Rows().contains("No INDEXES is defined")) << Dump(Rows());
    // Printed: the dates stand right of their label, not over it (the chapter heading's
    // stop is gone).
    const std::vector<TReportTextOp> ops = TextOps();
    // Both point into ops, which is why the copied operations are kept in a variable as long as
    // the pointers are used.
    const TReportTextOp *label = nullptr, *dates = nullptr;
    for (const TReportTextOp& op : ops) {
        if (op.Text == "Planning period:  ") label = &op;
        if (op.Text == "01/2024 - 12/2024") dates = &op;
    }
    ASSERT_TRUE(label && dates) << Dump(Printed());
    // Same height and no overlap: the dates must begin at or after the point where the label's
    // width ends.
    EXPECT_DOUBLE_EQ(dates->Y, label->Y);
    EXPECT_GE(dates->X, label->X + label->Width) << Dump(Printed());
    EXPECT_EQ(Form.Snum, 2);

    // Emptied, so that rows of the first print can't satisfy the checks for the operation module.
    Form.ClipBoardData()->Clear();
    Pid->SetOperationModuleSelected(true);
    Form.PrintExternalConditions(Canvas);
    EXPECT_TRUE(Rows().contains("Calculations starts:|01-01-2024  00:00|")) << Dump(Rows());
    // The exclusive end, midnight on 1 January 2025, is shown as the minute before it.
    EXPECT_TRUE(Rows().contains("Calculations ends:|31-12-2024  23:59|")) << Dump(Rows());
}

TEST_F(AssumptionsReport, HolidayDatesFollowTheShortDateFormat)
{
    // The year is taken out of the format wherever it stands. In the first case two blanks remain
    // at the end, in the third the separator, and with the year in front nothing remains.
    const struct {
        const char* Format;
        QChar Sep;
        const char* Pattern;
        const char* FirstMay;
        const char* LeapDay;
        const char* PastEnd;
    } cases[] = {{"dd/MM/yyyy", '/', "dd/MM  ", "01/05  ", "29/02  ", "31/04  "},
                 {"yyyy-MM-dd", '-', "MM-dd", "05-01", "02-29", "04-31"},
                 {"dd/MM/yy", '/', "dd/MM/", "01/05/", "29/02/", "31/04/"}};
    for (const auto& c : cases) {
        const QString pattern = TTAssumptionsForm::DayMonthPattern(QString::fromLatin1(c.Format), c.Sep);
        // The global separator has to match the case, as the texts are formed under these
        // settings.
        TFormatSettings fs = FormatSettings();
        fs.DateSeparator = c.Sep;
        SetFormatSettings(fs);
        EXPECT_EQ(pattern, c.Pattern) << c.Format;
        EXPECT_EQ(TTAssumptionsForm::HolidayText(1, 5, pattern), c.FirstMay) << c.Format;
        EXPECT_EQ(TTAssumptionsForm::HolidayText(29, 2, pattern), c.LeapDay) << c.Format;
        // Day and month are not checked against the calendar: 31 April is printed as entered, and
        // 29 February needs no leap year.
        EXPECT_EQ(TTAssumptionsForm::HolidayText(31, 4, pattern), c.PastEnd) << c.Format;
    }
    // Entered holidays: one without a day is left out.
    TFormatSettings fs = FormatSettings();
    // Sets the slash again, so the rows expected below don't depend on which case came last.
    fs.DateSeparator = QLatin1Char('/');
    SetFormatSettings(fs);
    // Holidays come from the list entered here, not from a built-in calendar.
    Ext().SetHolyDaysType(hdtInput);
    for (auto [name, day, month] : {std::tuple{"Labour Day", 1, 5}, std::tuple{"Nobody's", 0, 3}, std::tuple{"Leap", 29, 2}}) {
        THolyDay& h = Ext().HolyDays().Add();
        h.SetName(QString::fromLatin1(name));
        h.SetDay(day);
        h.SetMonth(month);
    }
    Refresh();
    Form.PrintExternalConditions(Canvas);
    const QStringList rows = Rows();
    const qsizetype at = rows.indexOf("Holidays|Date|");
    ASSERT_GE(at, 0) << Dump(rows);
    // Leap follows Labour Day directly, so the holiday with day 0 has left no row, not even an
    // empty one.
    EXPECT_EQ(rows.mid(at + 1, 2), (QStringList{"Labour Day|01/05  |", "Leap|29/02  |"}));
}

TEST_F(AssumptionsReport, IndexChangesComeInBlocksOfTenYears)
{
    // From 1 January 2020 to the exclusive end of 1 January 2031 are eleven years: a block of ten,
    // 2020 to 2029, and one with 2030 alone.
    Period(EncodeDate(2020, 1, 1), EncodeDate(2031, 1, 1));
    // One entry at the start of the period applies to all years, so each of them shows 2.0%.
    AddIndex(QStringLiteral("Steel"), itConstAnnualIncrease).Indexvalues().InsertTimeValue(EncodeDate(2020, 1, 1), 2);
    Refresh();
    Form.PrintExternalConditions(Canvas);
    const QStringList rows = Rows();
    EXPECT_TRUE(rows.contains("|Annual increase|2.00%|")) << Dump(rows);
    QStringList heads, changes;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The row after the title holds the years of a block; the index's own row is found by its
        // name.
        if (rows[i] == "Annual changes") heads << rows.value(i + 1);
        if (rows[i].startsWith("|Steel|")) changes << rows[i];
    }
    EXPECT_EQ(heads, (QStringList{"||2020|2021|2022|2023|2024|2025|2026|2027|2028|2029|", "||2030|"})) << Dump(rows);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0], "|Steel|" + QString(" 2.0%|").repeated(10));
    EXPECT_EQ(changes[1], "|Steel| 2.0%|");
}

TEST_F(AssumptionsReport, SitesPerCarrierWithTransmissionsAndTheirCapacityAndLoss)
{
    TSitedata& south = AddSouth();
    // Line() reaches for the project's first transmission, so this has to come first.
    AddLine(south);
    Line().SetDataName(QStringLiteral("Main line"));
    // Stored as floats: printed as entered, not with the digits of their widening.
    Line().SetCapacity(3.3f);
    Line().SetCapPowerUnitStr(QStringLiteral("MW"));
    Line().SetLoss(0.2f);
    Line().SetLossPowerUnitStr(QStringLiteral("kW"));
    // 1 July 2024 was a Monday. A weekly period prints weekday and time, "Mon 06:00".
    Line().NonAvailableTimes().SetPeriod(0, EncodeDateTime(2024, 7, 1, 6, 0, 0, 0), EncodeDateTime(2024, 7, 1, 8, 0, 0, 0), rpWeekly);
    Line().NonAvailableTimes().SetPeriod(1, 0, 0, rpNone);
    // A daily period prints times alone and may run past midnight, here from 22:00 to 05:30.
    Line().NonAvailableTimes().SetPeriod(2, EncodeDateTime(2024, 7, 1, 22, 0, 0, 0), EncodeDateTime(2024, 7, 2, 5, 30, 0, 0), rpDaily);
    Refresh();
    // No site has hydraulic data for gas yet: the defaults, no zone, and nothing added.
    const int32_t items = south.HydraulicSiteDataColl().Count() + Site->HydraulicSiteDataColl().Count();
    // 900 is gas, for which neither site has data, so the temperatures 60 and 40 are defaults.
    Form.PrintSites(Canvas, 900);
    const QStringList printed = Printed();
    const qsizetype at = printed.indexOf("South:");
    // The checks below count rows from the site's name, so it has to be found first.
    ASSERT_GE(at, 0) << Dump(printed);
    EXPECT_TRUE(printed[at + 1].startsWith("Minimum Required Supply Temperature ~ 60")) << Dump(printed);
    EXPECT_TRUE(printed[at + 2].startsWith("Minimum Delivered Return Temperature ~ 40")) << Dump(printed);
    EXPECT_EQ(printed[at + 4], "Temperature Zone ~ n/a");
    EXPECT_EQ(printed.filter("Temperature Zone ~ n/a").size(), 2);
    // Printing must not change the project. The loop below calls GetItemByFuelID just for its
    // effect of adding data, which the print has to avoid.
    EXPECT_EQ(south.HydraulicSiteDataColl().Count() + Site->HydraulicSiteDataColl().Count(), items);
    // With data for every carrier the zones are numbered from 1: heat flows one way only,
    // so North and South are zones of their own.
    for (TSitedata* s : {Site, &south})
        for (int32_t f = 0; f < GetFuelDataCalc()->FuelCount(); ++f)
            s->HydraulicSiteDataColl().GetItemByFuelID(GetFuelDataCalc()->NdxToUid(f));
    // Begins a new document, or the "n/a" zones of the first print would be counted along with the
    // numbered ones.
    Canvas.BeginDocument();
    Form.PrintSites(Canvas, 100);
    const QStringList zones = Printed().filter("Temperature Zone ~ ");
    // Two sites and two lines. Which site gets which number is left open.
    EXPECT_EQ(zones.size(), 2);
    EXPECT_TRUE(zones.contains("Temperature Zone ~ 1") && zones.contains("Temperature Zone ~ 2")) << Dump(zones);

    // These two give the heading its number 3.1.
    Form.Pnum = 3;
    Form.Snum = 1;
    Form.PrintTransmissions(Canvas, 100);
    const QStringList rows = Rows();
    const QStringList expected{"", "3.1 Heat transmissions|", "Transmissions", "Main line:|", "Site A: North:   |",
                               "Site B: South:   |", "Site A can transmit to B|"};
    // Two more rows than the fixed part are needed, as capacity and loss are read by index right
    // behind it.
    ASSERT_GE(rows.size(), expected.size() + 2) << Dump(rows);
    EXPECT_EQ(rows.mid(0, expected.size()), expected) << Dump(rows);
    // Both rows go on with the value converted to another unit, so just their beginning is
    // compared.
    EXPECT_TRUE(rows[expected.size()].startsWith("Capacity: 3.3 MW (3.300 ")) << Dump(rows);
    EXPECT_TRUE(rows[expected.size() + 1].startsWith("Loss: 0.2 kW (")) << Dump(rows);
    // The weekly and the daily period; the empty one between them is skipped.
    EXPECT_TRUE(rows.contains("Annual non availability periods: [dd/mm/yyyy hh:mm]")) << Dump(rows);
    EXPECT_TRUE(rows.contains("Mon 06:00|to|Mon 08:00|Repeated Weekly|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("22:00|to|05:30|Repeated Daily|")) << Dump(rows);
    // Counts the periods: with three slots set and the middle one without repetition, two rows may
    // appear.
    EXPECT_EQ(rows.filter("|to|").size(), 2);
    EXPECT_TRUE(rows.filter("Operation restricted").isEmpty());

    // The operation period only with the investment (or budget) module.
    Line().SetOperationalFrom(EncodeDate(2024, 9, 1));
    Line().SetOperationalTo(EncodeDate(2025, 6, 1));
    // Both modules have to be off, as either of them would bring up the operation period.
    Pid->SetInvestModuleSelected(false);
    Pid->SetBudgetModuleSelected(false);
    Form.ClipBoardData()->Clear();
    Form.PrintNonAvailability(Canvas, Line());
    EXPECT_TRUE(Rows().filter("Operation restricted").isEmpty()) << Dump(Rows());
    Pid->SetInvestModuleSelected(true);
    Form.PrintNonAvailability(Canvas, Line());
    // The table wasn't emptied after the previous print, so the last row is the one that belongs
    // to this call.
    EXPECT_EQ(Rows().last(), "Operation restricted to period:|Operational from |09/2024|to|06/2025|");
}

TEST_F(AssumptionsReport, ChapterNumbersFollowWhatTheProjectHas)
{
    // Prints the whole catalogue and returns its chapters as number and title. The same form is
    // used for each run, so the numbering has to start again at 1.
    auto chapters = [&] {
        TReportShell shell;
        bool valid = true;
        Form.ReportRowPrint(Canvas, shell, valid);
        // ReportRowPrint gets true and must hand back false.
        EXPECT_FALSE(valid);
        QStringList out;
        for (const auto& [n, title] : Form.Chapters()) out << QString::number(n) + " " + title;
        return out;
    };
    // Fuels and a demand, no transmission.
    EXPECT_EQ(chapters(), (QStringList{"1 Project Description", "2 External Conditions", "3 Resources", "4 Demands",
                                       "5 Energy units", "5 Storages", "6 Market", "7 Operation strategy"}));
    // A heat line with the transmission constraints: "Sites" and "Transmissions" too.
    TSitedata& south = AddSouth();
    AddLine(south);
    // The line alone isn't what the test sets up here: the constraints are switched on as well,
    // and they also replace capacity by pipe data.
    Pid->SetIncludeTransmissionConstraints(true);
    Refresh();
    EXPECT_EQ(chapters(), (QStringList{"1 Project Description", "2 External Conditions", "3 Sites", "4 Transmissions",
                                       "5 Resources", "6 Demands", "7 Energy units", "7 Storages", "8 Market",
                                       "9 Operation strategy"}));
    const QStringList printed = Printed();
    EXPECT_TRUE(printed.contains("3 Sites")) << Dump(printed);
    // Only heat has a line, so the site list is printed once.
    EXPECT_EQ(printed.filter("Minimum Required Supply Temperature").size(), 2) << Dump(printed);
    EXPECT_TRUE(printed.contains("4.1 Heat transmissions")) << Dump(printed);
    // A gas line too: the site list once more under the one heading, and a second subsection.
    auto& node = static_cast<TKVSubData&>(Main->SubDataById(ridTransmissionCalc)->SubData().AddItem());
    node.SetDataClassName(QStringLiteral("TTransmissionData"));
    auto& gasLine = *static_cast<TTransmissionData*>(node.BaseData());
    // Same two sites but another carrier, which makes it a second kind of transmission and not
    // just a second heat line.
    gasLine.SetFuelId(900);
    gasLine.SetSiteA(Site->UniqueID());
    gasLine.SetSiteB(south.UniqueID());
    Refresh();
    // The new line must be counted before the printed result can say anything about two carriers.
    ASSERT_EQ(GetTransmissionCalc()->GetDataCount(), 2);
    // Starts with an empty document, so the counts below are those of this run.
    Canvas.BeginDocument();
    chapters();
    const QStringList twice = Printed();
    EXPECT_EQ(twice.filter("Sites").size(), 1) << Dump(twice);
    // Two sites times two carriers: the label is printed four times, while the heading above is
    // found once.
    EXPECT_EQ(twice.filter("Minimum Required Supply Temperature").size(), 4) << Dump(twice);
    EXPECT_TRUE(twice.contains("4.1 Heat transmissions") && twice.contains("4.2 Gas transmissions")) << Dump(twice);
    // With the constraints the pipe data stand in place of capacity and loss.
    EXPECT_TRUE(printed.contains("Pipe Roughness:  ~ 0.45")) << Dump(printed);
    EXPECT_TRUE(printed.filter("Capacity:").isEmpty()) << Dump(printed);
}

TEST_F(AssumptionsReport, RestrictedFuelsShowTheirOfferMonthByMonth)
{
    TFuelDataCalc& fuels = *GetFuelDataCalc();
    TFuels& gas = *fuels.GetDataUID(900);
    // The offer by month needs both settings, the advanced fuel data and the monthly kind of
    // input.
    gas.SetAdvanced(true);
    gas.SetFuelInputType(fitMonthly);
    // Months count from 1 here: January offers 100, July 700 and December 1,200.
    for (int32_t m = 1; m <= 12; ++m) gas.SetMonthlyFuelAmount(m, 100 * m);
    Refresh();
    Form.Pnum = 3;
    Form.PrintResources(Canvas);
    const QStringList rows = Rows();
    EXPECT_EQ(rows.value(1), "3 Resources|");
    // The pattern is anchored at the start of the row, so a mention of heat elsewhere isn't
    // counted.
    EXPECT_EQ(rows.filter(QRegularExpression("^Heat\\|1\\.0000 \\|")).size(), 1) << Dump(rows);
    const QStringList offered = rows.filter("Offered fuel: ");
    // Gas alone has a restricted offer, so the total is printed once.
    ASSERT_EQ(offered.size(), 1) << Dump(rows);
    // July 2024 to December 2025: 700 + ... + 1200 and a whole year of 7800.
    EXPECT_EQ(offered[0], "Offered fuel: 13,500.00 " + gas.GetUnitName() + "|");
    const qsizetype head = rows.indexOf("|Gas|[" + gas.GetUnitName() + "]|");
    ASSERT_GE(head, 0) << Dump(rows);
    // The monthly table shows the amounts as entered, not summed over the years of the period.
    // January follows the heading directly and December stands twelve rows below it.
    EXPECT_EQ(rows.value(head + 1), "|January|100.00|");
    EXPECT_EQ(rows.value(head + 12), "|December|1,200.00|");
}

}  // namespace
}  // namespace kx::test
