// The expression wrapper (stored form, evaluation time and context, its own
// functions, series and the formula check) and the formula-text utilities.
#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"

#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// The parameter is true for Danish and false for en-US. TearDown puts back en-US even after a
// failed assertion, because the settings hold for the whole process.
class BothLocales : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { SetFormatSettings(GetParam() ? TFormatSettings::DaDK() : TFormatSettings::EnUS()); }
    void TearDown() override { SetFormatSettings(TFormatSettings::EnUS()); }
    // The decimal sign a user would type under the locale being tested, for building the displayed
    // form of a formula.
    QChar Sep() const { return GetParam() ? QLatin1Char(',') : QLatin1Char('.'); }
};

INSTANTIATE_TEST_SUITE_P(Locale, BothLocales, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "daDK" : "enUS"; });

// The stored form writes a tab where the displayed form has the local decimal sign. The evaluating
// and checking functions here accept the stored form directly, without a conversion first.
TEST_P(BothLocales, StoredFormTabRoundTrips)
{
    const QString shown = QStringLiteral("2") + Sep() + QStringLiteral("5*X");
    const QString stored = FormulaToStorage(shown);
    EXPECT_EQ(stored, QStringLiteral("2\t5*X"));
    EXPECT_EQ(FormulaFromStorage(stored), shown);

    TKXArtExpression e;
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("2\t5*2")), 5.0);
    EXPECT_TRUE(IsNumericFormula(QStringLiteral("12\t5")));
    EXPECT_EQ(NumericFormulaValue(QStringLiteral("12\t5")), 12.5);
    EXPECT_FALSE(IsNumericFormula(QStringLiteral("12\t5*X")));
    // A text that is not a plain number gives 0, the same as a real zero, so a caller that must
    // tell them apart asks IsNumericFormula first.
    EXPECT_EQ(NumericFormulaValue(QStringLiteral("12\t5*X")), 0.0);
    EXPECT_TRUE(NumberTextInRange(QStringLiteral("5"), 0, 10));
    EXPECT_FALSE(NumberTextInRange(QStringLiteral("11"), 0, 10));
    // Built with the local separator, since this function is given a text as the user typed it.
    EXPECT_FALSE(NumberTextInRange(QStringLiteral("-1") + Sep() + QStringLiteral("5"), 0, 10));
    // A text that is no number passes the range check, so a true result does not prove that there
    // is a number.
    EXPECT_TRUE(NumberTextInRange(QStringLiteral("abc"), 0, 10));

    // A plain number short-cuts every compute call.
    e.SetConst(QStringLiteral("12\t5"));
    EXPECT_TRUE(e.IsValConst());
    EXPECT_EQ(e.ValConst(), 12.5);
    // While a constant is set the formula argument is not even compiled, so a text that makes no
    // sense still gives 12.5.
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("not even a formula")), 12.5);
    EXPECT_EQ(e.ComputeN(3.0), 12.5);
    // A text that is more than a number removes the constant, and later calls evaluate formulas
    // again.
    e.SetConst(QStringLiteral("12\t5*2"));
    EXPECT_FALSE(e.IsValConst());
}

TEST(Expression, StoredFormAcrossLocales)
{
    // Stored under one locale and shown under the other: the tab takes the place of the comma, so
    // the stored text carries no trace of the locale it was typed in.
    SetFormatSettings(TFormatSettings::DaDK());
    const QString stored = FormulaToStorage(QStringLiteral("2,5*X"));
    SetFormatSettings(TFormatSettings::EnUS());
    EXPECT_EQ(FormulaFromStorage(stored), QStringLiteral("2.5*X"));
}

