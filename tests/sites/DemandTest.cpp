// The demand item, its profile generation, the demands calculation object and the
// legacy demand items.
#include <cmath>

#include "document/KVBaseDataTypes.h"
#include "formula/FormulaCalc.h"
#include "formula/KXArtExpression.h"
#include "formula/KVCUtils.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/LegacyDemands.h"
#include "tests/sites/SitesTransFixture.h"
#include "tests/support/FreePascalText.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"

namespace kx::test {

namespace {

// Checks demand items from their presets through profile generation to the collated yearly series
// and the sums read from them. The fixture builds alternatives with a heat carrier and a site,
// adds demands to them and registers two formula functions with predictable values. A typical test
// sets a demand's inputs, lets CollateDemands build the calculated series and then asks the
// demands object for power, energy, peaks or monthly results. Changed inputs need another
// collation before they are read, and trading mode reads series made by UpdateInternal instead.
// The last tests cover the legacy items, which load and stream but are not counted as demands.
class DemandProject : public SitesTransProject {
protected:
    // The base SetUp runs first, so the hook picked up here is the one it leaves behind. The new
    // hook calls that one before adding its own functions; replacing it outright would lose
    // whatever it registers.
    void SetUp() override
    {
        SitesTransProject::SetUp();
        // "DAYHOURS"(t): the hours since midnight, a ratio that changes within a day.
        auto previous = SitesServices().CreateVariableListExternCond;
        SitesServices().CreateVariableListExternCond = [previous](TKXArtExpression& E) {
            if (previous) previous(E);
            // An argument of 0 stands for the expression's evaluation time where there is an
            // expression. At 06:30 the 23400000 ms since midnight give 6.5.
            E.AddUserFunction(QStringLiteral("DAYHOURS"), 1, [](TFormulaCalc& c) {
                TKXArtExpression* e = TKXArtExpression::Of(c);
                double t = c.ItemN(0);
                if (t == 0 && e) t = e->EvalTime();
                return NumberItem(double(MilliSecondsBetween(t, DateOf(t))) / 3600000.0);
            });
            // Constant within a month and different in each, so a test can tell from the value
            // which month was evaluated: 5 on 31 May, 9 on 1 September.
            E.AddUserFunction(QStringLiteral("MONTHNO"), 1, [](TFormulaCalc& c) {
                TKXArtExpression* e = TKXArtExpression::Of(c);
                double t = c.ItemN(0);
                if (t == 0 && e) t = e->EvalTime();
                return NumberItem(MonthOf(t));
            });
        };
    }

    // An alternative with the heat carrier and one site.
    TSitesAlt AddHeatAlternative(TDateTime Start = EncodeDate(2024, 1, 1), TDateTime End = EncodeDate(2025, 1, 1))
    {
        // The new alternative also becomes the current one, which the functions without an
        // alternative argument work on.
        TSitesAlt a = AddAlternative(Start, End);
        AddCarrier(a, "Heat", 100);
        AddSite(a, "Site");
        return a;
    }
    // With FuelId left at -1 the demand ends up on the heat carrier, id 100. The returned
    // reference points into the alternative's tree and lives as long as its node.
    static TDemandData& AddDemand(TSitesAlt& A, const QString& Name, int32_t FuelId = -1)
    {
        TKVSubData& node = AddItemNode(A, ridDemandCalc, "TDemandData", Name);
        // The unchecked cast relies on the class name given to AddItemNode in the line above.
        auto* d = static_cast<TDemandData*>(node.BaseData());
        A.Refresh();
        // Initialize presets the kind, unit, season and symbol from the carrier, so the carrier
        // must be in the alternative before the demand is added.
        d->Initialize(FuelId);
        A.Refresh();
        return *d;
    }
    // The cast is unchecked and the result is dereferenced, so the alternative must have its
    // demands object registered under ridDemandCalc.
    static TDemandCalc& DemandsOf(const TSitesAlt& A)
    {
        return *static_cast<TDemandCalc*>(A.Main->RootDataRegister().GetFromId(ridDemandCalc));
    }
    // A fixed, not weather-dependent demand of monthly amounts.
    static void SetMonthly(TDemandData& D, TDateTime From, const std::vector<float>& Amounts)
    {
        // Switches weather dependence off as a side effect; a test that wants both must switch it
        // on after this call.
        D.SetWeatherDependend(false);
        D.SetDemandFrom(From);
        // Twelve months whatever the number of amounts; those not given count as zero. More than
        // twelve amounts would run past the array.
        TSingleAr months(12);
        double sum = 0;
        for (size_t i = 0; i < Amounts.size(); ++i) {
            months.SetItem(int32_t(i), Amounts[i]);
            sum += Amounts[i];
        }
        D.SetMonthlyAmounts(months);
        // The total has to agree with the months, because a fixed demand of 0 yields a zero series
        // whatever the monthly amounts are. {744, 696} gives 1440.
        D.SetDemand(sum);
    }
    static TTimeValue SeriesOf(std::initializer_list<std::pair<TDateTime, double>> Points)
    {
        // A point's value holds until the next point: 2 from 1 January and 3 from 1 June reads 2
        // in March.
        TTimeValue s;
        for (const auto& [t, v] : Points) s.InsertTimeValue(t, v);
        return s;
    }
    // The office of monthly amounts (2 MW in the last December) and the shop of its own
    // series, the two demands the steps at once are read over.
    static std::pair<TDemandData*, TDemandData*> AddOfficeAndShop(TSitesAlt& A,
                                                                 std::initializer_list<std::pair<TDateTime, double>> Shop)
    {
        TDemandData& office = AddDemand(A, "Office");
        // Each amount is the number of hours in that month of 2024, 696 for the 29 days of
        // February, and so means 1 MW. December has twice its 744 hours.
        SetMonthly(office, EncodeDate(2024, 1, 1), {744, 696, 744, 720, 744, 720, 744, 744, 720, 744, 720, 1488});
        TDemandData& shop = AddDemand(A, "Shop");
        shop.SetShowAsTimeSeries(true);
        // The input type makes the demand read its own series; SetShowAsTimeSeries alone concerns
        // what the form shows.
        shop.SetDemandInputType(ditTimeSeries);
        shop.SetWeatherDependend(false);
        shop.SetDemands(SeriesOf(Shop));
        return {&office, &shop};
    }
};

}  // namespace

// --- the item --------------------------------------------------------------------------------------

TEST_F(DemandProject, InitializePresetsTheCarriersKindAndUniqueSymbolsAcrossAlternatives)
{
    TSitesAlt a = AddHeatAlternative();
    AddCarrier(a, "Cooling", 102);
    AddCarrier(a, "Process Heat", 101);
    TDemandData& heat = AddDemand(a, "Office");
    // AddDemand passed no carrier, so this is the one Initialize chose.
    EXPECT_EQ(heat.FuelId(), 100u);
    EXPECT_EQ(heat.DemandType(), dtHeat);
    EXPECT_TRUE(heat.WeatherDependend());
    EXPECT_FLOAT_EQ(heat.WeatherDepFraction(), 60);
    EXPECT_FLOAT_EQ(heat.ReferenceTemperature(), 17);
    EXPECT_EQ(heat.WeatherDepSeasonFrom(), EncodeDate(2024, 9, 1));
    // The season runs over the turn of the year, so its end lies in the year after its start.
    EXPECT_EQ(heat.WeatherDepSeasonTo(), EncodeDate(2025, 5, 31));
    EXPECT_EQ(heat.TempCorrelation(), corrNegative);
    // The prefix from the carrier's name and the first free number for it.
    EXPECT_EQ(heat.Symbol(), "HD1");
    EXPECT_EQ(heat.DemandEUStr(), "MWh");
    EXPECT_EQ(heat.PowerUnitAsStr(), "MW");

    TDemandData& cooling = AddDemand(a, "Cold", 102);
    EXPECT_EQ(cooling.DemandType(), dtCooling);
    EXPECT_FALSE(cooling.WeatherDependend());
    EXPECT_EQ(cooling.TempCorrelation(), corrPositive);
    // Numbers run separately for each prefix: HD1 is taken, yet cooling starts at 1.
    EXPECT_EQ(cooling.Symbol(), "CD1");
    TDemandData& process = AddDemand(a, "Steam", 101);
    EXPECT_FLOAT_EQ(process.ReferenceTemperature(), 17);
    EXPECT_EQ(process.Symbol(), "PHD1");

    // A second heat demand in another alternative; the owner of a symbol keeps it.
    TSitesAlt b = AddHeatAlternative();
    TDemandData& other = AddDemand(b, "Shop");
    EXPECT_EQ(other.Symbol(), "HD2");
    // Id 0 owns no symbol, so the answer is the next free one after HD1 and HD2, which sit in
    // different alternatives.
    EXPECT_EQ(TDemandCalc::CreateUniqueSymbol("HD", 0), "HD3");
    other.SetSymbol("HD");
    // The owner of "HD" is offered it unchanged. For the first demand "HD" is taken by another,
    // and the search then ends at HD1, which it already owns.
    EXPECT_EQ(TDemandCalc::CreateUniqueSymbol("HD", other.UniqueID()), "HD");
    EXPECT_EQ(TDemandCalc::CreateUniqueSymbol("HD", heat.UniqueID()), "HD1");
    EXPECT_EQ(CurrentKVMain(), b.Main);
}

TEST_F(DemandProject, BuiltInCarriersAreMadeInTheReferenceAndCopiedElsewhere)
{
    // The first alternative added is the reference. The calls below name no alternative and act on
    // the current one.
    TSitesAlt ref = AddAlternative();
    CreateDemandTypeFuel(dtCooling);
    CreateDemandTypeFuel(dtElectricity);
    TFuels* cooling = GetDemandTypeFuel(dtCooling);
    ASSERT_NE(cooling, nullptr);
    EXPECT_EQ(cooling->UniqueID(), 102u);
    EXPECT_EQ(cooling->GetDataName(), "Cooling");
    EXPECT_TRUE(cooling->RestrictedTransmission());
    ASSERT_NE(GetDemandTypeFuel(dtElectricity), nullptr);
    EXPECT_FALSE(GetDemandTypeFuel(dtElectricity)->RestrictedTransmission());
    CreateDemandTypeFuel(dtCooling);  // exists: nothing happens
    // Still two carriers after three calls, so the repeated cooling call added nothing.
    EXPECT_EQ(ref.Fuels->SubData().Count(), 2);

    // From here the new, empty alternative is current, and the same call has to bring the carrier
    // over from the reference.
    AddAlternative();
    CreateDemandTypeFuel(dtCooling);
    TFuels* copy = GetDemandTypeFuel(dtCooling);
    ASSERT_NE(copy, nullptr);
    // Each alternative owns its own carrier object; sharing the pointer would tie the two
    // together.
    EXPECT_NE(copy, cooling);
    EXPECT_EQ(copy->GetDataName(), "Cooling");
    // Asking for a carrier that was not made gives null and does not create it.
    EXPECT_EQ(GetDemandTypeFuel(dtHeat), nullptr);
}

TEST_F(DemandProject, SymbolPrefixesOfCarrierNames)
{
    // The capitals of the name followed by D: "LowTempGrid" gives L, T, G and D. A name without
    // capitals lends its first letter in upper case, and an empty name leaves the D alone.
    const std::pair<const char*, const char*> cases[] = {
        {"Heat", "HD"}, {"Process Heat", "PHD"}, {"district heat", "DD"}, {"LowTempGrid", "LTGD"}, {"", "D"}};
    for (const auto& [name, prefix] : cases) EXPECT_EQ(DemandSymbolPrefix(name), prefix) << name;
}

TEST_F(DemandProject, SettersMarkTheItemOnlyForRealChanges)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    d.SetDemand(1000);
    d.SetCalcChanged(false);
    // The new value is stored even when the difference is too small to count, so the getter and
    // the change flag are checked apart.
    d.SetDemand(1000 + 1e-4);
    EXPECT_DOUBLE_EQ(d.Demand(), 1000 + 1e-4);
    EXPECT_FALSE(d.GetCalcChanged());
    d.SetDemand(1001);
    EXPECT_TRUE(d.GetCalcChanged());

