// The time-series item: creation, setters and their flags, year slots, the value a
// calculation reads (DemandValue by calculation type), queries, validation and the
// stored form (checked with Free Pascal's object-stream reader).
#include "tests/timeseries/ExtCondCalcFixture.h"

#include "document/ObjectStreaming.h"
#include "document/ProjectIDData.h"
#include "platform/stream/Streams.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

#include <cmath>
#include <limits>

using namespace kx;
using namespace kx::test;

namespace {

// Whole days as TDateTime; a time of day is added as a fraction, so D(2023, 3, 1) + 0.5 is noon.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// Builds a series of a single point. Its value holds from that time on, so a point on 1 January
// 2024 still answers for 1 March 2024.
std::unique_ptr<TTimeValue> Constant(TDateTime From, double Value)
{
    auto ts = std::make_unique<TTimeValue>();
    ts->InsertTimeValue(From, Value);
    return ts;
}

class ExtCondWeatherItem : public ExtCondProject {
protected:
    // Planning period 2023 and 2024 (two year slots), refreshed.
    TAlt Project()
    {
        TAlt a = AddAlternative();
        // The end date is exclusive: 1 January 2025 closes the period after 2024, which gives two
        // year slots rather than three.
        a.Cond().SetCalcStart(D(2023, 1, 1));
        a.Cond().SetCalcEnd(D(2025, 1, 1));
        Refresh(a);
        return a;
    }
};

TEST_F(ExtCondWeatherItem, ANewItemAndItsYearSlots)
{
    TAlt a = Project();
    TExtCondWeather& w = AddSeries(*a.Series, "Outside", "TAMB");
    // A new series starts as its own prognosis, so following the prognosis before another is
    // chosen leads back to the same item.
    EXPECT_EQ(w.PrognosisID(), w.UniqueID());
    // The entered data starts with one zero point at the start of the planning period. Tests that
    // insert further points must count it.
    ASSERT_EQ(w.WeatherData().Count(), 1);
    EXPECT_EQ(w.WeatherData().At(0).Time, D(2023, 1, 1));
    EXPECT_EQ(w.WeatherData().At(0).Value, 0);
    EXPECT_EQ(w.YearSlotCount(), 2);
    EXPECT_EQ(w.Latitude(), kCoordinateNotSet);
    EXPECT_EQ(w.Longitude(), kCoordinateNotSet);
    EXPECT_FALSE(w.LocationDefined());
    EXPECT_EQ(w.ScalingGradient(), 1);
    EXPECT_EQ(w.YAxisMinOffset(), 3);
    EXPECT_TRUE(w.UseWeekConservation());
    EXPECT_EQ(w.MTSMean().Count(), 1);
    EXPECT_EQ(w.BiInterPolMat().Rows(), 2u);
    EXPECT_FALSE(w.UsedInProductionGraphicGraphListIsInitialized());

    // Months are rounded up to whole years with a minimum of one slot: 12 gives 1, 13 gives 2, and
    // 0 or a negative length still gives 1.
    struct {
        int months, yearSlots;
    } cases[] = {{0, 1}, {12, 1}, {13, 2}, {24, 2}, {25, 3}, {-5, 1}};
    for (const auto& k : cases) {
        w.InitializeResultArray(k.months);
        EXPECT_EQ(w.YearSlotCount(), k.yearSlots) << k.months;
    }
    w.InitializeResultArray(13);
    // With 13 months the valid slots are 0 and 1. Reading outside them answers null, while writing
    // outside them throws ERangeError.
    EXPECT_EQ(w.GetACalcWeatherData(-1), nullptr);
    EXPECT_EQ(w.GetACalcWeatherData(2), nullptr);
    EXPECT_EQ(w.GetACalcWeatherData(1), nullptr);  // not filled yet
    w.SetACalcWeatherData(1, Constant(D(2024, 1, 1), 4));
    ASSERT_NE(w.GetACalcWeatherData(1), nullptr);
    EXPECT_THROW(w.SetACalcWeatherData(2, Constant(0, 1)), ERangeError);
    EXPECT_THROW(w.SetACalcWeatherData(-1, Constant(0, 1)), ERangeError);
    // The series was added after the refresh in Project(), so it is refreshed again before the
    // calculation object addresses it by its position.
    Refresh(a);
    a.Calc().InitializeResultArrays(36);
    EXPECT_EQ(w.YearSlotCount(), 3);
    EXPECT_EQ(w.GetACalcWeatherData(1), nullptr);  // re-created empty
    // The calculation object takes the year first and the series position second. It hands out the
    // same pointer as the item itself, not a copy.
    a.Calc().SetACalcWeatherData(2, 0, Constant(D(2025, 1, 1), 8));
    EXPECT_EQ(a.Calc().GetACalcWeatherData(2, 0), w.GetACalcWeatherData(2));
    EXPECT_EQ(a.Calc().GetACalcWeatherData(3, 0), nullptr);
    EXPECT_EQ(a.Calc().GetWeatherData(0), &w.CalcWeatherData());
}

TEST_F(ExtCondWeatherItem, SettersStoreChangesAndRaiseTheirFlags)
{
    TAlt a = Project();
    TExtCondWeather& w = AddSeries(*a.Series, "Outside", "TAMB");
    // One bit per flag, so that a single comparison catches a flag that is missing as well as one
    // raised without need.
    enum F { Changed = 1, Calc = 2, Update = 4, Ts = 8, Graph = 16 };
    struct Case {
        const char* name;
        std::function<void()> set;
        int flags;
    } cases[] = {
        {"Symbol", [&] { w.SetSymbol("TOUT"); }, Changed},
        {"WeatherUnit", [&] { w.SetWeatherUnit("C"); }, Changed},
        {"FuncFormular", [&] { w.SetFuncFormular("2"); }, Changed | Calc | Update | Ts},
        {"FuncFormular2Param", [&] { w.SetFuncFormular2Param("3"); }, Changed | Calc | Update | Ts},
        {"DevelopingFlag", [&] { w.SetDevelopingFlag(true); }, Changed | Calc | Update | Ts},
        {"DevelopingIndexID", [&] { w.SetDevelopingIndexID(5); }, Changed | Calc | Update | Ts},
        {"TimeZone", [&] { w.SetTimeZone("UTC"); }, Changed | Calc | Update},
        {"PrognosisID", [&] { w.SetPrognosisID(9); }, Changed | Calc | Update},
        {"ScalingGradient", [&] { w.SetScalingGradient(2); }, Changed | Calc | Update},
        {"ScalingGradient NaN", [&] { w.SetScalingGradient(std::nan("")); }, Changed | Calc | Update},
        {"ScalingFlag", [&] { w.SetScalingFlag(true); }, Changed | Calc | Update},
        {"DataProviderID", [&] { w.SetDataProviderID(3); }, Changed | Calc | Update},
        {"UseWeekConservation", [&] { w.SetUseWeekConservation(false); }, Changed | Calc | Update},
        {"Latitude", [&] { w.SetLatitude(55); }, Changed | Calc | Update},
        {"Latitude not set", [&] { w.SetLatitude(kCoordinateNotSet); }, 0},
        {"TimeZoneInfo", [&] { w.SetTimeZoneInfo(TTZIPersistent()); }, Changed | Calc | Update},
        {"WDataChanged", [&] { w.SetWDataChanged(TTimeValue()); }, Changed | Calc | Update},
        {"YAxisMin", [&] { w.SetYAxisMin(-4); }, Graph},
        {"VisibleInProductionGraphic", [&] { w.SetVisibleInProductionGraphic(true); }, Graph},
        {"UsedInProductionGraphicGraphList", [&] { w.SetUsedInProductionGraphicGraphList(TLongintAr(2)); }, Graph},
        {"UsedInProductionGraphicGraphList same", [&] { w.SetUsedInProductionGraphicGraphList(w.UsedInProductionGraphicGraphList()); }, 0},
        {"TSFConversionType", [&] { w.SetTSFConversionType(tsfcCycle); }, 0},
        {"EvalValue", [&] { w.SetEvalValue(3); }, 0},
        {"WeatherData", [&] { w.SetWeatherData(TTimeValue()); }, 0},
    };
    // The setters raise flags but do not lower them here, so every flag has to be cleared before a
    // call can be judged on its own.
    auto reset = [&] {
        w.SetCalcChanged(false);
        w.SetChanged(false);
        w.SetUpdateTimeseries(false);
        w.SetGraphicalChanged(false);
        w.NeedUpdateNow = false;
    };
    // Update stands for the public member NeedUpdateNow and Ts for GetUpdateTimeseries. They are
    // separate: the formula and development setters raise both, the time zone setter just the
    // first.
    auto flags = [&] {
        return (w.GetChanged() ? Changed : 0) | (w.GetCalcChanged() ? Calc : 0) | (w.NeedUpdateNow ? Update : 0) |
               (w.GetUpdateTimeseries() ? Ts : 0) | (w.GetGraphicalChanged() ? Graph : 0);
    };
    // The cases share one item and run in table order, each on the values left by those before it.
    // "Latitude not set" needs the 55 stored by the case above it, otherwise it would change
    // nothing.
    for (const Case& c : cases) {
        reset();
        c.set();
        EXPECT_EQ(flags(), c.flags) << c.name;
        // The same value again marks nothing (a NaN always differs).
        reset();
        c.set();
        // These cases are left out of the repeat check: NaN compares unequal to itself, and the
        // others hand over whole objects or lists. Their second call may raise flags again without
        // failing the test.
        const bool always = QByteArray(c.name).contains("NaN") || QByteArray(c.name) == "TimeZoneInfo" ||
                            QByteArray(c.name) == "WDataChanged" || QByteArray(c.name).startsWith("UsedIn");
        if (!always) {
            EXPECT_EQ(flags(), 0) << c.name << " again";
        }
    }
    // Going back to the unset coordinate raised no flag, so the stored value is checked here to
    // show that the setter did take it.
    EXPECT_EQ(w.Latitude(), kCoordinateNotSet);
    EXPECT_EQ(w.UsedInProductionGraphicGraphList().Count(), 2);
}

TEST_F(ExtCondWeatherItem, AssignCopiesTheStoredDataButNotTheGraphicVisibility)
{
    TAlt a = Project();
    TExtCondWeather& src = AddSeries(*a.Series, "Outside", "TAMB");
    // Together with the point a new series starts with, this makes the two points expected in the
    // copy.
    src.WeatherData().InsertTimeValue(D(2023, 6, 1), 12);
    src.SetVisibleInProductionGraphic(true);
    src.SetInProductionGraphicGraphList({1, 4});
    src.Periods().Add().SetName("Peak");
    src.PeriodValuesSL() = {"1", "2"};
    src.SetTSFConversionType(tsfcCycle);
    // Calculated data is filled in the source so that its absence in the copy means something:
    // Assign takes the entered data and the settings, and the results must be calculated anew.
    src.CalcWeatherData().InsertTimeValue(D(2023, 1, 1), 3);
    src.SetACalcWeatherData(0, Constant(D(2023, 1, 1), 3));
    src.TSInvestigateSetUP().TimeSeriesCarpetSetup.NumOfLegends = 7;
    TExtCondWeather dst;
    dst.Assign(src);
    EXPECT_EQ(dst.Symbol(), QStringLiteral("TAMB"));
    EXPECT_EQ(dst.GetDataName(), QStringLiteral("Outside"));
    EXPECT_EQ(dst.WeatherData().Count(), 2);
    EXPECT_EQ(dst.Periods().Count(), 1);
    EXPECT_EQ(dst.PeriodValuesSL(), (QStringList{"1", "2"}));
    EXPECT_EQ(dst.TSFConversionType(), tsfcCycle);
    EXPECT_EQ(dst.InProductionGraphicGraphList(), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(dst.TSInvestigateSetUP().TimeSeriesCarpetSetup.NumOfLegends, 7);
    EXPECT_FALSE(dst.VisibleInProductionGraphic());
    EXPECT_EQ(dst.CalcWeatherData().Count(), 0);
    EXPECT_EQ(dst.GetACalcWeatherData(0), nullptr);
}

// --- DemandValue -----------------------------------------------------------------------------------------

class DemandValueByType : public ExtCondWeatherItem {
protected:
    void SetUp() override
    {
        // Each source gets its own number, so a result names where it was read: 10 and 20 are the
        // year slots, 30 the prognosis, 7 the calculated series, 100 and up the monthly means, 55
        // the evaluation value.
        ExtCondWeatherItem::SetUp();
        A = Project();
        W = &AddSeries(*A.Series, "Spot", "SPOT");
        Forecast = &AddSeries(*A.Series, "Spot forecast", "SPOTF");
        Refresh(A);
        W->SetPrognosisID(Forecast->UniqueID());
        // The slots are filled after the project has been set up, because InitializeResultArrays
        // creates them again empty.
        W->SetACalcWeatherData(0, Constant(D(2023, 1, 1), 10));
        W->SetACalcWeatherData(1, Constant(D(2024, 1, 1), 20));
        Forecast->SetACalcWeatherData(0, Constant(D(2023, 1, 1), 30));
        W->CalcWeatherData().InsertTimeValue(D(2023, 1, 1), 7);
        // Months count from the start of the period: index 0 is January 2023, so March 2023 reads
        // 102 and February 2024 reads 113.
        for (int m = 0; m < 24; ++m) W->MTSMean().SetItem(m, 100 + m);
        Forecast->MTSMean().SetItem(2, 302);
        W->SetEvalValue(55);
        // Month 5 and year 1 differ on purpose from the month 2 and year 0 that belong to T. A
        // result of 105 or 20 therefore shows that the expression's indexes were used, not the
        // date.
        E.SetMndx(5);
        E.SetYndx(1);
        // Collecting the warnings lets one test demand silence and another count the lines.
        ExtCondServices().CalculationWarning = [this](const QString& Text) { Warnings << Text; };
    }
    // The calculation type travels twice, in the expression and as an argument, and both are kept
    // equal here. Without an expression DemandValue has just the argument to go by.
    double Value(TEcoCalcType Type, TDateTime DT = T, bool WithExpression = true)
    {
        E.SetecoCalcType(Type);
        return W->DemandValue(DT, WithExpression ? &E : nullptr, Type);
    }
    static constexpr TDateTime T = 44986.5;  // 1 March 2023 12:00: month 2 of the period, year 0
    TAlt A;
    TExtCondWeather* W = nullptr;
    TExtCondWeather* Forecast = nullptr;
    TKXArtExpression E;
    QStringList Warnings;
};

TEST_F(DemandValueByType, EachTypeReadsItsSeries)
{
    // T is a literal because it has to be constexpr. This ties it to the calendar: 1 January 2023
    // is day 44927, 59 days later is 1 March, and .5 is noon.
    ASSERT_EQ(EncodeDateTime(2023, 3, 1, 12, 0, 0, 0), T);
    struct Case {
        TEcoCalcType type;
        double value;
    } cases[] = {
        {ectNone, 10},        {ectUpdateTS, 10},     {ectKeyFigures, 10},    {ectSolver, 10},
        {ectEconomy, 10},     {ectPeakImported, 10}, {ectInletOutletStorage, 10},
        // Monthly means by calendar month (1 March counts as March, not February).
        {ectNoneMonthly, 102},
        // Start and stop costs keep the expression's indexes.
        {ectStartCost, 105},  {ectStopCost, 105},
        {ectUpdateDemand, 7}, {ectDirect, 7},        {ectTest, 7},
        // Spot types without a spot price in the formula: the year series.
        {ectNPO, 10},         {ectNPOCool, 10},      {ectImported, 10},      {ectExported, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.type), c.value) << int(c.type);
    // 2024 is the second year of the period, so slot 1 with its 20 is read, although the
    // expression has not changed.
    EXPECT_EQ(Value(ectNone, D(2024, 3, 1)), 20);
    EXPECT_EQ(Value(ectNone, D(2026, 3, 1)), 20);  // the year index is clamped to the period
    EXPECT_EQ(Value(ectNone, T, false), 10);
    EXPECT_EQ(Value(ectNoneMonthly, D(2022, 12, 1)), 100);  // before the start: the first month
    // January 2024 is index 12, so February is 13 and the day of the month has no influence.
    EXPECT_EQ(Value(ectNoneMonthly, D(2024, 2, 10)), 113);
    // This switch turns a type that normally reads the year series (10) over to the monthly mean
    // of the date (102).
    A.Calc().TSValueMonthly = true;
    EXPECT_EQ(Value(ectEconomy), 102);
    EXPECT_TRUE(Warnings.isEmpty());
}

TEST_F(DemandValueByType, WithoutATimeTheExpressionsIndexesCount)
{
    // No time: the spot types answer the evaluation value ...
    EXPECT_EQ(Value(ectNPO, 1), 55);
    // A date of 1 counts as no time, so the month comes from the expression (5, giving 105).
    // Without an expression the first month is read (100).
    EXPECT_EQ(Value(ectNoneMonthly, 1), 105);
    EXPECT_EQ(Value(ectNoneMonthly, 1, false), 100);
    // The year index of the expression is 1, hence the second slot.
    EXPECT_EQ(Value(ectNone, 1), 20);
    // ... or, with monthly values asked and no market module, the monthly mean.
    A.Calc().TSValueMonthly = true;
    EXPECT_EQ(Value(ectNPO, 1), 105);
    TProjectID& pid = AddProjectID(A, true);
    // A selected market module takes precedence over the monthly switch, which is still on, and
    // brings back the evaluation value.
    pid.SetMarketModuleSelected(true);
    EXPECT_EQ(Value(ectNPO, 1), 55);
}

TEST_F(DemandValueByType, TheSpotPriceRule)
{
    // The payment's price formula uses the series of a wholesale market.
    QString price = "SPOTF(_)*1.1";
    // Answering for E alone also proves that DemandValue passes on the caller's expression and not
    // another one. With false there is no price formula and the spot rule does not apply.
    ExtCondServices().EconomyPriceFormula = [&](const TKXArtExpression& Expr, QString& Formula) {
        if (&Expr != &E) return false;
        Formula = price;
        return true;
    };
    ExtCondServices().ForEachWholesaleMarket = [&](const std::function<void(uint32_t, bool)>& Visit) {
        // The unknown ID is visited first, so the search has to pass over it and go on to the next
        // market.
        Visit(12345, true);  // a market whose series is not registered
        Visit(Forecast->UniqueID(), true);
    };
    // The price is set but its use is not yet switched on. With a time the year series of the
    // prognosis answers (30), and without one the price itself does (77).
    E.SetNPOSpotPrice(77);
    EXPECT_EQ(Value(ectNPO), 30);  // the prognosis' year series
    EXPECT_EQ(Value(ectNPO, 1), 77);
    // Once switched on, the spot price also wins when a time is given.
    E.SetUseNPOSpotPrice(true);
    EXPECT_EQ(Value(ectExported), 77);
    EXPECT_EQ(Value(ectNone), 10);  // only the spot types
    // The blank inside the brackets keeps the text from matching the call form "SPOTF(_)", so the
    // series' own year slot answers again.
    price = "spotf(_ )";
    EXPECT_EQ(Value(ectNPO), 10);
    price = "spotf(_)+1";  // letter case does not count
    EXPECT_EQ(Value(ectImported), 77);
    EXPECT_EQ(Value(ectNPO, T, false), 10);  // no expression, no spot price
    // A spot series is one that a market names. W merely points to such a series as its prognosis,
    // which does not make it one.
    EXPECT_TRUE(Forecast->IsSpotTimeseries());
    EXPECT_FALSE(W->IsSpotTimeseries());
    EXPECT_FALSE(W->IsSpotPrognosisTimeseries());  // W is the prognosis of no market series ...
    // Forecast is still its own prognosis, as new series are, and it is a market series, so it
    // counts as a spot prognosis until it points to W.
    EXPECT_TRUE(Forecast->IsSpotPrognosisTimeseries());
    Forecast->SetPrognosisID(W->UniqueID());
    EXPECT_TRUE(W->IsSpotPrognosisTimeseries());  // ... it is now
    EXPECT_FALSE(Forecast->IsSpotPrognosisTimeseries());
}

// An evaluation over many steps lets the expression keep the rule's answer: the price
// text is read once while it remembers, again for another data object and after it stops.
TEST_F(DemandValueByType, ARememberedSpotPriceAnswerLastsUntilTheDataObjectOrTheScopeChanges)
{
    QString price = "SPOTF(_)";
    // Counts the calls of the hook. The expected totals are 1 while the answer is kept, 2 after
    // the new data object, and 4 after two values without remembering.
    int asked = 0;
    ExtCondServices().EconomyPriceFormula = [&](const TKXArtExpression&, QString& Formula) {
        ++asked;
        Formula = price;
        return true;
    };
    ExtCondServices().ForEachWholesaleMarket = [&](const std::function<void(uint32_t, bool)>& Visit) {
        Visit(Forecast->UniqueID(), true);
    };
    E.SetNPOSpotPrice(77);
    E.SetUseNPOSpotPrice(true);
    E.RememberSpotPriceFormula(true);
    EXPECT_EQ(Value(ectNPO), 77);
    price = "1";  // a payment does not change while the answer is kept
    EXPECT_EQ(Value(ectNPO), 77);
    // The kept answer belongs to the expression and not to one calculation type: another spot type
    // uses it without asking again.
    EXPECT_EQ(Value(ectImported), 77);
    EXPECT_EQ(asked, 1);
    TPersistent other;
    E.SetDataObj(&other);  // another payment: asked again
    EXPECT_EQ(Value(ectNPO), 10);
    // A negative answer is remembered too. The formula "1" names no market series, and the second
    // value does not ask for it again.
    EXPECT_EQ(Value(ectNPO), 10);
    EXPECT_EQ(asked, 2);
    price = "SPOTF(_)";
    E.RememberSpotPriceFormula(false);  // asked at every value again
    EXPECT_EQ(Value(ectNPO), 77);
    price = "2";
    EXPECT_EQ(Value(ectNPO), 10);
    EXPECT_EQ(asked, 4);
    // The expression is a member of the fixture and outlives the local object, so the pointer is
    // taken back before that object goes out of scope.
    E.SetDataObj(nullptr);
}

TEST_F(DemandValueByType, PrognosisCalculationsReadThePrognosis)
{
    E.SetPrognosisCalc(true);
    // The item asked is still W. The switch in the expression redirects the read to Forecast, for
    // the year slot (30) as well as for the monthly mean (302).
    EXPECT_EQ(Value(ectNone), 30);
    EXPECT_EQ(Value(ectNoneMonthly), 302);
    W->SetPrognosisID(999);  // names no series: the series itself
    EXPECT_EQ(Value(ectNone), 10);
}

TEST_F(DemandValueByType, UnsupportedTypesAnswerZeroAndWarnOnce)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Value(ectEnvirMethodsMonthly), 0);
        EXPECT_EQ(Value(ectEnvirMethodsAnnual), 0);
        EXPECT_EQ(Value(TEcoCalcType(40)), 0);
    }
    // Nine calls with three different types leave three lines: a type warns the first time and is
    // silent afterwards, while the value stays 0.
    EXPECT_EQ(Warnings, QStringList(3, "UnImplemented calculation type for timeseries"));
}

