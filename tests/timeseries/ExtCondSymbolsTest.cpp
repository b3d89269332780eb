// The formula symbols of the external conditions: names and symbols of the series,
// refused names, the statistics and band functions in formulas (also from several
// threads), the CHP surcharges, "MarktPr", the heat bids, and the formula checks and
// evaluations (numbers in either decimal mark).
#include "tests/timeseries/ExtCondCalcFixture.h"

#include "document/ProjectIDData.h"
#include "formula/FormulaCalc.h"
#include "formula/KVCUtils.h"

#include <bit>
#include <thread>

using namespace kx;
using kx::test::ExtCondProject;

namespace {

TDateTime SymDay(int y, int m, int d) { return EncodeDate(y, m, d); }

class SeriesSymbols : public ExtCondProject {
protected:
    void SetUp() override
    {
        ExtCondProject::SetUp();
        SetFormatSettings(TFormatSettings::EnUS());
        A = AddAlternative();
        A.Cond().SetCalcStart(SymDay(2023, 1, 1));
        A.Cond().SetCalcEnd(SymDay(2024, 1, 1));
        Pid = &AddProjectID(A, true);
        Outside = &AddSeries(*A.Series, " Outside ", "TAMB");
        Refresh(A);
        // January hour by hour: 0, 1, ..., 9, 0, 1, ...
        auto year = std::make_unique<TTimeValue>();
        for (int h = 0; h < 31 * 24; ++h) year->InsertTimeValue(IncHour(SymDay(2023, 1, 1), h), h % 10);
        Outside->SetACalcWeatherData(0, std::move(year));
        Outside->CalcWeatherData().InsertTimeValue(SymDay(2023, 1, 1), 2);
    }
    // An expression with both set-ups, of the given kind.
    std::unique_ptr<TKXArtExpression> Expression(TEcoCalcType Kind = ectNone)
    {
        auto e = std::make_unique<TKXArtExpression>();
        A.Calc().SetupFormularsWeather2(*e);
        A.Calc().LocalSetupFormularsWeather2(*e);
        e->SetecoCalcType(Kind);
        return e;
    }
    TAlt A;
    TProjectID* Pid = nullptr;
    TExtCondWeather* Outside = nullptr;
};

TEST_F(SeriesSymbols, NamesAndSymbolsOfTheSeries)
{
    auto e = Expression();
    const TDateTime t = IncHour(SymDay(2023, 1, 1), 5);
    // The trimmed name in capitals is the constant of the id.
    EXPECT_EQ(e->ComputeStrN(t, "OUTSIDE"), double(Outside->UniqueID()));
    // The symbol: 0 evaluates at the evaluation time, a date there.
    EXPECT_EQ(e->ComputeStrN(t, "TAMB(0)"), 5);
    EXPECT_EQ(e->ComputeStrN(t, "tamb(_)"), 5);
    EXPECT_EQ(e->ComputeStrN(t, "TAMB(" + QString::number(IncHour(SymDay(2023, 1, 1), 7), 'g', 17) + ")"), 7);
    EXPECT_EQ(e->ComputeStrN(t, "CalcStart"), SymDay(2023, 1, 1));
    A.Cond().SetHolyDaysType(hdtDanish);
    EXPECT_EQ(e->ComputeStrN(t, "IsHoliday(" + QString::number(SymDay(2023, 12, 25)) + ")"), 1);
    EXPECT_EQ(e->ComputeStrN(t, "IsHoliday(" + QString::number(SymDay(2023, 12, 27)) + ")"), 0);
    // The series whose own formula is compiled is neither constant nor function.
    TKXArtExpression own;
    own.SetExceptID(Outside->UniqueID());
    A.Calc().SetupFormularsWeather2(own);
    for (const auto& [formula, ok] : {std::pair{"TAMB(_)", false}, {"OUTSIDE", false}, {"IsHoliday(1)", true}}) {
        own.SetSilent(true);
        EXPECT_EQ(own.Test(QString::fromLatin1(formula)), ok) << formula;
    }
}

TEST_F(SeriesSymbols, ARefusedNameIsRecordedAndTheRestFollow)
{
    // The second series' symbol is the first one's name: the formula object refuses it.
    TExtCondWeather& clash = AddSeries(*A.Series, "Price", "outside");
    TExtCondWeather& later = AddSeries(*A.Series, "Breeze", "WIND");
    Refresh(A);
    auto e = Expression();
    EXPECT_FALSE(clash.NameOrSymbolError.isEmpty());
    EXPECT_TRUE(later.NameOrSymbolError.isEmpty());
    EXPECT_TRUE(e->Test("WIND(_)+PRICE+IsHoliday(_)+TSMean(BREEZE;-1;0)"));
    // The item's check shows the refusal.
    clash.ErrorList().clear();
    EXPECT_EQ(clash.GetStatus(), stError);
    EXPECT_EQ(clash.ErrorList().value(0), "Price: " + clash.NameOrSymbolError);
}

// A series may carry its own name as its symbol ("outdoor", OUTDOOR): the name is its id
// where it is an argument, the symbol its value where it is called, and nothing is
// refused; another series that takes the name as its symbol still is.
TEST_F(SeriesSymbols, ASeriesMayCarryItsOwnNameAsItsSymbol)
{
    Outside->SetDataName(QStringLiteral("outdoor"));
    Outside->SetSymbol(QStringLiteral("OUTDOOR"));
    TExtCondWeather& other = AddSeries(*A.Series, "Price", "Outdoor");
    Refresh(A);
    auto e = Expression();
    EXPECT_TRUE(Outside->NameOrSymbolError.isEmpty()) << Outside->NameOrSymbolError.toStdString();
    const TDateTime t = IncHour(SymDay(2023, 1, 1), 5);
    EXPECT_EQ(e->ComputeStrN(t, "OUTDOOR(0)"), 5);
    EXPECT_EQ(e->ComputeStrN(t, "outdoor(_)*2"), 10);
    EXPECT_EQ(e->ComputeStrN(t, "Outdoor"), double(Outside->UniqueID()));
    EXPECT_DOUBLE_EQ(e->ComputeStrN(SymDay(2023, 1, 2), "TSMax(outdoor;-1;0)"), 9);
    Outside->ErrorList().clear();
    EXPECT_EQ(Outside->GetStatus(), stOk) << Outside->ErrorList().join(' ').toStdString();
    EXPECT_FALSE(other.NameOrSymbolError.isEmpty());
}

TEST_F(SeriesSymbols, StatisticsAndBandsInFormulas)
{
    const TDateTime t = SymDay(2023, 1, 2);
    auto e = Expression();
    // The day before the evaluation time, from the year series.
    EXPECT_DOUBLE_EQ(e->ComputeStrN(t, "TSMean(OUTSIDE;-1;0)"), 4);
    EXPECT_DOUBLE_EQ(e->ComputeStrN(t, "TSMax(OUTSIDE;-1;0)"), 9);
    EXPECT_DOUBLE_EQ(e->ComputeStrN(t, "TSMin(OUTSIDE;-1;0)"), 0);
    EXPECT_DOUBLE_EQ(e->ComputeStrN(t, "TSSum(OUTSIDE;-1;0)"), 96);
    auto direct = Expression(ectDirect);
    EXPECT_DOUBLE_EQ(direct->ComputeStrN(t, "TSMean(OUTSIDE;-1;0)"), 2);
    EXPECT_THROW(e->ComputeStrN(t, "TSMean(4711;-1;0)"), Exception);

    // Four bands between the 10 % percentiles of January (upper 8, lower 0, maximum 9).
    struct {
        int hour;
        double value;
    } bands[] = {{8, 8.5}, {9, 8.5}, {5, 5}, {7, 7}, {0, 1}, {3, 3}};
    for (const auto& b : bands) {
        const TDateTime at = IncMinute(SymDay(2023, 1, 1), 60 * b.hour + 30);
        EXPECT_DOUBLE_EQ(e->ComputeStrN(at, "Intervals(OUTSIDE;4;10)"), b.value) << b.hour;
    }
    EXPECT_DOUBLE_EQ(e->ComputeStrN(SymDay(2023, 1, 3), "Intervals(OUTSIDE;0;10)"), 8);
    // A new year series is read at once: the kept percentiles are those of the old one.
    auto doubled = std::make_unique<TTimeValue>();
    for (int h = 0; h < 31 * 24; ++h) doubled->InsertTimeValue(IncHour(SymDay(2023, 1, 1), h), 2 * (h % 10));
    Outside->SetACalcWeatherData(0, std::move(doubled));
    EXPECT_DOUBLE_EQ(e->ComputeStrN(IncMinute(SymDay(2023, 1, 1), 60 * 8 + 30), "Intervals(OUTSIDE;4;10)"), 17);

    // Calculation threads evaluate at the same time, each in its own formula object.
    std::vector<std::unique_ptr<TKXArtExpression>> exprs;
    for (int k = 0; k < 4; ++k) exprs.push_back(Expression());
    std::vector<double> sums(4, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            exprs[size_t(k)]->Compile("Intervals(OUTSIDE;4;10)");
            for (int h = 0; h < 31 * 24; ++h) sums[size_t(k)] += exprs[size_t(k)]->ComputeN(IncMinute(SymDay(2023, 1, 1), 60 * h + 30));
        });
    for (std::thread& th : threads) th.join();
    double expected = 0;
    for (int h = 0; h < 31 * 24; ++h) expected += e->ComputeStrN(IncMinute(SymDay(2023, 1, 1), 60 * h + 30), "Intervals(OUTSIDE;4;10)");
    for (double s : sums) EXPECT_DOUBLE_EQ(s, expected);
    // Formula tests answer 1.
    auto test = Expression(ectTest);
    EXPECT_EQ(test->ComputeStrN(t, "Intervals(OUTSIDE;4;10)+TSMean(OUTSIDE;-1;0)"), 2);
}