    d.SetDaylyRatioFormular("Max(17-T(_);0)");
    d.SetCalcChanged(false);
    // Formulas are compared without regard to case. The new spelling is kept, but results stay
    // valid.
    d.SetDaylyRatioFormular("MAX(17-t(_);0)");
    EXPECT_FALSE(d.GetCalcChanged());
    EXPECT_EQ(d.DaylyRatioFormular(), "MAX(17-t(_);0)");

    d.SetCalcChanged(false);
    // Neither the name nor the symbol enters the demand's own result.
    d.SetDemandName("Text");
    d.SetSymbol("HDX");
    EXPECT_FALSE(d.GetCalcChanged());

    // Season dates count for the calculation only while the demand is weather dependent.
    d.SetWeatherDependend(false);
    d.SetCalcChanged(false);
    d.SetWeatherDepSeasonFrom(EncodeDate(2024, 10, 1));
    EXPECT_FALSE(d.GetCalcChanged());
    // Switching weather dependence may itself mark the item, so the flag is cleared again before
    // the date is set.
    d.SetWeatherDependend(true);
    d.SetCalcChanged(false);
    // Another day than the stored 1 October; setting the same date again would be no change.
    d.SetWeatherDepSeasonFrom(EncodeDate(2024, 10, 2));
    EXPECT_TRUE(d.GetCalcChanged());
}

TEST_F(DemandProject, SiteReadRuleFallsBackToTheFirstSite)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    TSitedata& second = AddSite(a, "Second");
    // The fallback is the site at position 0, not the one last chosen.
    const uint32_t first = SitesOf(a).SiteNdxToUID(0);
    d.SetSiteID(second.UniqueID());
    EXPECT_EQ(d.GetSiteID(), second.UniqueID());
    d.SetSiteID(123456);  // a deleted site
    EXPECT_EQ(d.GetSiteID(), first);
    // The stored id stays as it was set; the fallback happens while reading through GetSiteID.
    EXPECT_EQ(d.SiteIDSimple(), 123456u);

    TSitesAlt bare = AddAlternative();
    AddCarrier(bare, "Heat", 100);
    TDemandData& lone = AddDemand(bare, "Lone");
    // With no sites in the alternative there is nothing to fall back to, and the stored id comes
    // back as it is.
    lone.SetSiteID(77);
    EXPECT_EQ(lone.GetSiteID(), 77u);
}

TEST_F(DemandProject, StreamsItsKeysByInputKindAndReadsTheLegacyKeys)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    SetMonthly(d, EncodeDate(2024, 1, 1), {744, 696});
    d.SetOutDoorTempSymbol("T");
    // Has to follow SetMonthly, which switches weather dependence off.
    d.SetWeatherDependend(true);
    TDemandData back;
    ReadStreamedInto(StreamedBytes(d), back);
    EXPECT_EQ(back.Symbol(), "HD1");
    EXPECT_EQ(back.DemandFrom(), EncodeDate(2024, 1, 1));
    // The total that SetMonthly derived from the two months, 744 + 696.
    EXPECT_DOUBLE_EQ(back.Demand(), 1440);
    EXPECT_FLOAT_EQ(back.MonthlyAmounts()[1], 696);
    EXPECT_EQ(back.OutDoorTempSymbol(), "T");
    EXPECT_FLOAT_EQ(back.WeatherDepFraction(), 60);
    EXPECT_EQ(back.GetSiteID(), d.GetSiteID());

    // A series demand writes its series and none of the specified-year keys.
    d.SetShowAsTimeSeries(true);
    d.SetDemands(SeriesOf({{EncodeDate(2024, 1, 1), 2}}));
    const QByteArray bytes = StreamedBytes(d);
    EXPECT_FALSE(bytes.contains("DemandFrom"));
    EXPECT_FALSE(bytes.contains("MonthlyAmounts"));
    EXPECT_FALSE(bytes.contains("OutDoorTempSymbol"));
    EXPECT_TRUE(bytes.contains("Demands"));
    // IncludedFrom and DemandUnit are legacy keys: they are accepted on reading, as shown further
    // down, but not written.
    EXPECT_FALSE(bytes.contains("IncludedFrom"));
    EXPECT_FALSE(bytes.contains("DemandUnit"));

    // A series demand keeps its series also when the form last showed its specified year.
    d.SetShowAsTimeSeries(false);
    // The input type, not the form's display flag, decides here that the series is written.
    d.SetDemandInputType(ditTimeSeries);
    TDemandData series;
    ReadStreamedInto(StreamedBytes(d), series);
    ASSERT_EQ(series.Demands().Count(), 1);
    EXPECT_EQ(series.Demands().Value(EncodeDate(2024, 1, 1)), 2);

    // Legacy keys go through the property table the reader uses.
    TDemandData old;
    const TPropList& props = old.ClassType().Properties();
    props.Find("DemandUnit")->SetOrd(old, heGJ);
    // The old key lands in the restriction record as its start date; the item has no separate
    // field to compare.
    props.Find("IncludedFrom")->SetFloat(old, EncodeDate(2024, 3, 1));
    props.Find("CalcConstantMW")->SetFloat(old, 4.5);
    EXPECT_EQ(old.DemandEUStr(), "GJ");
    EXPECT_EQ(old.RestrictionRecord().FromDate(), EncodeDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(old.CalcConstantMW(), 4.5);
    // The legacy constant stays apart from the constant that profile generation computes.
    EXPECT_DOUBLE_EQ(old.DemandCalcConstant(), 0);
}

