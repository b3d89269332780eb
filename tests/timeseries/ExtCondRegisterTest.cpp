// The register of series and indexes of the external-conditions object: the refresh
// from the data tree, the lookups with their failure values, the lists of the windows,
// unique symbols across alternatives, the provider merge and the rename of series.
#include "tests/timeseries/ExtCondCalcFixture.h"

using namespace kx;
using namespace kx::test;

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// Adds nothing to the project fixture beyond a name for these tests. Changes to the tree reach the
// register by way of Refresh, which is why it follows the AddSeries and AddIndex calls.
class ExtCondRegister : public ExtCondProject {};

TEST_F(ExtCondRegister, AnEmptyTreeGivesAnEmptyRegister)
{
    // With or without the groups, the lookups must fail in the same quiet way: null for objects,
    // -1 for positions, 0 for ids and values, and the text 0 for the symbol of an unknown id.
    for (bool groups : {false, true}) {
        TAlt a = AddAlternative(groups);
        Refresh(a);
        TExtCondCalc& c = a.Calc();
        EXPECT_EQ(c.GetWeatherCount(), 0);
        EXPECT_EQ(c.GetWeather(0), nullptr);
        EXPECT_EQ(c.GetWeather(-1), nullptr);
        EXPECT_EQ(c.UIDToNdxWeather(1), -1);
        EXPECT_EQ(c.GetWeatherUID(1), nullptr);
        EXPECT_EQ(c.GetWeatherBySymbol("T"), nullptr);
        EXPECT_EQ(c.WeatherSymbolToUid("T"), 0u);
        EXPECT_EQ(c.WeatherUidToSymbol(1), QStringLiteral("0"));
        EXPECT_TRUE(c.WeatherUIDToDataName(1).isEmpty());
        EXPECT_EQ(c.GetACalcWeatherData(0, 0), nullptr);
        EXPECT_EQ(c.IndexCount(), 0);
        EXPECT_EQ(c.GetIndexData(0), nullptr);
        EXPECT_EQ(c.GetIndexDataUID(1), nullptr);
        EXPECT_EQ(c.UIDToNdxIndex(1), -1);
        EXPECT_EQ(c.IndexUidToSymbol(1), QStringLiteral("0"));
        EXPECT_EQ(c.IndexValue(1, D(2024, 1, 1)), 0);
        EXPECT_FALSE(c.GetNeedsFullPeriodCalculation());
        TObjectStringList names;
        // The stale entry shows that WeatherNames clears the list first; with no series it then
        // puts in a placeholder with id 0.
        names.Add("stale", 7);
        c.WeatherNames(names);
        EXPECT_EQ(names.Strings, QStringList{"(No time series attached)"});
        EXPECT_EQ(names.Objects, QList<quintptr>{0});
        EXPECT_EQ(c.GetTimeSeriesSubData() != nullptr, groups);
    }
}

TEST_F(ExtCondRegister, SeriesOfSubGroupsAndBothGroupsInTreeOrder)
{
    TAlt a = AddAlternative();
    TExtCondWeather& outside = AddSeries(*a.Series, "Outside", "TAMB");
    TKVSubData& group = AddNode(*a.Series, "TKVDataGroup", "Prices");
    TExtCondWeather& spot = AddSeries(group, "Spot", "SPOT");
    TKVSubData& inner = AddNode(group, "TKVDataGroup", "Old");
    TExtCondWeather& old = AddSeries(inner, "Old spot", "OLD");
    AddNode(*a.Series, "TKVBaseData", "Not a series");
    TExtCondWeather& fn = AddSeries(*a.Functions, "Doubled", "Fu");
    fn.SetWeatherDataType(wdtTSFunctions);
    Refresh(a);
    TExtCondCalc& c = a.Calc();
    // The series group is walked depth first, then the functions group, which gives the positions
    // 0 to 3. The TKVBaseData node is passed over because it holds no series.
    ASSERT_EQ(c.GetWeatherCount(), 4);
    EXPECT_EQ(c.GetWeather(0), &outside);
    EXPECT_EQ(c.GetWeather(1), &spot);
    EXPECT_EQ(c.GetWeather(2), &old);
    EXPECT_EQ(c.GetWeather(3), &fn);
    EXPECT_EQ(c.GetWeatherFunctionsCount(), 1);
    EXPECT_EQ(c.UIDToNdxWeather(old.UniqueID()), 2);
    EXPECT_EQ(c.WeatherName(1), QStringLiteral("Spot"));
    EXPECT_EQ(c.GetWeatherSymbol(3), QStringLiteral("Fu"));
    EXPECT_EQ(c.WeatherDataNameToUid("OUTSIDE"), outside.UniqueID());
    EXPECT_EQ(c.WeatherUIDToDataName(spot.UniqueID()), QStringLiteral("Spot"));

    // Deleting a series shows only after the next refresh.
    inner.SubData().Clear();
    // Between the edit and the refresh the register still counts the removed series, so its entry
    // must not be relied on. Afterwards the function series moves from position 3 to 2: keep ids,
    // not positions, across a refresh.
    EXPECT_EQ(c.GetWeatherCount(), 4);
    Refresh(a);
    EXPECT_EQ(c.GetWeatherCount(), 3);
    EXPECT_EQ(c.UIDToNdxWeather(fn.UniqueID()), 2);

    outside.SetWeatherUnit("C");
    outside.SetScalingUnit("F");
    EXPECT_EQ(c.GetWeatherUnit(0), QStringLiteral("C"));
    outside.SetScalingFlag(true);
    EXPECT_EQ(c.GetWeatherUnit(0), QStringLiteral("F"));
}