TEST_F(DemandValueByType, MeansAndTestValues)
{
    // The calculated series is 7 up to noon and 31 from then on, so the mean of the day weighs
    // both halves equally and gives 19.
    W->CalcWeatherData().InsertTimeValue(D(2023, 3, 1) + 0.5, 31);
    EXPECT_NEAR(W->DemandMeanValue(D(2023, 3, 1)), (7 + 31) / 2.0, 1e-12);
    W->ATSMean().SetItem(0, 4.5);
    // The source depends on the kind of series: entered data (the starting zero) for a time
    // series, the annual mean of the year for a function, and 1000 when the entered data is empty.
    EXPECT_EQ(W->TestDemandValue(T), 0);  // the entered data
    W->SetWeatherDataType(wdtTSFunctions);
    EXPECT_EQ(W->TestDemandValue(T), 4.5);
    W->SetWeatherDataType(wdtTimeseries);
    W->WeatherData().Clear();
    EXPECT_EQ(W->TestDemandValue(T), 1000);
}

TEST_F(ExtCondWeatherItem, StatisticsAndIntervalsOverASeries)
{
    TAlt a = Project();
    TExtCondWeather& w = AddSeries(*a.Series, "Outside", "TAMB");
    Refresh(a);
    // January 2023 hour by hour: 0, 1, ..., 9, 0, 1, ...
    auto year = std::make_unique<TTimeValue>();
    // The 744 hourly values repeat every ten hours. The first day holds 0 to 9 twice and then 0 to
    // 3, which sums to 45 + 45 + 6 = 96, a mean of 4.
    for (int h = 0; h < 31 * 24; ++h) year->InsertTimeValue(IncHour(D(2023, 1, 1), h), h % 10);
    w.SetACalcWeatherData(0, std::move(year));
    w.CalcWeatherData().InsertTimeValue(D(2023, 1, 1), 2);
    const double id = w.UniqueID();
    using S = TExtCondWeather::TSStatistic;
    TKXArtExpression E;
    E.SetEvalTime(D(2023, 1, 2));
    // Below 1000 the bounds are days after the evaluation time: the day before it.
    EXPECT_DOUBLE_EQ(TExtCondWeather::TSStatisticValue(S::Mean, E, id, -1, 0), 4.0);
    // The same window given as dates. The end is exclusive: the value at midnight of 2 January is
    // 4 and would make the sum 100.
    EXPECT_DOUBLE_EQ(TExtCondWeather::TSStatisticValue(S::Sum, E, id, D(2023, 1, 1), D(2023, 1, 2)), 96);
    EXPECT_DOUBLE_EQ(TExtCondWeather::TSStatisticValue(S::Max, E, id, -1, 0), 9);
    EXPECT_DOUBLE_EQ(TExtCondWeather::TSStatisticValue(S::Min, E, id, -1, 0), 0);
    // The type picks the series here as well: ectDirect reads the calculated series (2), while
    // ectTest answers 1 for statistics and intervals whatever the data holds.
    E.SetecoCalcType(ectDirect);
    EXPECT_DOUBLE_EQ(TExtCondWeather::TSStatisticValue(S::Mean, E, id, -1, 0), 2);
    E.SetecoCalcType(ectTest);
    EXPECT_EQ(TExtCondWeather::TSStatisticValue(S::Mean, E, id, -1, 0), 1);
    EXPECT_EQ(TExtCondWeather::IntervalsValue(E, id, 4, 10), 1);
    // Caught by hand because the message text is checked too, and the failure line keeps the test
    // from passing when nothing is thrown.
    try {
        TExtCondWeather::TSStatisticValue(S::Mean, E, 4711, -1, 0);
        ADD_FAILURE() << "an unknown series";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error Message"));
    }
    EXPECT_THROW(TExtCondWeather::IntervalsValue(E, -5, 4, 10), ERangeError);

    // Four bands between the 10 % percentiles of January (upper 8, lower 0, maximum 9).
    E.SetecoCalcType(ectNone);
    // The bands between 0 and 8 are 2 wide and a value answers the middle of its band: 5 lies in 4
    // to 6 and gives 5, 0 gives 1. Values from 8 up give the middle of 8 and 9, which is 8.5. With
    // no bands the result is 8, equal to the upper percentile.
    struct {
        int hour;
        double n, value;
    } cases[] = {{8, 4, 8.5}, {9, 4, 8.5}, {5, 4, 5}, {7, 4, 7}, {0, 4, 1}, {1, 4, 1}, {3, 4, 3}, {5, 0, 8}};
    for (const auto& c : cases) {
        // Half past the hour lies between two points, so the value of the hour that has begun must
        // be found.
        E.SetEvalTime(IncMinute(D(2023, 1, 1), 60 * c.hour + 30));
        EXPECT_DOUBLE_EQ(TExtCondWeather::IntervalsValue(E, id, c.n, 10), c.value) << c.hour << " " << c.n;
    }
}

