/*
 * Fills the yearly rows in one forward pass, in which a year builds on the row before it. The cash
 * account runs one row ahead: the pass for year y computes the income of y, then its taxes, then
 * the account of y + 1, so a row's interest is ready when its income is computed. Results travel
 * through the row list of the current economy object, and the income parts are added up in place,
 * so the rows must be cleared before a new pass.
 */
#include "economy/EcoAnnualReport.h"

#include "economy/EcoDataCalc.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EcoReportState.h"

#include <algorithm>
#include <limits>

namespace kx {

namespace {
// Callers multiply in 64 bits and narrow the result here, so a far year fails instead of wrapping:
// 12 times 200,000,000 is 2,400,000,000, above the 32-bit limit of 2,147,483,647.
int32_t CheckedMonth(int64_t m)
{
    if (m < std::numeric_limits<int32_t>::min() || m > std::numeric_limits<int32_t>::max()) throw EIntOverflow();
    return int32_t(m);
}

TRepAnnualRec& Row(TEconomyDataCalc& eco, int32_t Y)
{
    TRepAnnual& rows = eco.FRepAnnual();
    if (Y < 0 || size_t(Y) >= rows.size()) throw ERangeError();
    return rows[size_t(Y)];
}

bool IsLoan(TLoanType t) { return t == ltNominalLoan || t == ltForeignLoan || t == ltIndexedLoan; }
}  // namespace

// C is the running account, B the amount that bears interest in the month. B starts at the month's
// opening balance and takes in the month's investments and disbursements; revenues, operation
// costs, financing payments and taxes reach it with the next month's opening balance.
void CalcCashAccountYear(int32_t Y, double& CashAccount, double& Interest)
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) {
        CashAccount = Interest = 0;
        return;
    }
    if (Y <= 0) {
        CashAccount = eco->OpeningCashAccount();
        Interest = 0;
        return;
    }
    const TDateTime start = EcoCalcStartTime();
    const double positive = AnnualToMonthlyRate(eco->CashAccountpositive());
    const double negative = AnnualToMonthlyRate(eco->CashAccountNegative());
    double C = Row(*eco, Y - 1).CashAccount;
    double B = C;
    double I = 0;
    const int32_t first = CheckedMonth(12 * int64_t(Y - 1));
    for (int32_t k = first; k < first + 12; ++k) {
        const TDateTime d = IncMonth(start, k);
        // In year 1 this lies before the calculation start, at months -12 to -1.
        const TDateTime taxDate = IncMonth(start, k - 12);  // taxes are paid a year later
        C += RootPayments(*eco, eco->RevenuesRoot(), k, cptCash);
        C -= RootPayments(*eco, eco->OperationRoot(), k, cptCash);
        for (int32_t i = 0; i < eco->InvestmentCount(); ++i) {
            const double v = eco->Investment(eco->InvestmentNdxToUid(i), d);
            C -= v;
            B -= v;
        }
        for (int32_t f = 0; f < eco->FinancingCount(); ++f) {
            const double v = eco->Disbursement(eco->FinancingNdxToUid(f), d);
            C += v;
            B += v;
        }
        for (int32_t f = 0; f < eco->FinancingCount(); ++f) C -= eco->Financing(eco->FinancingNdxToUid(f), d);
        for (const auto& tax : eco->FTaxArray())
            if (tax) C -= tax->Value(taxDate);
        // The rate is picked once investments and disbursements are in B: a balance of 100, an
        // investment of 300 and a disbursement of 150 give -50 and so the negative rate.
        const double rate = B > 0 ? positive : negative;
        C += B * rate;
        I += B * rate;
        B = C;
    }
    CashAccount = C;
    Interest = I;
}