TEST_F(ExtCondRegister, SymbolLookupsCompareInThreeWays)
{
    TAlt a = AddAlternative();
    TExtCondWeather& w = AddSeries(*a.Series, "Outside", "TAMB");
    TIndexData& i1 = AddIndex(a, "Prices", "IDX");
    Refresh(a);
    TExtCondCalc& c = a.Calc();
    // Ignoring case, not trimmed.
    EXPECT_EQ(c.GetWeatherBySymbol("tamb"), &w);
    EXPECT_EQ(c.GetWeatherBySymbol(" tamb "), nullptr);
    // Trimmed (blanks only) and ignoring case.
    EXPECT_EQ(c.WeatherSymbolToUid(" tamb "), w.UniqueID());
    EXPECT_EQ(c.WeatherSymbolToUid("\ttamb"), 0u);
    EXPECT_EQ(c.WeatherSymbolToDataName("  TAMB"), QStringLiteral("Outside"));
    EXPECT_EQ(c.IndexSymbolToUid(" idx "), i1.UniqueID());
    // Exactly.
    EXPECT_EQ(c.GetIndexBySymbol("IDX"), &i1);
    EXPECT_EQ(c.GetIndexBySymbol("idx"), nullptr);
    EXPECT_EQ(c.IndexNameToUID("Prices"), i1.UniqueID());
    EXPECT_EQ(c.IndexNameToUID("prices"), 0u);

    // IsSymbolUsed ignores case for series but not for indexes, hence tamb is taken while idx is
    // not. The EXUid form leaves out the item with the given id, so an item does not clash with
    // its own symbol.
    EXPECT_TRUE(c.IsSymbolUsed("tamb"));
    EXPECT_TRUE(c.IsSymbolUsed("IDX"));
    EXPECT_FALSE(c.IsSymbolUsed("idx"));
    EXPECT_FALSE(c.IsSymbolUsedEXUid("TAMB", w.UniqueID()));
    EXPECT_TRUE(c.IsSymbolUsedEXUid("tamb", i1.UniqueID()));
    EXPECT_FALSE(c.IsSymbolUsedEXUid("IDX", i1.UniqueID()));
}

