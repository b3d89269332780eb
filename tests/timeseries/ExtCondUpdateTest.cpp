// Dependencies and update of the external series: reference cycles of every kind are
// refused and the update ends with a report, dependents follow in dependency order,
// formula updates hand back change times, a second alternative copies the reference's
// results or collates its own, and the operation-strategy impact marks.
#include "tests/timeseries/ExtCondCalcFixture.h"

#include "document/KXSetup.h"
#include "document/ProjectIDData.h"

using namespace kx;
using kx::test::ExtCondProject;

namespace {

TDateTime UpdDay(int y, int m, int d) { return EncodeDate(y, m, d); }
TDateTime UpdAt(int y, int m, int d, int h) { return EncodeDateTime(y, m, d, h, 0, 0, 0); }

// Fixture for the update tests. A test builds series with Plain and Function, calls Refresh so the
// calculation sees them, runs FullUpdate and then reads results through YearValue and the order of
// work from Collated. Collated grows over the whole test, so it has to be cleared before the part
// whose work is to be checked.
class SeriesUpdate : public ExtCondProject {
protected:
    void SetUp() override
    {
        ExtCondProject::SetUp();
        SetFormatSettings(TFormatSettings::EnUS());
        // Needed before any update test runs: the copy test dereferences Settings() to switch
        // copying on and off.
        SetSettings(std::make_unique<TKXSettings>());
        A = Alternative();
        // Only start messages are recorded, so a series adds one entry each time it is collated,
        // and the list order is the order of calculation.
        ExtCondServices().TimingLog = [this](const QString& Group, const QString& Item, bool Start) {
            if (Start && Group == QLatin1String("WeatherTimeseries")) Collated.append(Item);
        };
    }
    void TearDown() override
    {
        SetSettings(nullptr);
        ExtCondProject::TearDown();
    }
    // Every alternative gets the same year 2024 and 60-minute step, so two of them share one time
    // grid until a test changes it. The one made in SetUp comes first and serves as the reference
    // in the copy test.
    TAlt Alternative()
    {
        TAlt a = AddAlternative();
        a.Cond().SetCalcStart(UpdDay(2024, 1, 1));
        a.Cond().SetCalcEnd(UpdDay(2025, 1, 1));
        AddProjectID(a, true).SetCalcPeriodLengthMinutes(60);
        Refresh(a);
        return a;
    }
    static TExtCondWeather& Plain(TAlt& In, const QString& Name, const QString& Symbol, double Value)
    {
        TExtCondWeather& w = AddSeries(*In.Series, Name, Symbol);
        // Clearing first leaves exactly one point. Its value holds from 1 January until a later
        // point is inserted, so a series made here is constant over the year.
        w.WeatherData().Clear();
        w.WeatherData().InsertTimeValue(UpdDay(2024, 1, 1), Value);
        return w;
    }
    // Functions go into their own register, and their stored data are emptied so that a result can
    // only come from the formula.
    static TExtCondWeather& Function(TAlt& In, const QString& Name, const QString& Symbol, const QString& Formula)
    {
        TExtCondWeather& w = AddSeries(*In.Functions, Name, Symbol);
        w.SetWeatherDataType(wdtTSFunctions);
        w.WeatherData().Clear();
        w.SetFuncFormular(Formula);
        return w;
    }
    static void FullUpdate(TAlt& In)
    {
        // The update takes its order from this flag and lowers it again, so it must be raised
        // before each full run.
        In.Main->FFullUpdateTimeseriesFlag = true;
        In.Calc().TimeSeriesFullUpdate();
    }
    static double YearValue(const TExtCondWeather& W, TDateTime T)
    {
        // -1 stands for "no year series". The values expected in these tests are all positive, so
        // a missing result cannot pass for a calculated one.
        const TTimeValue* ts = W.GetACalcWeatherData(0);
        return ts ? ts->Value(T) : -1;
    }
    TAlt A;
    QStringList Collated;
};

TEST_F(SeriesUpdate, CyclesOfEveryKindAreRefusedAndTheUpdateEnds)
{
    TExtCondWeather& p = Plain(A, "Outside", "TAMB", 3);
    TExtCondWeather& f1 = Function(A, "Alpha", "F1", "1");
    TExtCondWeather& f2 = Function(A, "Beta", "F2", "1");
    Refresh(A);
    // An empty string means that the part is not used: no second parameter, or no cycle period.
    // Both functions are reused by every case.
    struct {
        const char* f1;
        const char* f2;
        const char* f2second;
        const char* f2cycle;
        bool cycle;
    } cases[] = {
        {"F1(_)+1", "1", "", "", true},                      // itself
        {"F2(_)", "F1(_)*2", "", "", true},                   // through the formula
        {"F2(_)", "TAMB(_)", "F1(_)", "", true},              // through the second parameter
        {"F2(_)", "TSMean(Alpha;-1;0)", "", "", true},        // through a name in a ";"-list
        {"F2(_)", "1", "", "F1(_)", true},                    // through a cycle period
        {"F2(_)+TAMB(_)", "TSMean(Outside;-1;0)", "", "", false},
    };
    for (const auto& k : cases) {
        f1.SetFuncFormular(QString::fromLatin1(k.f1));
        f2.SetFuncFormular(QString::fromLatin1(k.f2));
        // The first character decides: an empty text gives the terminating zero and so switches
        // the second parameter off. Every property is written in each round, otherwise the
        // reference of one case would linger in the next.
        f2.SetFuncFormular2ParamChecked(*k.f2second != 0);
        f2.SetFuncFormular2Param(QString::fromLatin1(k.f2second));
        f2.SetTSFConversionType(*k.f2cycle ? tsfcCycle : *k.f2second ? tsfcConvTable : tsfcNone);
        f2.PeriodNames() = *k.f2cycle ? QStringList{"Peak"} : QStringList();
        f2.PeriodValuesSL() = *k.f2cycle ? QStringList{QString::fromLatin1(k.f2cycle)} : QStringList();
        A.Calc().InitializeResultArrays(12);
        // Lowered beforehand, so the check after the update shows that a refused run does not
        // leave it raised either.
        A.Main->FTempStopGetStatus = false;
        FullUpdate(A);
        // The check answers true when there is no cycle, hence the negation.
        EXPECT_EQ(A.Calc().RecursionCheckOK(&f1), !k.cycle) << k.f1 << " " << k.f2;
        EXPECT_FALSE(A.Main->FTempStopGetStatus);
        if (k.cycle) {
            // Nothing is calculated; the report names the first series refused.
            EXPECT_TRUE(A.Calc().LastUpdateError().startsWith(
                "Updating error, possibly a circular symbol reference in function \"Alpha\""))
                << k.f1 << " " << k.f2;
            // Outside is in no cycle, yet it has no result either: one refusal stops the whole
            // update. The only case that calculates stands last in the table, so no earlier result
            // can be met here.
            EXPECT_EQ(p.GetACalcWeatherData(0), nullptr);
            EXPECT_EQ(f1.GetACalcWeatherData(0), nullptr);
            // Emptied so that entry 0 is the message from this GetStatus call.
            f1.ErrorList().clear();
            EXPECT_EQ(f1.GetStatus(), stError);
            EXPECT_TRUE(f1.ErrorList().value(0).startsWith(
                "Alpha: Updating error, possibly a circular symbol reference in function"));
        } else {
            EXPECT_EQ(A.Calc().LastUpdateError(), QString());
            // Beta is the mean of a constant 3, Alpha adds TAMB: 3 + 3 = 6.
            EXPECT_EQ(YearValue(f1, UpdAt(2024, 6, 1, 12)), 6);
        }
    }
    // A plain series refers to nothing, so it passes although functions refer to it.
    EXPECT_TRUE(A.Calc().RecursionCheckOK(&p));
}

// A series met again on another path must not count as a cycle; only one that leads back to itself
// does.
TEST_F(SeriesUpdate, AWideNetOfReferencesIsNoCycle)
{
    // Each function adds the two before it: many paths, no cycle.
    Function(A, "Net 0", "N0", "1");
    Function(A, "Net 1", "N1", "1");
    for (int k = 2; k < 20; ++k)
        Function(A, QStringLiteral("Net %1").arg(k), QStringLiteral("N%1").arg(k),
                 QStringLiteral("N%1(_)+N%2(_)").arg(k - 1).arg(k - 2));
    Refresh(A);
    TExtCondWeather* last = A.Calc().GetWeatherBySymbol("N19");
    ASSERT_TRUE(last);
    EXPECT_TRUE(A.Calc().RecursionCheckOK(last));
    FullUpdate(A);
    EXPECT_EQ(A.Calc().LastUpdateError(), QString());
    // From 1, 1 the sums run 2, 3, 5, 8 and so on up to 6765 for N19. That is also the number of
    // paths from N19 down to the two constants, so a walk along every path would grow quickly with
    // the net.
    EXPECT_EQ(YearValue(*last, UpdAt(2024, 3, 1, 1)), 6765);
    // One collation per function, however many others use it.
    EXPECT_EQ(Collated.size(), 20);
}

TEST_F(SeriesUpdate, DependentsFollowInDependencyOrder)
{
    TExtCondWeather& p = Plain(A, "Outside", "TAMB", 3);
    // C is registered before the B it uses.
    TExtCondWeather& c = Function(A, "Cee", "C", "B(_)*2");
    TExtCondWeather& b = Function(A, "Bee", "B", "TAMB(_)+1");
    TExtCondWeather& d = Function(A, "Dee", "D", "7");
    Refresh(A);
    // A start value the update does not hand over, so the -1 below proves that the hook was
    // called.
    int32_t demands = -5;
    ExtCondServices().CollateDemands = [&demands](int32_t Ndx) { demands = Ndx; };
    FullUpdate(A);
    // C waits one pass for B.
    EXPECT_EQ(Collated, (QStringList{"Outside", "Bee", "Dee", "Cee"}));
    // (3 + 1) * 2. Had Cee been calculated before Bee, it could not have used Bee's 4.
    EXPECT_EQ(YearValue(c, UpdAt(2024, 5, 1, 1)), 8);
    EXPECT_EQ(demands, -1);
    EXPECT_FALSE(A.Main->FFullUpdateTimeseriesFlag);
    // The one-level lists hold direct references only: Cee reaches Outside through Bee and is
    // missing here. The full lists follow the chain. The comparisons include the order, and in the
    // full dependents Cee precedes Bee although it is calculated after it.
    EXPECT_EQ(p.Dependents1Level, (QList<TExtCondWeather*>{&b}));
    EXPECT_EQ(c.Precedents1Level, (QList<TExtCondWeather*>{&b}));
    EXPECT_EQ(c.FullPrecedentList, (QList<TExtCondWeather*>{&b, &p}));
    EXPECT_EQ(p.FullDependentList, (QList<TExtCondWeather*>{&c, &b}));
    EXPECT_TRUE(d.FullPrecedentList.isEmpty());

    // A changed series: itself and its dependents, nothing else.
    Collated.clear();
    // A point at an existing time replaces the old value, so Outside is now 5 throughout and Cee
    // becomes (5 + 1) * 2 = 12.
    p.WeatherData().InsertTimeValue(UpdDay(2024, 1, 1), 5);
    A.Calc().UpdateCalcTimeSeriesPrecedentOnWeatherData(&p, false);
    EXPECT_EQ(Collated, (QStringList{"Outside", "Bee", "Cee"}));
    EXPECT_EQ(YearValue(c, UpdAt(2024, 5, 1, 1)), 12);
    EXPECT_FALSE(p.NeedUpdateNow);

    // The document's hooks reach the same update.
    Collated.clear();
    // Asserted, since the next line calls through the hook.
    ASSERT_TRUE(NeighbourServices().UpdateCalcTimeSeriesPrecedentOnWeatherData);
    NeighbourServices().UpdateCalcTimeSeriesPrecedentOnWeatherData(&b);
    // The update runs downstream only: Outside, which Bee uses, is not collated again.
    EXPECT_EQ(Collated, (QStringList{"Bee", "Cee"}));
    Collated.clear();
    ASSERT_TRUE(KVMainHooks().PrepareCalculation);
    // The earlier full update lowered the flag; raised again, it makes the hook collate all four
    // series.
    A.Main->FFullUpdateTimeseriesFlag = true;
    KVMainHooks().PrepareCalculation();
    EXPECT_EQ(Collated.size(), 4);
    ASSERT_TRUE(NeighbourServices().CollateTS);
    d.SetFuncFormular("9");
    NeighbourServices().CollateTS(&d, true, 0, 0, false, false);
    EXPECT_EQ(YearValue(d, UpdAt(2024, 5, 1, 1)), 9);
}

TEST_F(SeriesUpdate, FormulaUpdatesHandBackTheChangeTimes)
{
    TExtCondWeather& p = Plain(A, "Outside", "TAMB", 1);
    // Of the four change points, 1 February and 1 March lie within the window asked for below,
    // while 1 January and 1 June lie outside it.
    p.WeatherData().InsertTimeValue(UpdDay(2024, 2, 1), 2);
    p.WeatherData().InsertTimeValue(UpdDay(2024, 3, 1), 3);
    p.WeatherData().InsertTimeValue(UpdDay(2024, 6, 1), 4);
    Refresh(A);
    FullUpdate(A);
    TDateTimeAr times;
    A.Calc().UpdateTimeSeriesWithPrecedentWeatherData("TAMB(_)+1", UpdDay(2024, 1, 15), UpdDay(2024, 3, 15), times, 0);
    EXPECT_NE(std::find(times.begin(), times.end(), UpdDay(2024, 2, 1)), times.end());
    EXPECT_NE(std::find(times.begin(), times.end(), UpdDay(2024, 3, 1)), times.end());
    // The list may hold further times, but none outside the window; its two ends are allowed.
    for (TDateTime t : times) {
        EXPECT_GE(t, UpdDay(2024, 1, 15));
        EXPECT_LE(t, UpdDay(2024, 3, 15));
    }
    EXPECT_EQ(times, A.Calc().TempDtAr);
    EXPECT_EQ(A.Calc().LastUpdateError(), QString());
}

TEST_F(SeriesUpdate, ASecondAlternativeCopiesOrCollates)
{
    TExtCondWeather& p = Plain(A, "Outside", "TAMB", 5);
    TExtCondWeather& f = Function(A, "Double", "DOUBLE", "TAMB(_)*2");
    Refresh(A);
    FullUpdate(A);
    // Asserted because the cases below compare with these results: the reference must be
    // calculated before anything can be copied from it.
    ASSERT_EQ(YearValue(f, UpdAt(2024, 4, 1, 1)), 10);

    TAlt second = Alternative();
    TExtCondWeather& p2 = Plain(second, "Outside", "TAMB", 7);
    TExtCondWeather& f2 = Function(second, "Double", "DOUBLE", "TAMB(_)*2");
    // The second alternative's series take the ids of their counterparts in the reference, before
    // Refresh runs on them.
    p2.SetUniqueID(p.UniqueID());
    f2.SetUniqueID(f.UniqueID());
    Refresh(second);
    const TDateTime t = UpdAt(2024, 4, 1, 1);
    // The numbers tell where a result came from: 5 and 10 are the reference's, 7 and 14 this
    // alternative's own. 15 is the copied 5 with the changed factor 3, and 21 is the own 7 with
    // it.
    struct {
        bool allowCopy, seriesModified, functionModified;
        const char* formula;
        double seriesValue, functionValue;
    } cases[] = {
        {true, false, false, "TAMB(_)*2", 5, 10},   // copied: the reference's values
        {true, true, false, "TAMB(_)*2", 7, 14},    // the series and the function that uses it are collated
        {true, false, true, "TAMB(_)*3", 5, 15},    // a function changed here is collated, its input copied
        {false, false, false, "TAMB(_)*3", 7, 21},  // no copying allowed
    };
    for (const auto& k : cases) {
        // This alternative's own data (a copy from the reference replaces them).
        p2.WeatherData().InsertTimeValue(UpdDay(2024, 1, 1), 7);
        Settings()->AllowTimeseriesToCopyFromRef = k.allowCopy;
        p2.SetModifiedInAlternative(k.seriesModified);
        f2.SetModifiedInAlternative(k.functionModified);
        f2.SetFuncFormular(QString::fromLatin1(k.formula));
        FullUpdate(second);
        EXPECT_EQ(YearValue(p2, t), k.seriesValue) << k.allowCopy << k.seriesModified << k.functionModified;
        EXPECT_EQ(YearValue(f2, t), k.functionValue) << k.allowCopy << k.seriesModified << k.functionModified;
        // The series is constant, so its mean must equal its value, also when the values were
        // copied.
        EXPECT_DOUBLE_EQ(p2.MTSMean().GetItem(3), k.seriesValue);
    }
    // The reference keeps its own results.
    EXPECT_EQ(YearValue(p, t), 5);
    EXPECT_EQ(YearValue(f, t), 10);

    // The reference's year series are of its own grid: an alternative with another
    // planning period or step collates, even where nothing was modified.
    Settings()->AllowTimeseriesToCopyFromRef = true;
    p2.SetModifiedInAlternative(false);
    f2.SetModifiedInAlternative(false);
    f2.SetFuncFormular("TAMB(_)*2");
    // The cast is unchecked and relies on the record under this id being the TProjectID that
    // Alternative() added.
    TProjectID& pid2 = *static_cast<TProjectID*>(second.Main->GetDataLevel0(ridProjectIDCalc));
    // The first round moves only the start, the second changes only the step. The checked time, 1
    // April, lies inside the period in both.
    for (int k = 0; k < 2; ++k) {
        if (k == 0)
            second.Cond().SetCalcStart(UpdDay(2024, 3, 1));
        else
            pid2.SetCalcPeriodLengthMinutes(15);
        p2.WeatherData().InsertTimeValue(UpdDay(2024, 1, 1), 7);
        FullUpdate(second);
        EXPECT_EQ(YearValue(p2, t), 7) << k;
        EXPECT_EQ(YearValue(f2, t), 14) << k;
        // Put back so that the second round differs from the reference by its step alone.
        second.Cond().SetCalcStart(UpdDay(2024, 1, 1));
    }

    // A formula update for a demand collates here, never copies.
    Settings()->AllowTimeseriesToCopyFromRef = true;
    p2.SetModifiedInAlternative(false);
    p2.WeatherData().InsertTimeValue(UpdDay(2024, 1, 1), 7);
    TDateTimeAr times;
    second.Calc().UpdateTimeSeriesWithPrecedentWeatherData("TAMB(_)", UpdDay(2024, 1, 1), UpdDay(2024, 2, 1), times, 4711);
    // The window ends on 1 February, but the last value carries on to 1 April. A copy would give
    // the reference's 5.
    EXPECT_EQ(p2.CalcWeatherData().Value(t), 7);
}

// --- operation-strategy impact -------------------------------------------------------------------------------

class ImpactUnit : public IOperImpactUnit {
public:
    // The series is kept by reference and must outlive the unit.
    ImpactUnit(TExtCondWeather& Series, bool HighLow, int32_t Columns, bool Depends)
        : FSeries(Series), FHighLow(HighLow), FColumns(Columns), FDepends(Depends)
    {
    }
    bool PriorityHighOrLow() const override { return FHighLow; }
    bool PowerCurveUsesSymbol(const QString& Symbol) const override { return FColumns > 0 && Symbol == FSeries.Symbol(); }
    int32_t ActivePowerCurveColumns() const override { return FColumns; }
    // A dependent unit returns the value the series has at the moment of the call, so its priority
    // moves when the caller changes that value. Otherwise the result is 0 for any finite
    // electricity value, and no series can move it.
    double CalcNPCPriority(TNPCFormulas& F, int32_t, double ElecValue) override
    {
        Formulas = F.Prices.size();
        ++Evaluations;
        return FDepends ? FSeries.EvalValue() : ElecValue * 0;
    }
    void SetOperStategyAffectedByTS(bool Value) override { Affected = Value; }
    // Starts as true, so a false afterwards shows that the unit was told so.
    bool Affected = true;
    int Evaluations = 0;
    // 99 is a mark for "not evaluated yet"; an evaluation overwrites it with the size of the price
    // list.
    size_t Formulas = 99;

private:
    TExtCondWeather& FSeries;
    bool FHighLow;
    int32_t FColumns;
    bool FDepends;
};

TEST_F(SeriesUpdate, SeriesThatChangeTheDispatchOrder)
{
    TExtCondWeather& price = Plain(A, "Price", "PRICE", 10);
    price.WeatherData().InsertTimeValue(UpdDay(2024, 1, 10), 20);
    TExtCondWeather& flat = Plain(A, "Flat", "FLAT", 4);
    flat.WeatherData().InsertTimeValue(UpdDay(2024, 3, 10), 5);  // constant in January
    Refresh(A);
    FullUpdate(A);
    // Values that occur in neither series, so a trial value left behind would show in the checks
    // at the end.
    price.SetEvalValue(1.5);
    flat.SetEvalValue(2.5);
    // One unit for each way to be judged: by its priority, by the high-or-low setting, by its
    // power curve, and not affected at all. All four are tied to Price.
    ImpactUnit depends(price, false, 0, true), highLow(price, true, 0, true), curve(price, false, 2, false),
        indifferent(price, false, 0, false);
    ExtCondServices().ProductionUnits = [&] {
        return std::vector<IOperImpactUnit*>{&depends, &highLow, &curve, &indifferent};
    };
    // Says yes for every symbol, so the payments rule no series out and the result rests on the
    // units and on whether a series varies.
    ExtCondServices().AnyPaymentsinStrategyWithTimeseriesSymbol = [](const QString&) { return true; };
    // Months count from 0. In January Price steps from 10 to 20 on the 10th.
    A.Calc().HasOperationStrategyImpact(0);
    EXPECT_TRUE(price.HasOperImpact);
    EXPECT_FALSE(flat.HasOperImpact);  // constant in the month
    EXPECT_EQ(A.Calc().HasOperationStrategyImpactCount(), 1);
    EXPECT_TRUE(depends.Affected);
    // Its priority would follow Price, but a unit set to high or low is passed over without being
    // evaluated.
    EXPECT_FALSE(highLow.Affected);
    EXPECT_EQ(highLow.Evaluations, 0);
    EXPECT_TRUE(curve.Affected);
    EXPECT_EQ(curve.Evaluations, 0);  // marked by its power curve
    EXPECT_FALSE(indifferent.Affected);
    EXPECT_EQ(indifferent.Evaluations, 3);
    EXPECT_EQ(indifferent.Formulas, 0u);  // no payments: empty formula lists
    // Every evaluation value is back.
    EXPECT_EQ(price.EvalValue(), 1.5);
    EXPECT_EQ(flat.EvalValue(), 2.5);
    // In March only the flat series varies, and no unit's order depends on it.
    A.Calc().HasOperationStrategyImpact(2);
    // Price has stood at 20 since 10 January. Its mark from the first call has to be taken back,
    // not merely left unset.
    EXPECT_FALSE(price.HasOperImpact);
    EXPECT_FALSE(flat.HasOperImpact);
    EXPECT_EQ(A.Calc().HasOperationStrategyImpactCount(), 0);
}

}  // namespace