// --- queries ------------------------------------------------------------------------------------------------------

TEST_F(ExtCondWeatherItem, QueriesOfLocationGraphsMergeAndReferences)
{
    TAlt a = Project();
    TExtCondWeather& w = AddSeries(*a.Series, "Outside", "TAMB");
    TExtCondWeather& v = AddSeries(*a.Series, "Inside", "TIN");
    TExtCondWeather& f = AddSeries(*a.Functions, "Function", "FN");
    TIndexData& index = AddIndex(a, "Prices", "IDX");
    Refresh(a);

    // One coordinate is enough for LocationDefined. That the pair is complete is a matter for
    // GetStatus, which reports a lone latitude as a location error.
    w.SetLatitude(55);
    EXPECT_TRUE(w.LocationDefined());
    EXPECT_FALSE(w.TimeZoneDefined());

    TLongintAr graphs(2);
    // The list of v names both v and w. That makes w referenced, but its own graph does not count
    // as visible, since w has no list of its own.
    graphs.SetItem(0, int32_t(v.UniqueID()));
    graphs.SetItem(1, int32_t(w.UniqueID()));
    v.SetUsedInProductionGraphicGraphList(graphs);
    EXPECT_TRUE(v.UsedInProductionGraphicGraphListIsInitialized());
    EXPECT_TRUE(w.UsedInProductionGraphicGraphListOwnGraphIsReferenced());
    EXPECT_FALSE(w.UsedInProductionGraphicGraphListOwnGraphIsVisible());
    EXPECT_TRUE(v.UsedInProductionGraphicGraphListOwnGraphIsVisible());
    EXPECT_FALSE(f.UsedInProductionGraphicGraphListOwnGraphIsReferenced());

    TExtCondWeather copy;
    copy.Assign(w);
    EXPECT_TRUE(w.IsIdenticalToDuringMerge(copy));
    EXPECT_EQ(a.Calc().GetIdentical(copy), &w);
    // Inserting at an existing time replaces the value, so the copy still has one point. It
    // differs by 1e-13, which merging ignores, and then by 1e-3, which it does not.
    copy.WeatherData().InsertTimeValue(D(2023, 1, 1), 1e-13);  // within the tolerance
    EXPECT_TRUE(w.IsIdenticalToDuringMerge(copy));
    copy.WeatherData().InsertTimeValue(D(2023, 1, 1), 1e-3);
    EXPECT_FALSE(w.IsIdenticalToDuringMerge(copy));
    copy.Assign(w);
    // Merging compares symbols with their letter case, unlike validation, where "tamb" clashes
    // with "TAMB".
    copy.SetSymbol("tamb");
    EXPECT_FALSE(w.IsIdenticalToDuringMerge(copy));

    f.SetWeatherDataType(wdtTSFunctions);
    // References are found by symbol without regard to letter case. TSKY names no series and is
    // left out without an error.
    f.SetFuncFormular("TAMB(_)+tin(_)*2+TSKY(_)");
    EXPECT_EQ(f.GetReferencesToOtherBaseData(), (QList<TKVBaseData*>{&w, &v}));
    w.SetDevelopingFlag(true);
    w.SetDevelopingIndexID(index.UniqueID());
    EXPECT_EQ(w.GetReferencesToOtherBaseData(), (QList<TKVBaseData*>{&index}));
    // The ID 4711 names no index, so there is no object to refer to. The question below compares
    // the stored IDs and therefore still finds it.
    w.SetDevelopingIndexID(4711);
    EXPECT_TRUE(w.GetReferencesToOtherBaseData().isEmpty());
    EXPECT_TRUE(a.Calc().AnyTSDevelopingWithThisIndex(4711));
    EXPECT_FALSE(a.Calc().AnyTSDevelopingWithThisIndex(index.UniqueID()));
    // No line of this test sets a conversion type, so the match rests on the type the series
    // already have.
    EXPECT_TRUE(a.Calc().AnyTSfunctionOfThisType(tsfcCycle));
    EXPECT_FALSE(a.Calc().AnyTSfunctionOfThisType(3));
}