TEST(Expression, DefaultsAndOwnFunctions)
{
    TKXArtExpression e;
    EXPECT_TRUE(e.Silent());
    EXPECT_TRUE(e.AsTS());
    EXPECT_EQ(e.ecoCalcType(), ectNone);
    EXPECT_TRUE(e.MiscFlags().IsEmpty());
    EXPECT_FALSE(e.NoEvaluation());
    EXPECT_FALSE(e.CaseSensitive);
    EXPECT_TRUE(e.NoLeadingZero);
    // The numbers behind these names are fixed, because a registered function can hand the
    // calculation type to a formula as a number, as YEARIDX does further down.
    EXPECT_EQ(int(ectPeakImported), 33);
    EXPECT_EQ(int(ectTest), 31);

    // Z maps its first argument to its share of the range given by the other two and holds it
    // within 0 and 1: Z(5;0;10) is 0.5 and Z(11;0;10) is 1. High gives the large negative number
    // and Low the large positive one, not the other way round. Ceil and Floor stop at the limits
    // of a 32-bit integer, so Ceil(1E12) is 2147483647.
    struct {
        const char* text;
        double value;
    } const cases[] = {
        {"Z(5;0;10)", 0.5},          {"Z(-1;0;10)", 0},         {"Z(11;0;10)", 1},
        {"Z(0;0;10)", 0},            {"Z(10;0;10)", 1},         {"High(0)", -2147483646},
        {"Low(0)", 2147483646},      {"Ceil(1,2)", 2},          {"Ceil(-1,2)", -1},
        {"Floor(-1,2)", -2},         {"Floor(1,8)", 1},         {"Ceil(1E12)", 2147483647},
        {"Floor(-1E12)", -2147483648},
    };
    for (const auto& c : cases)
        EXPECT_EQ(e.ComputeStrN(QString::fromLatin1(c.text)), c.value) << c.text;
    // NaN passes through and is not forced to one of the integer limits.
    EXPECT_TRUE(std::isnan(e.ComputeStrN(QStringLiteral("Ceil(0/0)"))));

    // "_" is the evaluation time one second ahead.
    const TDateTime t = EncodeDateTime(2024, 3, 1, 10, 0, 0, 0);
    EXPECT_EQ(e.ComputeStrN(t, QStringLiteral("_")), EncodeDateTime(2024, 3, 1, 10, 0, 1, 0));
    // The object keeps the time as it was given; the extra second is added only when "_" is read.
    EXPECT_EQ(e.EvalTime(), t);
    // Without a time argument the evaluation time goes back to zero instead of staying at t, so
    // the formula compiled last, "_", gives just the one second.
    EXPECT_EQ(e.ComputeN(), IncMilliSecond(0, 1000));
    EXPECT_EQ(e.EvalTime(), 0.0);

    // With evaluation switched off, both ways of computing return 0 whatever the formula says; 1+1
    // would otherwise give 2.
    e.SetNoEvaluation(true);
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("1+1")), 0.0);
    EXPECT_EQ(e.ComputeN(t), 0.0);
}

// Objects are made by the hundred from shared starting tables: what one object adds or
// replaces, and its own conventions, stay its own.
TEST(Expression, ObjectsKeepTheirOwnSymbolsAndConventions)
{
    // A comma is made the process-wide separator, so that reading "1.5" correctly shows that the
    // object uses its own setting.
    SetFormatSettings(TFormatSettings::DaDK());
    TKXArtExpression a, b;
    // Numbers in formula texts read with ".", whatever the process-wide separator, and the
    // object's own record does not write through to the shared one.
    EXPECT_EQ(a.ComputeStrN(QStringLiteral("1.5+1")), 2.5);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));

    a.AddUserFunction(QStringLiteral("ONLYA"), 0, [](TFormulaCalc&) { return NumberItem(42); });
    // Z is already in the starting table. The calls in these tests that give an existing name a
    // new body all pass true as the last argument.
    a.AddUserFunction(QStringLiteral("Z"), 3, [](TFormulaCalc&) { return NumberItem(-7); }, nullptr, false, true);
    EXPECT_EQ(a.ComputeStrN(QStringLiteral("ONLYA")), 42.0);
    EXPECT_EQ(a.ComputeStrN(QStringLiteral("Z(5;0;10)")), -7.0);
    EXPECT_FALSE(b.Test(QStringLiteral("ONLYA")));
    EXPECT_EQ(b.ComputeStrN(QStringLiteral("Z(5;0;10)")), 0.5);
    // Created after a replaced its Z, so it would pick up the new body if that change had reached
    // the common starting table.
    TKXArtExpression c;
    EXPECT_EQ(c.ComputeStrN(QStringLiteral("Z(5;0;10)")), 0.5);

    // "_" reads the time of the object it belongs to.
    const TDateTime t1 = EncodeDateTime(2024, 3, 1, 10, 0, 0, 0), t2 = EncodeDateTime(2030, 7, 1, 0, 0, 0, 0);
    // Two different times are set before either formula runs, so reading the time of the other
    // object, or the time set last, would show.
    a.SetEvalTime(t1);
    b.SetEvalTime(t2);
    EXPECT_EQ(a.ComputeStrN(QStringLiteral("_")), IncMilliSecond(t1, 1000));
    EXPECT_EQ(b.ComputeStrN(QStringLiteral("_")), IncMilliSecond(t2, 1000));
    SetFormatSettings(TFormatSettings::EnUS());
}

