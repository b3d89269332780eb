// Investments, finance base data and taxation: the tax functions, the monthly tax of a
// report year, the tax-formula check on rows of its own, and the items' statuses,
// setters and copies.
#include "document/Calculation.h"
#include "economy/EcoReportState.h"
#include "tests/economy/EconomyFixture.h"

#include <cmath>
#include <limits>

namespace kx::test {
namespace {

// Checks tax formulas against small tables of annual income whose results can be worked out by
// hand. The table goes either straight to the static tax functions or into the calculation's
// FRepAnnual, where EcoReportState().TaxYear picks the row a formula reads, so a result depends on
// both. Monthly tax is written to a series in FTaxArray, which is initialised before the first
// calculation. The other tests drive fixture items through their setters, GetStatus and Assign,
// and read errors and warnings from lists on the item. Tests that change the report state or the
// optimiser hook put them back at their end.
TRepAnnual RowsWithIncome(const std::vector<double>& Incomes)
{
    // An income's position in the list becomes its row index, the number that Y and TaxYear
    // select; row 0 is the opening row.
    TRepAnnual rows(Incomes.size());
    for (size_t i = 0; i < Incomes.size(); ++i) rows[i].IncomeStatementBT = Incomes[i];
    return rows;
}

TEST(TaxFunctions, IncrementAndLossCarriedForwardTables)
{
    // With amount 100, first year 2 and last year 4 the result is 100 * (min(Y, 4) - 2 + 1): year
    // 3 gives 200, year 6 stays at 300, and a year before the first gives 0.
    struct TIncrement {
        int32_t Y;
        double Expected;
    } increments[] = {{1, 0}, {2, 100}, {3, 200}, {4, 300}, {6, 300}};
    for (const TIncrement& c : increments) EXPECT_EQ(TTaxationData::IncrementOf(c.Y, 100, 2, 4), c.Expected) << c.Y;

    const TRepAnnual rows = RowsWithIncome({0, 0, -50, 30, 40});
    struct TLoss {
        int32_t Y;
        // Expected is the amount a formula subtracts from the year's result. In a loss year it
        // equals that result, so -50 - (-50) leaves nothing to tax.
        double Years, Expected;
    } losses[] = {
        {1, 2, 0},     // before the third row nothing is carried
        {2, 2, -50},   // a loss year: the result itself
        {3, 2, 30},    // the loss of row 2 absorbs all of row 3
        {4, 2, 20},    // ... and the remaining 20 of row 4
        {4, 1, 0},     // carried one year only: row 4 keeps its 40
        {4, 1.6, 20},  // years taken to the nearest whole number
    };
    for (const TLoss& c : losses)
        EXPECT_EQ(TTaxationData::LossCarriedForwardOf(rows, c.Y, c.Years), c.Expected) << c.Y << " " << c.Years;
    // Two losses share the later profits in order; rows past the list read as 0.
    const TRepAnnual two = RowsWithIncome({0, -10, -20, 25, 100});
    // The losses add up to 30; row 3 uses 25 of them, which leaves 5 to set against the 100 of row
    // 4.
    EXPECT_EQ(TTaxationData::LossCarriedForwardOf(two, 4, 3), 5);
    EXPECT_EQ(TTaxationData::LossCarriedForwardOf(two, 7, 3), 0);
}

class Taxation : public EconomyFixture {};

TEST_F(Taxation, TheFourFunctionsInAFormulaReadTheRowsAtTheTaxYear)
{
    TEconomyDataCalc& eco = Eco();
    eco.FRepAnnual() = RowsWithIncome({0, 0, -50, 30, 40});
    EcoReportState().TaxYear = 4;
    TKXArtExpression e;
    // Registers the tax functions with this expression, so it has to come before the first
    // ComputeStrN that names them.
    TTaxationData::SetUpFormulars(e);
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("ResultBeforeTax")), 40);
    // Row 4 has 40 and 20 of the loss is still open, so the tax is 25/100 * (40 - 20) = 5.
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("25/100*Max(ResultBeforeTax-LossCarriedForward(2);0)")), 5);
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("Increment(100;2;4)")), 300);
    // FiscalYear is 1 for the current tax year and 0 otherwise. The factor 10 tells the two calls
    // apart: a wrong match on year 3 would add 10.
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("FiscalYear(4)+FiscalYear(3)*10")), 1);
    EcoReportState().TaxYear = 9;  // beyond the rows: no income
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("ResultBeforeTax")), 0);
    EcoReportState().TaxYear = 0;
}