TEST_F(ExtCondRegister, IndexesOfTheGroupWithDuplicateIds)
{
    TAlt a = AddAlternative();
    TIndexData& first = AddIndex(a, "First", "I1");
    TIndexData& second = AddIndex(a, "Second", "I2");
    // The shared id is forced to show which index answers: GetIndexDataUID returns the later one,
    // while the position, name and symbol lookups give the first. Code that mixes them can see two
    // different objects for one id.
    second.SetUniqueID(first.UniqueID());
    TIndexData& other = *static_cast<TIndexData*>(AddNode(*a.Indexes, "TIndexData", "Not an index kind").BaseData());
    // The third node carries TIndexData but is initialized with 21, and the count of 2 below
    // leaves it out: the class of the data does not decide alone.
    other.Initialize(21);
    second.SetIndexType(itConstAnnualIncrease);
    second.Indexvalues().InsertTimeValue(D(2024, 1, 1), 2);
    a.Cond().SetCalcStart(D(2024, 1, 1));
    a.Cond().SetCalcEnd(D(2025, 1, 1));
    Refresh(a);
    TExtCondCalc& c = a.Calc();
    ASSERT_EQ(c.IndexCount(), 2);
    EXPECT_EQ(c.GetIndexDataUID(first.UniqueID()), &second);
    EXPECT_EQ(c.UIDToNdxIndex(first.UniqueID()), 0);
    EXPECT_EQ(c.IndexUIDToNdx(first.UniqueID()), 0);
    EXPECT_EQ(c.IndexUIDToName(first.UniqueID()), QStringLiteral("First"));
    EXPECT_EQ(c.IndexUidToSymbol(first.UniqueID()), QStringLiteral("I1"));
    EXPECT_EQ(c.IndexNdxtoUid(1), first.UniqueID());
    EXPECT_TRUE(c.IsIndexFound(first.UniqueID()));
    // The refresh calculated the index values over the planning period.
    EXPECT_GT(second.CalcIndexvalues().Count(), 0);
    TObjectStringList names;
    c.IndexNames(names);
    c.IndexNames(names);  // does not clear
    EXPECT_EQ(names.Count(), 4);
    TObjectStringList symbols;
    // IndexSymbols drops the old entry, unlike IndexNames, which has just appended the two names
    // twice.
    symbols.Add("stale");
    c.IndexSymbols(symbols);
    EXPECT_EQ(symbols.Strings, (QStringList{"I1", "I2"}));
}

TEST_F(ExtCondRegister, PrognosisIdsOfDeletedSeriesPointBackAtTheSeries)
{
    TAlt a = AddAlternative();
    TExtCondWeather& spot = AddSeries(*a.Series, "Spot", "SPOT");
    TExtCondWeather& forecast = AddSeries(*a.Series, "Forecast", "FC");
    TExtCondWeather& orphan = AddSeries(*a.Functions, "Orphan", "ORPH");
    spot.SetPrognosisID(forecast.UniqueID());
    // No series has this id. Refresh replaces such an id with the series' own, while the link from
    // spot to an existing series stays.
    orphan.SetPrognosisID(123456789);
    EXPECT_EQ(forecast.PrognosisID(), forecast.UniqueID());  // a new series is its own prognosis
    Refresh(a);
    EXPECT_EQ(spot.PrognosisID(), forecast.UniqueID());
    EXPECT_EQ(orphan.PrognosisID(), orphan.UniqueID());
    EXPECT_EQ(a.Calc().GetPrognosisByUid(spot.UniqueID()), &forecast);
    EXPECT_EQ(a.Calc().GetPrognosisByUid(99), nullptr);
}

TEST_F(ExtCondRegister, ListsAndCombosOfTheWindows)
{
    TAlt a = AddAlternative();
    TExtCondWeather& w0 = AddSeries(*a.Series, "Outside", "TAMB");
    AddSeries(*a.Series, "outside", "tamb");  // same name and symbol in other case
    AddSeries(*a.Series, "No symbol", "");
    TExtCondWeather& w3 = AddSeries(*a.Series, "Spot", "SPOT");
    Refresh(a);
    TExtCondCalc& c = a.Calc();

    TObjectStringList sl;
    // Series without a symbol are skipped, and so is a symbol that differs from an earlier one
    // only in case. Objects runs parallel to Strings and holds the ids.
    c.WeatherSymbols(sl);
    EXPECT_EQ(sl.Strings, (QStringList{"TAMB", "SPOT"}));
    EXPECT_EQ(sl.Objects, (QList<quintptr>{w0.UniqueID(), w3.UniqueID()}));
    sl.Clear();
    sl.Add("first");
    c.WeatherNamesSimple(sl);
    EXPECT_EQ(sl.Strings, (QStringList{"first", "Outside", "No symbol", "Spot"}));
    sl.Clear();
    // This list keeps both spellings of the first series but still skips the one without a symbol.
    c.WeatherNamesWithSymbol(sl);
    EXPECT_EQ(sl.Strings, (QStringList{"Outside: TAMB(_)", "outside: tamb(_)", "Spot: SPOT(_)"}));

    TComboContent combo;
    // Two leading entries, four series and one trailing entry make 7 items; Spot is series 3, so
    // it sits at 2 + 3 = 5. In the later calls with id 0 the last argument becomes the selected
    // position, and 9 lies outside the four items and yields -1.
    c.MakeExtCondCombo(combo, {"(none)", "(all)"}, {"(more)"}, w3.UniqueID(), 0);
    EXPECT_EQ(combo.Items.size(), 7);
    EXPECT_EQ(combo.ItemIndex, 5);
    EXPECT_EQ(TExtCondCalc::GetUIDFromExtCondCombo(combo), w3.UniqueID());
    c.MakeExtCondCombo(combo, {"(none)"}, {}, 0, 0);
    EXPECT_EQ(combo.ItemIndex, 0);
    EXPECT_EQ(TExtCondCalc::GetUIDFromExtCondCombo(combo), 0u);
    c.MakeExtCondCombo(combo, {}, {}, 0, 9);
    EXPECT_EQ(combo.ItemIndex, -1);

    // Entries are name;id, with names compared ignoring case. The first Electricity has no id and
    // is passed over for the second, whose id leads to position 3. An id without a series (12) or
    // a missing name gives -1; an id that is not a number throws.
    const QStringList hist{"Heat;12", "Electricity", "electricity;" + QString::number(w3.UniqueID()), "Cooling;x"};
    EXPECT_EQ(c.GetWeatherNdxFromTSHistMapList(hist, "ELECTRICITY"), 3);
    EXPECT_EQ(c.GetWeatherNdxFromTSHistMapList(hist, "Heat"), -1);
    EXPECT_EQ(c.GetWeatherNdxFromTSHistMapList(hist, "Gas"), -1);
    EXPECT_THROW(c.GetWeatherNdxFromTSHistMapList(hist, "Cooling"), EConvertError);
}