// An object starting from another's symbols shares its table until either changes it;
// compiled code follows its own object's table, before and after the copy.
TEST(Expression, SharedSymbolsAreCopiedWhenEitherChanges)
{
    TKXArtExpression a;
    a.AddUserFunction(QStringLiteral("F"), 0, [](TFormulaCalc&) { return NumberItem(1); });
    a.AddUserConstant(QStringLiteral("K"), QStringLiteral("2"));
    TKXArtExpression b, c;
    b.ShareSymbolsOf(a);
    c.ShareSymbolsOf(a);
    // Compares addresses, not contents: the two objects really use one and the same table.
    EXPECT_EQ(&b.MyUserFunc(), &a.MyUserFunc());
    b.Compile(QStringLiteral("F+K"));
    // F is 1 and K is 2. The formula is compiled while the table is still shared, and this
    // compiled code is run again after the changes below.
    EXPECT_EQ(b.ComputeN(), 3.0);

    // a replaces F: b and c keep the body they shared.
    a.AddUserFunction(QStringLiteral("F"), 0, [](TFormulaCalc&) { return NumberItem(10); }, nullptr, false, true);
    // The object that makes the change moves to a copy of its own; the others stay together on the
    // old table and need not be told.
    EXPECT_NE(&a.MyUserFunc(), &b.MyUserFunc());
    EXPECT_EQ(&b.MyUserFunc(), &c.MyUserFunc());
    EXPECT_EQ(b.ComputeN(), 3.0);
    EXPECT_EQ(a.ComputeStrN(QStringLiteral("F+K")), 12.0);

    // b's code, translated against the shared table, is translated against b's copy.
    b.AddUserFunction(QStringLiteral("F"), 0, [](TFormulaCalc&) { return NumberItem(100); }, nullptr, false, true);
    // Evaluated without compiling again: 100+2. Code still tied to the shared table would give 3
    // here.
    EXPECT_EQ(b.ComputeN(), 102.0);
    // By now a and b have tables of their own, and c still finds the first F: 1+2.
    EXPECT_EQ(c.ComputeStrN(QStringLiteral("F+K")), 3.0);
    // Adding a name counts as a change just as replacing one does. The sum becomes 1+2+5 = 8, and
    // b must not learn about L.
    c.AddUserConstant(QStringLiteral("L"), QStringLiteral("5"));
    EXPECT_EQ(c.ComputeStrN(QStringLiteral("F+K+L")), 8.0);
    EXPECT_FALSE(b.Test(QStringLiteral("F+L")));
    EXPECT_EQ(b.ComputeStrN(QStringLiteral("F+K")), 102.0);

    // "_" of a shared table reads the running object's time, on the value stack and on numbers.
    const TDateTime t1 = EncodeDateTime(2024, 3, 1, 10, 0, 0, 0), t2 = EncodeDateTime(2030, 7, 1, 0, 0, 0, 0);
    b.Compile(QStringLiteral("_"));
    c.Compile(QStringLiteral("_*1+0"));
    // The two objects take turns twice, so an object that picked up the time left behind by the
    // other would show it in the second round at the latest.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(b.ComputeN(t1), IncMilliSecond(t1, 1000));
        EXPECT_EQ(c.ComputeN(t2), IncMilliSecond(t2, 1000));
    }
}

TEST(Expression, RegisteredFunctionsReadTheContextOfTheRunningExpression)
{
    TKXArtExpression e;
    e.AddUserFunction(QStringLiteral("YEARIDX"), 0, [](TFormulaCalc& c) {
        // Finds the expression behind the running calculation, so one function body can serve many
        // objects. The result is checked for null before use, and -1 then stands for "no
        // expression".
        TKXArtExpression* x = TKXArtExpression::Of(c);
        return NumberItem(x ? x->Yndx() * 100 + x->ecoCalcType() : -1);
    });
    e.SetYndx(7);
    e.SetecoCalcType(ectDirect);
    // 7*100 plus the type ectDirect, which is 12. The name is written in small letters here and is
    // still found.
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("yearidx")), 712);
    // A check runs as ectTest.
    EXPECT_TRUE(e.Test(QStringLiteral("YEARIDX")));
    // The type stays at ectTest after the check and does not go back to ectDirect, so it has to be
    // set again before an evaluation that depends on it.
    EXPECT_EQ(e.ecoCalcType(), ectTest);
}