TEST_F(Taxation, MonthlyTaxIsPaidInItsMonthWithAZeroRightAfter)
{
    TTaxationData& tax = AddTaxation("Tax");
    tax.SetTaxPaymentMonth(5);
    tax.SetTaxFormular(QStringLiteral("ResultBeforeTax/10"));
    TEconomyDataCalc& eco = Eco();
    eco.InitializeTaxTimeSeries();
    eco.FRepAnnual() = RowsWithIncome({0, 700});
    EcoReportState().TaxYear = 1;
    EXPECT_EQ(tax.calctaxAmountMonthly(0, 0), 70);
    const TTimeValue& s = *eco.FTaxArray()[0];
    // Each of the twelve months adds two points, its amount and the zero that ends it, so one
    // report year makes 24.
    EXPECT_EQ(s.Count(), 24);
    EXPECT_EQ(s.Value(EncodeDate(2024, 5, 1)), 70);
    // 0.02 days is just under half an hour, enough to be past the closing zero. Without that zero
    // the 70 would still be read after the payment.
    EXPECT_EQ(s.Value(EncodeDate(2024, 5, 1) + 0.02), 0);
    EXPECT_EQ(s.Value(EncodeDate(2024, 4, 1)), 0);
    // A payment month outside 1 to 12: only zeros.
    tax.SetTaxPaymentMonth(13);
    EXPECT_EQ(tax.calctaxAmountMonthly(1, 0), 0);
    // The second report year is appended to the same series, and its 24 points are there even
    // though no tax falls due.
    EXPECT_EQ(s.Count(), 48);
    // The second argument is the position of the taxation item, and only position 0 exists here.
    EXPECT_THROW(tax.calctaxAmountMonthly(1, 1), ERangeError);
    // A formula that cannot be evaluated in the payment month reaches the caller.
    tax.SetTaxPaymentMonth(5);
    tax.SetTaxFormular(QStringLiteral("Nonsense("));
    EXPECT_THROW(tax.calctaxAmountMonthly(0, 0), Exception);
    EcoReportState().TaxYear = 0;
}

TEST_F(Taxation, TheFormulaCheckLeavesTheAnnualRowsAlone)
{
    TTaxationData& tax = AddTaxation("Tax");
    TEconomyDataCalc& eco = Eco();
    // Seven different incomes, so a check that wrote its own rows into this table would show up in
    // the size or in the values compared below.
    eco.FRepAnnual() = RowsWithIncome({5, 6, 7, 8, 9, 10, 11});
    tax.SetTaxFormular(QStringLiteral("30/100*Max(ResultBeforeTax-LossCarriedForward(3);0)"));
    EXPECT_TRUE(tax.FormularsOk(QString()));
    EXPECT_EQ(tax.GetStatus(), stOk);
    // The rows the reports read are those of the last calculation, unchanged.
    ASSERT_EQ(eco.FRepAnnual().size(), 7u);
    EXPECT_EQ(eco.FRepAnnual()[0].IncomeStatementBT, 5);
    EXPECT_EQ(eco.FRepAnnual()[6].IncomeStatementBT, 11);
    // Dividing by the opening row's income (1 in the check) evaluates.
    tax.SetTaxFormular(QStringLiteral("100/ResultBeforeTax"));
    EXPECT_TRUE(tax.FormularsOk(QString()));

    tax.SetTaxFormular(QStringLiteral("ResultBeforeTax*(2"));
    EXPECT_EQ(tax.GetStatus(), stError);
    EXPECT_EQ(tax.ErrorList().last(), "Tax: Error in tax formula");
}

TEST_F(Taxation, SettersMarkTheItemAndAChangeOfLetterCaseDoesNot)
{
    TTaxationData& tax = AddTaxation("Tax");
    tax.SetTaxFormular(QStringLiteral("ResultBeforeTax*0.3"));
    tax.SetChanged(false);
    // The new spelling is stored although the item stays unmarked, because formulas are compared
    // without regard to case.
    tax.SetTaxFormular(QStringLiteral("RESULTBEFORETAX*0.3"));
    EXPECT_EQ(tax.TaxFormular(), "RESULTBEFORETAX*0.3");
    EXPECT_FALSE(tax.GetChanged());
    tax.SetTaxFormular(QStringLiteral("RESULTBEFORETAX*0.4"));
    EXPECT_TRUE(tax.GetChanged());
    tax.SetChanged(false);
    tax.SetTaxRate(25);
    EXPECT_TRUE(tax.GetChanged());

    TTaxationData copy;
    copy.Assign(tax);
    EXPECT_EQ(copy.TaxRate(), 25);
    EXPECT_EQ(copy.TaxFormular(), "RESULTBEFORETAX*0.4");
    EXPECT_EQ(copy.TaxPaymentType(), ttReducedByLossCarriedForward);

    TTaxationData fresh;
    EXPECT_EQ(fresh.TaxPaymentMonth(), 0);
    EXPECT_EQ(fresh.TaxRate(), 0);
    EXPECT_EQ(fresh.LossCarriedForward(), 0);
    EXPECT_TRUE(fresh.TaxFormular().isEmpty());
}