TEST_F(ExtCondWeatherItem, NewSeriesTakeAPaletteColourInUse)
{
    TAlt a = Project();
    TExtCondWeather& w = AddSeries(*a.Series, "Outside", "TAMB");
    Refresh(a);
    TExtCondWeather fresh;
    EXPECT_EQ(fresh.AGetColor(), fresh.Color());  // no palette
    ExtCondServices().DiagramPalette = [] { return std::vector<int32_t>{0x0000FF, 0x00FF00, 0xFF0000}; };
    // With a palette but no matching colour in use, the first entry is taken. Once the registered
    // series w has the third colour, that one is answered.
    EXPECT_EQ(fresh.AGetColor(), 0x0000FF);
    w.SetColor(0xFF0000);
    EXPECT_EQ(fresh.AGetColor(), 0xFF0000);
}

// --- validation -----------------------------------------------------------------------------------------------------

class WeatherStatus : public ExtCondWeatherItem {
protected:
    void SetUp() override
    {
        ExtCondWeatherItem::SetUp();
        A = Project();
        // The order counts: when names or symbols clash, the series added later gets the error,
        // which is W.
        First = &AddSeries(*A.Series, "Outside", "TAMB");
        W = &AddSeries(*A.Series, "Prices", "PRICE");
        Refresh(A);
    }
    // The status and the item's last error line ("" for none).
    std::pair<TStatus, QString> Check(TExtCondWeather& S)
    {
        // Cleared first, so the last line can come from this call alone.
        S.ErrorList().clear();
        const TStatus st = S.GetStatus();
        return {st, S.ErrorList().isEmpty() ? QString() : S.ErrorList().last()};
    }
    TAlt A;
    TExtCondWeather* First = nullptr;
    TExtCondWeather* W = nullptr;
};