// Code on plain numbers calls a series' symbol and "_" on numbers directly (a payment's
// price at every step): the same values as the general bodies (the stored code step by
// step) to the bit, in each kind of evaluation, also after the series' year has changed.
TEST_F(SeriesSymbols, SymbolsOnNumbersGiveTheGeneralValues)
{
    const QString formula = "TAMB(_)*2+TAMB(0)-TAMB(" + QString::number(IncHour(SymDay(2023, 1, 1), 7), 'g', 17) + ")";
    for (const TEcoCalcType kind : {ectNone, ectDirect, ectEconomy, ectStartCost}) {
        auto general = Expression(kind), onNumbers = Expression(kind);
        general->Step = true;
        for (TKXArtExpression* e : {general.get(), onNumbers.get()}) e->Compile(formula);
        for (int h = 0; h < 48; ++h) {
            if (h == 24) {
                auto year = std::make_unique<TTimeValue>();
                for (int k = 0; k < 31 * 24; ++k) year->InsertTimeValue(IncHour(SymDay(2023, 1, 1), k), 0.1 * k * int(kind));
                Outside->SetACalcWeatherData(0, std::move(year));
            }
            const TDateTime t = IncMinute(SymDay(2023, 1, 1), 60 * h + 30);
            const double g = general->ComputeN(t), n = onNumbers->ComputeN(t);
            EXPECT_EQ(std::bit_cast<uint64_t>(g), std::bit_cast<uint64_t>(n))
                << "kind " << int(kind) << " hour " << h << ": " << g << " against " << n;
        }
    }
    // By hand: at 05:30 in the series of the set-up, 5 x 2 + 5 - 7.
    auto e = Expression();
    auto year = std::make_unique<TTimeValue>();
    for (int h = 0; h < 31 * 24; ++h) year->InsertTimeValue(IncHour(SymDay(2023, 1, 1), h), h % 10);
    Outside->SetACalcWeatherData(0, std::move(year));
    e->Compile(formula);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(e->ComputeN(IncMinute(SymDay(2023, 1, 1), 5 * 60 + 30)), 8);
}