TEST_F(DemandProject, FreePascalReadsTheDemandAndTheOldHeatDemand)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    SetMonthly(d, EncodeDate(2024, 1, 1), {744});
    d.SetWeatherDependend(true);
    // Storage form replaces the decimal separator by a tab, which Pascal source writes as #9;
    // hence 17'#9'5 in the expected text.
    d.SetDaylyRatioFormular(FormulaToStorage("Max(17.5-T(_);0)"));
    const QString text = FreePascalText(StreamedBytes(d));
    // An empty text means the compiler is not there, so the test is skipped instead of failed.
    if (text.isEmpty()) GTEST_SKIP() << "fpc not installed";
    // Dates appear as day numbers: 1 January 2024 is day 45292, written 4.5292E+0004.
    for (const char* s : {"DemandType = dtHeat", "Obj.DemandFrom =  4.52920000000000000000E+0004",
                          "Demand =  7.44000000000000000000E+0002", "DemandEUStr = 'MWh'",
                          "WeatherDepFraction =  6.00000000000000000000E+0001", "DaylyWeatherRatios = dwrTempDep",
                          "DaylyRatioFormular = 'Max(17'#9'5-T(_);0)'", "MonthlyAmounts.TSingleAr",
                          "MDemand.TDoubleMat", "Symbol = 'HD1'", "TempCorrelation = corrNegative",
                          "DemandInputType = ditNormal", "PowerUnitAsStr = 'MW'", "FuelId = 100"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("IncludedFrom")));

    THeatDemand old;
    old.Initialize(0);
    old.SetHDName("Town");
    const QString oldText = FreePascalText(StreamedBytes(old));
    for (const char* s : {"HeatEnergyUnit = heMWh", "HDType = hdtAnnual", "HDName = 'Town'",
                          "PartDegDayDist =  6.00000000000000000000E+0001", "DayNightVariations.Morning =",
                          "DayNightVariations.HighValues.TSingleAr"})
        EXPECT_TRUE(oldText.contains(QLatin1String(s))) << s << "\n" << oldText.toStdString();
}

TEST_F(DemandProject, AssignCopiesInputsButNotResults)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    SetMonthly(d, EncodeDate(2024, 1, 1), {744});
    // Result values are planted directly, so no calculation is needed to see which of them Assign
    // takes along.
    d.MDemandPeak().SetItem(0, 9);
    d.MDemand().SetItem(0, 0, 7);
    d.SetFullPeriodCalculated(true);
    TDemandData& copy = AddDemand(a, "Copy");
    copy.Assign(d);
    EXPECT_EQ(copy.GetDataName(), "Office");
    EXPECT_FLOAT_EQ(copy.MonthlyAmounts()[0], 744);
    // Assign copies the symbol as it is, so two demands now share HD1; making it unique is left to
    // the caller.
    EXPECT_EQ(copy.Symbol(), "HD1");
    // The monthly matrix is among the streamed keys and is copied with the inputs, while the peaks
    // and the full-period flag are not.
    EXPECT_DOUBLE_EQ(copy.MDemand().GetItem(0, 0), 7);
    EXPECT_DOUBLE_EQ(copy.MDemandPeak()[0], 0);
    EXPECT_FALSE(copy.FullPeriodCalculated());
    // The copied inputs have not been calculated for this item, so it must be marked.
    EXPECT_TRUE(copy.GetCalcChanged());
}

TEST_F(DemandProject, RenamedWeatherSeriesIsFollowedInEveryFormula)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    d.SetOutDoorTempSymbol("T");
    // Holds the symbol in both cases; the rename matches t(_) as well and writes the new spelling
    // in its place.
    d.SetDaylyRatioFormular("Max(17-T(_);0)+t(_)");
    // TT only contains the old symbol. Whole names are replaced, so it must survive.
    d.SetFuncFormular("2*T(_)+TT(_)");
    d.HandleWeatherDataIdChange(5, 6, "T", "T2");
    EXPECT_EQ(d.OutDoorTempSymbol(), "T2");
    EXPECT_EQ(d.DaylyRatioFormular(), "Max(17-T2(_);0)+T2(_)");
    EXPECT_EQ(d.FuncFormular(), "2*T2(_)+TT(_)");
    // Negative correlation means more demand in the cold, so the formula counts degrees below the
    // reference of 17; positive correlation counts the degrees above it.
    d.SetTempCorrelation(corrNegative);
    EXPECT_EQ(d.DefaultDaylyRatioFormular(), "Max(17-T2(_);0)");
    d.SetTempCorrelation(corrPositive);
    EXPECT_EQ(d.DefaultDaylyRatioFormular(), "Max(T2(_)-17;0)");
}

TEST_F(DemandProject, StatusReportsTheFirstFailingCheck)
{
    TSitesAlt a = AddHeatAlternative();
    TIndexData* index = nullptr;
    {
        // A real index in the project, so that the passing demand at the end can refer to an id
        // that is found.
        TKVSubData& group = AddItemNode(a, ridExtCondCalc, "TExtCondSubDataIndexes", "Indexes");
        auto& n = static_cast<TKVSubData&>(group.SubData().AddItem());
        n.SetDataClassName("TIndexData");
        index = static_cast<TIndexData*>(n.BaseData());
        index->SetDataName("Prices");
        index->Initialize(20);
        a.Refresh();
    }
    // Arrange breaks one thing in a fresh demand, and Message is a part of the error text expected
    // for it.
    struct TStatusCase {
        const char* Name;
        std::function<void(TDemandData&)> Arrange;
        const char* Message;
    };
    const TStatusCase cases[] = {
        {"unnamed", [](TDemandData& d) { d.SetDataName(""); }, "Error in unnamed demand"},
        {"registration",
         [](TDemandData& d) { d.NameOrSymbolError = "User Function HD1 already defined"; },
         "HD1 already defined"},
        {"period",
         [](TDemandData& d) {
             d.SetRestrictionEnabled(true);
             d.SetOperationalFrom(EncodeDate(2024, 6, 1));
             d.SetOperationalTo(EncodeDate(2024, 3, 1));
         },
         "EndDate must be later than startdate"},
        {"no index", [](TDemandData& d) { d.SetDemandDeveloping(true); }, "No development index is selected"},
        {"deleted index",
         [](TDemandData& d) {
             d.SetDemandDeveloping(true);
             d.SetDevelopingIndex(987654);
         },
         "Development index has been deleted from project"},
        {"negative", [](TDemandData& d) { d.DemandMinValue = -1.5; },
         "Negative demands are not allowed. Min. value found: -1.50"},
        {"no ambient series", [](TDemandData& d) { d.SetOutDoorTempSymbol("NOPE"); },
         "Time series/time series function with ambient temperature symbol not found"},
        {"half season",
         [](TDemandData& d) {
             // The season dates are checked here although the demand is not weather dependent: a
             // start without an end is an error by itself.
             d.SetWeatherDependend(false);
             d.SetWeatherDepSeasonTo(0);
         },
         "In restricted season both a \"from date\" and a \"to date\" has to be selected"},
        {"function",
         [](TDemandData& d) {
             d.SetDemandInputType(ditTimesSeriesFunc);
             d.SetFuncFormular("1+");
         },
         "Error in formula"},
    };
    for (const TStatusCase& c : cases) {
        TDemandData& d = AddDemand(a, c.Name);
        // Weather dependence stays off apart from the case about the ambient series, so a missing
        // temperature symbol cannot answer for another case.
        d.SetWeatherDependend(false);
        if (QString(c.Name) == "no ambient series") d.SetWeatherDependend(true);
        c.Arrange(d);
        // Cleared after Arrange, so the last entry comes from the status check below.
        d.ErrorList().clear();
        EXPECT_EQ(d.GetStatus(), stError) << c.Name;
        // An assertion, since last() on an empty list would be invalid.
        ASSERT_FALSE(d.ErrorList().isEmpty()) << c.Name;
        EXPECT_TRUE(d.ErrorList().last().contains(c.Message)) << c.Name << ": " << d.ErrorList().last().toStdString();
    }
    // A known index and a plain demand pass.
    TDemandData& ok = AddDemand(a, "Fine");
    ok.SetWeatherDependend(false);
    ok.SetDemandDeveloping(true);
    ok.SetDevelopingIndex(index->UniqueID());
    EXPECT_EQ(ok.GetStatus(), stOk) << ok.ErrorList().join("|").toStdString();
}

TEST_F(DemandProject, DemandWithoutSiteFailsWhileTheNetworkModuleIsOn)
{
    // AddAlternative without AddSite, so there is no first site that the stored id 0 could fall
    // back to.
    TSitesAlt a = AddAlternative();
    AddCarrier(a, "Heat", 100);
    TDemandData& d = AddDemand(a, "Office");
    d.SetWeatherDependend(false);
    d.SetSiteID(0);
    // The missing site is checked as an error with the network module on, so the test first makes
    // sure of that.
    ASSERT_TRUE(a.Pid->NetworkModuleSelected());
    EXPECT_EQ(d.GetStatus(), stError);
    EXPECT_TRUE(d.ErrorList().join("|").contains("No site selected for demand"));
}

TEST_F(DemandProject, UnitTextsFollowTheCarriersRenamedUserUnit)
{
    TSitesAlt a = AddHeatAlternative();
    TFuels& wood = AddCarrier(a, "Wood", 555);
    wood.SetUseUserUnit(true);
    wood.SetUnitName("t");
    // Makes the new carrier known to the alternative before a demand is initialised on it.
    a.Refresh();
    TDemandData& d = AddDemand(a, "Boiler house", 555);
    EXPECT_EQ(d.DemandEUStr(), "t");
    EXPECT_EQ(d.PowerUnitAsStr(), "t/h");
    EXPECT_EQ(d.Symbol(), "WD1");
    // No refresh and no new Initialize follow: the units are read from the carrier at each call
    // and not kept in the demand.
    wood.SetUnitName("ton");
    EXPECT_EQ(d.DemandEUStr(), "ton");
    EXPECT_EQ(d.PowerUnitAsStr(), "ton/h");
}

// --- profile generation ----------------------------------------------------------------------------------