TEST(Expression, ComputeToTimeValueSteps)
{
    TKXArtExpression e;
    // The formula turns the clock time into a number such as 45 for 00:45, so each value shows at
    // which step it was computed. The second that "_" runs ahead does not change hour or minute.
    e.Compile(QStringLiteral("HOUR(_)*100+MINUTE(_)"));
    const TDateTime d = EncodeDate(2024, 1, 1);
    // The end is not included: steps at 0, 15, 30 and 45 minutes make four entries, and the full
    // hour would be the fifth.
    auto tv = e.ComputeToTimeValue(d, d + OneHour, 15);
    ASSERT_EQ(tv->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tv->At(i).Time, IncMinute(d, 15 * i));
        EXPECT_EQ(tv->At(i).Value, 15 * i);
    }
    // Equal start and end give an empty series rather than an error, while a step of zero throws,
    // since it would never reach the end.
    EXPECT_EQ(e.ComputeToTimeValue(d, d, 15)->Count(), 0);
    EXPECT_THROW(e.ComputeToTimeValue(d, d + 1, 0), Exception);
}

TEST(Expression, ComputeToTimeValueFillsAnHourlyYearFromAnotherSeries)
{
    const TDateTime start = EncodeDate(2024, 1, 1), end = EncodeDate(2025, 1, 1);
    TTimeValue heat;
    // 2024 is a leap year, so the year has 366*24 = 8784 hours. The value is the hour of the day.
    for (int h = 0; h < 8784; ++h)
        heat.InsertTimeValue(IncHour(start, h), h % 24);
    TKXArtExpression e;
    // The series is held by reference and has to live as long as the function may be called. "_"
    // asks for a moment one second after the hour, and the lookup must still give the value
    // entered for that hour.
    e.AddUserFunction(QStringLiteral("HEAT"), 1, [&heat](TFormulaCalc& c) { return NumberItem(heat.Value(c.ItemN(0))); });
    e.Compile(QStringLiteral("HEAT(_)*2\t5+1"));
    auto tv = e.ComputeToTimeValue(start, end, 60);
    ASSERT_EQ(tv->Count(), 8784);
    // Samples the year. Because 97 shares no factor with 24, the samples pass through all hours of
    // the day. At h = 97 the hour is 1 and the value 1*2.5+1 = 3.5.
    for (int h = 0; h < 8784; h += 97) {
        EXPECT_EQ(tv->At(h).Time, IncHour(start, h));
        EXPECT_EQ(tv->At(h).Value, (h % 24) * 2.5 + 1);
    }
    // The sampling ends at hour 8730, so the last entry is checked separately; an entry missing or
    // added at the end would show here.
    EXPECT_EQ(tv->At(8783).Time, IncHour(start, 8783));
}