TEST_F(WeatherStatus, SymbolsLocationsAndDuplicates)
{
    EXPECT_EQ(Check(*W), std::make_pair(stOk, QString()));
    struct Case {
        std::function<void()> change;
        const char* error;
    } cases[] = {
        {[&] { W->SetSymbol(""); }, "Prices: Symbol string is empty"},
        {[&] { W->SetSymbol("_a1"); }, ""},
        {[&] { W->SetSymbol("Ab_9"); }, ""},
        {[&] { W->SetSymbol("Tür"); }, ""},
        {[&] { W->SetSymbol("1a"); }, "Prices: Illegal character in Symbol found. \"1\""},  // the base check
        {[&] { W->SetSymbol("a.b"); }, "Prices: Illegal character in symbol \".\""},
        {[&] { W->SetSymbol("a b"); }, "Prices: Illegal character in symbol \" \""},
        {[&] { W->SetSymbol("Sin"); }, "Prices: Symbol is reserved word \"Sin\""},
        {[&] { W->SetSymbol("True"); }, "Prices: Symbol is reserved word \"True\""},
        {[&] { W->SetSymbol("tamb"); }, "Prices: Identical symbols not allowed \"tamb\""},
        {[&] { W->SetDataName("OUTSIDE"); }, "OUTSIDE: Identical data names not allowed \"OUTSIDE\""},
        {[&] { W->WeatherData().Clear(); }, "Prices: No data found in time series"},
        {[&] { W->SetLatitude(55); }, "Prices: Location error: Please check longitude and lattitude"},
        {[&] { W->SetLatitude(55), W->SetLongitude(12); }, ""},
        {[&] { W->NameOrSymbolError = "Refused name"; }, "Prices: Refused name"},
    };
    // Each case starts from a valid item, so the expected line has a single cause. The data is
    // filled again only after the case that empties it.
    for (const Case& c : cases) {
        W->SetSymbol("PRICE");
        W->SetDataName("Prices");
        W->SetLatitude(kCoordinateNotSet);
        W->SetLongitude(kCoordinateNotSet);
        W->NameOrSymbolError.clear();
        if (W->WeatherData().Count() == 0) W->WeatherData().InsertTimeValue(D(2023, 1, 1), 1);
        c.change();
        const auto [st, line] = Check(*W);
        EXPECT_EQ(line, QString::fromUtf8(c.error)) << c.error;
        // The expected status follows from the text: an empty one means stOk, anything else
        // stError.
        EXPECT_EQ(st, *c.error ? stError : stOk) << c.error;
    }
    // The earlier of two clashing series is in order; an unregistered item is not checked.
    W->SetSymbol("TAMB");
    EXPECT_EQ(Check(*First).first, stOk);
    TExtCondWeather loose;
    loose.SetSymbol("1-2");
    EXPECT_EQ(Check(loose).first, stOk);
}