TEST_F(DemandProject, MonthlyAmountsBecomeMonthlyPowersEndingOnTheFirstValue)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    // Energy over the month's hours: 744 / 744 = 1 MW in January, 0 in February and 1488 / 744 = 2
    // MW in March. The other months are zero.
    SetMonthly(d, EncodeDate(2024, 1, 1), {744, 0, 1488});
    // A reference to the demand's own series, so each update below replaces what s shows.
    TTimeValue& s = d.CalcDemandSpecified();
    d.UpdateCalcDemandSpecified(false, false, s);
    EXPECT_DOUBLE_EQ(s.Value(EncodeDate(2024, 1, 1)), 1.0);
    EXPECT_DOUBLE_EQ(s.Value(EncodeDateTime(2024, 1, 31, 23, 0, 0, 0)), 1.0);
    EXPECT_DOUBLE_EQ(s.Value(EncodeDate(2024, 2, 1)), 0.0);
    EXPECT_DOUBLE_EQ(s.Value(EncodeDate(2024, 3, 10)), 2.0);
    // The closing point: 10 ms before the end of the specified year, the first value.
    TDateTime t = 0;
    double v = 0;
    ASSERT_TRUE(s.Last(t, v));
    // Compared in whole milliseconds, since day fractions in a double would not meet exactly.
    EXPECT_EQ(DateTimeToMilliseconds(t), DateTimeToMilliseconds(EncodeDate(2025, 1, 1)) - 10);
    EXPECT_DOUBLE_EQ(v, 1.0);
    // The closing point adds 1 MW for 10 ms, about 0.000003 MWh, well inside the tolerance.
    EXPECT_NEAR(s.SumValue(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)), 744 + 1488, 1e-3);

    // A fixed demand of 0 is one zero point, whatever its monthly amounts.
    d.SetDemand(0);
    d.UpdateCalcDemandSpecified(false, false, s);
    ASSERT_EQ(s.Count(), 1);
    EXPECT_EQ(s.At(0).Time, EncodeDate(2024, 1, 1));
    EXPECT_EQ(s.At(0).Value, 0);
}

TEST_F(DemandProject, WeatherDependentPartIntegratesToItsShareOfTheAmount)
{
    TSitesAlt a = AddHeatAlternative(EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1));
    TDemandData& d = AddDemand(a, "Office");
    d.SetDemandFrom(EncodeDate(2023, 1, 1));
    d.SetDemand(1000);
    d.SetDaylyWeatherRatios(dwrUserDefined);
    d.SetDaylyRatioFormular("MONTHNO(_)");
    // A season bound of 0 switches the season off, so all twelve months carry weight.
    d.SetWeatherDepSeasonFrom(0);
    d.SetWeatherDepSeasonTo(0);
    TTimeValue& s = d.CalcDemandSpecified();
    d.UpdateCalcDemandSpecified(false, false, s);
    // The preset weather share is 60 %, which leaves 400 of the 1000 MWh to spread evenly over the
    // 8760 hours of 2023.
    EXPECT_NEAR(d.DemandCalcConstant(), 400.0 / 8760.0, 1e-12);
    TTimeValue w;
    d.GenerateWeatherRatios(EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1), w, false);
    const double sw = w.SumValue(EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1));
    // The multiplier scales the bare ratios so that their integral gives the weather share, 600
    // MWh.
    EXPECT_NEAR(d.DemandCalcMultiplicator() * sw, 600, 1e-6);
    EXPECT_NEAR(s.SumValue(EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1)), 1000, 1e-3);
    // December weighs twelve times January.
    const double jan = s.Value(EncodeDate(2023, 1, 15)) - d.DemandCalcConstant();
    const double dec = s.Value(EncodeDate(2023, 12, 15)) - d.DemandCalcConstant();
    EXPECT_NEAR(dec / jan, 12, 1e-9);
}

TEST_F(DemandProject, WeatherRatiosOutsideTheSeasonAreZeroAndAllZeroIsReported)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    d.SetDemandFrom(EncodeDate(2024, 1, 1));
    d.SetDemand(1000);
    d.SetDaylyWeatherRatios(dwrUserDefined);
    d.SetDaylyRatioFormular("MONTHNO(_)");
    TTimeValue w;
    // The preset season from 1 September to 31 May is in force here, since the test sets none.
    d.GenerateWeatherRatios(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1), w, false);
    EXPECT_DOUBLE_EQ(w.Value(EncodeDate(2024, 5, 31)), 5);
    EXPECT_DOUBLE_EQ(w.Value(EncodeDate(2024, 6, 1)), 0);
    EXPECT_DOUBLE_EQ(w.Value(EncodeDate(2024, 8, 31)), 0);
    EXPECT_DOUBLE_EQ(w.Value(EncodeDate(2024, 9, 1)), 9);

    d.SetDaylyRatioFormular("0");
    TTimeValue& s = d.CalcDemandSpecified();
    // Passes true as its first flag, unlike the other updates in these tests, and the message is
    // then expected among the dialogs.
    d.UpdateCalcDemandSpecified(true, false, s);
    EXPECT_EQ(s.Count(), 1);
    EXPECT_TRUE(DialogMessages().join("|").contains("Office: Demand formula returns zero values only!"));
}

TEST_F(DemandProject, SeasonsIncludeBothBounds)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    struct TSeasonCase {
        TDateTime From, To, Day;
        bool In;
    };
    // Day and month count and the year does not: 20 January 2024 lies in a season given as October
    // 2024 to April 2025, and 15 May 2023 in one given for 2024. A bound of 0 or two equal bounds
    // leave the whole year in season.
    const TSeasonCase cases[] = {
        {EncodeDate(2024, 10, 15), EncodeDate(2025, 4, 15), EncodeDate(2024, 10, 15), true},
        {EncodeDate(2024, 10, 15), EncodeDate(2025, 4, 15), EncodeDate(2025, 4, 15), true},
        {EncodeDate(2024, 10, 15), EncodeDate(2025, 4, 15), EncodeDate(2024, 1, 20), true},
        {EncodeDate(2024, 10, 15), EncodeDate(2025, 4, 15), EncodeDate(2024, 4, 16), false},
        {EncodeDate(2024, 10, 15), EncodeDate(2025, 4, 15), EncodeDate(2024, 10, 14), false},
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 5, 15), EncodeDate(2023, 5, 15), true},
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 5, 15), EncodeDate(2024, 5, 16), false},
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 5, 15), EncodeDate(2024, 2, 29), false},
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), EncodeDate(2024, 3, 31), true},
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), EncodeDate(2024, 4, 1), false},
        {0, EncodeDate(2024, 3, 31), EncodeDate(2024, 8, 1), true},
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), EncodeDate(2024, 8, 1), true},
    };
    for (const TSeasonCase& c : cases) {
        d.SetWeatherDepSeasonFrom(c.From);
        d.SetWeatherDepSeasonTo(c.To);
        EXPECT_EQ(d.InWeatherDepSeason(c.Day), c.In) << DateTimeToMilliseconds(c.Day);
    }
}

TEST_F(DemandProject, DailyRatioWithAProfileIsTheMeanOfEveryStepOfTheDay)
{
    TSitesAlt a = AddHeatAlternative();
    // Steps of a quarter of an hour make 96 a day, so the mean shows whether the project's step
    // length was used.
    a.Pid->SetCalcPeriodLengthMinutes(15);
    TDemandData& d = AddDemand(a, "Office");
    d.SetDaylyWeatherRatios(dwrUserDefined);
    d.SetDaylyRatioFormular("DAYHOURS(_)");
    // With a daily cycle the ratio becomes one mean per day; the cycle carries the variation
    // within the day.
    d.SetTimeCycleType(tcDayly);
    // Opens the season, so that its bounds play no part in the ratios.
    d.SetWeatherDepSeasonFrom(0);
    TTimeValue w;
    d.GenerateWeatherRatios(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 10), w, false);
    // 0, 0.25, ..., 23.75 over 96 steps (hourly steps would give 11.5).
    EXPECT_NEAR(w.Value(EncodeDate(2024, 1, 3)), 11.875, 1e-3);
    // The same as at midnight, where the formula itself would give 18.
    EXPECT_NEAR(w.Value(EncodeDateTime(2024, 1, 3, 18, 0, 0, 0)), 11.875, 1e-3);
}

TEST_F(DemandProject, ProfilesRepeatByDayAndByWeekday)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    d.SetTimeCycleType(tcDayly);
    // Times are fractions of a day: weight 3 from 06:00 to 18:00 and weight 1 around it.
    d.SetTimeCycle(SeriesOf({{0.0, 1}, {0.25, 3}, {0.75, 1}}));
    TTimeValue c;
    d.GenerateTimeCycleInSpecifiedPeriod(c, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 8));
    EXPECT_DOUBLE_EQ(c.Value(EncodeDateTime(2024, 1, 5, 7, 0, 0, 0)), 3);
    EXPECT_DOUBLE_EQ(c.Value(EncodeDateTime(2024, 1, 5, 19, 0, 0, 0)), 1);
    EXPECT_DOUBLE_EQ(c.Value(EncodeDateTime(2024, 1, 5, 3, 0, 0, 0)), 1);

    // The weekly profile is given on the week of Monday 1 January 1900: weekday n has n.
    TTimeValue week;
    // Day number 2 is 1 January 1900, a Monday, so the points run from Monday with 1 to Sunday
    // with 7, the numbering DayOfTheWeek uses.
    for (int day = 0; day < 7; ++day) week.InsertTimeValue(2.0 + day, day + 1);
    d.SetTimeCycleType(tcWeekly);
    d.SetTimeCycle(week);
    d.GenerateTimeCycleInSpecifiedPeriod(c, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 15));
    // Two full weeks, so the repetition after the first Sunday is covered too.
    for (int day = 1; day < 15; ++day) {
        const TDateTime noon = EncodeDateTime(2024, 1, day, 12, 0, 0, 0);
        EXPECT_DOUBLE_EQ(c.Value(noon), DayOfTheWeek(noon)) << day;  // 1 January 2024 is a Monday
    }

    // Equal weights are no profile.
    d.SetTimeCycle(SeriesOf({{2.0, 4}, {3.0, 4}}));
    d.GenerateTimeCycleInSpecifiedPeriod(c, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 15));
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c.At(0).Value, 1);
}