TEST_F(ExtCondRegister, FullPeriodIsNeededForRawDataBeyondTwelveMonths)
{
    TAlt a = AddAlternative();
    TExtCondWeather& w = AddSeries(*a.Series, "Outside", "TAMB");
    // AddSeries leaves a starting point in the data, which would distort the span measured here.
    w.WeatherData().Clear();
    AddSeries(*a.Series, "Empty", "E").WeatherData().Clear();
    Refresh(a);
    w.WeatherData().InsertTimeValue(D(2024, 1, 15), 1);
    // Exactly twelve months after the first point is still within the limit; another 0.01 of a
    // day, about 14 minutes, is beyond it. The points go in after Refresh, so the check reads the
    // raw data as it stands.
    w.WeatherData().InsertTimeValue(D(2025, 1, 15), 2);
    EXPECT_FALSE(a.Calc().GetNeedsFullPeriodCalculation());
    w.WeatherData().InsertTimeValue(D(2025, 1, 15) + 0.01, 3);
    EXPECT_TRUE(a.Calc().GetNeedsFullPeriodCalculation());
}

TEST_F(ExtCondRegister, UniqueSymbolsOverTwoAlternatives)
{
    TAlt first = AddAlternative();
    AddSeries(*first.Series, "Outside", "TS");
    Refresh(first);
    TAlt second = AddAlternative();
    TExtCondWeather& t = AddSeries(*second.Series, "Prices", "T");
    AddSeries(*second.Series, "Prices 2", "t1");
    AddIndex(second, "Index", "T3");
    Refresh(second);

    SetCurrentKVMain(first.Main);
    // T is taken, t1 blocks T1 because case is ignored, and T2 is the first free number. Those
    // symbols belong to the other alternative, so the search looks past its own and must leave the
    // current document as it was.
    EXPECT_EQ(first.Calc().CreateUniqueSymbol("T", 0), QStringLiteral("T2"));
    EXPECT_EQ(CurrentKVMain(), first.Main);
    // A symbol used only by the item itself is free.
    EXPECT_EQ(first.Calc().CreateUniqueSymbol("T", t.UniqueID()), QStringLiteral("T"));
    EXPECT_EQ(ExtCondServices().CreateUniqueSymbol("T", 0), QStringLiteral("T2"));

    // New items take their symbols from it.
    TExtCondWeather& plain = *static_cast<TExtCondWeather*>(AddNode(*first.Series, "TExtCondWeather", "New").BaseData());
    // Initialize starts from a stem and has a number added if needed: TS is taken by Outside, so
    // the new series becomes TS1, while Fu is still free for the function below.
    plain.Initialize(10);
    EXPECT_EQ(plain.Symbol(), QStringLiteral("TS1"));
    EXPECT_EQ(plain.WeatherDataType(), wdtTimeseries);
    EXPECT_TRUE(plain.FuncFormular().isEmpty());
    TExtCondWeather& fn = *static_cast<TExtCondWeather*>(AddNode(*first.Functions, "TExtCondWeather", "F").BaseData());
    fn.Initialize(kFunctionSeriesSubDataType);
    EXPECT_EQ(fn.Symbol(), QStringLiteral("Fu"));
    EXPECT_EQ(fn.FuncFormular(), QStringLiteral("1"));
    EXPECT_EQ(fn.WeatherDataType(), wdtTSFunctions);
    EXPECT_EQ(CurrentKVMain(), first.Main);
}

