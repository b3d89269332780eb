// The economy's figures against LibreOffice Calc (one generated sheet, evaluated
// headless): present values, rates of return, annuity, serial and user-defined loans
// at zero, negative and tiny rates, book values over a century that crosses 2100, and
// the balance sheet's fixed assets with the result carried from the year before. And
// the status error of each input no figure can be computed from.
#include "economy/EcoAnnualReport.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EconomyFinancingData.h"
#include "tests/economy/CalcReference.h"
#include "tests/economy/EconomyFixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace kx::test {
namespace {

QString Num(double V) { return QString::number(V, 'g', 17); }

// The rows of the sheet: column A a formula, the further columns its data (RANGE in the
// formula stands for them), each row with the program's figure it must match.
class TCalcSheet {
public:
    // Scale bounds the tolerance from below, for figures that should be near 0.
    void Expect(const QString& What, const QString& Formula, double Program, double Scale = 0,
                const std::vector<double>& Data = {})
    {
        const int32_t row = int32_t(FRows.size()) + 1;
        QString f = Formula;
        if (!Data.empty())
            f.replace(QStringLiteral("RANGE"), QStringLiteral("B%1:%2%1").arg(QString::number(row), SheetColumn(int(Data.size()))));
        // A formula with a text argument is a quoted field with its quotes doubled.
        QString line = f.contains(QLatin1Char('"')) ? QLatin1Char('"') + QString(f).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"') : f;
        for (double v : Data) line += QLatin1Char(',') + Num(v);
        FRows << line;
        FChecks.push_back({What, Program, Scale, nullptr});
    }
    // A row whose check is a test of its own on the evaluated number.
    void Check(const QString& What, const QString& Formula, const std::vector<double>& Data,
               std::function<void(double)> Test)
    {
        Expect(What, Formula, 0, 0, Data);
        FChecks.back().Test = std::move(Test);
    }
    // Evaluates the sheet and compares; false when LibreOffice is not installed.
    bool Compare()
    {
        QString problem;
        const auto sheet = EvaluateWithCalc(FRows, problem);
        if (!sheet) return false;
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        EXPECT_EQ(sheet->size(), FRows.size());
        for (qsizetype i = 0; i < std::min(sheet->size(), FRows.size()); ++i) {
            const TCheck& c = FChecks[size_t(i)];
            bool ok = false;
            const double calc = (*sheet)[i].value(0).toDouble(&ok);
            EXPECT_TRUE(ok) << c.What.toStdString() << ": " << (*sheet)[i].join(',').toStdString();
            if (c.Test) {
                c.Test(calc);
                continue;
            }
            const double tol = 1e-9 * std::max(c.Scale, std::fabs(calc));
            EXPECT_NEAR(c.Program, calc, tol) << c.What.toStdString() << "  " << FRows[i].left(120).toStdString();
        }
        return true;
    }

private:
    struct TCheck {
        QString What;
        double Program, Scale;
        std::function<void(double)> Test;
    };
    QStringList FRows;
    std::vector<TCheck> FChecks;
};

class EconomyCalcTable : public EconomyFixture {
protected:
    // Loans outside the tree, so the balance sheet below has none.
    TFinancingData& AddLoan(const QString& Name)
    {
        auto& f = *FLoans.emplace_back(std::make_unique<TFinancingData>());
        f.Initialize(0);
        f.SetDataName(Name);
        return f;
    }
    // A loan of Amount disbursed on 1 January 2024, its schedule computed.
    const TPaymentList& Schedule(TFinancingData& F)
    {
        TTimeValue a, b, c, d, e, g, h, i;
        F.CalcFinancingValues(a, b, c, d, e, g, h, i, {});
        return F.PaymentList();
    }
    TFinancingData& Loan(TAmortizationType Kind, double Amount, int32_t Years, int32_t PerYear, double Interest)
    {
        TFinancingData& f = AddLoan(QStringLiteral("Loan %1").arg(FLoans.size() + 1));
        f.SetAmortization(Kind);
        f.Disbursement().InsertTimeValue(EncodeDate(2024, 1, 1), Amount);
        f.SetLoanPeriodYears(Years);
        f.SetPaymentsprYear(PerYear);
        f.SetAnnualInterest(Interest);
        return f;
    }
    std::vector<std::unique_ptr<TFinancingData>> FLoans;
};

// A cash flow of N months that changes sign once: an outlay, then rising returns.
std::vector<double> Flow(int32_t N, double Outlay, double First, double Growth)
{
    std::vector<double> v(size_t(N), 0.0);
    v[0] = -Outlay;
    for (int32_t t = 1; t < N; ++t) v[size_t(t)] = First * std::pow(1 + Growth, t);
    return v;
}

TEST_F(EconomyCalcTable, FiguresAgreeWithLibreOfficeCalc)
{
    TCalcSheet sheet;

    // Present values: end-of-period arrays are NPV(i; CF), start-of-period ones
    // NPV(i; CF)(1 + i), with the monthly rate of the annual one (a negative rate as the
    // negated rate of its absolute value).
    const std::vector<double> flow = Flow(36, 20000, 700, 0.01);
    for (double rate : {6.0, 0.0, -3.0, 250.0}) {
        TCashFlowArrays a;
        a.Revenues = flow;
        a.Investments = flow;
        const QString i = rate >= 0 ? QStringLiteral("((1+%1/100)^(1/12)-1)").arg(Num(rate))
                                    : QStringLiteral("(-((1+%1/100)^(1/12)-1))").arg(Num(-rate));
        sheet.Expect(QStringLiteral("end-of-period present value at %1 %").arg(rate),
                     QStringLiteral("=NPV(%1;RANGE)").arg(i), CalcPresentValueAt(rate, a, TPresentValueFlags{pvfRev}),
                     20000, flow);
        sheet.Expect(QStringLiteral("start-of-period present value at %1 %").arg(rate),
                     QStringLiteral("=NPV(%1;RANGE)*(1+%1)").arg(i),
                     CalcPresentValueAt(rate, a, TPresentValueFlags{pvfInvest}), 20000, flow);
    }
    // Rates of return (yearly flows, not monthly based): the search answers the last
    // 0.01-percent step below the rate.
    for (const std::vector<double>& yearly : {Flow(12, 100000, 9000, 0.03), Flow(8, 50000, 14000, -0.02),
                                              std::vector<double>{-1000, 300, 300, 300, 300, 300}}) {
        TCashFlowArrays a;
        a.Investments = {yearly[0]};
        // Revenues are end-of-period arrays: element t counts at the end of year t.
        a.Revenues.assign(yearly.begin() + 1, yearly.end());
        const double irr = CalcInternalRateOfReturn(a, false, false);
        sheet.Check(QStringLiteral("rate of return %1").arg(irr), QStringLiteral("=IRR(RANGE)"), yearly,
                    [irr](double calc) {
                        EXPECT_LE(irr / 100, calc + 1e-12);
                        EXPECT_GT(irr / 100 + 1e-4, calc);
                    });
    }

    // Annuity loans: PMT, IPMT and PPMT row by row, and no debt left; at a negative rate
    // and at zero interest (the textbook 1/n) too.
    struct TLoanCase {
        TAmortizationType Kind;
        double Amount;
        int32_t Years, PerYear;
        double Interest;
    };
    const TLoanCase loans[] = {
        {atAnnuity, 100000, 10, 1, -1},  {atAnnuity, 250000, 20, 12, -0.5}, {atAnnuity, 40000, 5, 4, 0},
        {atAnnuity, 100000, 10, 1, 5},   {atSerial, 60000, 5, 2, -1},       {atSerial, 30000, 3, 12, 0},
        {atAnnuity, 800000, 100, 1, 3.5},
    };
    for (const TLoanCase& k : loans) {
        TFinancingData& f = Loan(k.Kind, k.Amount, k.Years, k.PerYear, k.Interest);
        ASSERT_EQ(f.GetStatus(), stOk) << f.ErrorList().join('\n').toStdString();
        const TPaymentList& P = Schedule(f);
        const int32_t n = k.Years * k.PerYear;
        ASSERT_EQ(P.size(), size_t(n) + 1);
        const QString r = QStringLiteral("%1/%2/100").arg(Num(k.Interest)).arg(k.PerYear);
        const QString pv = Num(k.Amount);
        const QString name = QStringLiteral("%1 %2 at %3 %, %4 a year, row ")
                                 .arg(k.Kind == atAnnuity ? QStringLiteral("annuity") : QStringLiteral("serial"))
                                 .arg(k.Amount)
                                 .arg(k.Interest)
                                 .arg(k.PerYear);
        for (int32_t p = 1; p <= n; ++p) {
            const TPayments& row = P[size_t(p)];
            const QString at = name + QString::number(p);
            if (k.Kind == atAnnuity) {
                sheet.Expect(at + " total", QStringLiteral("=PMT(%1;%2;-%3)").arg(r).arg(n).arg(pv), row.TotalPayment, k.Amount);
                if (k.Interest != 0) {
                    sheet.Expect(at + " interest", QStringLiteral("=IPMT(%1;%4;%2;-%3)").arg(r).arg(n).arg(pv).arg(p),
                                 row.InterestandFee, k.Amount);
                    sheet.Expect(at + " instalment", QStringLiteral("=PPMT(%1;%4;%2;-%3)").arg(r).arg(n).arg(pv).arg(p),
                                 row.Instalment, k.Amount);
                }
            } else {
                sheet.Expect(at + " total", QStringLiteral("=%3/%2-ISPMT(%1;%4;%2;%3)").arg(r).arg(n).arg(pv).arg(p - 1),
                             row.TotalPayment, k.Amount);
                sheet.Expect(at + " instalment", QStringLiteral("=%2/%1").arg(n).arg(pv), row.Instalment, k.Amount);
            }
        }
        sheet.Expect(name + "end, debt", QStringLiteral("=0"), P.back().Remainingdebt, k.Amount);
    }
    // A tiny rate: the annuity as the amount over the sum of the discount factors (no
    // difference of nearly equal numbers on either side).
    {
        TFinancingData& f = Loan(atAnnuity, 100000, 10, 12, 1e-9);
        const TPaymentList& P = Schedule(f);
        ASSERT_EQ(P.size(), 121u);
        const QString sum = QStringLiteral("=100000/SUMPRODUCT((1+1E-9/12/100)^-ROW($A$1:$A$120))");
        for (int32_t p : {1, 60, 120}) sheet.Expect(QStringLiteral("annuity at 1e-9 %, row %1").arg(p), sum, P[size_t(p)].TotalPayment, 1e5);
        sheet.Expect("annuity at 1e-9 %, end, debt", "=0", P.back().Remainingdebt, 1e5);
    }
    // A user-defined list: the debt of each row is the one before at the row's rate, less
    // the payment (explicit loan rows in the sheet).
    {
        TFinancingData& f = AddLoan("Own list");
        f.SetAmortization(atUserDefined);
        f.Disbursement().InsertTimeValue(EncodeDate(2024, 1, 1), 50000);
        const double pays[] = {0, 9000, 12000, 0, 15000, 16000, 400};
        const double rates[] = {0, 4, -1.5, 2.5, 1e-9, 0, 3};
        for (int i = 0; i < 7; ++i) {
            TPaymentItem& p = f.Payment().Add();
            p.SetDate(EncodeDate(2024 + i, 12, 1));
            p.SetTotalPayment(pays[i]);
            p.SetInterestrate(rates[i]);
        }
        ASSERT_EQ(f.GetStatus(), stOk);
        const TPaymentList& P = Schedule(f);
        ASSERT_EQ(P.size(), 7u);
        QString previous = QStringLiteral("50000");
        for (int i = 1; i < 7; ++i) {
            const QString at = QStringLiteral("user-defined row %1").arg(i);
            sheet.Expect(at + " interest", QStringLiteral("=(%1)*%2/100").arg(previous, Num(rates[i])), P[size_t(i)].InterestandFee,
                         50000);
            const QString debt = QStringLiteral("(%1)*(1+%2/100)-%3").arg(previous, Num(rates[i]), Num(pays[i]));
            sheet.Expect(at + " debt", QLatin1Char('=') + debt, P[size_t(i)].Remainingdebt, 50000);
            previous = debt;
        }
    }

    // Book values over a century that crosses 2100: the rows are the calendar years
    // from the opening year on (DATEDIF), linear depreciation takes all of them.
    SetPlanningPeriod(EncodeDate(2020, 1, 1), EncodeDate(2120, 1, 1));
    {
        TInvestmentData century;
        century.SetDataName(QStringLiteral("Century"));
        century.Investment().InsertTimeValue(EncodeDate(2020, 1, 1), 1e6);
        century.SetDepreciationType(dtLinear);
        century.SetDepreciationPeriodYears(100);
        TTimeValue dep, inv, left, index;
        GetEconomyDataCalc()->CalcInvestmentValue(century, true, {&dep, &inv, &left, &index});
        const TDepreciationcoll& rows = century.Depreciation();
        sheet.Expect("fiscal rows over a century", "=DATEDIF(DATE(2019;1;1);DATE(2120;1;2);\"y\")", rows.Count());
        ASSERT_EQ(rows.Count(), 101);
        for (int32_t r : {1, 50, 81, 82, 99, 100}) {
            sheet.Expect(QStringLiteral("century, depreciation of row %1").arg(r), "=SLN(1000000;0;100)", rows[r].Amount(), 1e6);
            sheet.Expect(QStringLiteral("century, left after row %1").arg(r),
                         QStringLiteral("=1000000-SLN(1000000;0;100)*%1").arg(r), rows[r].LeftForDepreciation, 1e6);
        }
        // Declining balance, 20 % a year from the start: DDB with a life of 5 years.
        TInvestmentData saldo;
        saldo.SetDataName(QStringLiteral("Saldo"));
        saldo.Investment().InsertTimeValue(EncodeDate(2020, 1, 1), 1000);
        saldo.SetDepreciationType(dtSaldo);
        saldo.SetDepreciationSaldoPercentage(20);
        GetEconomyDataCalc()->CalcInvestmentValue(saldo, true, {&dep, &inv, &left, &index});
        ASSERT_EQ(saldo.Depreciation().Count(), 101);
        for (int32_t r : {1, 2, 3, 5, 10, 100}) {
            // DDB takes periods within the life only; later years at the same share.
            const QString dep = r <= 5 ? QStringLiteral("=DDB(1000;0;5;%1;1)").arg(r)
                                       : QStringLiteral("=1000*(1-1/5)^%1/5").arg(r - 1);
            sheet.Expect(QStringLiteral("declining, depreciation of row %1").arg(r), dep, saldo.Depreciation()[r].Amount(),
                         1000);
            sheet.Expect(QStringLiteral("declining, left after row %1").arg(r), QStringLiteral("=1000*(1-1/5)^%1").arg(r),
                         saldo.Depreciation()[r].LeftForDepreciation, 1000);
        }
    }

    // The balance sheet: 100,000 at the start of 2024, linear over 10 years; revenues of
    // 1,000 a month. Fixed assets are what is left at each year's end, the "FixedAssets"
    // function reads them, and "TransferredResult" carries the years before.
    SetPlanningPeriod(EncodeDate(2024, 1, 1), EncodeDate(2030, 1, 1));
    {
        TInvestmentData& plant = AddInvestment("Plant");
        plant.Investment().InsertTimeValue(EncodeDate(2024, 1, 1), 100000);
        plant.SetDepreciationType(dtLinear);
        plant.SetDepreciationPeriodYears(10);
        AddPayment(*Revenues, "Heat", std::vector<double>(72, 1000.0));
        TEconomyDataCalc& eco = Eco();
        CalcAnnualReportRows();
        const TRepAnnual& rows = eco.FRepAnnual();
        ASSERT_EQ(rows.size(), 8u);
        auto keyFigure = [&eco](const char* Name, int32_t Yndx) {
            TKXArtExpression x;
            eco.CreateVariableListPayment(x);
            x.SetecoCalcType(ectKeyFigures);
            x.SetYndx(Yndx);
            return x.ComputeStrN(EncodeDate(2024, 1, 1), QString::fromLatin1(Name));
        };
        for (int32_t y = 1; y <= 6; ++y) {
            const QString left = QStringLiteral("=100000-SLN(100000;0;10)*%1").arg(y);
            sheet.Expect(QStringLiteral("fixed assets of %1").arg(2023 + y), left, rows[size_t(y)].FixedAssets, 1e5);
            sheet.Expect(QStringLiteral("\"FixedAssets\" in %1").arg(2023 + y), left, keyFigure("FixedAssets", y - 1), 1e5);
            sheet.Expect(QStringLiteral("result of %1").arg(2023 + y), "=12*1000-SLN(100000;0;10)", rows[size_t(y)].IncomeStatementBT,
                         1e5);
            sheet.Expect(QStringLiteral("\"TransferredResult\" in %1").arg(2023 + y),
                         QStringLiteral("=%1*(12*1000-SLN(100000;0;10))").arg(y - 1), keyFigure("TransferredResult", y - 1), 1e5);
        }
    }

    if (!sheet.Compare()) GTEST_SKIP() << "LibreOffice (soffice) not installed";
}

// The rate of return of flows that are not numbers is no number either (the search's
// markers would read as answers).
TEST_F(EconomyCalcTable, RateOfReturnOfFlowsThatAreNotFiniteIsNotANumber)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        TCashFlowArrays a;
        a.Investments = {-1000};
        a.Revenues = {300, bad, 300, 300, 300};
        EXPECT_TRUE(std::isnan(CalcInternalRateOfReturn(a, false, true))) << bad;
        EXPECT_TRUE(std::isnan(CalcInternalRateOfReturn(a, true, false))) << bad;
    }
}