TEST_F(DemandProject, MonthlyAmountsWithADailyProfileKeepTheTotal)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    // Each month holds its hours, so the demand without a profile would be an even 1 MW and 8784
    // MWh over the leap year.
    SetMonthly(d, EncodeDate(2024, 1, 1), {744, 696, 744, 720, 744, 720, 744, 744, 720, 744, 720, 744});
    d.SetTimeCycleType(tcDayly);
    d.SetTimeCycle(SeriesOf({{0.0, 1}, {0.5, 3}}));
    TTimeValue& s = d.CalcDemandSpecified();
    d.UpdateCalcDemandSpecified(false, false, s);
    // The weights 1 and 3 average 2, so the even 1 MW becomes 0.5 MW before noon and 1.5 MW after
    // it. The profile moves energy within the day without adding any.
    EXPECT_NEAR(s.SumValue(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)), d.Demand(), 1e-3);
    EXPECT_NEAR(s.Value(EncodeDateTime(2024, 4, 2, 13, 0, 0, 0)) / s.Value(EncodeDateTime(2024, 4, 2, 1, 0, 0, 0)), 3,
                1e-9);
}

// --- the demands object --------------------------------------------------------------------------------------

TEST_F(DemandProject, LookupsByCarrierPositionAndSymbol)
{
    // The order of adding gives the positions used below: Office 0, Cold 1, Shop 2 overall, while
    // within the heat carrier Shop is number 1.
    TSitesAlt a = AddHeatAlternative();
    AddCarrier(a, "Cooling", 102);
    TDemandData& h1 = AddDemand(a, "Office");
    TDemandData& cold = AddDemand(a, "Cold", 102);
    TDemandData& h2 = AddDemand(a, "Shop");
    TDemandCalc& calc = DemandsOf(a);
    EXPECT_EQ(calc.GetDemandCount(100), 2);
    EXPECT_EQ(calc.GetData(100, 1), &h2);
    EXPECT_EQ(calc.GetData(102, 0), &cold);
    // A position past the carrier's last demand gives null, whereas GetDemandData with an absolute
    // position throws.
    EXPECT_EQ(calc.GetData(102, 1), nullptr);
    EXPECT_EQ(calc.GetDemandBySymbol("hd2"), &h2);
    // The lookup with a carrier respects case, so "hd2" misses HD2 here although the lookup
    // without a carrier finds it.
    EXPECT_EQ(calc.GetDemandByTypeAndSymbol(100, "hd2"), nullptr);
    // Surrounding blanks and case are ignored when a name is looked up.
    EXPECT_EQ(calc.DataNameToID("  office "), h1.UniqueID());
    // The id belongs to a heat demand, so under the cooling carrier it has no name and "0" is
    // returned.
    EXPECT_EQ(calc.IDtoDataName(h1.UniqueID(), 102), "0");
    EXPECT_EQ(calc.UIDToNdxDemandAbs(h2.UniqueID()), 2);
    EXPECT_THROW(calc.GetDemandData(3), EListError);

    // A known id makes the generated function name predictable: MW and the id as eight hexadecimal
    // digits.
    h1.SetUniqueID(0xABC);
    TObjectStringList sl;
    calc.DemandNamesAllWithID(sl);
    EXPECT_EQ(sl.Strings.first(), "Office: MW00000ABC(_)");
    // Emptied so that the last entry read below is sure to come from the second list.
    sl.Clear();
    calc.DemandNamesWithSymbols(sl);
    EXPECT_EQ(sl.Strings.last(), "Shop: HD2(_)");

    calc.FillMetaInformation();
    // Three demands but two kinds: each kind is listed once.
    EXPECT_EQ(a.Pid->ProjMetaInfo().Data.DemandTypes, QStringList({"Heat demand", "Cooling demand"}));
}

TEST_F(DemandProject, MonthlyResultsWrapWhileNotEveryDemandCoversThePeriod)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    TDemandCalc& calc = DemandsOf(a);
    // Two years of months, so month 13 is the second month of the second year.
    calc.InitializeResultArrays(24);
    calc.SetMDemand(1, 100, 0, 0, -1, 5);
    calc.SetMDemand(13, 100, 0, 0, -1, 8);
    // Month 13 falls back to 13 - 12 = 1 and gives 5, although 8 was stored for it.
    EXPECT_DOUBLE_EQ(calc.GetMDemand(13, 100, 0, -1, -1), 5);
    EXPECT_DOUBLE_EQ(calc.GetMDemand(13, 100, -1, -1, 0), 5);
    // With its single demand covering the period, the stored month 13 is read itself.
    d.SetFullPeriodCalculated(true);
    EXPECT_DOUBLE_EQ(calc.GetMDemand(13, 100, 0, -1, -1), 8);
    // Year 1 sums the months from 12 to 23, of which month 13 alone holds a value.
    EXPECT_DOUBLE_EQ(calc.GetADemand(1, 100, -1, -1, -1), 8);
    EXPECT_DOUBLE_EQ(calc.GetMDemand(1, 100, 1, -1, -1), 0);
    calc.SetMDemandPeak(14, 100, 0, 3);
    // Month 14 lies in year 1, so its peak is that year's peak.
    EXPECT_DOUBLE_EQ(calc.GetADemandPeak(1, 100, 0), 3);
}

TEST_F(DemandProject, ValuesBySiteMarketAndTradingMode)
{
    TSitesAlt a = AddHeatAlternative();
    TSitedata& second = AddSite(a, "Second");
    TDemandData& d1 = AddDemand(a, "Office");
    TDemandData& d2 = AddDemand(a, "Shop");
    for (TDemandData* d : {&d1, &d2}) {
        d->SetShowAsTimeSeries(true);
        d->SetDemandInputType(ditTimeSeries);
        d->SetWeatherDependend(false);
    }
    d1.SetDemands(SeriesOf({{EncodeDate(2024, 1, 1), 2}, {EncodeDate(2024, 6, 1), 3}}));
    d2.SetDemands(SeriesOf({{EncodeDate(2024, 1, 1), 5}}));
    // The first demand stays on the first site, so the two can be told apart by site and by
    // market.
    d2.SetSiteID(second.UniqueID());
    d2.SetMarketID(42);
    TDemandCalc& calc = DemandsOf(a);
    // The sums below read the collated series, so this must come after the inputs are set.
    calc.CollateDemands(-2);
    const TDateTime march = EncodeDate(2024, 3, 1);
    // Site 0 and market 0 mean no restriction: 2 + 5.
    EXPECT_DOUBLE_EQ(calc.DemandInBasePU(100, -1, march, 0, 0), 7);
    EXPECT_DOUBLE_EQ(calc.DemandInBasePU(100, -1, march, second.UniqueID(), 0), 5);
    EXPECT_DOUBLE_EQ(calc.DemandInBasePU(100, -1, march, 0, 41), 2);  // d1 has no market: counts everywhere
    EXPECT_DOUBLE_EQ(calc.DemandInBasePU(100, -1, march, 0, 42), 7);
    // Two demands take the positions 0 and 1; position 2 gives zero rather than an error.
    EXPECT_DOUBLE_EQ(calc.DemandInBasePU(100, 2, march, 0, 0), 0);
    // The third argument is a site position here, not an id: site 1 has 5 MW for 24 hours, 120
    // MWh.
    EXPECT_DOUBLE_EQ(calc.DemandInBaseEU(100, -1, 1, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2)), 120);
    // Demand 0 is on the other site, so nothing remains.
    EXPECT_DOUBLE_EQ(calc.DemandInBaseEU(100, 0, 1, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2)), 0);
    EXPECT_DOUBLE_EQ(calc.DemandInBaseEU(100, -1, -2, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2)), 0);
    // From 1 June the first demand rises to 3, and 3 + 5 = 8 is the peak of the sum.
    EXPECT_DOUBLE_EQ(calc.MaxDemandInBasePU(100, -1, 0, EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 1)), 8);
    // Without any cooling demand the minimum is 0 and not the start value of a search.
    EXPECT_DOUBLE_EQ(calc.MinDemandInBasePU(102, -1, 0, EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1)), 0);
    EXPECT_DOUBLE_EQ(calc.MinDemandInBasePU(100, -1, 0, EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 1)), 7);

    // Per-site totals, and the total of all sites.
    const TTimeValue* site1 = calc.GetACalcDemandSiteTimeSeries(100, 0, 1);
    const TTimeValue* all = calc.GetACalcDemandSiteTimeSeries(100, 0, -1);
    ASSERT_TRUE(site1 && all);
    EXPECT_DOUBLE_EQ(site1->Value(march), 5);
    EXPECT_DOUBLE_EQ(all->Value(EncodeDate(2024, 7, 1)), 8);
    // -1 asks for the total of all sites; other negative positions have no series.
    EXPECT_EQ(calc.GetACalcDemandSiteTimeSeries(100, 0, -2), nullptr);

    TTimeValueAr dc;
    calc.DurationCurve(100, EncodeDate(2024, 5, 31), EncodeDate(2024, 6, 1), dc, 0);
    // One day gives 24 hourly points. A window of a single hour gives an empty curve.
    ASSERT_EQ(dc.size(), 24u);
    EXPECT_DOUBLE_EQ(dc.front().Value, 7);
    EXPECT_DOUBLE_EQ(dc.front().Time, 1.0);
    calc.DurationCurve(100, EncodeDate(2024, 5, 31), IncHour(EncodeDate(2024, 5, 31), 1), dc, 0);
    EXPECT_TRUE(dc.empty());

    // The trading module reads the window series, of traded demands only.
    Settings()->MainApplication = maKaloriMARKT;
    d1.TradeEnabled = false;
    // Trading mode reads the window filled here. The series is the same for both checks, so the
    // change from 0 to 2 comes from TradeEnabled alone.
    d1.UpdateInternal(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    EXPECT_DOUBLE_EQ(calc.DemandInBasePU(100, 0, march, 0, 0), 0);
    d1.TradeEnabled = true;
    EXPECT_DOUBLE_EQ(calc.DemandInBasePU(100, 0, march, 0, 0), 2);
    // The setting belongs to the running program, not to this project, and has to be put back for
    // the tests that follow.
    Settings()->MainApplication = maKaloriMax;
}