TEST_F(ExtCondRegister, TheDocumentReachesThePlanningPeriodAndTheFlags)
{
    TAlt a = AddAlternative();
    a.Cond().SetCalcStart(D(2024, 1, 1));
    a.Cond().SetCalcEnd(D(2025, 1, 15));
    Refresh(a);
    EXPECT_EQ(NeighbourServices().CalcStartTime(), D(2024, 1, 1));
    EXPECT_EQ(NeighbourServices().CalcEndTime(), D(2025, 1, 15));
    EXPECT_EQ(ExtCondServices().CalcStartTime(), D(2024, 1, 1));
    // A started year counts: 1 January 2024 to 15 January 2025 is one year and two weeks, which
    // gives 2.
    EXPECT_EQ(KVMainHooks().YearsInCalculation(), 2);
    EXPECT_FALSE(KVMainHooks().VersionConversionInprogress());
    a.Calc().VersionConversionInprogress = true;
    EXPECT_TRUE(KVMainHooks().VersionConversionInprogress());
    TExtCondWeather& w = AddSeries(*a.Series, "Outside", "TAMB");
    NeighbourServices().SetPrognosisID(&w, 42);
    EXPECT_EQ(w.PrognosisID(), 42u);
    EXPECT_EQ(ExtCondCalcStart(), D(2024, 1, 1));
    // The period is looked up through the current document, and without one the answer is 0
    // instead of a failure.
    SetCurrentKVMain(nullptr);
    EXPECT_EQ(ExtCondCalcStart(), 0);
    EXPECT_EQ(NeighbourServices().CalcStartTime(), 0);
}

TEST_F(ExtCondRegister, RenamedSeriesFollowInFunctionFormulas)
{
    TAlt a = AddAlternative();
    AddSeries(*a.Series, "Outside", "TAMB");
    TExtCondWeather& f1 = AddSeries(*a.Functions, "Mean", "F1");
    f1.SetWeatherDataType(wdtTSFunctions);
    // One reference is in lower case; both are found, and both get the new spelling.
    f1.SetFuncFormular("TSMean(outside;-1;0)+TSMax(Outside;0;1)");
    TKVSubData& group = AddNode(*a.Functions, "TKVDataGroup", "More");
    TExtCondWeather& f2 = AddSeries(group, "Table", "F2");
    f2.SetFuncFormular("Outside*2");  // the name at the very start is no reference
    f2.SetTSFConversionType(tsfcConvTable);
    f2.SetFuncFormular2ParamChecked(true);
    f2.SetFuncFormular2Param("1+TSMin(Outside;0;1)");
    Refresh(a);
    f1.SetCalcChanged(false);
    f1.NeedUpdateNow = false;
    // The rename of a node runs the hook through the document's observer.
    DataTreeObservers().DataNameChange(TDataNameChangeHook::ExtCondWeatherTSF, "Outside", "Inside");
    EXPECT_EQ(f1.FuncFormular(), QStringLiteral("TSMean(Inside;-1;0)+TSMax(Inside;0;1)"));
    EXPECT_TRUE(f1.NeedUpdateNow);
    EXPECT_TRUE(f1.GetCalcChanged());
    EXPECT_EQ(f2.FuncFormular(), QStringLiteral("Outside*2"));
    EXPECT_EQ(f2.FuncFormular2Param(), QStringLiteral("1+TSMin(Inside;0;1)"));

    // Id or symbol changes reach every formula of a function series.
    f2.SetTSFConversionType(tsfcCycle);
    f2.SetWeatherDataType(wdtTSFunctions);
    f2.PeriodValuesSL() = {"TAMB(_)+1", "2"};
    f2.SetFuncFormular("TAMB(_)*2");
    // The two ids are equal, so the symbol change alone drives the replacement. Unlike the rename
    // by name, it also hits a reference at the start of a formula, and it covers the period values
    // too.
    f2.HandleWeatherDataIdChange(1, 1, "TAMB", "TOUT");
    EXPECT_EQ(f2.FuncFormular(), QStringLiteral("TOUT(_)*2"));
    EXPECT_EQ(f2.PeriodValuesSL(), (QStringList{"TOUT(_)+1", "2"}));
}

// --- provider-fed series ------------------------------------------------------------------------------------