TEST_F(Taxation, FinanceBaseSettersCountNaNAsAChange)
{
    Finance->SetChanged(false);
    Finance->SetCashAccountNegative(0);
    EXPECT_FALSE(Finance->GetChanged());
    Finance->SetCashAccountNegative(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(Finance->GetChanged());
    Finance->SetChanged(false);
    // NaN is unequal even to itself, so a plain comparison would mark the item again here; setting
    // NaN over NaN must count as no change.
    Finance->SetCashAccountNegative(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(Finance->GetChanged());
    Finance->SetOpeningCashAccount(3);
    Finance->SetCashAccountPositive(2);
    TEcoFinanceBaseData copy;
    copy.Assign(*Finance);
    EXPECT_EQ(copy.OpeningCashAccount(), 3);
    EXPECT_EQ(copy.CashAccountPositive(), 2);
    EXPECT_TRUE(std::isnan(copy.CashAccountNegative()));
}

TEST_F(Taxation, InvestmentStatusWarnsOfEarlyPaymentsAndNeedsADepreciationType)
{
    TInvestmentData& inv = AddInvestment("Plant");
    // A payment before the planning period only warns, so the status stays stOk.
    inv.Investment().InsertTimeValue(EncodeDate(2023, 6, 1), 1000);
    EXPECT_EQ(inv.GetStatus(), stOk);
    ASSERT_EQ(inv.WarningList().size(), 1);
    EXPECT_EQ(inv.WarningList()[0], "Plant: Investments before planning period will not be included in the calculations");

    inv.SetDepreciationType(dtNone);
    EXPECT_EQ(inv.GetStatus(), stError);
    EXPECT_EQ(inv.ErrorList().last(), "Plant: Depreciation type not selected");
    // Without the budget module dtNone is no error.
    Pid->SetInvestModuleSelected(true);
    // The earlier error is removed by hand, so an entry found below can only come from the next
    // GetStatus.
    inv.ErrorList().clear();
    EXPECT_EQ(inv.GetStatus(), stOk);
    EXPECT_TRUE(inv.ErrorList().isEmpty());
    // While the capacity optimiser calculates nothing is added.
    Pid->SetBudgetModuleSelected(true);
    // The item still has dtNone and the early payment, which would otherwise give an error and a
    // warning now that the budget module is selected again.
    inv.ClearWarnings();
    IsCapacityOptimiserCalculating = [] { return true; };
    EXPECT_EQ(inv.GetStatus(), stOk);
    // The hook is not a member of the item, so it is cleared before it can affect later status
    // checks.
    IsCapacityOptimiserCalculating = nullptr;
    EXPECT_TRUE(inv.WarningList().isEmpty());
}

TEST_F(Taxation, InvestmentCopiesEverythingAndDepreciationEntriesRefuseOtherClasses)
{
    TInvestmentData& inv = AddInvestment("Plant");
    inv.Investment().InsertTimeValue(EncodeDate(2024, 2, 1), 500);
    inv.SetDepreciationType(dtUserDefined);
    inv.SetDepreciationPeriodYears(15);
    inv.SetDepreciationSaldoPercentage(7.5);
    inv.SetOldRemainDep(44);
    inv.SetIndexID(123);
    TDepreciationItem& d = inv.Depreciation().Add();
    d.SetFiscalYear(QStringLiteral("2024/25"));
    d.SetDepDate(EncodeDate(2024, 12, 31));
    d.SetAmount(250);
    EXPECT_TRUE(d.Changed);
    TInvestmentData copy;
    copy.Assign(inv);
    EXPECT_EQ(copy.Investment().Count(), 1);
    EXPECT_EQ(copy.DepreciationType(), dtUserDefined);
    EXPECT_EQ(copy.DepreciationPeriodYears(), 15);
    EXPECT_EQ(copy.DepreciationSaldoPercentage(), 7.5);
    EXPECT_EQ(copy.OldRemainDep(), 44);
    EXPECT_EQ(copy.IndexID(), 123u);
    ASSERT_EQ(copy.Depreciation().Count(), 1);
    EXPECT_EQ(copy.Depreciation()[0].FiscalYear(), "2024/25");
    EXPECT_EQ(copy.Depreciation()[0].Amount(), 250);
    // Assign refuses a foreign class in both directions, whichever of the two objects is the
    // target.
    EXPECT_THROW(copy.Depreciation()[0].Assign(TRatioType()), Exception);
    EXPECT_THROW(TRatioType().Assign(d), Exception);

    TInvestmentData fresh;
    EXPECT_EQ(fresh.DepreciationType(), dtLinear);
    EXPECT_EQ(fresh.Investment().Count(), 0);
    EXPECT_EQ(fresh.Depreciation().Count(), 0);
}

}  // namespace
}  // namespace kx::test