TEST_F(DemandProject, ElectricityDemandsFollowTheirMarketsPriorityGroups)
{
    TSitesAlt a = AddHeatAlternative();
    AddCarrier(a, "Electricity", 103);
    TDemandData& d = AddDemand(a, "Plant", 103);
    d.SetShowAsTimeSeries(true);
    d.SetDemandInputType(ditTimeSeries);
    d.SetDemands(SeriesOf({{EncodeDate(2024, 1, 1), 2}}));
    d.SetMarketID(42);
    // Splits January into 14 days in priority group 0 and 17 days in group 1.
    const TDateTime change = EncodeDate(2024, 1, 15);
    TSitesServices& svc = SitesServices();
    svc.MarketUidToIndex = [](uint32_t Id) { return Id == 42 ? 0 : -1; };
    svc.MarketPriorityGroupCount = [](int32_t) { return 2; };
    svc.MarketPriorityGroupNdx = [change](int32_t, TDateTime T) { return T < change ? 0 : 1; };
    svc.MarketChangeTimes = [change](TDateTime S, TDateTime E, std::vector<TDateTime>& CT, int32_t) {
        // A change on the bounds of the window splits nothing, so just those strictly inside are
        // reported.
        if (change > S && change < E) CT.push_back(change);
    };
    TDemandCalc& calc = DemandsOf(a);
    calc.CollateDemands(-1);
    const TDateTime jan = EncodeDate(2024, 1, 1), feb = EncodeDate(2024, 2, 1);
    // 2 MW over 14 days is 672 MWh and over 17 days 816 MWh; group -1 takes both, 1488 MWh.
    EXPECT_DOUBLE_EQ(calc.DemandPrioInBaseEU(103, 0, 0, -1, jan, feb), 2 * 14 * 24);
    EXPECT_DOUBLE_EQ(calc.DemandPrioInBaseEU(103, 0, 1, -1, jan, feb), 2 * 17 * 24);
    EXPECT_DOUBLE_EQ(calc.DemandPrioInBaseEU(103, 0, -1, -1, jan, feb), 2 * 31 * 24);
    EXPECT_EQ(calc.GetElecMarketID(), 42u);
    calc.InitializeResultArrays(12);
    calc.SetMDemand(0, 103, 0, 0, -1, 10);
    calc.SetMDemand(0, 103, 0, 1, -1, 5);
    // Group -1 adds up the stored groups, 10 + 5.
    EXPECT_DOUBLE_EQ(calc.GetMDemand(0, 103, 0, -1, -1), 15);
    EXPECT_DOUBLE_EQ(calc.GetMDemand(0, 103, 0, 1, -1), 5);
}

TEST_F(DemandProject, CollationCutsYearsExtendedByTheProjectsDays)
{
    // Two planning years over one specified year, so the second year has to repeat the first.
    TSitesAlt a = AddHeatAlternative(EncodeDate(2024, 1, 1), EncodeDate(2026, 1, 1));
    a.Pid->SetExtendTSDays(2);
    TDemandData& d = AddDemand(a, "Office");
    SetMonthly(d, EncodeDate(2024, 1, 1), {744, 696, 744, 720, 744, 720, 744, 744, 720, 744, 720, 1488});
    TDemandCalc& calc = DemandsOf(a);
    calc.CollateDemands(-1);
    ASSERT_EQ(d.CalcDemandYearCount(), 2);
    const TTimeValue* y0 = calc.GetACalcDemandData(0, 0);
    const TTimeValue* y1 = calc.GetACalcDemandData(1, 0);
    ASSERT_TRUE(y0 && y1);
    // Each yearly series starts two days before its year and runs two days past it. The series
    // overlap around the turn, and a reader must pick the year by the time asked for.
    EXPECT_EQ(y0->Times().front(), EncodeDate(2023, 12, 30));
    EXPECT_EQ(y1->Times().front(), EncodeDate(2024, 12, 30));
    EXPECT_GE(y0->Times().back(), EncodeDate(2025, 1, 2) - 1e-6);
    // The repeated year: December 2024 at 2 MW read from year 0, January 2025 from year 1.
    EXPECT_DOUBLE_EQ(calc.DemandInBasePU(100, 0, EncodeDate(2024, 12, 31), 0, 0), 2);
    EXPECT_DOUBLE_EQ(calc.DemandInBasePU(100, 0, EncodeDate(2025, 1, 1), 0, 0), 1);
    // December's mean holds the 10 ms closing point of the specified year.
    EXPECT_NEAR(d.MTSMean()[11], 2, 1e-8);
    // Month 12 is January 2025, the first month of the repeated year.
    EXPECT_DOUBLE_EQ(d.MTSMean()[12], 1);
    EXPECT_DOUBLE_EQ(d.DemandValue(0), 1);
    EXPECT_GT(d.ACalcTSLastUpdatedDt, 0);
}

