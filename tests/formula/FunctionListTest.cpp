// The kinds of formula fields without a project: the parts the later folders add run in
// their order around the library's fixed texts, and the library's own symbols.
#include "formula/FunctionList.h"
#include "formula/KXArtExpression.h"
#include "platform/stream/Persistent.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

class FunctionListKinds : public ::testing::Test {
protected:
    void SetUp() override { ClearFormulaContexts(); }
    void TearDown() override { ClearFormulaContexts(); }
    static QStringList Texts(const TFunctionListRows& Rows)
    {
        QStringList t;
        for (const TFunctionListRow& r : Rows.Rows()) t << r.Function;
        return t;
    }
    static TFunctionListSection Entry(const char* Text)
    {
        return [Text](TFunctionListRows& Rows, TPersistent*) { Rows.Entry(QLatin1String(Text)); };
    }
};

TEST_F(FunctionListKinds, PartsRunInTheirOrderAndARegistrationAgainReplacesThem)
{
    AddFunctionListSection(FlStrategyMaxa, 30, Entry("late"));
    AddFunctionListSection(FlStrategyMaxa, kExternalConditionsOrder, Entry("series"));
    // The start-up of a second program run registers the same parts again.
    AddFunctionListSection(FlStrategyMaxa, kExternalConditionsOrder, Entry("series again"));
    EXPECT_EQ(FunctionListSectionCount(FlStrategyMaxa), 2);
    const QStringList t = Texts(BuildFunctionList(FlStrategyMaxa, nullptr));
    ASSERT_GE(t.size(), 4);
    EXPECT_EQ(t.mid(0, 4), (QStringList{"ReqPriority", "series again", "late", "Math functions"}));
    EXPECT_EQ(t.back(), QStringLiteral("IsHoliday(_)")) << "the standard functions close the list";
}

TEST_F(FunctionListKinds, FixedListsOfTheLibrary)
{
    struct TCase {
        TFlFrom Kind;
        bool ForText;
        QStringList Head;  // the rows before "Math functions"
    };
    const TCase cases[] = {
        {FlTax, false, {"ResultBeforeTax", "LossCarriedForward", "Increment", "FiscalYear"}},
        {FLTransLoss, false, {"Transmission loss variables", "Cap(_)"}},
        {flPVLosses, false, {"PVdc"}},
        {FlTemperature, false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        const QStringList t = Texts(BuildFunctionList(c.Kind, nullptr, c.ForText));
        const int math = int(t.indexOf(QStringLiteral("Math functions")));
        EXPECT_EQ(t.mid(0, math), c.Head);
    }
    // The wizard's step follows the standard functions, and only the edit's list has rows.
    const TFunctionListRows wizard = BuildFunctionList(flAddLineWizard, nullptr, false);
    ASSERT_GE(wizard.Count(), 2);
    EXPECT_EQ(wizard[wizard.Count() - 2].Function, QStringLiteral("Step"));
    EXPECT_EQ(wizard[wizard.Count() - 2].RecType, frtHeader);
    EXPECT_EQ(wizard[wizard.Count() - 1].Function, QStringLiteral("Step(VALUE)"));
    EXPECT_EQ(wizard[wizard.Count() - 1].Unit, QStringLiteral(" "));
    EXPECT_EQ(BuildFunctionList(flAddLineWizard, nullptr, true).Count(), 0);
}

TEST_F(FunctionListKinds, TheLibrarysOwnSymbolsAndChecks)
{
    struct TCase {
        TFlFrom Kind;
        const char* Formula;
        bool Ok;
    };
    const TCase cases[] = {
        {FlStrategyMaxa, "ReqPriority*2", true},
        {FlTemperature, "ReqPriority*2", false},
        {FLEUnit, "1-2", false},  // units' formulas take positive values only
        {FLEUnit, "2-1", true},
        {FlTax, "max(1;2)+round(2,5;0)", true},
        {FlTax, "NoSuchSymbol+1", false},
        {flAddLineWizard, "1+", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TestFormulaText(c.Kind, QLatin1String(c.Formula), nullptr, true), c.Ok) << int(c.Kind) << " " << c.Formula;

    // The set-ups run in their order, on the data expression where they say so, and the
    // data item goes to the kinds that read it.
    QStringList ran;
    AddFormulaSymbolSetup(FLEUnit, 20, [&](TKXArtExpression&, TPersistent*) { ran << "second"; });
    AddFormulaSymbolSetup(FLEUnit, 10, [&](TKXArtExpression& E, TPersistent*) {
        ran << "first";
        E.DataExpr()->AddUserConstant(QStringLiteral("INDATA"), QStringLiteral("3"));
    });
    TKXArtExpression e, d;
    e.SetDataExpr(&d);
    SetupFormulaContext(FLEUnit, e, nullptr);
    EXPECT_EQ(ran, (QStringList{"first", "second"}));
    EXPECT_TRUE(e.PositiveValuesOnly());
    EXPECT_TRUE(d.PositiveValuesOnly());
    EXPECT_DOUBLE_EQ(d.ComputeStrN(QStringLiteral("INDATA")), 3);
    TKXArtExpression pv;
    TPersistent item;
    SetupFormulaContext(flPVLosses, pv, &item);
    EXPECT_EQ(pv.DataObj(), &item);
    TKXArtExpression tax;
    SetupFormulaContext(FlTax, tax, &item);
    EXPECT_EQ(tax.DataObj(), nullptr);
}

}  // namespace
}  // namespace kx