TEST_F(SeriesSymbols, SurchargesMarketPremiumAndHeatBids)
{
    auto e = Expression();
    struct {
        const char* formula;
        double value;
    } cases[] = {
        {"MarktPr(-1;5;7)", 0}, {"MarktPr(0;5;7)", 0}, {"MarktPr(1;7;5)", 2},
        {"EinSpeisung+EigenVersorgung*10+Contracting*100+CostIntensiveIndustry*1000", 4321},
        {"KWKG2020(3;40;7)", 0},
    };
    for (const auto& k : cases) EXPECT_DOUBLE_EQ(e->ComputeStrN(1, k.formula), k.value) << k.formula;
    for (int kind = 1; kind <= 4; ++kind) {
        const QString args = QStringLiteral("(3;40;%1)").arg(kind);
        EXPECT_DOUBLE_EQ(e->ComputeStrN(1, "KWKG2017" + args), CalcKWKG2017(3, 40, int8_t(kind - 1)));
        EXPECT_DOUBLE_EQ(e->ComputeStrN(1, "KWKG2020" + args), CalcKWKG2020(3, 40, int8_t(kind - 1)));
        EXPECT_DOUBLE_EQ(e->ComputeStrN(1, "KWKG2023" + args), CalcKWKG2023(3, 40, int8_t(kind - 1)));
    }

    // Heat bids of a traded unit, reachable by its name.
    static const std::vector<double> amounts{10, 20, 30}, prices{1, 2, 3};
    ExtCondServices().TradedUnits = [] { return std::vector<std::pair<QString, uint32_t>>{{" Boiler1 ", 77}}; };
    ExtCondServices().HeatBidCurve = [](uint32_t Unit, TDateTime, THeatBidCurveView& Curve) {
        if (Unit != 77) return false;
        Curve.BestAmount = 25;
        Curve.BestPrice = 2.5;
        Curve.Amount = &amounts;
        Curve.PriceMarginal = &prices;
        return true;
    };
    auto bids = Expression();
    struct {
        const char* formula;
        double value;
    } bidCases[] = {
        {"HeatBidPowerCurveAmount(77;1;-1)", 25}, {"HeatBidPowerCurvePriceMarginal(77;1;-1)", 2.5},
        {"HeatBidPowerCurveAmount(77;1;1\t4)", 20}, {"HeatBidPowerCurvePriceMarginal(77;1;0)", 1},
        {"HeatBidPowerCurveAmount(77;1;2\t6)", 0},  // rounds to a point that does not exist
        {"HeatBidPowerCurveAmount(77;1;3)", 0},      {"HeatBidPowerCurveAmount(78;1;-1)", 0},
        {"HeatBidPowerCurveAmount(BOILER1;1;-1)", 25},
    };
    for (const auto& k : bidCases) EXPECT_DOUBLE_EQ(bids->ComputeStrN(1, k.formula), k.value) << k.formula;
}

