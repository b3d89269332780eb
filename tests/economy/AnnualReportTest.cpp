// The annual report rows: cash account and its interest, income before tax, taxes with
// their twelve-month lag, and the income-statement and balance parts of investments
// and financing.
#include "economy/EcoAnnualReport.h"
#include "economy/EconomyFinancingData.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EcoReportState.h"
#include "tests/economy/EconomyFixture.h"

#include <cmath>

namespace kx::test {
namespace {

class AnnualReport : public EconomyFixture {
protected:
    // Two calculation years from January 2024; revenues 1000 and expenditures 400 a month.
    void Payments()
    {
        SetPlanningPeriod(EncodeDate(2024, 1, 1), EncodeDate(2026, 1, 1));
        AddPayment(*Revenues, "Heat", std::vector<double>(24, 1000));
        AddPayment(*Operation, "Fuel", std::vector<double>(24, 400));
    }
    // The cash account month by month as the rows must compute it: revenues less
    // expenditures, interest on the balance at the start of the month (or on the
    // balance after the month's investments and disbursements), minus Extra(k).
    struct TYear {
        double Cash, Interest;
    };
    static TYear Simulate(double Start, int FirstMonth, double Positive, double Negative,
                          const std::function<double(int)>& Extra = {})
    {
        const double p = AnnualToMonthlyRate(Positive), n = AnnualToMonthlyRate(Negative);
        double C = Start, B = Start, I = 0;
        for (int k = FirstMonth; k < FirstMonth + 12; ++k) {
            C += 1000 - 400;
            if (Extra) C -= Extra(k);
            const double r = B > 0 ? p : n;
            C += B * r;
            I += B * r;
            B = C;
        }
        return {C, I};
    }
};

TEST_F(AnnualReport, WithoutInvestmentsAndTaxTheCashGrowsByIncomeAndInterest)
{
    Payments();
    Finance->SetOpeningCashAccount(5000);
    Finance->SetCashAccountPositive(6);
    Finance->SetCashAccountNegative(10);
    TEconomyDataCalc& eco = Eco();
    CalcAnnualReportRows();
    const TRepAnnual& rows = eco.FRepAnnual();
    ASSERT_EQ(rows.size(), 4u);  // opening, two years, one after
    EXPECT_EQ(rows[0].CashAccount, 5000);
    EXPECT_EQ(rows[0].CashAInterest, 0);
    EXPECT_EQ(rows[0].IncomeStatementBT, 0);
    const TYear y1 = Simulate(5000, 0, 6, 10);
    const TYear y2 = Simulate(y1.Cash, 12, 6, 10);
    EXPECT_NEAR(rows[1].CashAccount, y1.Cash, 1e-9);
    EXPECT_NEAR(rows[1].CashAInterest, y1.Interest, 1e-9);
    EXPECT_NEAR(rows[2].CashAccount, y2.Cash, 1e-9);
    // Each row holds its year's own income before tax.
    EXPECT_NEAR(rows[1].IncomeStatementBT, 12 * 600 + y1.Interest, 1e-9);
    EXPECT_NEAR(rows[2].IncomeStatementBT, 12 * 600 + y2.Interest, 1e-9);
    EXPECT_DOUBLE_EQ(rows[1].Revenues, 12000);
    EXPECT_DOUBLE_EQ(rows[1].OperationExpeditures, 4800);
    EXPECT_NEAR(rows[1].FinancialExpenditures, y1.Interest, 1e-9);
    for (const TRepAnnualRec& r : rows) {
        EXPECT_EQ(r.TaxAnnual, 0);
        EXPECT_EQ(r.TaxSaldo, 0);
    }
    // After the calculation: no payments, only the interest of that year.
    const TYear y3 = Simulate(y2.Cash, 24, 6, 10, [](int) { return 600.0; });
    EXPECT_NEAR(rows[3].CashAccount, y3.Cash, 1e-9);
    EXPECT_NEAR(rows[3].IncomeStatementBT, rows[3].CashAInterest, 1e-9);
    EXPECT_NEAR(rows[3].CashAInterest, y3.Interest, 1e-9);
}

TEST_F(AnnualReport, ANegativeOrZeroBalanceEarnsTheNegativeRate)
{
    SetPlanningPeriod(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    Finance->SetOpeningCashAccount(-1000);
    Finance->SetCashAccountPositive(5);
    Finance->SetCashAccountNegative(12);
    Eco();
    double cash = 0, interest = 0;
    TEconomyDataCalc& eco = *GetEconomyDataCalc();
    eco.SetRepAnnualListLength(3);
    eco.FRepAnnual()[0].CashAccount = -1000;
    CalcCashAccountYear(1, cash, interest);
    EXPECT_NEAR(cash, -1000 * 1.12, 1e-9);  // twelve months at the monthly rate of 12 %
    EXPECT_NEAR(interest, -120, 1e-9);
    eco.FRepAnnual()[0].CashAccount = 0;
    CalcCashAccountYear(1, cash, interest);
    EXPECT_EQ(cash, 0);
    EXPECT_EQ(interest, 0);
    CalcCashAccountYear(0, cash, interest);
    EXPECT_EQ(cash, -1000);
    EXPECT_EQ(interest, 0);
    EXPECT_EQ(CalcIncomeStatementYear(0), 0);
    EXPECT_THROW(CalcCashAccountYear(5, cash, interest), ERangeError);  // rows are filled in order
}

TEST_F(AnnualReport, TaxesOfAYearReachTheCashAccountTwelveMonthsLater)
{
    Payments();
    Finance->SetOpeningCashAccount(0);
    TTaxationData& tax = AddTaxation("Income tax");
    tax.SetTaxPaymentMonth(3);
    tax.SetTaxFormular(QStringLiteral("ResultBeforeTax*0.25"));
    TEconomyDataCalc& eco = Eco();
    CalcAnnualReportRows();
    const TRepAnnual& rows = eco.FRepAnnual();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(EcoReportState().TaxYear, 2);
    EXPECT_EQ(rows[0].TaxAnnual, 0);
    EXPECT_DOUBLE_EQ(rows[1].TaxAnnual, 0.25 * rows[1].IncomeStatementBT);
    EXPECT_DOUBLE_EQ(rows[2].TaxAnnual, 0.25 * rows[2].IncomeStatementBT);
    EXPECT_DOUBLE_EQ(rows[2].TaxSaldo, rows[1].TaxAnnual + rows[2].TaxAnnual);
    // Year 1's tax is booked in March 2024 and paid in March 2025.
    ASSERT_EQ(eco.FTaxArray().size(), 1u);
    const TTimeValue& series = *eco.FTaxArray()[0];
    EXPECT_DOUBLE_EQ(series.Value(EncodeDate(2024, 3, 1)), rows[1].TaxAnnual);
    EXPECT_EQ(series.Value(EncodeDate(2024, 4, 1)), 0);
    const double paid = rows[1].TaxAnnual;
    const TYear y1 = Simulate(0, 0, 0, 0);
    const TYear y2 = Simulate(y1.Cash, 12, 0, 0, [paid](int k) { return k == 14 ? paid : 0.0; });
    EXPECT_DOUBLE_EQ(rows[1].CashAccount, y1.Cash);
    EXPECT_DOUBLE_EQ(rows[2].CashAccount, y2.Cash);
    // The income statement of the year of payment is not lowered again.
    EXPECT_DOUBLE_EQ(rows[2].IncomeStatementBT, 12 * 600);
}

TEST_F(AnnualReport, InvestmentsAndLoansEnterCashIncomeAndBalance)
{
    Payments();
    Finance->SetOpeningCashAccount(0);
    TInvestmentData& plant = AddInvestment("Plant");
    // A loan with half its indexing booked and a grant, without amounts: the test gives
    // their series.
    auto* loan = dynamic_cast<TFinancingData*>(AddChild(*FinanceNode, "TFinancingData", "Loan").BaseData());
    auto* grant = dynamic_cast<TFinancingData*>(AddChild(*FinanceNode, "TFinancingData", "Grant").BaseData());
    ASSERT_TRUE(loan && grant);
    loan->SetLoanType(ltNominalLoan);
    loan->SetIndexingBooked(50);
    grant->SetLoanType(ltGrant);
    TEconomyDataCalc& eco = Eco();
    const TDateTime start = EcoCalcStartTime();
    auto once = [](TTimeValue& s, TDateTime t, double v) {
        s.InsertTimeValue(t - 1, 0);
        s.InsertTimeValue(t, v);
        s.InsertTimeValue(t + 0.01, 0);
    };
    auto monthly = [start](TTimeValue& s, double v) {
        s.InsertTimeValue(start - 1, 0);
        for (int k = 0; k < 24; ++k) {
            s.InsertTimeValue(IncMonth(start, k), v);
            s.InsertTimeValue(IncMonth(start, k) + 0.01, 0);
        }
    };
    ASSERT_EQ(eco.InvestmentUIDToNdx(plant.UniqueID()), 0);
    once(*eco.InvestSeries(TEconomyDataCalc::isInvestment, 0), start, 12000);
    monthly(*eco.InvestSeries(TEconomyDataCalc::isDepreciation, 0), 250);
    TTimeValue& left = *eco.InvestSeries(TEconomyDataCalc::isLeftForDepreciation, 0);
    // As the schedule writes it: each fiscal year's row at its start, holding the
    // value left at its end (the opening row a year before the start).
    for (int r = 0; r < 3; ++r) {
        left.InsertTimeValue(IncMonth(start, 12 * (r - 1)), 12000 - 3000 * r);
        left.InsertTimeValue(IncMonth(start, 12 * (r - 1) + 1), 0);
    }
    once(*eco.FinanceSeries(TEconomyDataCalc::fsDisbursement, 0), start, 8000);
    monthly(*eco.FinanceSeries(TEconomyDataCalc::fsFinancing, 0), 100);
    monthly(*eco.FinanceSeries(TEconomyDataCalc::fsInterest, 0), 30);
    monthly(*eco.FinanceSeries(TEconomyDataCalc::fsFinanceIndexing, 0), 8);
    TTimeValue& debt = *eco.FinanceSeries(TEconomyDataCalc::fsRemainDebt, 0);
    debt.InsertTimeValue(start, 8000);
    debt.InsertTimeValue(IncMonth(start, 11), 7200);
    debt.InsertTimeValue(IncMonth(start, 12), 7100);
    once(*eco.FinanceSeries(TEconomyDataCalc::fsDisbursement, 1), start, 2000);
    monthly(*eco.FinanceSeries(TEconomyDataCalc::fsDepreciationGrant, 1), 20);

    CalcAnnualReportRows();
    const TRepAnnualRec& r1 = eco.FRepAnnual()[1];
    // Cash: +7200 of payments, -12000 invested, +10000 disbursed, -1200 debt service.
    EXPECT_DOUBLE_EQ(r1.CashAccount, 7200 - 12000 + 10000 - 1200);
    // Income: payments, depreciation, interest, half of the indexing; the grant's
    // depreciation counts as income.
    EXPECT_DOUBLE_EQ(r1.IncomeStatementBT, 7200 - 12 * 250 - 12 * 30 - 12 * 8 * 0.5 + 12 * 20);
    EXPECT_DOUBLE_EQ(r1.Depreciations, 3000);
    EXPECT_DOUBLE_EQ(r1.FinancialExpenditures, 360);
    EXPECT_DOUBLE_EQ(r1.LongTermLiabilities, 7200);  // the debt at the year's last month
    EXPECT_DOUBLE_EQ(r1.OwnersCapital, 0);
    EXPECT_DOUBLE_EQ(r1.FixedAssets, 9000);  // left at the end of year 1
    EXPECT_DOUBLE_EQ(r1.ExtraOrdinaryIncome, 2000);
    EXPECT_DOUBLE_EQ(r1.Reserves, 0);
}

}  // namespace
}  // namespace kx::test