TEST(Expression, TestMessagesAndPositiveCheck)
{
    RegisterQELDialogsImpl();
    THeadlessDialogs::Clear();
    TKXArtExpression e;
    // A negative result passes as long as positive values are not demanded.
    EXPECT_TRUE(e.Test(QStringLiteral("0-1")));
    // Silence lasts for one check only.
    EXPECT_FALSE(e.Silent());
    // Has to be repeated before each check that should stay quiet, because every check uses it up.
    // Otherwise a dialog would be requested and the count of zero further down would fail.
    e.SetSilent(true);
    e.SetPositiveValuesOnly(true);
    EXPECT_FALSE(e.Test(QStringLiteral("0-1")));
    EXPECT_EQ(e.ErrorTxt(), kOnlyPositiveText);
    e.SetSilent(true);
    EXPECT_TRUE(e.Test(QStringLiteral("1\t5")));
    // A check that passes also clears the text left by the failed one before it.
    EXPECT_EQ(e.ErrorTxt(), QString());

    e.SetSilent(true);
    EXPECT_FALSE(e.Test(QStringLiteral("1+?")));
    // A compile error gives the position counted from one, so the "?" in "1+?" is at 3, followed
    // by the reason and the formula itself.
    EXPECT_EQ(e.ErrorTxt(), QStringLiteral("ERROR\r\nError position: 3 in\r\n") + FormulaErrorText(ER_ILLEGAL) +
                                QStringLiteral(" in\r\n1+?"));
    // A run-time error keeps the exception's text.
    e.SetSilent(true);
    // Subtracting from an empty text compiles and fails only when it is evaluated, so the message
    // has no "ERROR" heading and no position.
    EXPECT_FALSE(e.Test(QStringLiteral("''-1")));
    EXPECT_FALSE(e.ErrorTxt().startsWith(QStringLiteral("ERROR")));
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());  // silent

    // Not silent: the outcome is shown, and silence is back for the next check.
    e.SetSilent(false);
    EXPECT_TRUE(e.Test(QStringLiteral("2")));
    EXPECT_FALSE(e.Test(QStringLiteral("-2")));
    // Both checks ask for a box, since neither had SetSilent(true) before it: the first reports
    // success, the second the negative value.
    const auto req = THeadlessDialogs::Requests();
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0].Msg, kFormulaOKText);
    EXPECT_EQ(req[1].Msg, kOnlyPositiveText);

    // The timed check evaluates at its time and keeps an earlier error text.
    e.SetSilent(true);
    e.SetErrorTxt(QStringLiteral("before"));
    // Passes although only positive values are still demanded: the check with a time does not
    // apply that rule.
    EXPECT_TRUE(e.Test(45292.0, QStringLiteral("-1")));
    EXPECT_EQ(e.EvalTime(), 45292.0);
    EXPECT_EQ(e.ErrorTxt(), QStringLiteral("before"));
    UnregisterQELDialogsImpl();
    THeadlessDialogs::Clear();
}

TEST(Expression, ListOfCalculatedElements)
{
    // Elements come in the order in which they start, so a call stands before the calls inside its
    // brackets. The "_" is not listed as an element.
    EXPECT_EQ(SplitFormulaElements(QStringLiteral("A+MAX(B;C(_))")),
              (QStringList{"A", "MAX(B;C(_))", "B", "C(_)"}));
    // A bracket that is never closed makes its element run to the end of the text. The digit 1 is
    // skipped, which leaves the exponent as the name E3.
    EXPECT_EQ(SplitFormulaElements(QStringLiteral("1E3+F(G(X)")), (QStringList{"E3", "F(G(X)", "G(X)", "X"}));

    TKXArtExpression e;
    e.AddUserFunction(QStringLiteral("A"), 0, [](TFormulaCalc&) { return NumberItem(1); });
    e.AddUserFunction(QStringLiteral("B"), 0, [](TFormulaCalc&) { return NumberItem(2.5); });
    // Evaluated at time 2.0, "_" is slightly more than 2, so C gives 3 and not 0.
    e.AddUserFunction(QStringLiteral("C"), 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) > 1 ? 3 : 0); });
    e.AddUserFunction(QStringLiteral("BAD"), 0, [](TFormulaCalc& c) -> TCalcItem {
        if (TKXArtExpression::Of(c)->Mndx() > 0)
            throw Exception(QStringLiteral("no value"));
        return NumberItem(0);
    });
    e.Compile(QStringLiteral("A+MAX(B;C(_))"));
    // Each element is compiled and evaluated by itself at the given time and listed with its value
    // as text. MAX(B;C(_)) compares 2.5 with 3 and gives "3".
    const auto list = e.GetListOfCalculatedElements(2.0);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], std::make_pair(QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_EQ(list[1], std::make_pair(QStringLiteral("MAX(B;C(_))"), QStringLiteral("3")));
    EXPECT_EQ(list[2], std::make_pair(QStringLiteral("B"), QStringLiteral("2.5")));
    EXPECT_EQ(list[3], std::make_pair(QStringLiteral("C(_)"), QStringLiteral("3")));
    // The object holds its own formula again.
    EXPECT_EQ(e.ComputeN(2.0), 4.0);

    // An element that cannot be compiled ends the listing; the formula is restored.
    // (the digits of a number are skipped, its exponent is read as a name)
    e.Compile(QStringLiteral("A+1E3"));
    // E3 is not a known name, so compiling it throws. The next line shows that the object still
    // has A+1E3 = 1001 afterwards, so a caller may catch the error and go on using it.
    EXPECT_THROW(e.GetListOfCalculatedElements(2.0), FormulaException);
    EXPECT_EQ(e.ComputeN(2.0), 1001.0);
}

// ---- formula texts, symbols and names ---------------------------------------------------