class ProviderMerge : public ExtCondRegister {
protected:
    void SetUp() override
    {
        ExtCondRegister::SetUp();
        Delivery.InsertTimeValue(D(2024, 1, 2), 5);
        Delivery.InsertTimeValue(D(2024, 1, 3), 6);
        // Answers for provider 7 with item 70 and returns false for the rest. Out.Series points at
        // the member, so a change to Delivery, like the Clear near the end of the test, shows in
        // the next update.
        ExtCondServices().ProviderDelivery = [this](uint32_t Provider, uint32_t Item, TProviderDelivery& Out) {
            if (Provider != 7 || Item != 70) return false;
            Out.Series = &Delivery;
            Out.PrognosisTime = D(2024, 1, 1) + 0.5;
            return true;
        };
        ExtCondServices().SetLastProviderUpdate = [this](TDateTime T) { Stamp = T; };
    }
    TTimeValue Delivery;
    TDateTime Stamp = 0;
};

TEST_F(ProviderMerge, AMarkerOfADeletionGoesWhenDataArrive)
{
    TAlt a = AddAlternative();
    TExtCondWeather& fed = AddSeries(*a.Series, "Fed", "FED");
    TExtCondWeather& other = AddSeries(*a.Series, "Other provider", "OP");
    TExtCondWeather& fn = AddSeries(*a.Functions, "Function", "FN");
    for (TExtCondWeather* w : {&fed, &fn}) {
        w->SetDataProviderID(7);
        w->SetDataProviderDataID(70);
    }
    other.SetDataProviderID(8);
    // This series shares provider and item with the fed one, so its untouched data can be put down
    // to the function type.
    fn.SetWeatherDataType(wdtTSFunctions);
    fed.WeatherData().Clear();
    fed.WeatherData().InsertTimeValue(D(2023, 12, 30), 1);
    fed.WeatherData().InsertTimeValue(D(2024, 1, 2) + 0.5, 9);  // edited by hand
    fed.WDataChanged().InsertTimeValue(D(2023, 12, 1), 0);
    // A 1 marks data edited by hand. The 1 at noon and the 0 at 0.6 of the day enclose the value
    // 9, which is how the merge can tell it from delivered data.
    fed.WDataChanged().InsertTimeValue(D(2024, 1, 2) + 0.5, 1);
    fed.WDataChanged().InsertTimeValue(D(2024, 1, 2) + 0.6, 0);
    Refresh(a);

    const TDateTime T = D(2024, 1, 1);
    // Removes the value of 30 December and puts a 0 at T, so two points remain: that 0 and the
    // edited 9.
    a.Calc().DeleteWeatherDataOlderThan(T);
    ASSERT_EQ(fed.WeatherData().Count(), 2);
    EXPECT_EQ(fed.WeatherData().At(0).Time, T);
    EXPECT_EQ(fed.WeatherData().At(0).Value, 0);
    EXPECT_EQ(other.WeatherData().Count(), 1);  // its provider does not deliver
    EXPECT_EQ(fn.WeatherData().Count(), 1);     // functions keep their data

    const TDateTime before = Now();
    fed.NeedUpdateNow = false;
    // The delivery brings 5 and 6, the edited 9 stays between them, and the 0 at T is taken out,
    // leaving three points.
    a.Calc().UpdateWeatherWithProvider(T, 0);
    const TTimeValue& raw = fed.WeatherData();
    ASSERT_EQ(raw.Count(), 3);
    EXPECT_EQ(raw.At(0).Time, D(2024, 1, 2));
    EXPECT_EQ(raw.At(0).Value, 5);
    EXPECT_EQ(raw.Value(D(2024, 1, 2) + 0.5), 9);  // the edited value stays
    EXPECT_EQ(raw.At(2).Value, 6);
    EXPECT_EQ(raw.IndexOf(T), -1);
    EXPECT_TRUE(fed.NeedUpdateNow);
    EXPECT_EQ(fed.FDataProviderProgTime, D(2024, 1, 1) + 0.5);
    EXPECT_GE(Stamp, before);
    EXPECT_EQ(fn.WeatherData().Count(), 1);

    // A provider with nothing to deliver leaves the 0 at the start.
    Delivery.Clear();
    fed.WeatherData().Clear();
    // The raw data were emptied before this call, so the one point at T is put there by the update
    // itself.
    a.Calc().UpdateWeatherWithProvider(T, 0);
    ASSERT_EQ(fed.WeatherData().Count(), 1);
    EXPECT_EQ(fed.WeatherData().At(0).Time, T);
}

}  // namespace
