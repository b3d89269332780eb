// The electricity market item: defaults, tariff elements and their index series over
// time, result shapes, CO2 factors, validation, copies, the stored form and the private
// wire (the markets container is tested with the units, which register it).
#include <memory>

#include "formula/KVCTimeValue.h"
#include "sites/MarketServices.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "tests/sites/SitesFixture.h"
#include "timeseries/ExtCondWeather.h"

namespace kx::test {
namespace {

// Fixture that hangs markets, tariff periods and price series into an alternative's project tree.
// The helpers return references to data held by the tree, so a test must not delete them or use
// them after the project is gone.
class MarketsProject : public SitesProject {
protected:
    void TearDown() override
    {
        // The services are shared state outside the fixture. Callbacks set by one test, such as
        // those of the private wire test, would otherwise still answer in the next one.
        MarketServices() = {};
        SitesProject::TearDown();
    }
    // With Id 0 the market keeps the id it got when it was added. Tests that look a market up by
    // number pass their own.
    static TPriorityPeriods& AddMarket(TSitesAlt& A, const QString& Name, uint32_t Id = 0)
    {
        auto& m = *static_cast<TPriorityPeriods*>(AddItemNode(A, ridPriorityPeriodsCalc, "TPriorityPeriods", Name).BaseData());
        if (Id) m.SetUniqueID(Id);
        return m;
    }
    static TPrioType& AddPeriod(TPriorityPeriods& M, const QString& Name, TDateTime From, TDateTime To)
    {
        TPrioType& p = M.Periods().Add();
        p.SetName(Name);
        p.SetTimeStart(From);
        p.SetTimeEnd(To);
        // Days count from 0 for Monday to 6 for Sunday, both included, so a new period holds for
        // the whole week until a test narrows it.
        p.SetDayStart(0);
        p.SetDayEnd(6);
        return p;
    }
    static TExtCondWeather& AddMarketSeries(TSitesAlt& A, const QString& Symbol, uint32_t Id)
    {
        TKVSubData* ext = A.Main->SubDataById(ridExtCondCalc);
        // The group is made on the first call only. Later calls find one child and add their
        // series to that same group.
        if (ext->SubData().Count() == 0)
            static_cast<TKVSubData&>(ext->SubData().AddItem()).SetDataClassName(QStringLiteral("TExtCondSubDataTimeSeries"));
        TKVSubData& group = ext->SubData().Items(0);
        auto& node = static_cast<TKVSubData&>(group.SubData().AddItem());
        // The class name has to be set before BaseData() is asked for, because the cast below
        // relies on the data being of that class.
        node.SetDataClassName(QStringLiteral("TExtCondWeather"));
        auto& w = *static_cast<TExtCondWeather*>(node.BaseData());
        w.SetDataName(Symbol);
        w.SetSymbol(Symbol);
        w.SetUniqueID(Id);
        A.Refresh();
        return w;
    }
};

TEST_F(MarketsProject, DefaultsInitialisationAndTariffElementAccess)
{
    TSitesAlt a = AddAlternative();
    TPriorityPeriods& m = AddMarket(a, QStringLiteral("Spot"));
    EXPECT_EQ(m.MarketType(), mtFixedTariffsAuto);
    EXPECT_EQ(m.MainMarketType(), mmtWholesale);
    EXPECT_EQ(m.GateClosure(), 0.5);
    EXPECT_EQ(m.MaxExportCapacityEX(), QStringLiteral("0"));
    EXPECT_EQ(m.MaxImportCapacityEX(), QStringLiteral("0"));
    // The tab in a stored formula stands for the decimal separator, so this text is 0.0. The
    // capacity test shows it with "12\t5", which evaluates to 12.5.
    EXPECT_EQ(m.CO2ImportFactorEx(), QStringLiteral("0\t0"));
    EXPECT_EQ(m.muCO2Str(), QStringLiteral("Grams"));
    EXPECT_EQ(m.euCO2perEnergyStr(), QStringLiteral("kWh"));
    // The list starts with one entry that names no market, so a count of 1 does not yet mean a
    // dependency.
    EXPECT_EQ(m.ImportDependsOnMarkets().Count(), 1);
    EXPECT_FALSE(m.GetOperationDependencies());

    m.Initialize(0);  // no carrier given: the built-in electricity carrier
    EXPECT_EQ(m.FuelId(), 103u);
    TFuels& gas = AddFuel(a, QStringLiteral("Gas"));
    gas.SetUniqueID(4242);
    a.Refresh();
    TPriorityPeriods& g = AddMarket(a, QStringLiteral("Gas market"));
    g.Initialize(4242);
    EXPECT_EQ(g.FuelId(), 4242u);
    // The units now come from the given carrier and no longer from the defaults seen on the first
    // market.
    EXPECT_EQ(g.puMaxExportCapacityAsStr(), gas.GetDefaultPowerUnit());
    EXPECT_EQ(g.euCO2perEnergyStr(), gas.GetUnitName());
    EXPECT_EQ(g.getEnergyTypeName(), QStringLiteral("Gas"));

    m.SetPeriodNames({QStringLiteral("Peak"), QStringLiteral("Mid"), QStringLiteral("Off")});
    // Reading outside the list is harmless and gives an empty name or level -1, while writing a
    // level outside it throws.
    EXPECT_TRUE(m.GetPeriodName(-1).isEmpty());
    EXPECT_TRUE(m.GetPeriodName(3).isEmpty());
    EXPECT_EQ(m.GetPeriodLevel(99), -1);
    EXPECT_EQ(m.GetPeriodLevel(0), 0);
    EXPECT_THROW(m.SetPeriodlevel(5, 1), ERangeError);
    m.SetPeriodNames({QStringLiteral("A"), QStringLiteral("B")});
    m.SetCalcChanged(false);
    // Writing past the end lengthens the list: two names and index 4 give five entries, with 2 and
    // 3 left empty.
    m.SetPeriodName(4, QStringLiteral("X"));
    EXPECT_EQ(m.PeriodNames(), (QStringList{"A", "B", "", "", "X"}));
    EXPECT_TRUE(m.GetCalcChanged());
    m.SetCalcChanged(false);
    // Setting the name it already has must not mark the calculation as out of date.
    m.SetPeriodName(4, QStringLiteral("X"));
    EXPECT_FALSE(m.GetCalcChanged());

    m.SetOperationDependencies(true);
    EXPECT_FALSE(m.GetOperationDependencies());  // no market listed yet
    // The switch alone is not enough. Only with a real id in the list, here 77 in the entry that
    // was there from the start, does the getter turn true.
    m.ExportDependsOnMarkets().SetItem(0, 77);
    EXPECT_TRUE(m.GetOperationDependencies());
}

TEST_F(MarketsProject, TariffIndexSeriesAcrossMidnightAndOverlaps)
{
    TSitesAlt a = AddAlternative(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 4));
    TPriorityPeriods& m = AddMarket(a, QStringLiteral("Tariffs"));
    const TDateTime d0 = EncodeDate(2024, 1, 1);