TEST(FormulaText, SymbolAndFunctionUse)
{
    // A symbol counts as used when its name, in any mix of capitals, begins the text or follows a
    // separator and has its bracket right behind it.
    EXPECT_TRUE(FormulaUsesSymbol(QStringLiteral("A+HEAT(_)"), QStringLiteral("heat")));
    EXPECT_TRUE(FormulaUsesSymbol(QStringLiteral("heat(_)*2"), QStringLiteral("HEAT")));
    EXPECT_FALSE(FormulaUsesSymbol(QStringLiteral("PREHEAT(_)"), QStringLiteral("HEAT")));
    EXPECT_FALSE(FormulaUsesSymbol(QStringLiteral("2*PREHEAT(_)+HEAT(_)"), QStringLiteral("HEAT")));
    EXPECT_FALSE(FormulaUsesSymbol(QStringLiteral("HEAT*2"), QStringLiteral("HEAT")));
    // The ">" that ends an operator is a separator too, as is the ";" between arguments in the
    // next check.
    EXPECT_TRUE(FormulaUsesSymbol(QStringLiteral("1<>HEAT(_)"), QStringLiteral("HEAT")));
    EXPECT_TRUE(FormulaUsesSymbol(QStringLiteral("F(1;HEAT(_))"), QStringLiteral("HEAT")));
    EXPECT_EQ(FormulaSeparatorChars.size(), 20);

    // Here the end of a longer name is enough: "PREMAX(" contains both "X(" and "MAX(". The
    // opening bracket is required, and an empty list of names gives false.
    EXPECT_TRUE(FormulaUsesAnyFunction(QStringLiteral("2*PREMAX(1)"), {QStringLiteral("x"), QStringLiteral("max")}));
    EXPECT_FALSE(FormulaUsesAnyFunction(QStringLiteral("MAX*2"), {QStringLiteral("MAX")}));
    EXPECT_FALSE(FormulaUsesAnyFunction(QStringLiteral("MAX(1)"), {}));

    // Looks at the two ends of the bracketed list, in any mix of capitals. A name with others on
    // both sides, as in F(A;Gas;B), is not reported.
    EXPECT_TRUE(NameInSelectList(QStringLiteral("F(Gas;Oil)"), QStringLiteral("gas")));
    EXPECT_TRUE(NameInSelectList(QStringLiteral("F(Oil;Gas)"), QStringLiteral("GAS")));
    EXPECT_TRUE(NameInSelectList(QStringLiteral("F(Gas)"), QStringLiteral("Gas")));
    EXPECT_FALSE(NameInSelectList(QStringLiteral("F(A;Gas;B)"), QStringLiteral("Gas")));
}