// The result still contains the previous row's income, which the caller subtracts to get the
// year's own. The parts are added to what row Y already holds, so a second call without clearing
// would double them.
double CalcIncomeStatementYear(int32_t Y)
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco || Y < 1) return 0;
    TRepAnnualRec& row = Row(*eco, Y);
    double F = Row(*eco, Y - 1).IncomeStatementBT;
    const TDateTime start = EcoCalcStartTime();
    const int32_t first = CheckedMonth(12 * int64_t(Y - 1));
    const TDateTime yearEnd = IncMonth(start, CheckedMonth(12 * int64_t(Y) - 1));
    // The book value of the fiscal year that row Y reports: its schedule row sits at the
    // year's start and holds the value left at the year's end.
    const TDateTime yearStart = EcoYearNdxToTime(Y - 1);
    // Sums the year's FinanceIndexDepr amounts, which lower the result at the end but enter no
    // part of the row.
    double X = 0;
    for (int32_t k = first; k < first + 12; ++k) {
        const TDateTime d = IncMonth(start, k);
        const double revenues = RootPayments(*eco, eco->RevenuesRoot(), k, cptIncome);
        F += revenues;
        row.Revenues += revenues;
        const double expenditures = RootPayments(*eco, eco->OperationRoot(), k, cptIncome);
        row.OperationExpeditures += expenditures;
        F -= expenditures;
        for (int32_t i = 0; i < eco->InvestmentCount(); ++i) {
            const double v = eco->Depreciation(eco->InvestmentNdxToUid(i), d);
            F -= v;
            row.Depreciations += v;
        }
        for (int32_t f = 0; f < eco->FinancingCount(); ++f) F -= eco->DisburseFee(eco->FinancingNdxToUid(f), d);
        for (int32_t f = 0; f < eco->FinancingCount(); ++f) {
            const TEcoFinancingEntry& e = *eco->GetFinance(f);
            if (e.LoanType == ltGrant || e.LoanType == ltExtraordinaryIncome) F += eco->DepreciationGrant(e.UID, d);
        }
        for (int32_t f = 0; f < eco->FinancingCount(); ++f) F -= eco->Interest(eco->FinancingNdxToUid(f), d);
        for (int32_t f = 0; f < eco->FinancingCount(); ++f) {
            const TEcoFinancingEntry& e = *eco->GetFinance(f);
            F -= eco->FinanceIndexing(e.UID, d) * e.IndexingBooked / 100;
        }
        for (int32_t i = 0; i < eco->InvestmentCount(); ++i) F += eco->DepreciationIndexing(eco->InvestmentNdxToUid(i), d);
        for (const auto& tax : eco->FTaxArray())
            if (tax) F -= tax->Value(d);
        row.OtherCurrentAssets += RootPayments(*eco, eco->RevenuesRoot(), k, cptAccount);
        row.ShortTimeLiabilities += RootPayments(*eco, eco->OperationRoot(), k, cptAccount);
        // Year-end values in twelve equal monthly shares.
        for (int32_t f = 0; f < eco->FinancingCount(); ++f) {
            // The date is the year's end in all twelve passes, so a remaining debt of 1200 adds
            // 100 a month and stands as 1200 in the row.
            const TEcoFinancingEntry& e = *eco->GetFinance(f);
            if (e.LoanType == ltOwnersCapital) row.OwnersCapital += eco->RemainDebt(e.UID, yearEnd) / 12;
        }
        for (int32_t f = 0; f < eco->FinancingCount(); ++f) {
            const TEcoFinancingEntry& e = *eco->GetFinance(f);
            if (IsLoan(e.LoanType)) row.LongTermLiabilities += eco->RemainDebt(e.UID, yearEnd) / 12;
        }
        for (int32_t i = 0; i < eco->InvestmentCount(); ++i) {
            // Split per investment, not on the sum: 600 left on one and -240 on another give fixed
            // assets of 600 and reserves of 240, not a net 360.
            const double L = eco->LeftForDepreciation(eco->InvestmentNdxToUid(i), yearStart) / 12;
            row.Reserves -= std::min(0.0, L);
            row.FixedAssets += std::max(0.0, L);
        }
        for (int32_t f = 0; f < eco->FinancingCount(); ++f) {
            const TEcoFinancingEntry& e = *eco->GetFinance(f);
            if (e.LoanType == ltGrant) row.ExtraOrdinaryIncome += eco->Disbursement(e.UID, d);
        }
        for (int32_t i = 0; i < eco->InvestmentCount(); ++i)
            row.ExtraOrdinaryIncome += eco->DepreciationIndexing(eco->InvestmentNdxToUid(i), d);
        for (int32_t f = 0; f < eco->FinancingCount(); ++f) {
            const uint32_t id = eco->FinancingNdxToUid(f);
            row.FinancialExpenditures += eco->Interest(id, d);
            X += eco->FinanceIndexDepr(id, d);
        }
    }
    // The interest is one amount for the whole year, so it is added after the months;
    // CalcCashAccountYear must have filled it for row Y before.
    row.FinancialExpenditures += row.CashAInterest;
    return F + row.CashAInterest - X;
}

void CalcAnnualReportRows()
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) return;
    eco->InitializeTaxTimeSeries();
    const int32_t N = EcoYearsInCalculation();
    // The pass for year N still writes the account of row N + 1, hence two rows more than years.
    eco->SetRepAnnualListLength(N + 2);
    TRepAnnual& rows = eco->FRepAnnual();
    std::fill(rows.begin(), rows.end(), TRepAnnualRec{});
    CalcCashAccountYear(0, rows[0].CashAccount, rows[0].CashAInterest);
    for (int32_t y = 0; y <= N; ++y) {
        TRepAnnualRec& row = rows[size_t(y)];
        // With 50 in row 1 and 30 earned in year 2, the call returns 80 and 30 is stored.
        row.IncomeStatementBT = CalcIncomeStatementYear(y) - (y >= 1 ? rows[size_t(y - 1)].IncomeStatementBT : 0);
        EcoReportState().TaxYear = y;
        for (int32_t k = 0; k < eco->TaxCount(); ++k) row.TaxAnnual += eco->GetTaxation(k)->calctaxAmountMonthly(y - 1, k);
        row.TaxSaldo = y == 0 ? row.TaxAnnual : rows[size_t(y - 1)].TaxSaldo + row.TaxAnnual;
        CalcCashAccountYear(y + 1, rows[size_t(y + 1)].CashAccount, rows[size_t(y + 1)].CashAInterest);
    }
    // The row after the calculation gets a cash account and an income, but its tax fields stay as
    // cleared.
    rows[size_t(N + 1)].IncomeStatementBT = CalcIncomeStatementYear(N + 1) - rows[size_t(N)].IncomeStatementBT;
}

}  // namespace kx