// A period's steps at once (the engine model's demands): DemandInBasePU at every step,
// to the bit, across the turn of a year read with the project's extra days, by site and
// in trading mode; a series changed between two runs is read anew.
TEST_F(DemandProject, StepsAtOnceGiveEveryStepsSumAcrossTheExtendedYearsTurn)
{
    TSitesAlt a = AddHeatAlternative(EncodeDate(2024, 1, 1), EncodeDate(2026, 1, 1));
    a.Pid->SetExtendTSDays(2);
    TSitedata& second = AddSite(a, "Second");
    // The structured binding yields pointers; the references made below give them names the later
    // code can use.
    auto [officeItem, shopItem] = AddOfficeAndShop(
        a, {{EncodeDate(2024, 1, 1), 0.1}, {EncodeDate(2024, 1, 5), 0.4}, {EncodeDate(2024, 12, 31) + 0.5, 0.7}});
    TDemandData& office = *officeItem;
    TDemandData& shop = *shopItem;
    shop.SetSiteID(second.UniqueID());
    TDemandCalc& calc = DemandsOf(a);
    calc.CollateDemands(-1);
    // Hourly from 29 December 2024 to 7 January 2025, one step before the start as well.
    std::vector<TDateTime> times;
    // The offset of -1 puts 23:00 on 28 December first, so day d at hour h has index d * 24 + h +
    // 1, and the last entry is midnight on 7 January.
    for (int32_t i = 0; i < 9 * 24 + 2; ++i)
        times.push_back(IncSecond(EncodeDate(2024, 12, 29), int64_t(i - 1) * 3600));
    const auto check = [&](uint32_t Site, const char* What) {
        // Prefilled with -1, a value no demand here can have, so a step that is not written shows
        // up.
        std::vector<double> got(times.size(), -1.0);
        calc.DemandsInBasePU(100, Site, times, got);
        // Exact comparison on purpose: the fast path must add in a way that gives the same bits as
        // the single look-up.
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(got[i], calc.DemandInBasePU(100, -1, times[i], Site, 0)) << What << " step " << i;
        return got;
    };
    // Each demand (and -1 all, -2 and 2 none) at all steps at once, and its peak and
    // minimum over windows inside a year and across its turn, against the same look-ups
    // at every time the demand changes.
    const auto checkEach = [&](const char* What) {
        for (int32_t ndx : {-2, -1, 0, 1, 2}) {
            std::vector<double> got(times.size(), -1.0);
            calc.DemandInBasePUAt(100, ndx, times, got);
            for (size_t i = 0; i < times.size(); ++i)
                EXPECT_EQ(got[i], calc.DemandInBasePU(100, ndx, times[i], 0, 0)) << What << " demand " << ndx << " step " << i;
            for (auto [from, to] : {std::pair{EncodeDate(2024, 12, 29), EncodeDate(2025, 1, 7)},
                                    std::pair{EncodeDate(2024, 12, 1), EncodeDate(2024, 12, 31) + 0.25},
                                    std::pair{EncodeDate(2025, 1, 2), EncodeDate(2025, 1, 9)}}) {
                for (uint32_t site : {0u, second.UniqueID()}) {
                    TDateTimeAr ct;
                    // A single demand changes at the points of its own series; for the others the
                    // carrier's combined change times are taken.
                    if (ndx == 0 || ndx == 1) {
                        auto* ext = dynamic_cast<TExtCondCalc*>(a.Main->RootDataRegister().GetFromId(ridExtCondCalc));
                        // The yearly series is chosen by the start of the window, and year 0
                        // serves when there are no external conditions.
                        const TTimeValue* s = calc.GetData(100, ndx)->GetACalcDemandData(ext ? ext->YearNdx(from) : 0);
                        if (s) s->ChangeTimes(from, to, ct);
                    } else {
                        calc.ChangeTimes(100, from, to, ct);
                    }
                    // The start value for the minimum is larger than any demand, so that the first
                    // look-up replaces it.
                    double max = 0, min = 1.7e300;
                    for (TDateTime t : ct) {
                        max = std::max(max, calc.DemandInBasePU(100, ndx, t, site, 0));
                        min = std::min(min, calc.DemandInBasePU(100, ndx, t, site, 0));
                    }
                    // Positions -2 and 2 match no demand, so both extremes are expected as 0.
                    if (ndx < -1 || ndx > 1) max = min = 0;
                    EXPECT_EQ(calc.MaxDemandInBasePU(100, ndx, site, from, to), max) << What << " demand " << ndx;
                    // A minimum still at its start value means there was no change time to look
                    // at, for which 0 is expected.
                    EXPECT_EQ(calc.MinDemandInBasePU(100, ndx, site, from, to), std::fabs(min - 1.7e300) < 1000 ? 0 : min)
                        << What << " demand " << ndx;
                }
            }
        }
    };
    checkEach("first");
    // The office over the turn: 2 MW in December 2024, 1 MW in January of the repeated year.
    EXPECT_DOUBLE_EQ(calc.MaxDemandInBasePU(100, 0, 0, EncodeDate(2024, 12, 29), EncodeDate(2025, 1, 7)), 2);
    EXPECT_DOUBLE_EQ(calc.MinDemandInBasePU(100, 0, 0, EncodeDate(2024, 12, 29), EncodeDate(2025, 1, 7)), 1);
    EXPECT_DOUBLE_EQ(calc.MaxDemandInBasePU(100, 1, 0, EncodeDate(2024, 12, 29), EncodeDate(2025, 1, 7)), 0.7);
    const std::vector<double> all = check(0, "all sites");
    // December 2024 at 2 MW from year 0, January 2025 at 1 MW from year 1; the shop adds
    // 0.4 MW, then 0.7 MW from noon on 31 December; year 1 repeats 2024: 0.1, from
    // 5 January 0.4.
    EXPECT_DOUBLE_EQ(all[2], 2.4);
    // Index 61 is noon on 31 December, the very step where the shop goes from 0.4 to 0.7: 2 + 0.7.
    EXPECT_DOUBLE_EQ(all[2 * 24 + 13], 2.7);
    // Midnight on 2 January: 1 MW from the office and 0.1 from the shop.
    EXPECT_DOUBLE_EQ(all[4 * 24 + 1], 1.1);
    EXPECT_DOUBLE_EQ(all[8 * 24 + 1], 1.4);
    const std::vector<double> first = check(SitesOf(a).SiteNdxToUID(0), "first site");
    // The same step without the shop, which stands on the second site.
    EXPECT_DOUBLE_EQ(first[4 * 24 + 1], 1);
    check(second.UniqueID(), "second site");
    check(12345, "no such site");
    std::vector<double> none(3, -1.0);
    calc.DemandsInBasePU(999, 0, std::span<const TDateTime>(times.data(), 3), none);
    // An unknown carrier still overwrites every step, with 0.
    EXPECT_EQ(none, std::vector<double>(3, 0.0));

    // The shop's series changed and collated again before the next run.
    shop.SetDemands(SeriesOf({{EncodeDate(2024, 1, 1), 0.3}}));
    // The steps read the collated series, so the changed input takes effect with this call.
    calc.CollateDemands(-1);
    // Noon on 31 December is now 2 + 0.3, without the former rise to 0.7.
    EXPECT_DOUBLE_EQ(check(0, "changed")[2 * 24 + 13], 2.3);
    EXPECT_DOUBLE_EQ(check(0, "changed")[8 * 24 + 1], 1.3);
    checkEach("changed");

    Settings()->MainApplication = maKaloriMARKT;
    // Trading reads window series, which must cover the times and windows checked, on both sides
    // of the turn.
    office.UpdateInternal(EncodeDate(2024, 12, 1), EncodeDate(2025, 2, 1));
    shop.UpdateInternal(EncodeDate(2024, 12, 1), EncodeDate(2025, 2, 1));
    check(0, "trading");
    checkEach("trading");
    Settings()->MainApplication = maKaloriMax;
}

// Without extra days a time is its own shifted time: the steps at once read each year's
// series to the turn of the year, also where the times step back into the year before.
TEST_F(DemandProject, StepsAtOnceWithoutExtraDaysReadEachTimesYear)
{
    TSitesAlt a = AddHeatAlternative(EncodeDate(2024, 1, 1), EncodeDate(2026, 1, 1));
    AddOfficeAndShop(a, {{EncodeDate(2024, 1, 1), 0.1}, {EncodeDate(2024, 12, 31) + 0.5, 0.7}});
    TDemandCalc& calc = DemandsOf(a);
    calc.CollateDemands(-1);
    std::vector<TDateTime> times;
    // Hourly from midnight on 30 December, so index 24 + 13 is 13:00 on the 31st and 2 * 24 + 1 is
    // 01:00 on 1 January.
    for (int32_t i = 0; i < 3 * 24; ++i) times.push_back(IncSecond(EncodeDate(2024, 12, 30), int64_t(i) * 3600));
    // Jumps back to 18:00 on 31 December after the January steps, then forward again, to a time
    // before every series and on to March. A reader that only moves ahead from year to year would
    // fail here.
    times.insert(times.end(), {EncodeDate(2024, 12, 31) + 0.75, EncodeDate(2025, 1, 1), 0.0, EncodeDate(2025, 3, 1)});
    for (int32_t ndx : {-1, 0, 1}) {
        std::vector<double> got(times.size(), -1.0);
        calc.DemandInBasePUAt(100, ndx, times, got);
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(got[i], calc.DemandInBasePU(100, ndx, times[i], 0, 0)) << "demand " << ndx << " time " << i;
    }
    std::vector<double> all(times.size(), -1.0);
    calc.DemandsInBasePU(100, 0, times, all);
    for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(all[i], calc.DemandInBasePU(100, -1, times[i], 0, 0)) << i;
    // December 2024 from year 0 (2 MW and the shop's 0.7 from noon on the 31st), January
    // 2025 from year 1 (1 MW and the repeated 0.1), and back in December.
    EXPECT_DOUBLE_EQ(all[24 + 13], 2.7);
    EXPECT_DOUBLE_EQ(all[2 * 24 + 1], 1.1);
    // The first appended time, back in 2024: 2 + 0.7, read from year 0 after year 1 had been in
    // use.
    EXPECT_DOUBLE_EQ(all[3 * 24], 2.7);
    EXPECT_DOUBLE_EQ(all[3 * 24 + 1], 1.1);
}

TEST_F(DemandProject, NegativeValuesBlockTheRunUntilTheSeriesIsMended)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    d.SetWeatherDependend(false);
    d.SetShowAsTimeSeries(true);
    d.SetDemandInputType(ditTimeSeries);
    d.SetDemands(SeriesOf({{EncodeDate(2024, 1, 1), 2}, {EncodeDate(2024, 3, 1), -1}}));
    TDemandCalc& calc = DemandsOf(a);
    calc.CollateDemands(-1);
    // Collation leaves the lowest negative value on the demand, where the status check finds it.
    EXPECT_DOUBLE_EQ(d.DemandMinValue, -1);
    EXPECT_EQ(d.GetStatus(), stError);
    // Mended: the next collation runs and clears the finding.
    d.SetDemands(SeriesOf({{EncodeDate(2024, 1, 1), 2}, {EncodeDate(2024, 3, 1), 1}}));
    calc.CollateDemands(-1);
    // Back to 0 and not to the new minimum of 1: the field holds a finding, and 0 means there is
    // none.
    EXPECT_DOUBLE_EQ(d.DemandMinValue, 0);
    EXPECT_EQ(d.GetStatus(), stOk) << d.ErrorList().join("|").toStdString();
    EXPECT_DOUBLE_EQ(calc.DemandInBasePU(100, 0, EncodeDate(2024, 4, 1), 0, 0), 1);
}