TEST(FormulaText, Renaming)
{
    // Every call of the symbol is renamed, also directly after a bracket, and the new name is
    // written exactly as given.
    EXPECT_EQ(RenameSymbolInFormula(QStringLiteral("HEAT(_)*2+(HEAT(_))"), QStringLiteral("Heat"), QStringLiteral("Warm")),
              QStringLiteral("Warm(_)*2+(Warm(_))"));
    // Without a bracket behind it the name is not taken for the symbol and stays as it is.
    EXPECT_EQ(RenameSymbolInFormula(QStringLiteral("HEAT*2+1"), QStringLiteral("Heat"), QStringLiteral("Warm")),
              QStringLiteral("HEAT*2+1"));
    EXPECT_EQ(RenameSymbolInFormula(QStringLiteral("1+PREHEAT(_)+HEAT(_)"), QStringLiteral("HEAT"), QStringLiteral("W")),
              QStringLiteral("1+PREHEAT(_)+W(_)"));
    // The formula's start also renames the end of a longer name.
    EXPECT_EQ(RenameSymbolInFormula(QStringLiteral("HEAT(_)+PREHEAT(_)"), QStringLiteral("HEAT"), QStringLiteral("W")),
              QStringLiteral("W(_)+PREW(_)"));
    // Cases that would repeat without end end after one replacement.
    EXPECT_EQ(RenameSymbolInFormula(QStringLiteral("F(1;HEAT(_))"), QStringLiteral("HEAT"), QStringLiteral("heat")),
              QStringLiteral("F(1;heat(_))"));
    // The new name ends in the old one, so a search repeated until nothing is found would turn A
    // into AA, AAA and so on.
    EXPECT_EQ(RenameSymbolInFormula(QStringLiteral("F(1;A(_))"), QStringLiteral("A"), QStringLiteral("AA")),
              QStringLiteral("F(1;AA(_))"));

    EXPECT_EQ(ReplaceUntilGone(QStringLiteral("( ( ( a"), QStringLiteral("( "), QStringLiteral("(")),
              QStringLiteral("(((a"));
    // One pass over "a  )" leaves "a )", which matches again; only the second pass gives "a)".
    EXPECT_EQ(ReplaceUntilGone(QStringLiteral("a  )"), QStringLiteral(" )"), QStringLiteral(")")), QStringLiteral("a)"));
    EXPECT_EQ(ReplaceUntilGone(QStringLiteral("F(OIL;gas)"), QStringLiteral("GAS"), QStringLiteral("Fuel")),
              QStringLiteral("F(OIL;Fuel)"));
    // The replacement contains the text searched for and could never make it disappear, so it is
    // applied once. The same goes for "a" and "A" on the next line, because the search ignores
    // case.
    EXPECT_EQ(ReplaceUntilGone(QStringLiteral("xab"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("xaab"));
    EXPECT_EQ(ReplaceUntilGone(QStringLiteral("xa"), QStringLiteral("a"), QStringLiteral("A")), QStringLiteral("xA"));
    // An empty search text occurs everywhere and would never be gone, so the text is returned
    // unchanged.
    EXPECT_EQ(ReplaceUntilGone(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

TEST(FormulaText, Names)
{
    RegisterQELDialogsImpl();
    THeadlessDialogs::Clear();
    // Blanks and tabs at both ends are removed without a word; only the replaced "#" leads to a
    // message.
    EXPECT_EQ(ValidateDataName(QStringLiteral("  Boiler#1 \t"), false), QStringLiteral("Boiler_1"));
    auto req = THeadlessDialogs::Requests();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Msg, QStringLiteral("Illegal character in dataname found: #\rIt will be replaced by _"));
    THeadlessDialogs::Clear();
    // Two characters are replaced but the user sees one message, not one for each.
    EXPECT_EQ(ValidateDataName(QStringLiteral("B#o$x"), false), QStringLiteral("B_o_x"));
    EXPECT_EQ(THeadlessDialogs::Requests().size(), 1u);
    THeadlessDialogs::Clear();
    // The second argument allows a name to begin with a number and a dot. With false, as further
    // down, both characters become "_" and give "__Boiler".
    EXPECT_EQ(ValidateDataName(QStringLiteral("1.Boiler"), true), QStringLiteral("1.Boiler"));
    // Letters outside ASCII and blanks inside the name are accepted, so neither this name nor the
    // one before it causes a message.
    EXPECT_EQ(ValidateDataName(QString::fromUtf8("Kedel Ø_2"), false), QString::fromUtf8("Kedel Ø_2"));
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    EXPECT_EQ(ValidateDataName(QStringLiteral("1.Boiler"), false), QStringLiteral("__Boiler"));
    UnregisterQELDialogsImpl();
    THeadlessDialogs::Clear();

    // Stricter than the data names above: a blank is replaced as well, and so is a digit in first
    // place.
    EXPECT_EQ(MakeValidIdentifier(QStringLiteral("1a-b_c d")), QStringLiteral("_a_b_c_d"));
    EXPECT_EQ(MakeValidIdentifier(QString::fromUtf8("Æble2")), QString::fromUtf8("Æble2"));
    // A leading digit is kept behind a prefix instead of being replaced, and blanks may stay.
    EXPECT_EQ(MakeValidSymbolName(QStringLiteral("2nd unit")), QStringLiteral("Rev_2nd unit"));
    EXPECT_EQ(MakeValidSymbolName(QStringLiteral("a-b")), QStringLiteral("a_b"));
    EXPECT_EQ(MakeValidSymbolName(QStringLiteral("_x 1")), QStringLiteral("_x 1"));
    // An empty name gets a made-up one. Its number is not fixed, so only the form is checked: the
    // five characters "_rev_" and then a number from 0 to 9999.
    const QString r = MakeValidSymbolName(QString());
    ASSERT_TRUE(r.startsWith(QStringLiteral("_rev_")));
    bool ok = false;
    const int n = r.mid(5).toInt(&ok);
    EXPECT_TRUE(ok && n >= 0 && n <= 9999) << r.toStdString();
}

}  // namespace
}  // namespace kx