TEST_F(SeriesSymbols, ChecksAndEvaluationsInEitherDecimalMark)
{
    TExtCondCalc& c = A.Calc();
    SetFormatSettings(TFormatSettings::DaDK());
    // A plain number is read without a formula, whichever mark it has.
    EXPECT_EQ(c.EvaluateFormulaWithExternalTimeSeries("12,5", 1, nullptr), 12.5);
    EXPECT_EQ(c.EvaluateFormulaWithExternalTimeSeries("12.5", 1, nullptr), 12.5);
    // The check reads the stored and the shown decimal mark.
    EXPECT_TRUE(c.FormularsArtOkNew(true, "1,5*TAMB(_)+TSMean(OUTSIDE;-1;0)"));
    EXPECT_TRUE(c.FormularsArtOkNew(true, "1\t5*2"));
    EXPECT_FALSE(c.FormularsArtOkNew(true, "1,5*"));
    EXPECT_FALSE(c.FormularsArtOkNew(true, "TSKY(_)"));
    SetFormatSettings(TFormatSettings::EnUS());
    EXPECT_EQ(c.EvaluateFormulaWithExternalTimeSeries("12,5", 1, nullptr), 12.5);
    EXPECT_EQ(c.EvaluateFormulaWithExternalTimeSeries("12.5", 1, nullptr), 12.5);

    // A formula is computed in the given object or in one with the series' symbols.
    const TDateTime t = IncHour(SymDay(2023, 1, 1), 3);
    EXPECT_EQ(c.EvaluateFormulaWithExternalTimeSeries("TAMB(_)*2", t, nullptr), 6);
    EXPECT_EQ(c.EvaluateFormulaWithExternalTimeSeries("TSKY(_)*2", t, nullptr), 0);
    TKXArtExpression own;
    own.AddUserFunction("TSKY", 1, [](TFormulaCalc&) { return NumberItem(21); });
    EXPECT_EQ(c.EvaluateFormulaWithExternalTimeSeries("TSKY(_)*2", t, &own), 42);
    // Without a time: only the names and symbols of the series.
    EXPECT_TRUE(c.FormularOK("TAMB(_)+OUTSIDE", true));
    EXPECT_FALSE(c.FormularOK("TSMean(OUTSIDE;-1;0)", true));
}

TEST_F(SeriesSymbols, SeriesAFormulaUses)
{
    TExtCondWeather& b = AddSeries(*A.Functions, "Bee", "B");
    b.SetWeatherDataType(wdtTSFunctions);
    b.SetFuncFormular("TAMB(_)+1");
    TExtCondWeather& c = AddSeries(*A.Functions, "Cee", "C");
    c.SetWeatherDataType(wdtTSFunctions);
    c.SetFuncFormular("TSMean(Bee;-1;0)");
    Refresh(A);
    TExtCondCalc& calc = A.Calc();
    EXPECT_TRUE(calc.AnyTimeSeriesReferredToInThisFormula("2*tamb(_)"));
    EXPECT_TRUE(calc.AnyTimeSeriesReferredToInThisFormula("TSMax(CEE;0;1)"));
    EXPECT_FALSE(calc.AnyTimeSeriesReferredToInThisFormula("XTAMB(_)+TSMax(CEES;0;1)"));
    QList<TExtCondWeather*> list;
    calc.GetUpdateListFromFormula("C(_)+B(_)", list);
    // Register order, each followed by what it uses.
    EXPECT_EQ(list, (QList<TExtCondWeather*>{&b, Outside, &c, &b, Outside}));
    EXPECT_TRUE(TExtCondCalc::SeriesUses(c, b));
    EXPECT_FALSE(TExtCondCalc::SeriesUses(b, c));
    EXPECT_FALSE(TExtCondCalc::SeriesUses(*Outside, b));
}