TEST_F(WeatherStatus, DevelopmentIndexes)
{
    W->SetDevelopingFlag(true);
    EXPECT_EQ(Check(*W).second, QStringLiteral("Prices: No development index is selected"));
    EXPECT_TRUE(W->IllegalIndex(false));
    // An ID that is set but names no index gets its own message, different from having selected
    // none.
    W->SetDevelopingIndexID(4711);
    EXPECT_EQ(Check(*W).second, QStringLiteral("Prices: Development index has been deleted from project"));

    TIndexData& index = AddIndex(A, "Index", "IDX");
    Refresh(A);
    W->SetDevelopingIndexID(index.UniqueID());
    W->WeatherData().Clear();
    W->WeatherData().InsertTimeValue(D(2023, 1, 1), 1);
    // The entered points span January to June, so the index's zero in March lies within the
    // stretch that the development covers.
    W->WeatherData().InsertTimeValue(D(2023, 6, 1), 2);
    index.CalcIndexvalues().Clear();
    index.CalcIndexvalues().InsertTimeValue(D(2023, 1, 1), 1);
    index.CalcIndexvalues().InsertTimeValue(D(2023, 3, 1), 0);
    index.CalcIndexvalues().InsertTimeValue(D(2023, 4, 1), 1.1);
    // The zero is the index's error, not the series'.
    EXPECT_EQ(Check(*W), std::make_pair(stError, QString()));
    ASSERT_EQ(index.ErrorList().size(), 1);
    EXPECT_TRUE(index.ErrorList()[0].startsWith("Index: Zero value found in index."));
    // Same time as the zero, so it is replaced and both the index and the series are in order
    // again.
    index.CalcIndexvalues().InsertTimeValue(D(2023, 3, 1), 1.05);
    EXPECT_EQ(Check(*W).first, stOk);
    EXPECT_FALSE(W->IllegalIndex(false));
}