    // One element: a single point with index 0.
    m.SetPeriodNames({QStringLiteral("Flat")});
    m.UpdateInternal(d0, d0 + 3);
    ASSERT_EQ(m.PriorityGroupNdxTV().Count(), 1);
    EXPECT_EQ(m.PriorityGroupNdxTV().At(0).Time, d0);
    EXPECT_EQ(m.PriorityGroupNdxTV().At(0).Value, 0);

    // Night 22:00-00:00 (index 0) on top of the day 06:00-23:00 (index 1), else Off (2).
    m.SetPeriodNames({QStringLiteral("Night"), QStringLiteral("Day"), QStringLiteral("Off")});
    AddPeriod(m, QStringLiteral("Day"), EncodeTime(6, 0, 0, 0), EncodeTime(23, 0, 0, 0));
    // An end of 0 means midnight at the end of the day. So 23:30 is still Night (0), while 00:00
    // of the next day is already Off (2).
    AddPeriod(m, QStringLiteral("Night"), EncodeTime(22, 0, 0, 0), 0);
    m.UpdateInternal(d0, d0 + 3);
    const TTimeValue& tv = m.PriorityGroupNdxTV();
    struct TTariffCase {
        int Day, Hour, Minute;
        double Index;
    };
    // The pairs sit on both sides of a change: 05:59 gives 2 and 06:00 gives 1, so a start belongs
    // to its period. At 22:00 Day and Night overlap until 23:00, and Night wins.
    for (const TTariffCase& k : {TTariffCase{0, 0, 0, 2}, {0, 5, 59, 2}, {0, 6, 0, 1}, {0, 21, 59, 1}, {0, 22, 0, 0},
                                 {0, 23, 30, 0}, {1, 0, 0, 2}, {1, 3, 0, 2}, {2, 22, 30, 0}, {2, 12, 0, 1}})
        EXPECT_EQ(tv.Value(d0 + k.Day + EncodeTime(k.Hour, k.Minute, 0, 0)), k.Index) << k.Day << " " << k.Hour;
    // Packed: three changes a day, nothing redundant.
    for (int32_t i = 1; i < tv.Count(); ++i) EXPECT_NE(tv.At(i).Value, tv.At(i - 1).Value) << i;
}

TEST_F(MarketsProject, ResultShapesCO2FactorsAndStepWarning)
{
    TSitesAlt a = AddAlternative(EncodeDate(2024, 1, 1), EncodeDate(2026, 1, 1));
    TPriorityPeriods& m = AddMarket(a, QStringLiteral("M"));
    m.SetPeriodNames({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // A value left from before, in a table of another size, shows that the initialisation both
    // reshapes and clears: the same cell reads 0 afterwards.
    m.MElecSale().SetItem(0, 0, 5);
    m.InitializeResultArrays(24);
    EXPECT_EQ(m.MImportPeak().size(), 24u);
    // The export peaks have one row more than the import peaks, 25 against 24 for the same 24
    // months. Code that walks both must not share one row count.
    EXPECT_EQ(m.MExportPeak().size(), 25u);
    for (const TTimeValueAr& month : m.MExportPeak()) EXPECT_EQ(month.size(), 3u);
    EXPECT_EQ(m.MElecSale().Rows(), 24u);
    EXPECT_EQ(m.MElecSale().Cols(), 3u);
    EXPECT_EQ(m.MElecSale().GetItem(0, 0), 0);
    EXPECT_EQ(m.MCO2Exported().Count(), 24);
    TPriorityPeriods& spot = AddMarket(a, QStringLiteral("No elements"));
    spot.SetPeriodNames({});
    spot.InitializeResultArrays(12);  // one column to hold the results
    EXPECT_EQ(spot.MElecPurchase().Cols(), 1u);

    EXPECT_EQ(m.GetCO2ImportValue(0), 1);  // no date
    m.InitializeResultTimeSeries(24);
    // The end date is exclusive: 1 January 2024 to 1 January 2026 gives two years, with index 0
    // for 2024 and 1 for 2025.
    EXPECT_EQ(m.CO2YearCount(), 2);
    // A year without a series gives 0, whereas a zero date gives 1. The two cases must not be
    // merged.
    EXPECT_EQ(m.GetCO2ImportValue(EncodeDate(2024, 6, 1)), 0);  // no series prepared
    auto y1 = std::make_unique<TTimeValue>();
    y1->InsertTimeValue(EncodeDate(2025, 1, 1), 350);
    // The market takes over the series, so y1 is empty after this line.
    m.SetACO2ImportTV(1, std::move(y1));
    EXPECT_EQ(m.GetCO2ImportValue(EncodeDate(2025, 6, 1)), 350);
    // One past the last year reads as nullptr, but setting the same index throws, even when the
    // value is nullptr.
    EXPECT_EQ(m.GetACO2ImportTV(2), nullptr);
    EXPECT_THROW(m.SetACO2ExportTV(2, nullptr), ERangeError);

    a.Pid->SetCalcPeriodLengthMinutes(15);
    // Both times are whole multiples of the 15 minute step. The date in the second makes no
    // difference, as a day holds exactly 96 such steps. 06:10 falls between 06:00 and 06:15 and
    // therefore warns.
    EXPECT_FALSE(m.PriorityWarning({EncodeTime(6, 15, 0, 0), EncodeDate(2024, 3, 3) + EncodeTime(23, 45, 0, 0)}));
    EXPECT_TRUE(m.PriorityWarning({EncodeTime(6, 10, 0, 0)}));
}

TEST_F(MarketsProject, CO2FactorsOfManyTimesAreThoseOfEachTime)
{
    TSitesAlt a = AddAlternative(EncodeDate(2024, 1, 1), EncodeDate(2026, 1, 1));
    TPriorityPeriods& m = AddMarket(a, QStringLiteral("M"));
    m.InitializeResultTimeSeries(24);
    auto series = [](std::initializer_list<std::pair<TDateTime, double>> Points) {
        auto ts = std::make_unique<TTimeValue>();
        for (const auto& [t, v] : Points) ts->InsertTimeValue(t, v);
        return ts;
    };
    // The change to 410 comes at noon on the last day of 2024, and the one to 355 at 06:00 on the
    // first day of 2025, so the hourly times below cross a change on each side of the year's turn.
    m.SetACO2ImportTV(0, series({{EncodeDate(2024, 1, 1), 400}, {EncodeDate(2024, 12, 31) + 0.5, 410}}));
    m.SetACO2ImportTV(1, series({{EncodeDate(2025, 1, 1), 350}, {EncodeDate(2025, 1, 1) + 0.25, 355}}));
    m.SetACO2ExportTV(1, series({{EncodeDate(2025, 1, 1), 90}}));  // no export series in 2024
    // Hourly over the turn of the year, then no date, a step back into 2024 and a time
    // past the calculation's end (its last year).
    std::vector<TDateTime> times;
    for (int32_t i = 0; i < 3 * 24; ++i) times.push_back(IncSecond(EncodeDate(2024, 12, 30), int64_t(i) * 3600));
    // These land at indexes 72, 73 and 74. The step back in time matters because a lookup that
    // only moves forward through the points would get it wrong.
    times.insert(times.end(), {0.0, EncodeDate(2024, 12, 31) + 0.75, EncodeDate(2026, 3, 1)});
    for (bool import : {true, false}) {
        // No series holds -1, so an entry that the batch call left unwritten would show up in the
        // comparison. The output must already have the size of the times.
        std::vector<double> got(times.size(), -1.0);
        m.CO2ValuesAt(import, times, got);
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(got[i], import ? m.GetCO2ImportValue(times[i]) : m.GetCO2ExportValue(times[i]))
                << (import ? "import " : "export ") << i;
    }
    std::vector<double> got(times.size());
    m.CO2ValuesAt(true, times, got);
    EXPECT_EQ(got[0], 400);
    // Index 36 is 36 hours after 30 December 00:00, so noon on the 31st. By the same count 48 is
    // the start of 2025 and 54 is 06:00 on that day.
    EXPECT_EQ(got[36], 410);
    EXPECT_EQ(got[48], 350);
    EXPECT_EQ(got[54], 355);
    EXPECT_EQ(got[72], 1);
    EXPECT_EQ(got[73], 410);
    m.CO2ValuesAt(false, times, got);
    // Index 47 is 23:00 on 31 December 2024, a year with no export series, so 0. One hour later
    // the 2025 series starts with 90.
    EXPECT_EQ(got[47], 0);
    EXPECT_EQ(got[48], 90);
}

TEST_F(MarketsProject, ValidationMessages)
{
    TSitesAlt a = AddAlternative();
    TPriorityPeriods& m = AddMarket(a, QStringLiteral("Tariff"));
    m.SetMarketType(mtFixedTariffsUserDef);
    struct TNamesCase {
        QStringList Names;
        const char* Error;  // nullptr: valid
    };
    // An empty name is refused after "A" but accepted in front of "X". In the last case only "B"
    // is reported: "A" and "a" draw no message.
    const TNamesCase cases[] = {
        {{}, "Tariff: There must be at least one tariff element name present"},
        {{"A", ""}, "Tariff: Tariff element names must not be empty"},
        {{"", "X"}, nullptr},
        {{"A", "B", "a", "B"}, "Tariff: Duplicated tariff element names not allowed \"B\""},
    };
    for (const TNamesCase& k : cases) {
        m.SetPeriodNames(k.Names);
        // GetStatus reports through this list, so it is emptied first to compare only the messages
        // of this round.
        m.ErrorList().clear();
        EXPECT_EQ(m.GetStatus(), k.Error ? stError : stOk) << k.Names.join(',').toStdString();
        EXPECT_EQ(m.ErrorList(), k.Error ? QStringList{QString::fromUtf8(k.Error)} : QStringList());
    }
    m.SetPeriodNames({QStringLiteral("Night"), QStringLiteral("Day")});
    AddPeriod(m, QStringLiteral("Night"), EncodeTime(22, 0, 0, 0), 0);  // 00:00 is the end of the day
    EXPECT_EQ(m.GetStatus(), stOk);
    // A period without length is refused too: from 08:00 to 08:00 gives the error, although the
    // end is not before the start.
    AddPeriod(m, QStringLiteral("Day"), EncodeTime(8, 0, 0, 0), EncodeTime(8, 0, 0, 0));
    m.ErrorList().clear();
    EXPECT_EQ(m.GetStatus(), stError);
    EXPECT_EQ(m.ErrorList(),
              QStringList{QStringLiteral("Tariff: \"From time\" is after \"To time\" in the table of periods")});

    // A table that gives the last element periods of its own is meant to cover the week:
    // an hour none covers is told (a warning: the hour still belongs to "Day"). Without
    // such periods the last element holds the other hours by design.
    TPriorityPeriods& t = AddMarket(a, QStringLiteral("DayNight"));
    t.SetMarketType(mtFixedTariffsAuto);
    t.SetPeriodNames({QStringLiteral("Night"), QStringLiteral("Day")});
    // A night across midnight is entered as two periods, 22:00 to the end of the day and 00:00 to
    // 06:00.
    AddPeriod(t, QStringLiteral("Night"), EncodeTime(22, 0, 0, 0), 0);
    AddPeriod(t, QStringLiteral("Night"), 0, EncodeTime(6, 0, 0, 0));
    // Every call also checks that the status stays stOk, since a gap in the table may warn but
    // must not block the calculation.
    const auto warnings = [&t] {
        t.ErrorList().clear();
        t.WarningList().clear();
        EXPECT_EQ(t.GetStatus(), stOk);
        return t.WarningList();
    };
    EXPECT_EQ(warnings(), QStringList());
    // Night ends at 06:00 and Day starts at 07:00 on all seven days, yet one message comes, for
    // the first gap of the week.
    TPrioType& day = AddPeriod(t, QStringLiteral("Day"), EncodeTime(7, 0, 0, 0), EncodeTime(22, 0, 0, 0));
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("DayNight: No period of the tariff covers Monday 06:00 to 07:00: "
                                                     "those hours belong to \"Day\", the last element")});
    day.SetTimeStart(EncodeTime(6, 0, 0, 0));
    // The 06:00 gap is closed, but Saturday and Sunday now lack a day period. Again only the
    // first, Saturday, is named.
    day.SetDayEnd(4);  // Monday to Friday
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("DayNight: No period of the tariff covers Saturday 06:00 to 22:00: "
                                                     "those hours belong to \"Day\", the last element")});
    day.SetDayEnd(6);
    EXPECT_EQ(warnings(), QStringList());

    TPriorityPeriods& s = AddMarket(a, QStringLiteral("Spot"));
    s.SetMarketType(mtSpotMarketUserDef);
    // Returns the first message, or an empty string when there is none. The steps below clear one
    // error at a time, so they also fix the order in which the checks report.
    const auto status = [&s] {
        s.ErrorList().clear();
        s.GetStatus();
        return s.ErrorList().value(0);
    };
    EXPECT_EQ(status(), "Spot: There are no time series or time series functions present in the project");
    AddMarketSeries(a, QStringLiteral("PRICE"), 880);
    EXPECT_EQ(status(), "Spot: There is not selected a spot market time series/time series functions in project");
    s.SetExternID(880);
    EXPECT_EQ(status(), QString());
    // The interval is asked for only once the market module is selected: the same market passed
    // just before.
    a.Pid->SetMarketModuleSelected(true);
    EXPECT_EQ(status(), "Spot: Time interval of market is not set");
    s.SetTimeIntervalOfMarketMinutes(60);
    s.SetCO2ImportFactorEx(QStringLiteral("1+*2"));
    EXPECT_EQ(status(), "Spot: CO2 emission factor Import");
    // The import factor is made valid again (0.3) so that the export error can come first in the
    // list.
    s.SetCO2ImportFactorEx(QStringLiteral("0\t3"));
    s.SetCO2ExportFactorEx(QStringLiteral("(("));
    EXPECT_EQ(status(), "Spot: Replaced CO2 emission factor Export");
    s.SetCO2ExportFactorEx(QStringLiteral("0"));
    s.SetMaxImportCapacityEX(QStringLiteral("5+"));
    s.SetIsMarketRestrictionsPresent(true);
    EXPECT_EQ(status(), QString());  // the capacities are checked with the mixed-integer solver only
    a.Pid->SetUseMilpSolver(true);
    EXPECT_EQ(status(), "Spot: Error in import restriction function");
    // With the mixed-integer solver the name carries the market's own name, which tells several
    // markets apart. Without it the name is a fixed text.
    EXPECT_EQ(s.getExportName(), QStringLiteral("_Elec_Export_Spot"));
    a.Pid->SetUseMilpSolver(false);
    EXPECT_EQ(s.getImportName(), QStringLiteral("_Elec_Import"));

    // A regulating market needs its price series as a spot market does.
    TPriorityPeriods& up = AddMarket(a, QStringLiteral("Up"));
    up.SetMainMarketType(mmtRegPowerUp);
    // Even with market type mtNone the main type asks for a price. PRICE exists in the project,
    // but this market has not selected it.
    up.SetMarketType(mtNone);
    up.ErrorList().clear();
    EXPECT_EQ(up.GetStatus(), stError);
}