TEST_F(DemandProject, SymbolsAndNamesAreFormulaFunctionsAndConstants)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    d.SetWeatherDependend(false);
    d.SetShowAsTimeSeries(true);
    d.SetDemandInputType(ditTimeSeries);
    d.SetDemands(SeriesOf({{EncodeDate(2024, 1, 1), 2.5}}));
    TDemandCalc& calc = DemandsOf(a);
    calc.CollateDemands(-1);
    TKXArtExpression e;
    // Registers the symbol as a function of time and the demand's name as a constant holding its
    // unique id.
    calc.SetupFormulars2(e);
    EXPECT_DOUBLE_EQ(e.ComputeStrN(EncodeDate(2024, 5, 1), "HD1(_)"), 2.5);
    // Names are found without regard to case: the demand is called "Office".
    EXPECT_DOUBLE_EQ(e.ComputeStrN(EncodeDate(2024, 5, 1), "OFFICE"), double(d.UniqueID()));
    // A second registration of the same names is recorded on the demand.
    calc.SetupFormulars2(e);
    EXPECT_FALSE(d.NameOrSymbolError.isEmpty());
}

TEST_F(DemandProject, HooksOfTheDocumentAndTheExternalConditionsReachTheDemands)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Office");
    d.SetWeatherDependend(false);
    d.SetShowAsTimeSeries(true);
    d.SetDemandInputType(ditTimeSeries);
    d.SetDemandDeveloping(true);
    d.SetDemands(SeriesOf({{EncodeDate(2023, 11, 20), 4}}));
    ASSERT_TRUE(ExtCondServices().FirstDemandDate && ExtCondServices().CollateDemands);
    // The first point is 20 November 2023; the date is taken back to the start of its month.
    EXPECT_EQ(ExtCondServices().FirstDemandDate(), EncodeDate(2023, 11, 1));
    // Switched off again before collating, because a developing demand without an index has an
    // error status.
    d.SetDemandDeveloping(false);
    ASSERT_TRUE(NeighbourServices().CollateDemand);
    NeighbourServices().CollateDemand(d.UniqueID());
    // The single point from November 2023 still holds in February 2024.
    EXPECT_DOUBLE_EQ(d.DemandValue(EncodeDate(2024, 2, 1)), 4);
}

// --- end to end -------------------------------------------------------------------------------------------------

TEST_F(DemandProject, ConstantTwoMegawattsOver2024GiveTheMonthAndYearEnergies)
{
    TSitesAlt a = AddHeatAlternative();
    TDemandData& d = AddDemand(a, "Town");
    std::vector<float> months;
    // 2 MW over the hours of each month, 2 * 24 * 31 = 1488 for January. Whole numbers of this
    // size are exact in a float.
    for (int m = 1; m <= 12; ++m) months.push_back(float(2 * 24 * DaysInAMonth(2024, m)));
    SetMonthly(d, EncodeDate(2024, 1, 1), months);
    a.Refresh();
    // Takes the demands object of the current alternative, which is the one just added.
    TDemandCalc* calc = GetDemandCalc();
    ASSERT_NE(calc, nullptr);
    // What a run does first: the series, then the demands and their totals.
    ASSERT_TRUE(KVMainHooks().PrepareCalculation);
    // Goes through the document's hook instead of calling CollateDemands, so the wiring is checked
    // along with the sums.
    KVMainHooks().PrepareCalculation();
    EXPECT_DOUBLE_EQ(calc->DemandInBaseEU(100, -1, -1, EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 1)), 1488);
    // 2 MW over the 8784 hours of the leap year.
    EXPECT_DOUBLE_EQ(calc->DemandInBaseEU(100, -1, -1, EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)), 17568);
    EXPECT_DOUBLE_EQ(calc->DemandInBaseEU(100, 0, 0, EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)), 17568);
    const TTimeValue* total = calc->GetACalcDemandSiteTimeSeries(100, 0, -1);
    ASSERT_NE(total, nullptr);
    // The closing point repeats the January value, and that is 2 MW as in December, so it leaves
    // the total unchanged.
    EXPECT_NEAR(total->SumValue(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)), 17568, 1e-6);
    EXPECT_DOUBLE_EQ(calc->_DemandPeak(100, -1, EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)), 2);
}

// --- legacy items -----------------------------------------------------------------------------------------------

TEST_F(DemandProject, OldHeatDemandNodeLoadsWithEveryKey)
{
    TSitesAlt a = AddHeatAlternative();
    TKVSubData& group = AddItemNode(a, ridDemandCalc, "TKVDataGroup", "Old");
    auto& node = static_cast<TKVSubData&>(group.SubData().AddItem());
    // The node's kind, not a class name, chooses the class here, as old project files have it.
    node.SetDataType(kdHeatDemand);
    auto* old = dynamic_cast<THeatDemand*>(node.BaseData());
    ASSERT_NE(old, nullptr);
    // Inside a group the node has no base id of its own; the node without a parent at the end gets
    // -200.
    EXPECT_EQ(node.BaseID(), -1);
    // Fills the presets. The values that are not overwritten below must come back from the stream
    // as they are now.
    old->Initialize(0);
    EXPECT_FLOAT_EQ(old->PartDegDayDist(), 60);
    EXPECT_FLOAT_EQ(old->RefTemp(), 17);
    EXPECT_TRUE(old->DayNightVariations().Changed());
    old->SetHeatEnergyUnit(heGJ);
    old->SetHDName("Town");
    old->SetAnnualHeatDemand(1234.5);
    old->SetStartSeason(EncodeDate(2000, 10, 1));
    old->SetEndSeason(EncodeDate(2001, 4, 30));
    old->DayNightVariations().SetMorning(EncodeTime(7, 0, 0, 0));
    TSingleAr high(12);
    high.Fill(1.5f);
    old->DayNightVariations().SetHighValues(high);
    old->SetShowAsTimeSeries(true);
    old->SetDemands(SeriesOf({{EncodeDate(2000, 1, 1), 3}}));
    // The node of the old kind as a project file holds it, read back into a new tree.
    TKVSubData loaded;
    // The whole group is streamed, not the item, so reading has to create the child from its
    // stored kind.
    ReadStreamedInto(StreamedBytes(group), loaded);
    ASSERT_EQ(loaded.SubData().Count(), 1);
    // Asserted first, since the static_cast in the next line would not notice another class.
    ASSERT_NE(dynamic_cast<THeatDemand*>(loaded.SubData().Items(0).BaseData()), nullptr);
    THeatDemand& back = *static_cast<THeatDemand*>(loaded.SubData().Items(0).BaseData());
    EXPECT_EQ(back.HeatEnergyUnit(), heGJ);
    EXPECT_EQ(back.HDType(), hdtAnnual);
    EXPECT_EQ(back.HDName(), "Town");
    EXPECT_DOUBLE_EQ(back.AnnualHeatDemand(), 1234.5);
    EXPECT_FLOAT_EQ(back.PartDegDayDist(), 60);
    EXPECT_EQ(back.StartSeason(), EncodeDate(2000, 10, 1));
    EXPECT_EQ(back.EndSeason(), EncodeDate(2001, 4, 30));
    EXPECT_FLOAT_EQ(back.RefTemp(), 17);
    EXPECT_EQ(back.DayNightVariations().Morning(), EncodeTime(7, 0, 0, 0));
    // Never set in this test: the preset evening travels beside the changed morning.
    EXPECT_EQ(back.DayNightVariations().Evening(), EncodeTime(21, 0, 0, 0));
    // The last of the twelve filled values; the low values keep their preset of 1.
    EXPECT_FLOAT_EQ(back.DayNightVariations().HighValues()[11], 1.5f);
    EXPECT_FLOAT_EQ(back.DayNightVariations().LowValues()[0], 1.0f);
    EXPECT_EQ(back.Demands().Count(), 1);
    EXPECT_EQ(back.GetStatus(), stOk);
    EXPECT_EQ(THeatDemand::HDTypeName(hdtAnnual), "Annual heat demand");

    // The old items take no part in calculations.
    a.Refresh();
    // The group with the old item hangs under the demands object and still adds nothing to its
    // count.
    EXPECT_EQ(DemandsOf(a).DataCountD(), 0);
    TKVSubData root;
    root.SetDataType(kdElecDemand);
    EXPECT_EQ(root.BaseID(), -200);
    EXPECT_EQ(root.FormClassName, "TDemandBaseForm");
}

TEST_F(DemandProject, OldElectricityDemandCopiesItsSeriesAlways)
{
    TElecDemand src, dst;
    src.SetDemands(SeriesOf({{EncodeDate(2000, 1, 1), 3}, {EncodeDate(2000, 2, 1), 4}}));
    src.SetPeriodDemand(12);
    // Changes the last weekday alone; the other days keep their preset weight of 1.
    src.WeekVar().SetItem(6, 0.5f);
    // Makes sure the display flag is off, the state in which the series must still be copied.
    ASSERT_FALSE(src.ShowAsTimeSeries());
    dst.Assign(src);
    EXPECT_EQ(dst.Demands().Count(), 2);
    EXPECT_DOUBLE_EQ(dst.PeriodDemand(), 12);
    EXPECT_FLOAT_EQ(dst.WeekVar()[6], 0.5f);
    EXPECT_FLOAT_EQ(dst.WeekVar()[0], 1.0f);
    // This kind has no display name, and the answer is an empty text.
    EXPECT_EQ(TElecDemand::EDTypeName(edtDayVar), "");
}

}  // namespace kx::test