TEST_F(WeatherStatus, FunctionSeries)
{
    W->SetWeatherDataType(wdtTSFunctions);
    W->WeatherData().Clear();  // a function needs no entered data
    struct Case {
        const char* formula;
        const char* second;
        const char* cycle;
        const char* error;
    } cases[] = {
        {"1", "", "", ""},
        {"TAMB(_)*2+IsHoliday(_)", "", "", ""},
        {"1+", "", "", "Prices: Error in function \"1+\""},
        {"TSKY(_)", "", "", "Prices: Error in function \"TSKY(_)\""},
        {"1", "2*", "", "Prices: Error in function. Second parameter \"2*\""},
        {"1", "", "(", "Prices: Error in cycle function \"(\""},
    };
    // The second formula is examined when its check mark is set and the cycle formula when the
    // cycle type is chosen. In the last case the first cycle entry is valid, and the message
    // quotes the faulty second one.
    for (const Case& c : cases) {
        W->SetFuncFormular(QString::fromLatin1(c.formula));
        W->SetFuncFormular2ParamChecked(*c.second != 0);
        W->SetFuncFormular2Param(QString::fromLatin1(c.second));
        W->SetTSFConversionType(*c.cycle ? tsfcCycle : tsfcNone);
        W->PeriodValuesSL() = *c.cycle ? QStringList{"1", QString::fromLatin1(c.cycle)} : QStringList();
        EXPECT_EQ(Check(*W).second, QString::fromLatin1(c.error)) << c.formula;
    }
    W->SetFuncFormular("1");
    W->SetFuncFormular2ParamChecked(false);
    W->SetTSFConversionType(tsfcNone);
    // The formula parses, but its calculated result is examined as well: an infinite or NaN value
    // in a year slot makes the series an error until a finite one replaces it.
    W->SetACalcWeatherData(0, Constant(D(2023, 1, 1), std::numeric_limits<double>::infinity()));
    EXPECT_EQ(Check(*W).second, QStringLiteral("Prices: Error in function,  infinite value calculated"));
    W->SetACalcWeatherData(0, Constant(D(2023, 1, 1), std::nan("")));
    EXPECT_EQ(Check(*W).first, stError);
    W->SetACalcWeatherData(0, Constant(D(2023, 1, 1), 3));
    EXPECT_EQ(Check(*W).first, stOk);
}

TEST_F(WeatherStatus, ExtremeValuesOverThePlanningPeriod)
{
    A.Cond().SetCalcEnd(D(2026, 1, 1));
    Refresh(A);
    // The period now has three years, so the slots are created for 36 months before any are
    // filled.
    W->InitializeResultArray(36);
    TExtCondCalc& c = A.Calc();
    // Position 1 is W, as First was added before it. Without data for the first year the answer is
    // 0.
    EXPECT_EQ(c.TSMaxValuePlanning(1), 0);  // no first year
    W->SetACalcWeatherData(0, Constant(D(2023, 1, 1), 3));
    EXPECT_EQ(c.TSMaxValuePlanning(1), 3);
    EXPECT_EQ(c.TSMinValuePlanning(1), 3);
    // The minimum stops at the first year without a series, the maximum skips it.
    auto last = Constant(D(2025, 1, 1), -2);
    last->InsertTimeValue(D(2025, 6, 1), 9);
    W->SetACalcWeatherData(2, std::move(last));
    // Slot 1 is still empty. The maximum passes over it and finds 9 in 2025, while the minimum
    // ends there and keeps 3. Filling the gap with 4 lets it go on to -2.
    EXPECT_EQ(c.TSMaxValuePlanning(1), 9);
    EXPECT_EQ(c.TSMinValuePlanning(1), 3);
    W->SetACalcWeatherData(1, Constant(D(2024, 1, 1), 4));
    EXPECT_EQ(c.TSMinValuePlanning(1), -2);
    // An operation project reads the first year on its calculation grid.
    TProjectID& pid = AddProjectID(A, true);
    pid.SetCalcPeriodLengthMinutes(60);
    // Just the first year counts now, so the 9 and the -2 of 2025 no longer show.
    EXPECT_EQ(c.TSMaxValuePlanning(1), 3);
    EXPECT_EQ(c.TSMinValuePlanning(1), 3);
}

// --- stored form ------------------------------------------------------------------------------------------------------

QByteArray Written(TPersistent& Obj)
{
    TMemoryStream s;
    WriteObjectToStream(s, Obj);
    return s.Bytes();
}

// The values move away from those of a new item (gradient 1 to 1.5, minimum offset 3 to 1, week
// conservation off), because object streaming can leave out a property that has its default.
void FillEveryKey(TExtCondWeather& w)
{
    w.SetWeatherDataType(wdtTSFunctions);
    w.SetSymbol("TAMB");
    w.SetDevelopingFlag(true);
    // Larger than a signed 32-bit number can hold. It must come back unchanged as unsigned, while
    // Free Pascal shows the same bits as -2147483647.
    w.SetDevelopingIndexID(0x80000001u);
    w.SetPrognosisID(77);
    w.SetWeatherUnit("°C");
    w.WeatherData().InsertTimeValue(EncodeDate(2024, 1, 1) + 0.25, -3.5);
    w.SetScalingGradient(1.5);
    w.SetScalingOffset(-0.25);
    w.SetScalingFlag(true);
    w.SetScalingUnit("K");
    // The tab, like the degree sign in the unit above, tests text beyond plain printable ASCII in
    // the stored form.
    w.SetFuncFormular("TOUT(_)*2\t5");
    w.SetFuncFormular2Param("TIN(_)");
    w.SetFuncFormular2ParamChecked(true);
    w.SetConvAdvanced(true);
    TConversionItem& row = w.Conversiontable().Add();
    row.SetConvInput(1);
    row.SetConvOutput(2.5);
    w.BiInterPolMat().SetItem(1, 1, 4.25);
    w.MTSMean().SetItem(2, 8.5);
    w.ATSMean().SetItem(0, 9.5);
    w.UsedInProductionGraphicGraphList().SetItem(0, 5);
    w.SetEvalValue(6.5);
    w.SetVisibleInProductionGraphic(true);
    w.SetYAxisAutoMin(false);
    w.SetYAxisAutoMax(false);
    w.SetYAxisMin(-10);
    w.SetYAxisMax(40);
    w.SetYAxisMinOffset(1);
    w.SetYAxisMaxOffset(2);
    w.SetTimeZone("W. Europe Standard Time");
    TTZI z;
    z.Bias = -60;
    TTZIPersistent zone;
    zone.SetTimeZoneInfo(z);
    w.SetTimeZoneInfo(zone);
    w.SetLatitude(55.5);
    w.SetLongitude(12.25);
    w.SetIsInDaylightSaving(true);
    w.SetUseWeekConservation(false);
    w.SetDataProviderID(11);
    w.SetDataProviderDataID(12);
    w.SetShowInToolbar(true);
    w.SetTSInvestigateSetUPUsed(true);
    // The red part is in the lowest byte, which is why Free Pascal prints this value as clRed.
    w.TSInvestigateSetUP().TimeSeriesCarpetSetup.ColorHigh = 0x0000FF;
    w.TSInvestigateSetUP().TimeSeriesCarpetSetup.NumOfLegends = 6;
    w.TSInvestigateSetUP().TimeSeriesCarpetSetup.ExtremeAbove = kCoordinateNotSet;
    w.WDataChanged().InsertTimeValue(EncodeDate(2024, 1, 1), 1);
    w.PeriodNames() = {"Peak", "Off-peak"};
    w.PeriodValuesSL() = {"1", "2\t5"};
    TPrioType& p = w.Periods().Add();
    p.SetName("Peak");
    p.SetDayEnd(4);
    w.SetTSFConversionType(tsfcCycle);
}