TEST_F(MarketsProject, CopyStoredFormReferencesAndRename)
{
    TSitesAlt a = AddAlternative();
    TExtCondWeather& price = AddMarketSeries(a, QStringLiteral("PRICE"), 880);
    TExtCondWeather& fc = AddMarketSeries(a, QStringLiteral("FORECAST"), 881);
    TExtCondWeather& co2 = AddMarketSeries(a, QStringLiteral("GRID"), 882);
    // Nothing refers to this series, so it must stay out of the references checked below.
    AddMarketSeries(a, QStringLiteral("OTHER"), 883);
    price.SetPrognosisID(881);
    TPriorityPeriods& m = AddMarket(a, QStringLiteral("Spot"), 5000);
    m.Initialize(0);
    m.SetMarketType(mtSpotMarketAuto);
    m.SetMainMarketType(mmtRegPowerDown);
    m.SetExternID(880);
    m.SetCO2ExportFactorEx(QStringLiteral("GRID(_)*0\t9"));
    m.SetPeriodNames({QStringLiteral("A")});
    m.SetTimeIntervalOfMarketMinutes(15);
    m.SetGateClosure(0.25);
    // A 96th of a day is 15 minutes, the same interval as the minutes property above. This field
    // and LibImportVersion are working values that the stored form leaves out.
    m.TimeIntervalOfMarket = 1.0 / 96;
    m.LibImportVersion = 3;
    m.ImportDependsOnMarkets().SetItem(1, 4711);
    m.SetOperationDependencies(true);
    m.OptiUpperValue = 10;
    m.MCO2Imported().SetItem(3, 2.5);

    // The three are found in different ways: price by the market's id, fc through the prognosis id
    // of price, and co2 by its symbol in the export formula. The comparison also fixes their
    // order.
    EXPECT_EQ(m.GetReferencesToOtherBaseData(), (QList<TKVBaseData*>{&price, &fc, &co2}));

    TPriorityPeriods& copy = AddMarket(a, QStringLiteral("Copy"));
    copy.SetCalcChanged(false);
    copy.Assign(m);
    EXPECT_EQ(copy.MainMarketType(), mmtRegPowerDown);
    EXPECT_EQ(copy.ExternID(), 880u);
    EXPECT_EQ(copy.TimeIntervalOfMarketMinutes(), 15);
    EXPECT_EQ(copy.LibImportVersion, 3);
    EXPECT_EQ(copy.ImportDependsOnMarkets().GetItem(1), 4711u);
    EXPECT_TRUE(copy.GetOperationDependencies());
    EXPECT_EQ(copy.MCO2Imported().GetItem(3), 2.5);
    EXPECT_EQ(copy.FuelId(), 103u);
    EXPECT_EQ(copy.optifactor(), 5);

    const QByteArray bytes = StreamedBytes(m);
    // The extra byte ends the first key, so it cannot match inside the longer
    // TimeIntervalOfMarketMinutes, which is stored and read back as 15.
    for (const char* key : {"TimeIntervalOfMarket\x07", "AdvancedSpot", "LibImportVersion", "PeriodLevels",
                            "TimeSeriesSymbol", "ElSpotPrognosisID"})
        EXPECT_FALSE(bytes.contains(key)) << key;
    // This market stands outside any project, so reading the stored form must work without one.
    TPriorityPeriods back;
    ReadStreamedInto(bytes, back);
    EXPECT_EQ(back.MarketType(), mtSpotMarketAuto);
    EXPECT_EQ(back.MainMarketType(), mmtRegPowerDown);
    EXPECT_EQ(back.GateClosure(), 0.25);
    EXPECT_EQ(back.CO2ExportFactorEx(), QStringLiteral("GRID(_)*0\t9"));
    EXPECT_EQ(back.PeriodNames(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(back.TimeIntervalOfMarketMinutes(), 15);
    // Copying took the 3 over, but it is not stored, so a market read back starts at 0.
    EXPECT_EQ(back.LibImportVersion, 0);
    EXPECT_TRUE(back.GetOperationDependencies());
    EXPECT_EQ(back.MCO2Imported().GetItem(3), 2.5);

    // The id and the symbol are replaced independently. 880 belongs to PRICE and GRID to another
    // series, yet one call updates both the selected id and the formula text.
    m.HandleWeatherDataIdChange(880, 990, QStringLiteral("GRID"), QStringLiteral("GRID2"));
    EXPECT_EQ(m.ExternID(), 990u);
    EXPECT_EQ(m.CO2ExportFactorEx(), QStringLiteral("GRID2(_)*0\t9"));

    QString caption = QStringLiteral("unchanged");
    // A type without a caption leaves the text as it was, so the caller's own text survives.
    MarketTypeCaption(caption, mtFlatRate);
    EXPECT_EQ(caption, QStringLiteral("unchanged"));
    MarketTypeCaption(caption, mtSpotMarketUserDef);
    EXPECT_EQ(caption, QStringLiteral("Day-ahead market, marginal price"));
    MarketTypeCaption(caption, mtFixedTariffsAuto);
    EXPECT_EQ(caption, QStringLiteral("Fixed Tariffs"));
    MarketTypeCaption(caption, mtNone);
    EXPECT_EQ(caption, QStringLiteral("No Market"));
}

TEST_F(MarketsProject, CapacityMaximumOverTheCalculation)
{
    TSitesAlt a = AddAlternative(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 3));
    // The formula function has to be registered before a capacity that uses it is evaluated.
    SitesServices().CreateVariableListExternCond = [](TKXArtExpression& E) {
        E.AddUserFunction(QStringLiteral("HOURLOAD"), 1, [](TFormulaCalc& c) {
            // The expression can be null here. Time 0 is then used, which gives the morning value
            // 3.
            TKXArtExpression* e = TKXArtExpression::Of(c);
            const double t = e ? e->EvalTime() : 0;
            // The fraction of the day is below 0.5 before noon, so the function gives 3 in the
            // morning and 7 from noon on.
            return NumberItem(t - std::floor(t) < 0.5 ? 3.0 : 7.0);
        });
    };
    TPriorityPeriods& m = AddMarket(a, QStringLiteral("M"));
    m.SetMaxExportCapacityEX(QStringLiteral("12\t5"));
    EXPECT_EQ(m.OptiGetMaxExportValue(), 12.5);
    m.SetMaxImportCapacityEX(QStringLiteral("HOURLOAD(_)*2"));
    // The largest value over the calculation counts, not the first: 7 in the afternoon times 2 is
    // 14, while midnight would give 6.
    EXPECT_EQ(m.OptiGetMaxImportValue(), 14);
    // At zero interest the annuity is plain division by the lifetime: 100 / 4 = 25 per unit, and
    // 25 * 3 = 75 for the upper value of 3.
    a.Pid->SetOptiAnnuityInterestRate(0);
    m.OptiLifeTime = 4;
    m.OptiSpecInvestmentPerUnit = 100;
    m.OptiUpperValue = 3;
    EXPECT_DOUBLE_EQ(m.optiAnnuitizedSpecInvestCost(), 25);
    EXPECT_DOUBLE_EQ(m.optiAnnuitizedInvestCost(), 75);
}

TEST_F(MarketsProject, PrivateWireFromDemandsAndUnits)
{
    TSitesAlt a = AddAlternative();
    TPriorityPeriods& w1 = AddMarket(a, QStringLiteral("W1"), 602);
    TPriorityPeriods& w2 = AddMarket(a, QStringLiteral("W2"), 603);
    a.Refresh();
    // Private wire: an electricity demand on the market, or two different units, one
    // producing and one consuming electricity on it.
    EXPECT_FALSE(w1.IsPrivateWireMarket());
    MarketServices().UnitsOnElectricityMarket = [](uint32_t Id) {
        std::vector<TMarketUnitUse> units;
        if (Id == 602) units = {{true, true}};  // one unit alone is no pair
        // The unit in the middle does neither, so the pair consists of the first and the third.
        // Each supplies one of the two directions.
        if (Id == 603) units = {{true, false}, {false, false}, {false, true}};
        return units;
    };
    EXPECT_FALSE(w1.IsPrivateWireMarket());
    EXPECT_TRUE(w2.IsPrivateWireMarket());
    // A demand is enough by itself: the units on 602 still form no pair, but the market now counts
    // as a private wire.
    MarketServices().ElectricityDemandOnMarket = [](uint32_t Id) { return Id == 602; };
    EXPECT_TRUE(w1.IsPrivateWireMarket());
}

TEST_F(MarketsProject, UnitTextsFollowTheCarriersUserUnit)
{
    TSitesAlt a = AddAlternative();
    TFuels& chips = AddFuel(a, QStringLiteral("Wood chips"));
    chips.SetUseUserUnit(true);
    chips.SetUnitName(QStringLiteral("t"));
    a.Refresh();
    TPriorityPeriods& m = AddMarket(a, QStringLiteral("Chips market"));
    m.Initialize(int32_t(chips.UniqueID()));
    m.SetpuMaxImportCapacityAsStr(QStringLiteral("t/h"));
    m.SeteuCO2perEnergyStr(QStringLiteral("t"));
    a.Refresh();
    // No refresh follows the rename, so the new unit must show at once. In the power text only the
    // unit part changes and "/h" stays.
    chips.SetUnitName(QStringLiteral("ton"));
    EXPECT_EQ(m.euCO2perEnergyStr(), QStringLiteral("ton"));
    EXPECT_EQ(m.puMaxImportCapacityAsStr(), QStringLiteral("ton/h"));
}

}  // namespace
}  // namespace kx::test