// --- inputs no figure can be computed from --------------------------------------------------------------

TEST_F(EconomyCalcTable, EachBadInputHasItsStatusError)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString jan24 = DateToStr(EncodeDate(2024, 1, 1));
    struct TCase {
        const char* Name;
        std::function<TKVBaseData&()> Make;
        QString Error;  // empty: the item passes
    };
    auto loan = [this](std::function<void(TFinancingData&)> Set) {
        return [this, Set]() -> TKVBaseData& {
            TFinancingData& f = Loan(atAnnuity, 1000, 2, 1, 5);
            f.SetDataName(QStringLiteral("L"));
            Set(f);
            return f;
        };
    };
    auto investment = [this](std::function<void(TInvestmentData&)> Set) {
        return [this, Set]() -> TKVBaseData& {
            TInvestmentData& i = AddInvestment("I");
            i.Investment().InsertTimeValue(EncodeDate(2024, 1, 1), 1000);
            Set(i);
            return i;
        };
    };
    auto cash = [this](std::function<void(TEcoFinanceBaseData&)> Set) {
        return [this, Set]() -> TKVBaseData& {
            Finance->SetDataName(QStringLiteral("F"));
            Finance->SetCashAccountPositive(2);
            Finance->SetCashAccountNegative(8);
            Finance->SetOpeningCashAccount(0);
            Set(*Finance);
            return *Finance;
        };
    };
    auto userList = [](TFinancingData& f, double Total, double Rate) {
        f.SetAmortization(atUserDefined);
        f.Payment().Add();
        TPaymentItem& p = f.Payment().Add();
        p.SetDate(EncodeDate(2024, 12, 1));
        p.SetTotalPayment(Total);
        p.SetInterestrate(Rate);
    };
    auto grant = [](TFinancingData& f, TDepreciationType Type, double Percent, double Opening) {
        f.SetLoanType(ltGrant);
        f.SetDepreciationType(Type);
        f.SetDepreciationSaldoPercentage(Percent);
        f.SetOldRemainDep(Opening);
    };
    const TCase cases[] = {
        {"12 payments a year", loan([](TFinancingData& f) { f.SetPaymentsprYear(12); }), {}},
        {"3 payments a year", loan([](TFinancingData& f) { f.SetPaymentsprYear(3); }),
         "L: Payments per year must be 1, 2, 4, 6 or 12 \"3\""},
        {"24 payments a year, serial", loan([](TFinancingData& f) {
             f.SetAmortization(atSerial);
             f.SetPaymentsprYear(24);
         }),
         "L: Payments per year must be 1, 2, 4, 6 or 12 \"24\""},
        {"0 payments a year", loan([](TFinancingData& f) { f.SetPaymentsprYear(0); }), "L: Zero payments per year not allowed"},
        {"interest not a number", loan([nan](TFinancingData& f) { f.SetAnnualInterest(nan); }),
         "L: Annual interest must be a finite number"},
        {"interest infinite, serial", loan([inf](TFinancingData& f) {
             f.SetAmortization(atSerial);
             f.SetAnnualInterest(inf);
         }),
         "L: Annual interest must be a finite number"},
        {"-100 % a period", loan([](TFinancingData& f) { f.SetAnnualInterest(-100); }),
         "L: Interest per payment period must exceed -100 \"-100\""},
        {"-99 % a period", loan([](TFinancingData& f) { f.SetAnnualInterest(-99); }), {}},
        {"-150 % a year, 2 a year", loan([](TFinancingData& f) {
             f.SetPaymentsprYear(2);
             f.SetAnnualInterest(-150);
         }),
         {}},
        {"disbursement not a number", loan([nan](TFinancingData& f) { f.Disbursement().InsertTimeValue(EncodeDate(2024, 1, 1), nan); }),
         "L: Disbursement must be a finite number \"" + jan24 + "\""},
        {"opening debt infinite", loan([inf](TFinancingData& f) { f.SetOldDebt(-inf); }),
         "L: Opening debt must be a finite number"},
        {"fee not a number", loan([nan](TFinancingData& f) {
             TFeeItem& fee = f.Fee().Add();
             fee.SetName(QStringLiteral("Arrangement"));
             fee.SetPercentage(nan);
         }),
         "L: Fee must be a finite number \"Arrangement\""},
        {"own payment not a number", loan([&userList, nan](TFinancingData& f) { userList(f, nan, 3); }),
         "L: Total payment must be a finite number \"" + DateToStr(EncodeDate(2024, 12, 1)) + "\""},
        {"own rate not a number", loan([&userList, nan](TFinancingData& f) { userList(f, 500, nan); }),
         "L: Interest rate must be a finite number \"" + DateToStr(EncodeDate(2024, 12, 1)) + "\""},
        {"own rate -300 %", loan([&userList](TFinancingData& f) { userList(f, 500, -300); }), {}},
        {"grant released at 150 %", loan([&grant](TFinancingData& f) { grant(f, dtSaldo, 150, 0); }),
         "L: Depreciation percentage must lie between 0 and 100 \"150\""},
        {"grant released at 150 %, linear", loan([&grant](TFinancingData& f) { grant(f, dtLinear, 150, 0); }), {}},
        {"grant opening not a number", loan([&grant, nan](TFinancingData& f) { grant(f, dtLinear, 0, nan); }),
         "L: Amount left for depreciation at the opening must be a finite number"},
        {"investment not a number", investment([nan](TInvestmentData& i) { i.Investment().InsertTimeValue(EncodeDate(2025, 1, 1), nan); }),
         "I: Investment must be a finite number \"" + DateToStr(EncodeDate(2025, 1, 1)) + "\""},
        {"declining 150 %", investment([](TInvestmentData& i) {
             i.SetDepreciationType(dtSaldo);
             i.SetDepreciationSaldoPercentage(150);
         }),
         "I: Depreciation percentage must lie between 0 and 100 \"150\""},
        {"declining -10 %", investment([](TInvestmentData& i) {
             i.SetDepreciationType(dtSaldo);
             i.SetDepreciationSaldoPercentage(-10);
         }),
         "I: Depreciation percentage must lie between 0 and 100 \"-10\""},
        {"declining not a number", investment([nan](TInvestmentData& i) {
             i.SetDepreciationType(dtSaldo);
             i.SetDepreciationSaldoPercentage(nan);
         }),
         "I: Depreciation percentage must lie between 0 and 100 \"nan\""},
        {"declining 100 %", investment([](TInvestmentData& i) {
             i.SetDepreciationType(dtSaldo);
             i.SetDepreciationSaldoPercentage(100);
         }),
         {}},
        {"opening value infinite", investment([inf](TInvestmentData& i) { i.SetOldRemainDep(inf); }),
         "I: Amount left for depreciation at the opening must be a finite number"},
        {"user amount not a number", investment([nan](TInvestmentData& i) {
             i.SetDepreciationType(dtUserDefined);
             i.Depreciation().Add().SetAmount(nan);  // the opening entry is not read
             i.Depreciation().Add().SetAmount(100);
             TDepreciationItem& e = i.Depreciation().Add();
             e.SetFiscalYear(QStringLiteral("2025"));
             e.SetAmount(nan);
         }),
         "I: Depreciation amount must be a finite number \"2025\""},
        {"cash account rates fine", cash([](TEcoFinanceBaseData&) {}), {}},
        {"positive rate not a number", cash([nan](TEcoFinanceBaseData& b) { b.SetCashAccountPositive(nan); }),
         "F: Interest on a positive cash account must be a number above -100 \"nan\""},
        {"negative rate -100 %", cash([](TEcoFinanceBaseData& b) { b.SetCashAccountNegative(-100); }),
         "F: Interest on a negative cash account must be a number above -100 \"-100\""},
        {"negative rate -150 %", cash([](TEcoFinanceBaseData& b) { b.SetCashAccountNegative(-150); }),
         "F: Interest on a negative cash account must be a number above -100 \"-150\""},
        {"positive rate infinite", cash([inf](TEcoFinanceBaseData& b) { b.SetCashAccountPositive(inf); }),
         "F: Interest on a positive cash account must be a number above -100 \"inf\""},
        {"opening cash not a number", cash([nan](TEcoFinanceBaseData& b) { b.SetOpeningCashAccount(nan); }),
         "F: Opening cash account must be a finite number"},
    };
    for (const TCase& c : cases) {
        TKVBaseData& item = c.Make();
        item.ErrorList().clear();
        const TStatus status = item.GetStatus();
        if (c.Error.isEmpty()) {
            EXPECT_EQ(status, stOk) << c.Name << ": " << item.ErrorList().join('\n').toStdString();
        } else {
            EXPECT_EQ(status, stError) << c.Name;
            EXPECT_EQ(item.ErrorList().value(item.ErrorList().size() - 1), c.Error) << c.Name;
        }
    }
}

}  // namespace
}  // namespace kx::test
