// The demands, markets, operation strategy and formula chapters of the catalogue of
// technical assumptions on the results project: demand amounts that add up to their
// total, the market list, demand details, tariff periods, market connections, the
// strategy with and without the market module, and the time-series functions.
#include "tests/reports/AssumptionsFixture.h"

#include "reports/assumptions/OperationStrategyText.h"
#include "sites/StrategyData.h"
#include "timeseries/CycleGeneratorData.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QRegularExpression>

namespace kx::test {
namespace {

// Adds demands and time-series functions to the project tree below the fixture's report. The
// helpers only enter data; a Refresh has to follow before printing, which Demands does itself.
class AssumptionsMarkets : public AssumptionsReport {
protected:
    TDemandData& AddDemand(const QString& Name, int32_t Fuel)
    {
        auto& node = static_cast<TKVSubData&>(Main->SubDataById(ridDemandCalc)->SubData().AddItem());
        // The class name is set before BaseData is fetched, as the cast in the next line relies on
        // the node holding a TDemandData.
        node.SetDataClassName(QStringLiteral("TDemandData"));
        auto& d = *static_cast<TDemandData*>(node.BaseData());
        d.SetDataName(Name);
        d.Initialize(Fuel);
        // Ties the demand to the fixture's main site.
        d.SetSiteID(Site->UniqueID());
        return d;
    }
    TExtCondWeather& AddFunction(const QString& Name)
    {
        TKVSubData& ext = *Main->SubDataById(ridExtCondCalc);
        TKVSubData* group = nullptr;
        // The search stops at the first group found, so that functions added one after another end
        // up as neighbours in one group.
        for (int32_t i = 0; i < ext.SubData().Count() && !group; ++i)
            if (ext.SubData().Items(i).DataClassName() == QLatin1String("TExtCondSubDataTimeSeriesFunctions")) group = &ext.SubData().Items(i);
        if (!group) {
            group = &static_cast<TKVSubData&>(ext.SubData().AddItem());
            group->SetDataClassName(QStringLiteral("TExtCondSubDataTimeSeriesFunctions"));
        }
        auto& n = static_cast<TKVSubData&>(group->SubData().AddItem());
        n.SetDataClassName(QStringLiteral("TExtCondWeather"));
        auto& w = *static_cast<TExtCondWeather*>(n.BaseData());
        w.SetDataName(Name);
        // Marks the item as a time-series function; the same class also serves other kinds of
        // weather data.
        w.SetWeatherDataType(wdtTSFunctions);
        w.SetSymbol(Name.left(3).toUpper());
        return w;
    }
    QStringList Demands(uint32_t Fuel)
    {
        // The order matters: the project is refreshed, the demands are collated from it, and the
        // table is emptied just before printing, so the rows returned belong to this call alone.
        Refresh();
        GetDemandCalc()->CollateDemands(-1);
        Form.ClipBoardData()->Clear();
        // Chapter and subsection number of the heading: 4 and 1 print as "4.1".
        Form.Pnum = 4;
        Form.Snum = 1;
        Form.PrintDemands(Canvas, Fuel);
        return Rows();
    }
};

TEST_F(AssumptionsMarkets, DemandAmountsAddUpToTheirTotalWithPeriodsAndMarkets)
{
    // Town (the fixture's heat demand) and a second one in kWh: the row prints the amount
    // in the carrier's unit, so the rows add up to the total.
    Town->SetDemand(1000);
    TDemandData& works = AddDemand(QStringLiteral("Works"), 100);
    // The unit comes with the amount: 500,000 kWh is printed as 500 MWh, and with Town's 1,000 MWh
    // the total is 1,500.
    works.SetDemandEUStr(QStringLiteral("kWh"));
    works.SetDemand(500000);
    QStringList rows = Demands(100);
    EXPECT_EQ(rows.value(1), "4.1 Heat Demands|") << Dump(rows);
    // QStringList::contains compares whole rows, so missing or additional cells make it fail,
    // while filter looks for a part of a row.
    EXPECT_TRUE(rows.contains("Town:|Symbol: " + Town->Symbol() + "|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("\tDemand\tamount\t\tDevelopment|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("|Town:|1,000|MWh|Not developing over the years|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("|Works:|500|MWh|Not developing over the years|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("\tTotal\t1,500|MWh|")) << Dump(rows);
    // No demand has a market: no market list.
    EXPECT_TRUE(rows.filter("Market").isEmpty()) << Dump(rows);

    // An included period: the column appears and only that demand fills it; a market on
    // the second demand lists the markets, "-" for the first.
    works.SetRestrictionEnabled(true);
    // With both plan-period flags off, the dates entered below are the limits of the demand.
    works.SetOperationalFromPlanPeriod(false);
    works.SetOperationalToPlanPeriod(false);
    works.SetOperationalFrom(EncodeDate(2025, 1, 1));
    works.SetOperationalTo(EncodeDate(2030, 12, 1));
    TPriorityPeriods& grid = AddTariffMarket();
    works.SetMarketID(grid.UniqueID());
    rows = Demands(100);
    EXPECT_TRUE(rows.contains("\tDemand\tamount\t\tDevelopment\tConnected|")) << Dump(rows);
    // The days are dropped: 1 January 2025 and 1 December 2030 appear as month and year.
    EXPECT_TRUE(rows.contains("|Works:|500|MWh|Not developing over the years|01/2025 to 12/2030|")) << Dump(rows);
    // Town's row ends after the development text as before, without an empty cell for the new
    // column.
    EXPECT_TRUE(rows.contains("|Town:|1,000|MWh|Not developing over the years|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("Town:|-|") && rows.contains("Works:|Grid|")) << Dump(rows);

    // A time-series demand: the first twelve months of its series, "(Entered as timeseries)".
    works.SetDemandInputType(ditTimeSeries);
    // Demands() hands out a const reference; the cast lets the test fill the demand's own series
    // in place.
    TTimeValue& series = const_cast<TTimeValue&>(works.Demands());
    series.Clear();
    // The value 2 holds until the next entry, so July 2024 has 2 as average, minimum and maximum.
    series.InsertTimeValue(EncodeDate(2024, 7, 1), 2);
    series.InsertTimeValue(EncodeDate(2026, 1, 1), 2);
    rows = Demands(100);
    const QStringList ts = rows.filter("|Works:|");
    ASSERT_EQ(ts.size(), 1) << Dump(rows);
    // The amount itself is left open here; unit and note are what this checks.
    EXPECT_TRUE(ts[0].endsWith("|MWh|(Entered as timeseries)|")) << Dump(rows);
    // The details: the series' monthly statistics.
    EXPECT_TRUE(rows.contains("Heat Demands Details|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("|Works|[MWh]|")) << Dump(rows);
    EXPECT_TRUE(rows.filter(QRegularExpression("^July, 2024\\|2\\|2\\|2\\|$")).size() == 1) << Dump(rows);
}

TEST_F(AssumptionsMarkets, DemandDetailsOfWeatherAndMonthlyDemands)
{
    // Town is a heat demand and so weather dependent: no monthly amounts.
    Town->SetTemperatureUnitStr(QStringLiteral("Celsius"));
    // The tab stands where the decimal separator belongs. The expected row below has a point in
    // its place.
    Town->SetDaylyRatioFormular(QStringLiteral("MAX(0\t5;17-OUTDOOR(_))"));
    TDemandData& flat = AddDemand(QStringLiteral("Flat"), 103);
    TSingleAr months(12);
    // The index runs from 0, so January gets 10 and December 120.
    for (int32_t m = 0; m < 12; ++m) months.SetItem(m, float(10 * (m + 1)));
    flat.SetMonthlyAmounts(months);
    flat.SetTimeCycleType(tcWeekly);
    // Written in place through the const reference, like the series of a time-series demand.
    TTimeValue& cycle = const_cast<TTimeValue&>(flat.TimeCycle());
    cycle.Clear();
    // 25 December 1899 was a Monday, and in a weekly cycle just the weekday and time count: the
    // row reads "Monday 06:00".
    cycle.InsertTimeValue(EncodeDateTime(1899, 12, 25, 6, 0, 0, 0), 1.5);
    QStringList rows = Demands(100);
    EXPECT_TRUE(rows.contains("Demand is fixed|") || rows.contains("Demand is calculated|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("Fraction of demand depending on Weather:|60.00 %|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("Reference temperature:|17.0  [°C]|")) << Dump(rows);
    // 22 characters: after the label across the page, the tab a decimal point.
    EXPECT_TRUE(rows.contains("Formula for daily weather ratios|MAX(0.5;17-OUTDOOR(_))|")) << Dump(rows);
    EXPECT_TRUE(rows.filter("Monthly amounts").isEmpty()) << Dump(rows);

    // The second call empties the table first, so the rows of the heat demands can't answer for
    // those of electricity.
    rows = Demands(103);
    EXPECT_EQ(rows.value(1), "4.1 Electricity Demands|") << Dump(rows);
    const qsizetype at = rows.indexOf("Monthly amounts");
    ASSERT_GE(at, 0) << Dump(rows);
    // The first month stands two rows below the title, and December eleven rows after January, at
    // 13.
    EXPECT_EQ(rows.value(at + 2), "January|10.00|");
    EXPECT_EQ(rows.value(at + 13), "December|120.00|");
    EXPECT_TRUE(rows.contains("Weekly cycle")) << Dump(rows);
    EXPECT_TRUE(rows.contains("Monday 06:00|1.50|")) << Dump(rows);
}

TEST_F(AssumptionsMarkets, TariffPeriodsAndConnectionsOfTwoMarketsOfOneCarrier)
{
    TPriorityPeriods& grid = AddTariffMarket();
    // Moves the market to electricity, the carrier of the demand and of the second market below.
    grid.SetFuelId(103);
    TPrioTypeColl periods;
    for (auto [name, from, to, days, holidays, start] :
         {std::tuple{"Day", 7, 19, std::pair{0, 4}, hdsHDExcl, 0.0}, std::tuple{"Evening", 19, 23, std::pair{0, 6}, hdsHDIncl, 0.0},
          std::tuple{"Odd", 0, 6, std::pair{9, 2}, hdsHDUncond, EncodeDate(2024, 12, 24)}}) {
        TPrioType& p = periods.Add();
        // Days count from 0 for Monday to 6 for Sunday: 0 to 4 prints Monday to Friday, 2 is
        // Wednesday and 9 lies outside the week.
        p.SetName(QString::fromLatin1(name));
        p.SetTimeStart(EncodeTime(from, 0, 0, 0));
        p.SetTimeEnd(EncodeTime(to, 0, 0, 0));
        p.SetDayStart(days.first);
        p.SetDayEnd(days.second);
        p.SetHolyDaysStatus(holidays);
        // Start and end get the same date. A 0.0 stands for no date and leaves both cells blank,
        // while 24 December prints as 24/12 without its year.
        p.SetPeriodStart(start);
        p.SetPeriodEnd(start);
    }
    grid.SetPeriods(periods);
    TDemandData& el = AddDemand(QStringLiteral("Offices"), 103);
    el.SetDemand(10);
    // A second market of electricity and a unit that makes electricity.
    auto& node = static_cast<TKVSubData&>(Main->SubDataById(ridPriorityPeriodsCalc)->SubData().AddItem());
    // As for a demand, the class name goes first and the cast to TPriorityPeriods relies on it.
    node.SetDataClassName(QStringLiteral("TPriorityPeriods"));
    auto& spot = *static_cast<TPriorityPeriods*>(node.BaseData());
    spot.SetDataName(QStringLiteral("Spot"));
    // A unique id of its own keeps this market apart from the first one.
    spot.SetUniqueID(611);
    spot.Initialize(103);
    spot.SetMainMarketType(mmtWholesale);
    spot.SetMarketType(mtSpotMarketUserDef);
    // Gives the boiler a second energy flow, an output of 2 MW. Item 1 of its output fuels then
    // names electricity as the carrier.
    TenergyType& e = Boiler->State0()->PowerCurve().Items(0).energyTypes().Add();
    e.SeteName(QStringLiteral("Electricity"));
    e.SeteType(kEnergyTypeFuel);
    e.Output().SetValue(2);
    e.Output().SetpuAsString("MW");
    Boiler->State0()->FuelOutputIDs().SetItem(1, 103);
    // Called after the new entry is complete, so that the boiler's fuel dictionary takes it in
    // before the project is refreshed.
    Boiler->UpdateEnergyTypeFuelDic(false);
    Refresh();
    // Both markets have to be counted as wholesale, or the four connections below could not come
    // about.
    ASSERT_EQ(GetPriorityPeriodsCalc()->GetMarketCount(mmtWholesale), 2);
    Form.Pnum = 6;
    Form.PrintMarkets(Canvas);
    const QStringList rows = Rows();
    EXPECT_EQ(rows.value(1), "6 Markets|") << Dump(rows);
    EXPECT_TRUE(rows.contains("|Period|From time|To time|From day|To day|Holidays|From date|To date|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("|Day|07:00|19:00|Monday|Friday|Excluding|||")) << Dump(rows);
    EXPECT_TRUE(rows.contains("|Evening|19:00|23:00|Monday|Sunday|Including|||")) << Dump(rows);
    // A day number outside the week prints "?"; dates only where they are set.
    EXPECT_TRUE(rows.contains("|Odd|00:00|06:00|?|Wednesday|Always|24/12|24/12|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("The rest is:|Night hours|")) << Dump(rows);
    // The label is printed although no series was named for the market; its cell stays empty.
    EXPECT_TRUE(rows.contains("Name of Extern time-series:||")) << Dump(rows);
    // Every connection twice, once per market; units before demands.
    const QStringList connections = rows.filter("|connected to|");
    // Comparing the whole list also fixes the order: the boiler with Grid and Spot, then Offices
    // with Grid and Spot, two times two rows.
    EXPECT_EQ(connections, (QStringList{"|Boiler|connected to|Grid|", "|Boiler|connected to|Spot|", "|Offices|connected to|Grid|",
                                        "|Offices|connected to|Spot|"}))
        << Dump(rows);
}

TEST_F(AssumptionsMarkets, StrategyWithAndWithoutTheMarketModule)
{
    TPriorityPeriods& grid = AddTariffMarket();
    // No market has the id 4711. With the market module on, the boiler's row must show "-" and not
    // the market that does exist.
    Boiler->SetElectricityMarketID(4711);
    TenergyType& e = Boiler->State0()->PowerCurve().Items(0).energyTypes().Add();
    e.SeteName(QStringLiteral("Electricity"));
    e.SeteType(kEnergyTypeFuel);
    // Here the electricity is an input of 0.1 MW, so the boiler is a consumer of it.
    e.Input().SetValue(0.1);
    e.Input().SetpuAsString("MW");
    Boiler->UpdateEnergyTypeFuelDic(false);
    Refresh();
    (void)grid;
    // Pid is changed for good, not just during the call: after strategy(true) the market module
    // stays on for the prints that follow.
    auto strategy = [&](bool MarketModule) {
        Pid->SetMarketModuleSelected(MarketModule);
        Form.ClipBoardData()->Clear();
        PrintOperationStrategy(Canvas, TAS, Form.ClipBoardData(), 7, 1);
        return Rows();
    };
    QStringList rows = strategy(false);
    EXPECT_EQ(rows.value(1), "7 Operation strategy|") << Dump(rows);
    EXPECT_TRUE(rows.contains("|Boiler|Yes|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("|Boiler|Calculated|")) << Dump(rows);
    // Without the module the market part must be missing altogether, not merely empty.
    EXPECT_TRUE(rows.filter("Main markets").isEmpty()) << Dump(rows);
    rows = strategy(true);
    EXPECT_TRUE(rows.contains("Main markets")) << Dump(rows);
    // The number of days is left open; the pattern asks for one row with digits and nothing else
    // in the cell.
    EXPECT_TRUE(rows.filter(QRegularExpression("^Optimizing days ahead\\|\\d+\\|$")).size() == 1) << Dump(rows);
    EXPECT_TRUE(rows.contains("Bidding Price|Calculated|")) << Dump(rows);
    // A market id that names no market: "-".
    EXPECT_TRUE(rows.contains("|Boiler|-||")) << Dump(rows);
    // The strategy report's form: no heading.
    Form.ClipBoardData()->Clear();
    // The numbers 0 and 0 go with the form that has no chapter heading, so the first row is
    // already a part of the contents.
    PrintOperationStrategy(Canvas, NPC, Form.ClipBoardData(), 0, 0);
    EXPECT_EQ(Rows().value(0), "Partial load allowed") << Dump(Rows());
}

TEST_F(AssumptionsMarkets, TimeSeriesFunctionsWithFormulasAndTables)
{
    // "OUTDOOR(_)*2" has 12 characters and nine times "+1" adds 18, which makes 30, the longest
    // formula that still fits its cell.
    const QString thirty = QStringLiteral("OUTDOOR(_)*2") + QStringLiteral("+1").repeated(9);
    ASSERT_EQ(thirty.size(), 30);
    AddFunction(QStringLiteral("Short")).SetFuncFormular(thirty);
    // One character more, to reach the other side of that limit.
    AddFunction(QStringLiteral("Long")).SetFuncFormular(thirty + QStringLiteral("1"));
    TExtCondWeather& tabbed = AddFunction(QStringLiteral("Tabbed"));
    tabbed.SetFuncFormular(QStringLiteral("OUTDOOR(_)*0\t25"));
    TExtCondWeather& bi = AddFunction(QStringLiteral("Bilinear"));
    bi.SetTSFConversionType(tsfcConvTable);
    // The second parameter makes the table bilinear: one formula supplies the row argument and the
    // other the column argument of the lookup.
    bi.SetFuncFormular2ParamChecked(true);
    bi.SetFuncFormular(QStringLiteral("OUTDOOR(_)"));
    bi.SetFuncFormular2Param(QStringLiteral("SPOT(_)"));
    TDoubleMat& m = bi.BiInterPolMat();
    // The size is set before the items are filled in.
    m.SetRows(3);
    m.SetCols(4);
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 4; ++c) m.SetItem(r, c, r * 10 + c);
    // One row and four columns leave no row of results below the column headings, so the table has
    // nothing to print.
    TExtCondWeather& empty = AddFunction(QStringLiteral("Empty table"));
    empty.SetTSFConversionType(tsfcConvTable);
    empty.SetFuncFormular2ParamChecked(true);
    empty.BiInterPolMat().SetRows(1);
    empty.BiInterPolMat().SetCols(4);
    Refresh();
    Form.PrintTimeSeriesFunctions(Canvas);
    const QStringList rows = Rows();
    EXPECT_TRUE(rows.contains("|Function:|" + thirty + "|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("|Function:|OUTDOOR(_)*0.25|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("|1. parameter|OUTDOOR(_)|") && rows.contains("|2. parameter|SPOT(_)|")) << Dump(rows);
    const qsizetype at = rows.indexOf("|Conversion bilinear|");
    ASSERT_GE(at, 0) << Dump(rows);
    // Each cell holds ten times its row plus its column. Row 0 is the heading, and its first cell,
    // the corner with value 0, is printed blank.
    EXPECT_EQ(rows.mid(at + 1, 3), (QStringList{"|1|2|3|", "10|11|12|13|", "20|21|22|23|"})) << Dump(rows);
    // A table without rows or columns: its title only.
    const qsizetype last = rows.lastIndexOf("|Conversion bilinear|");
    // A second title proves that the empty table was reached and not taken for the first one.
    EXPECT_GT(last, at);
    // QStringList::value gives an empty string for a blank row as well as past the end, so either
    // may follow the title.
    EXPECT_EQ(rows.value(last + 1), "") << Dump(rows);
    // The 31-character formula goes after its label across the page.
    const QStringList printed = Printed();
    // A line without " ~ " is a single run: label and long formula were printed as one text.
    EXPECT_TRUE(printed.contains("Function: " + thirty + "1")) << Dump(printed);
    // The 30-character one stays in its cell of the tab layout.
    EXPECT_FALSE(printed.contains("Function: " + thirty)) << Dump(printed);
    // The two filters cover two ways in which label and formula can stand as separate runs;
    // together they must find one line.
    EXPECT_EQ(printed.filter(thirty + " ~ Function:").size() + printed.filter("Function: ~ " + thirty).size(), 1) << Dump(printed);
}

TEST_F(AssumptionsMarkets, ThreeCarriersWithDemandsAreNumberedOneToThreeInCarrierOrder)
{
    // Electricity is entered before process heat, so the expected order can't come from the order
    // of entry. Heat is there already through Town.
    AddDemand(QStringLiteral("Lights"), 103).SetDemand(5);
    AddDemand(QStringLiteral("Dryer"), 101).SetDemand(7);
    Refresh();
    TReportShell shell;
    bool valid = true;
    Form.ReportRowPrint(Canvas, shell, valid);
    const QStringList rows = Rows();
    // Collects the subsection headings. The point in the number leaves out a chapter heading such
    // as "4 Demands".
    QStringList heads;
    for (const QString& r : rows)
        if (r.endsWith(" Demands|") && r.contains(QLatin1Char('.'))) heads << r;
    EXPECT_EQ(heads, (QStringList{"4.1 Heat Demands|", "4.2 Process Heat Demands|", "4.3 Electricity Demands|"})) << Dump(rows);
}

}  // namespace
}  // namespace kx::test