// The series' and indices' symbols of every formula object: the same names in the same
// order whether an object is the first, a later one or another thread's first, and a
// rename, another series at the same place or another project's register is seen by
// the next object.
TEST_F(SeriesSymbols, EveryObjectGetsTheSeriesCurrentSymbols)
{
    TExtCondWeather& warm = AddSeries(*A.Series, "w\u00e4rme", "tw");
    TExtCondWeather& price = AddSeries(*A.Series, "Price\t", "Pr");
    TIndexData& gas = AddIndex(A, " Gas index", "GI");
    Refresh(A);
    auto symbols = [](TAlt& Alt, uint32_t Except = 0) {
        TKXArtExpression e;
        e.SetSilent(true);
        e.SetExceptID(Except);
        TKXArtExpression bare;
        QStringList before;
        bare.MyConst(before);
        const qsizetype ownFunctions = qsizetype(bare.MyUserFunc().size());
        Alt.Calc().SetupFormularsWeather2(e);
        Alt.Calc().SetupFormularsIndex(e);
        QStringList all;
        e.MyConst(all);
        QStringList out = all.mid(before.size());
        for (qsizetype i = ownFunctions; i < qsizetype(e.MyUserFunc().size()); ++i)
            out.append(e.MyUserFunc()[size_t(i)]->name + "/" + QString::number(e.MyUserFunc()[size_t(i)]->paramcount));
        for (qsizetype i = 0; i < all.size() - before.size(); ++i)
            out.append(QString::number(e.ComputeStrN(0, all[before.size() + i]), 'g', 17));
        return out;
    };
    auto expected = [&](const QStringList& Names, const QStringList& Fns, const std::vector<uint32_t>& Ids) {
        QStringList out = Names;
        out.append("CALCSTART/0");
        for (const QString& f : Fns) out.append(f + "/1");
        out << "ISHOLIDAY/1" << "HEATBIDPOWERCURVEAMOUNT/3" << "HEATBIDPOWERCURVEPRICEMARGINAL/3";
        for (uint32_t id : Ids) out.append(QString::number(id));
        return out;
    };
    const QStringList first = symbols(A);
    EXPECT_EQ(first, expected({"OUTSIDE", "W\u00c4RME", "PRICE", "GAS INDEX"}, {"TAMB", "TW", "PR"},
                              {Outside->UniqueID(), warm.UniqueID(), price.UniqueID(), gas.UniqueID()}));
    EXPECT_EQ(symbols(A), first);
    QStringList threads;
    std::thread([&] { threads = symbols(A); }).join();
    EXPECT_EQ(threads, first);
    // The series whose formula is compiled is left out, the others as before.
    EXPECT_EQ(symbols(A, warm.UniqueID()),
              expected({"OUTSIDE", "PRICE", "GAS INDEX"}, {"TAMB", "PR"},
                       {Outside->UniqueID(), price.UniqueID(), gas.UniqueID()}));

    // Renamed: the next object has the new names only, and the series' function still
    // reads its series.
    warm.SetDataName(" Heat ");
    warm.SetSymbol("th");
    gas.SetDataName("Oil");
    Refresh(A);
    EXPECT_EQ(symbols(A), expected({"OUTSIDE", "HEAT", "PRICE", "OIL"}, {"TAMB", "TH", "PR"},
                                   {Outside->UniqueID(), warm.UniqueID(), price.UniqueID(), gas.UniqueID()}));
    auto e = Expression();
    const TDateTime t = IncHour(SymDay(2023, 1, 1), 5);
    EXPECT_EQ(e->ComputeStrN(t, "TAMB(0)"), 5);
    for (const auto& [formula, ok] : {std::pair{"TH(_)+HEAT", true}, {"TW(_)", false}, {"WÄRME", false}}) {
        e->SetSilent(true);
        EXPECT_EQ(e->Test(QString::fromUtf8(formula)), ok) << formula;
    }

    // Another project's register: its own series at the same places.
    TAlt b = AddAlternative();
    TExtCondWeather& other = AddSeries(*b.Series, "Inside", "TIN");
    Refresh(b);
    EXPECT_EQ(symbols(b), expected({"INSIDE"}, {"TIN"}, {other.UniqueID()}));
    EXPECT_EQ(symbols(A).first(), "OUTSIDE");
}

}  // namespace