TEST_F(ExtCondWeatherItem, EveryStoredKeyRoundTrips)
{
    TAlt a = Project();
    TExtCondWeather& w = AddSeries(*a.Series, "Outside", "TAMB");
    FillEveryKey(w);
    // Filled so that the empty list after reading proves that this property is left out of the
    // stored form.
    w.SetInProductionGraphicGraphList({3});
    const QByteArray bytes = Written(w);
    TExtCondWeather back;
    TMemoryStream in(bytes);
    // The list is shared between reads, so it is emptied first. Any name in it afterwards is a key
    // that was written but not understood on reading.
    UnknownDataFields().clear();
    ReadObjectFromStream(in, back, true);
    EXPECT_TRUE(UnknownDataFields().isEmpty()) << UnknownDataFields().join(", ").toStdString();
    EXPECT_EQ(back.UniqueID(), w.UniqueID());
    EXPECT_EQ(back.DevelopingIndexID(), 0x80000001u);
    EXPECT_EQ(back.WeatherUnit(), QStringLiteral("°C"));
    EXPECT_EQ(back.FuncFormular(), QStringLiteral("TOUT(_)*2\t5"));
    EXPECT_EQ(back.Latitude(), 55.5);
    EXPECT_EQ(back.Longitude(), 12.25);
    EXPECT_EQ(back.TSFConversionType(), tsfcCycle);
    EXPECT_EQ(back.Periods().Count(), 1);
    EXPECT_EQ(back.BiInterPolMat().GetItem(1, 1), 4.25);
    EXPECT_EQ(back.TimeZoneInfo().TimeZoneInfo().Bias, -60);
    EXPECT_EQ(back.TSInvestigateSetUP().TimeSeriesCarpetSetup, w.TSInvestigateSetUP().TimeSeriesCarpetSetup);
    EXPECT_TRUE(back.InProductionGraphicGraphList().empty());  // not stored
    // The modification time is made equal first, since it could otherwise be the one difference.
    // The byte comparison then also covers the keys that are not checked one by one above.
    back.SetModifiedTime(w.ModifiedTime());
    EXPECT_EQ(Written(back), bytes);
}

TEST_F(ExtCondWeatherItem, FreePascalReadsTheStoredItem)
{
    TAlt a = Project();
    TExtCondWeather& w = AddSeries(*a.Series, "Outside", "TAMB");
    FillEveryKey(w);
    const QByteArray bytes = Written(w);

    const QString fpc = QStandardPaths::findExecutable("fpc");
    if (fpc.isEmpty()) GTEST_SKIP() << "fpc not installed";
    const QString dir = NewTempFolder("weather");
    // The reader is compiled in the temporary folder, so the program and its by-products stay out
    // of the test data.
    QFile::copy(kx::test::DataFile(QStringLiteral("object_stream/ResourceToText.pas")), dir + "/ResourceToText.pas");
    QFile f(dir + "/weather.bin");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing writes out what is still buffered, which the other process needs in order to see the
    // whole file.
    f.close();
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(fpc, {"-Mobjfpc", "-v0", "ResourceToText.pas"});
    ASSERT_TRUE(p.waitForFinished(120000));
    p.start(dir + "/ResourceToText", {dir + "/weather.bin"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // The item's own keys in declaration order (first appearance of each top-level
    // key of the object), the coordinates once more at the end.
    QStringList keys;
    // Exactly two blanks before "Obj." keep out deeper lines such as collection items. A nested
    // key like Obj.TimeZoneInfo.TZBias counts as its first part, TimeZoneInfo.
    const QRegularExpression key(QStringLiteral("^  Obj\\.([A-Za-z0-9]+)"));
    for (const QString& line : text.split('\n')) {
        const QRegularExpressionMatch m = key.match(line);
        // Only neighbouring repeats are merged, so several lines of one nested object give one
        // key, while the coordinates that appear again at the end are kept as entries of their
        // own.
        if (m.hasMatch() && (keys.isEmpty() || keys.last() != m.captured(1))) keys << m.captured(1);
    }
    const QStringList own{"WeatherDataType", "Symbol", "DevelopingFlag", "DevelopingIndexID", "PrognosisID",
                          "WeatherUnit", "WeatherData", "ScalingGradient", "ScalingOffset", "ScalingFlag",
                          "ScalingUnit", "FuncFormular", "FuncFormular2Param", "FuncFormular2ParamChecked",
                          "ConvAdvanced", "Conversiontable", "BiInterPolMat", "MTSMean", "ATSMean",
                          "UsedInProductionGraphicGraphList", "EvalValue", "VisibleInProductionGraphic",
                          "YAxisAutoMin", "YAxisAutoMax", "YAxisMin", "YAxisMax", "YAxisMinOffset",
                          "YAxisMaxOffset", "TimeZone", "TimeZoneInfo", "Latitude", "Longitude",
                          "IsInDaylightSaving", "UseWeekConservation", "DataProviderID", "DataProviderDataID",
                          "ShowInToolbar", "TSInvestigateSetUPUsed", "TSInvestigateSetUP", "WDataChanged",
                          "PeriodNames", "PeriodValuesSL", "Periods", "TSFConversionType"};
    // Keys written before the item's own ones are skipped. From here on both the names and their
    // order must match the list.
    const qsizetype first = keys.indexOf("WeatherDataType");
    ASSERT_GE(first, 0) << text.toStdString();
    EXPECT_EQ(keys.mid(first, own.size()), own) << text.toStdString();
    // The closing pair comes in the opposite order to the one above: longitude first, then
    // latitude.
    EXPECT_EQ(keys.mid(keys.size() - 2), (QStringList{"Longitude", "Latitude"})) << text.toStdString();
    EXPECT_EQ(own.size() + 1, 45);  // with the graph list that is not stored
    // Samples of how values look to Free Pascal: enumerations by name, string lists as Strings,
    // and numbers in exponent form, so 55.5 begins with 5.55 after a blank left for the sign.
    for (const char* s : {"Obj.WeatherDataType = wdtTSFunctions", "Obj.TSFConversionType = tsfcCycle",
                          "Obj.DevelopingIndexID = -2147483647", "Obj.TSInvestigateSetUP.CPColorHigh = clRed",
                          "Obj.TSInvestigateSetUP.CPNumOfLegends = 6", "Obj.Latitude =  5.55",
                          "Obj.PeriodNames.Strings = (", "Obj.UseWeekConservation = False",
                          "Obj.TimeZoneInfo.TZBias = -60"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
}

}  // namespace
