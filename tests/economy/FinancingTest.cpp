// Financing items: the item's defaults, checks, first payment date and stored form;
// annuity and serial schedules against LibreOffice Calc's PMT, IPMT, PPMT and ISPMT;
// fees, grace periods, further disbursements, user-defined payments, indexing and
// its capitalised share; and the economy object computing its loans.
#include "document/ObjectStreaming.h"
#include "economy/EconomyFinancingData.h"
#include "tests/economy/CalcReference.h"
#include "tests/economy/EconomyFixture.h"
#include "tests/support/FreePascalText.h"
#include "timeseries/ExtCondServices.h"

#include <cmath>
#include <numeric>

namespace kx::test {
namespace {

// The eight result series of one schedule.
struct TLoanRun {
    TTimeValue Disb, Fee, Pay, Debt, Interest, Indexing, Saldo, Release;
    // Calculates one schedule and also fills the loan's own payment list, which many tests read
    // instead of the series. Without an Index argument an empty function is passed, and the loan
    // then takes its index values from the external conditions service. The eight series are all
    // of one type, so the compiler does not notice a swapped argument.
    void Of(TFinancingData& Loan, const TIndexValueFn& Index = {})
    {
        Loan.CalcFinancingValues(Disb, Fee, Pay, Debt, Interest, Indexing, Saldo, Release, Index);
    }
};

class Financing : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        // Collects the calculation's messages in the fixture. The function captures this, so it is
        // good only for the lifetime of the running test.
        EconomyServices().CalculationMessage = [this](const QString& Text) { Messages << Text; };
    }
    void TearDown() override
    {
        // One test installs its own index function in this shared service. Resetting it here keeps
        // that index out of later tests.
        ExtCondServices().IndexValue = nullptr;
        EconomyFixture::TearDown();
    }
    // Adds a loan below the financing group of the project. Initialize must follow, because a new
    // object has zero payments per year until then. The defaults after it are those that the first
    // test checks.
    TFinancingData& AddLoan(const QString& Name)
    {
        auto& f = *static_cast<TFinancingData*>(AddChild(*FinanceNode, "TFinancingData", Name).BaseData());
        f.Initialize(0);
        return f;
    }
    // A loan of Amount disbursed on 1 January 2024.
    TFinancingData& Loan(TAmortizationType Kind, double Amount, int32_t Years, int32_t PerYear, double Interest,
                         int32_t GraceYears = 0)
    {
        // The number is taken before the loan is added, so the first loan is called "Loan 1". A
        // later test looks for that name at the start of a message.
        TFinancingData& f = AddLoan(QStringLiteral("Loan %1").arg(FinanceNode->SubData().Count() + 1));
        f.SetAmortization(Kind);
        f.Disbursement().InsertTimeValue(EncodeDate(2024, 1, 1), Amount);
        f.SetLoanPeriodYears(Years);
        f.SetPaymentsprYear(PerYear);
        f.SetAnnualInterest(Interest);
        f.SetGracePeriodYears(GraceYears);
        return f;
    }
    QStringList Messages;
};

// 17 significant digits are enough for a double to survive the way through text unchanged. Calc
// therefore works with the same inputs as the schedule.
QString CalcNum(double V) { return QString::number(V, 'g', 17); }

// --- the item ------------------------------------------------------------------------------------------

TEST_F(Financing, NewItemIsAOneYearAnnuityLoanAndPassesItsCheck)
{
    TFinancingData& f = AddLoan("New");
    EXPECT_EQ(f.Amortization(), atAnnuity);
    EXPECT_EQ(f.LoanType(), ltNominalLoan);
    EXPECT_EQ(f.LoanPeriodYears(), 1);
    EXPECT_EQ(f.PaymentsprYear(), 1);
    EXPECT_EQ(f.AnnualInterest(), 0);
    EXPECT_EQ(f.IndexingBooked(), 100);
    EXPECT_EQ(f.Disbursement().Count(), 0);
    EXPECT_EQ(f.GetStatus(), stOk);
    EXPECT_TRUE(f.WarningList().isEmpty());
    TFinancingData fresh;
    EXPECT_EQ(fresh.PaymentsprYear(), 0);  // before Initialize
    EXPECT_EQ(fresh.IndexingBooked(), 100);
    // A setter marks the item changed without a new time stamp.
    f.SetChanged(false);
    // Gives the item a known time stamp, so that any renewal by the setter would show.
    f.SetModifiedTime(1);
    f.SetAnnualInterest(2);
    EXPECT_TRUE(f.GetChanged());
    EXPECT_EQ(f.ModifiedTime(), 1);
}

TEST_F(Financing, StatusCheckStopsAtTheFirstError)
{
    TFinancingData& f = AddLoan("L");
    f.SetPaymentsprYear(0);
    EXPECT_EQ(f.GetStatus(), stError);
    EXPECT_EQ(f.ErrorList().last(), "L: Zero payments per year not allowed");
    f.SetAmortization(atUserDefined);  // a user's list needs no payments per year
    // The first two dates are equal on purpose: the first row is the opening row, and its date is
    // not compared with the others.
    for (double d : {45000.0, 45000.0, 45100.0, 45200.0}) f.Payment().Add().SetDate(d);
    EXPECT_EQ(f.GetStatus(), stOk);  // the opening row takes no part
    // Row 3 now has the date of row 2, and both are real payments, so this is a duplicate.
    f.Payment()[3].SetDate(45100);
    EXPECT_EQ(f.GetStatus(), stError);
    EXPECT_EQ(f.ErrorList().last(), "L: Duplicate payment dates not allowed");
    // Takes the duplicate away again, because the check stops at its first error and would not
    // reach the index otherwise.
    f.Payment()[3].SetDate(45200);

    // An indexed loan without index fails before the disbursement warning is reached.
    f.SetLoanType(ltIndexedLoan);
    f.Disbursement().InsertTimeValue(EncodeDate(2023, 6, 1), 10);
    f.WarningList().clear();
    EXPECT_EQ(f.GetStatus(), stError);
    EXPECT_EQ(f.ErrorList().last(), "L: No index is selected for index loan or foreign loan");
    EXPECT_TRUE(f.WarningList().isEmpty());
    // With an index chosen the check runs on to the disbursements. Their early date is only a
    // warning, so the status stays stOk.
    f.SetIndexID(7);
    EXPECT_EQ(f.GetStatus(), stOk);
    ASSERT_EQ(f.WarningList().size(), 1);
    EXPECT_EQ(f.WarningList().last(), "L: Disbursements before planning period will not be included in the calculations");
}

TEST_F(Financing, FirstPaymentDateByPaymentsPerYear)
{
    TFinancingData f;
    // The months are rounded up to the end of a payment interval of 12 / PerYear months, and the
    // result is the first day of that month. For 4 a year the interval is 3, so April (4) goes to
    // June (6). The day is ignored: 30 June with 2 a year gives 1 June, before the date passed in.
    // The interval numbers 3 and 0 give the date 0.
    struct TFirstPay {
        int32_t PerYear;
        TDateTime From, Expected;
    } cases[] = {
        {1, EncodeDate(2024, 3, 15), EncodeDate(2024, 12, 1)},  {2, EncodeDate(2024, 6, 30), EncodeDate(2024, 6, 1)},
        {2, EncodeDate(2024, 7, 1), EncodeDate(2024, 12, 1)},   {4, EncodeDate(2024, 3, 15), EncodeDate(2024, 3, 1)},
        {4, EncodeDate(2024, 4, 1), EncodeDate(2024, 6, 1)},    {4, EncodeDate(2024, 11, 2), EncodeDate(2024, 12, 1)},
        {6, EncodeDate(2024, 1, 20), EncodeDate(2024, 2, 1)},   {6, EncodeDate(2024, 12, 5), EncodeDate(2024, 12, 1)},
        {12, EncodeDate(2024, 5, 17), EncodeDate(2024, 5, 1)},  {3, EncodeDate(2024, 5, 17), 0},
        {0, EncodeDate(2024, 5, 17), 0},
    };
    for (const TFirstPay& c : cases) {
        f.SetPaymentsprYear(c.PerYear);
        EXPECT_EQ(f.FirstPaymentDate(c.From), c.Expected) << c.PerYear << " " << DateToStr(c.From).toStdString();
    }
}

TEST_F(Financing, StoredFormRoundTripsAndFreePascalReadsIt)
{
    TFinancingData f;
    f.Initialize(0);
    f.SetDataName("Bank loan");
    f.Disbursement().InsertTimeValue(EncodeDate(2024, 2, 1), 50000);
    f.SetLoanType(ltIndexedLoan);
    f.SetLoanPeriodYears(12);
    f.SetLoanPeriodMonths(6);
    f.SetGracePeriodMonths(3);
    f.SetPaymentsprYear(4);
    f.SetAnnualInterest(4.25);
    f.SetAmortization(atSerial);
    TFeeItem& fee = f.Fee().Add();
    fee.SetName("Arrangement");
    fee.SetPercentageOf(3);
    fee.SetPercentage(1.5);
    f.Payment().Add().SetTotalPayment(12);
    // Above the signed 32-bit range: Free Pascal prints it as 3000000000 - 4294967296 =
    // -1294967296, and reading must give the unsigned value again.
    f.SetIndexID(3000000000u);
    f.SetIndexingBooked(40);
    f.SetDepreciationType(dtSaldo);
    f.SetDepreciationSaldoPercentage(12.5);
    f.SetOldRemainDep(900);
    f.Depreciation().Add().SetFiscalYear("2024");
    // Gives the calculated payment list some rows. It is a result and not a setting, so the checks
    // below expect it empty both after reading and after copying.
    f.PaymentList().resize(3);

    TMemoryStream out;
    WriteObjectToStream(out, f);
    const QByteArray bytes = out.Bytes();
    EXPECT_FALSE(bytes.contains("OldDebt"));    // a Double of 0 is left out
    EXPECT_TRUE(bytes.contains("GracePeriodYears"));  // ordinals are always written
    TFinancingData back;
    TMemoryStream in(bytes);
    UnknownDataFields().clear();
    ReadObjectFromStream(in, back, true);
    EXPECT_TRUE(UnknownDataFields().isEmpty());
    EXPECT_EQ(back.Disbursement().Value(EncodeDate(2024, 2, 1)), 50000);
    EXPECT_EQ(back.LoanType(), ltIndexedLoan);
    EXPECT_EQ(back.LoanPeriodMonths(), 6);
    EXPECT_EQ(back.GracePeriodMonths(), 3);
    EXPECT_EQ(back.PaymentsprYear(), 4);
    EXPECT_EQ(back.AnnualInterest(), 4.25);
    EXPECT_EQ(back.Amortization(), atSerial);
    ASSERT_EQ(back.Fee().Count(), 1);
    EXPECT_EQ(back.Fee()[0].Name(), "Arrangement");
    EXPECT_EQ(back.Fee()[0].PercentageOf(), 3);
    EXPECT_EQ(back.Fee()[0].Percentage(), 1.5);
    EXPECT_TRUE(back.Fee()[0].FLChanged);  // set while read
    EXPECT_EQ(back.Payment()[0].TotalPayment(), 12);
    EXPECT_EQ(back.IndexID(), 3000000000u);
    EXPECT_EQ(back.IndexingBooked(), 40);
    EXPECT_EQ(back.DepreciationType(), dtSaldo);
    EXPECT_EQ(back.DepreciationSaldoPercentage(), 12.5);
    EXPECT_EQ(back.OldRemainDep(), 900);
    EXPECT_EQ(back.Depreciation()[0].FiscalYear(), "2024");
    EXPECT_TRUE(back.PaymentList().empty());

    // A copy takes everything but the payment list.
    TFinancingData copy;
    copy.Assign(f);
    EXPECT_EQ(copy.Fee()[0].Percentage(), 1.5);
    EXPECT_EQ(copy.Depreciation().Count(), 1);
    EXPECT_TRUE(copy.PaymentList().empty());

    // Without the budget and the investment module the release settings stay out.
    Pid->SetBudgetModuleSelected(false);
    // Both modules are switched off here. The loan itself is not touched, so what disappears from
    // the stream depends on the project alone.
    Pid->SetInvestModuleSelected(false);
    TMemoryStream plain;
    WriteObjectToStream(plain, f);
    for (const char* key : {"DepreciationType", "DepreciationPeriodYears", "DepreciationSaldoPercentage", "OldRemainDep",
                            "Depreciation"})
        EXPECT_FALSE(plain.Bytes().contains(key)) << key;
    TFinancingData dropped;
    TMemoryStream in2(plain.Bytes());
    ReadObjectFromStream(in2, dropped, true);
    // The loan still holds dtSaldo and 900. The values seen here are the defaults of a new object
    // whose keys were not in the stream.
    EXPECT_EQ(dropped.DepreciationType(), dtLinear);
    EXPECT_EQ(dropped.OldRemainDep(), 0);
    // A loan property outside the release settings still arrives, so the modules remove a group of
    // keys and not the rest.
    EXPECT_EQ(dropped.LoanPeriodYears(), 12);

    // Uses the bytes written while the budget module was selected, which is why DepreciationType
    // can be expected in the text.
    const QString text = FreePascalText(bytes);
    if (text.isEmpty()) GTEST_SKIP() << "fpc not installed";
    for (const char* s : {"Obj.DataName = 'Bank loan'", "LoanType = ltIndexedLoan", "Amortization = atSerial",
                          "PaymentsprYear = 4", "IndexID = -1294967296", "DepreciationType = dtSaldo",
                          "Name = 'Arrangement'", "PercentageOf = 3", "FiscalYear = '2024'"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
}

// --- schedules against LibreOffice Calc --------------------------------------------------------------

struct TCalcLoanCase {
    TAmortizationType Kind;
    double Amount;
    int32_t Years, PerYear;
    double Interest;
    int32_t GraceYears;
};

// Builds one sheet row per payment with Calc's own loan functions, has the rows evaluated in a
// single run and compares total, interest and instalment with the payment lists. The cases cover
// both kinds, several payment intervals, a rate of zero and grace periods.
TEST_F(Financing, AnnuityAndSerialSchedulesAgreeWithLibreOfficeCalc)
{
    const TCalcLoanCase cases[] = {
        {atAnnuity, 100000, 10, 1, 5, 0},  {atAnnuity, 250000, 20, 12, 3.6, 0}, {atAnnuity, 80000, 8, 4, 6, 2},
        {atAnnuity, 40000, 5, 2, 0, 0},    {atSerial, 60000, 5, 2, 4, 0},
        {atSerial, 120000, 10, 12, 2.4, 1}, {atSerial, 9000, 3, 6, 7.5, 0},
    };
    // Remembers which loan and payment a sheet row belongs to. It is filled in step with the rows,
    // so one index serves both lists.
    struct TRowRef {
        size_t Case;
        int32_t Row;
        bool Grace;
    };
    std::vector<TFinancingData*> loans;
    std::vector<TRowRef> refs;
    QStringList rows;
    for (size_t c = 0; c < std::size(cases); ++c) {
        const TCalcLoanCase& k = cases[c];
        TFinancingData& f = Loan(k.Kind, k.Amount, k.Years, k.PerYear, k.Interest, k.GraceYears);
        loans.push_back(&f);
        // The grace payments are part of the loan period, not added to it. 80000 over 8 years with
        // 4 payments a year and 2 grace years gives n = 32 and g = 8, so the debt is repaid in 24
        // payments.
        const int32_t n = k.Years * k.PerYear;
        const int32_t g = k.GraceYears * k.PerYear;
        // The rate per payment is left as an expression that Calc works out itself: 6/4/100 is
        // 0.015.
        const QString r = QStringLiteral("%1/%2/100").arg(CalcNum(k.Interest)).arg(k.PerYear);
        const QString pv = CalcNum(k.Amount);
        for (int32_t row = 1; row <= n; ++row) {
            const bool grace = row <= g;
            // Counts the repayments from 1 after the grace period. It is zero or negative during
            // the grace period, where it is not used.
            const int32_t p = row - g;
            // Holds total, interest and instalment. In the grace period the interest is the total:
            // 80000 * 0.015 = 1200. The annuity functions get a negative amount so that they
            // return positive payments. ISPMT counts periods from 0 and returns interest as
            // negative, hence p - 1 and the minus. For 60000 in 10 payments at 2 % the first
            // interest is 1200, the instalment 6000 and the total 7200.
            QString cells;
            if (grace)
                cells = QStringLiteral("=%1*%2,=%1*%2,0").arg(pv, r);
            else if (k.Kind == atAnnuity)
                cells = QStringLiteral("=PMT(%1;%2;-%3),=IPMT(%1;%4;%2;-%3),=PPMT(%1;%4;%2;-%3)")
                            .arg(r)
                            .arg(n - g)
                            .arg(pv)
                            .arg(p);
            else
                cells = QStringLiteral("=%3/%2-ISPMT(%1;%4;%2;%3),=-ISPMT(%1;%4;%2;%3),=%3/%2")
                            .arg(r)
                            .arg(n - g)
                            .arg(pv)
                            .arg(p - 1);
            // Commas separate the cells, which is why the formulas use semicolons between
            // arguments. Case and row number take columns 0 and 1, so the results begin at column
            // 2.
            rows << QStringLiteral("%1,%2,").arg(c).arg(row) + cells;
            refs.push_back({c, row, grace});
        }
    }
    QString problem;
    const auto sheet = EvaluateWithCalc(rows, problem);
    if (!sheet) GTEST_SKIP() << "LibreOffice (soffice) not installed";
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    // The comparison below uses the same index for the sheet and for refs. A lost row would shift
    // every later one to the wrong payment.
    ASSERT_EQ(sheet->size(), rows.size());

    for (TFinancingData* f : loans) {
        TLoanRun run;
        // The series are not looked at here. The call is needed because it fills the payment list
        // of the loan.
        run.Of(*f);
    }
    for (size_t i = 0; i < refs.size(); ++i) {
        const TRowRef& ref = refs[i];
        const TCalcLoanCase& k = cases[ref.Case];
        const TPaymentList& P = loans[ref.Case]->PaymentList();
        // Row 0 is the opening row, so a loan with n payments has n + 1 rows and payment number r
        // stands at index r.
        ASSERT_EQ(P.size(), size_t(k.Years * k.PerYear) + 1) << ref.Case;
        const TPayments& p = P[size_t(ref.Row)];
        const QStringList& cells = (*sheet)[qsizetype(i)];
        double expected[3];
        for (int j = 0; j < 3; ++j) {
            bool ok = false;
            // A cell that is absent or holds an error text does not convert to a number, and the
            // ASSERT below then reports the whole row.
            expected[j] = cells.value(2 + j).toDouble(&ok);
            ASSERT_TRUE(ok) << cells.join(",").toStdString();
        }
        // The tolerance grows with the loan, because rounding errors do: for 100000 it is 0.0001.
        const double tol = 1e-9 * k.Amount;
        EXPECT_NEAR(p.TotalPayment, expected[0], tol) << "case " << ref.Case << " row " << ref.Row;
        EXPECT_NEAR(p.InterestandFee, expected[1], tol) << "case " << ref.Case << " row " << ref.Row;
        EXPECT_NEAR(p.Instalment, expected[2], tol) << "case " << ref.Case << " row " << ref.Row;
        if (ref.Row == k.Years * k.PerYear) {
            // The last payment must clear the debt, which also shows up an error that builds up
            // slowly over the rows.
            EXPECT_NEAR(p.Remainingdebt, 0, tol) << "case " << ref.Case;
        }
    }
    // The first annual payment of the first loan falls on 1 December of its year.
    EXPECT_EQ(loans[0]->PaymentList()[1].Date, EncodeDate(2024, 12, 1));
    EXPECT_EQ(loans[0]->PaymentList()[10].Date, EncodeDate(2033, 12, 1));
    EXPECT_NEAR(loans[0]->PaymentList()[1].Annuity, 0.05 / (1 - std::pow(1.05, -10)), 1e-15);
}

// --- fees, grace and further disbursements ------------------------------------------------------------

TEST_F(Financing, FeesAtDisbursementAreFixedPlusAShareOfTheGrossAmount)
{
    TFinancingData& f = Loan(atAnnuity, 100000, 4, 1, 5);
    // No time of payment is set for the first two fees, and their amounts are charged at the
    // disbursement.
    TFeeItem& fixed = f.Fee().Add();
    fixed.SetAmount(500);
    TFeeItem& share = f.Fee().Add();
    share.SetAmount(100);
    share.SetPercentageOf(3);
    share.SetPercentage(2);
    TFeeItem& debtFee = f.Fee().Add();  // at each repayment, 0.5 % of the debt before it
    debtFee.SetTimeOfPayment(1);
    debtFee.SetPercentageOf(1);
    debtFee.SetPercentage(0.5);
    EXPECT_TRUE(f.HasPaymentFee());
    TLoanRun run;
    run.Of(f);
    // 500 + 100 + 2 % of 100000 gives 2600. The share is taken of the gross amount, so the
    // borrower receives 97400 while the debt is still 100000.
    const double fee = 500 + 100 + 0.02 * 100000;
    EXPECT_EQ(run.Fee.Value(EncodeDate(2024, 1, 1)), fee);
    EXPECT_EQ(run.Disb.Value(EncodeDate(2024, 1, 1)), 100000 - fee);
    // The months on either side are empty, so the disbursement is booked once and not carried
    // along like a level.
    EXPECT_EQ(run.Disb.Value(EncodeDate(2023, 12, 1)), 0);
    EXPECT_EQ(run.Disb.Value(EncodeDate(2024, 2, 1)), 0);
    // The schedule runs on the gross amount; the repayment fee adds to interest and total.
    const TPayments& p1 = f.PaymentList()[1];
    EXPECT_DOUBLE_EQ(p1.RemDebtBeforePayment, 100000);
    const double annuity = 100000 * 0.05 / (1 - std::pow(1.05, -4));
    // Interest is 5 % of 100000, which is 5000. Instalment and interest together make the annuity
    // of about 28201.18, and the fee of 0.5 %, which is 500, comes on top of it.
    EXPECT_NEAR(p1.Instalment + 5000, annuity, 1e-8);
    EXPECT_NEAR(p1.InterestandFee, 5000 + 500, 1e-9);
    EXPECT_NEAR(p1.TotalPayment, annuity + 500, 1e-8);
    EXPECT_DOUBLE_EQ(run.Pay.Value(EncodeDate(2024, 12, 1)), p1.TotalPayment);
    EXPECT_DOUBLE_EQ(run.Interest.Value(EncodeDate(2024, 12, 1)), p1.InterestandFee);
}

TEST_F(Financing, GracePeriodsAndFurtherDisbursementsAreRepaidInFull)
{
    struct TGraceCase {
        const char* Name;
        TAmortizationType Kind;
        int32_t GraceMonths;
        TDateTime Second;  // a second disbursement of 20000 (0: none)
    } cases[] = {
        // The grace period ends on the last payment date: that payment repays all.
        {"grace to the last payment", atAnnuity, 59, 0},
        {"serial, grace to the last payment", atSerial, 59, 0},
        // A second disbursement during the grace period, in the period the grace ends in.
        {"second in the grace-end period", atAnnuity, 16, EncodeDate(2025, 4, 1)},
        {"serial, second in the grace-end period", atSerial, 16, EncodeDate(2025, 4, 1)},
        // A second disbursement after the grace period raises the annuity.
        {"second after the grace", atAnnuity, 12, EncodeDate(2026, 2, 1)},
    };
    for (const TGraceCase& c : cases) {
        // Five years with four payments each give 20 rows after the opening one. At 4 % a year
        // each quarter costs 1 %, which is the 0.01 used below.
        TFinancingData& f = Loan(c.Kind, 50000, 5, 4, 4);
        f.SetGracePeriodMonths(c.GraceMonths);
        if (c.Second > 0) f.Disbursement().InsertTimeValue(c.Second, 20000);
        TLoanRun run;
        run.Of(f);
        const TPaymentList& P = f.PaymentList();
        ASSERT_EQ(P.size(), 21u) << c.Name;
        // 59 months after 1 January 2024 is 1 December 2028, the date of the last payment. With 16
        // months the grace ends on 1 May 2025, between the payments of March and June, and the
        // second disbursement of 1 April falls into the same interval.
        const TDateTime graceEnd = IncMonth(EncodeDate(2024, 1, 1), c.GraceMonths);
        double repaid = 0;
        for (size_t i = 1; i < P.size(); ++i) {
            // Strictly before: a payment on the very day the grace ends already repays. That makes
            // the 59-month cases work, where a single payment carries the whole debt.
            if (P[i].Date < graceEnd) {
                EXPECT_EQ(P[i].Instalment, 0) << c.Name << " row " << i;
                // In the grace period just the quarter's interest on the debt is due.
                EXPECT_NEAR(P[i].TotalPayment, P[i].RemDebtBeforePayment * 0.01, 1e-9) << c.Name << " row " << i;
            } else {
                EXPECT_GT(P[i].Instalment, 0) << c.Name << " row " << i;
            }
            repaid += P[i].Instalment;
        }
        EXPECT_NEAR(P.back().Remainingdebt, 0, 1e-7) << c.Name;
        // The instalments must add up to what was disbursed. A final debt of zero alone would not
        // show an amount that never entered the schedule.
        EXPECT_NEAR(repaid, c.Second > 0 ? 70000 : 50000, 1e-7) << c.Name;
        // The check below suits an annuity whose second disbursement comes after the grace period.
        // A case without one has the date 0 and is left out by the same comparison.
        if (c.Kind != atAnnuity || c.Second < graceEnd) continue;
        // After the second disbursement the annuity grows by its amount times the
        // row's factor.
        size_t row = 1;
        while (P[row].Date < c.Second) ++row;
        // The row found is the first payment on or after 1 February 2026, that of 1 March. It is
        // compared with the payment just before it, which still rests on the first amount alone.
        EXPECT_NEAR(P[row].TotalPayment, P[row - 1].TotalPayment + 20000 * P[row].Annuity, 1e-8) << c.Name;
    }
}

TEST_F(Financing, ALoanShorterThanOnePaymentIntervalHasNoPayments)
{
    // Zero years, then six months: with one payment a year the loan ends before the first interval
    // does, so just the opening row remains.
    TFinancingData& f = Loan(atAnnuity, 1000, 0, 1, 5);
    f.SetLoanPeriodMonths(6);
    TLoanRun run;
    run.Of(f);
    EXPECT_EQ(f.PaymentList().size(), 1u);
    EXPECT_EQ(run.Pay.Count(), 0);
    EXPECT_EQ(run.Debt.Count(), 0);
    // The money is still paid out, although no repayment is planned. The message below is what
    // tells the user.
    EXPECT_EQ(run.Disb.Value(EncodeDate(2024, 1, 1)), 1000);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains("shorter than one payment interval")) << Messages[0].toStdString();
}

TEST_F(Financing, AGrantHasNoScheduleAndKeepsTheMonthlySeries)
{
    TFinancingData& f = Loan(atAnnuity, 5000, 2, 1, 3);
    f.SetLoanType(ltGrant);
    TLoanRun run;
    // Puts a value into the series beforehand. If the calculation cleared or rebuilt the series
    // for a grant, it would not be the single entry afterwards.
    run.Pay.InsertTimeValue(1, 7);
    run.Of(f);
    ASSERT_EQ(f.PaymentList().size(), 3u);
    EXPECT_EQ(f.PaymentList()[2].Date, EncodeDate(2025, 12, 1));
    // A grant still gets its payment dates, one opening row and two years here, but the amounts
    // stay zero.
    EXPECT_EQ(f.PaymentList()[1].TotalPayment, 0);
    EXPECT_EQ(run.Pay.Count(), 1);  // as it was
    EXPECT_EQ(run.Saldo.Count(), 0);
}

// --- user-defined payments -----------------------------------------------------------------------------

TEST_F(Financing, UserPaymentsAreBookedInTheMonthThatHoldsTheirDate)
{
    TFinancingData& f = Loan(atUserDefined, 10000, 0, 0, 0);
    // Does not fit the user's irregular dates on purpose. The calculation must go by the list and
    // leave this setting as it is, which is checked further down.
    f.SetPaymentsprYear(4);
    f.Payment().Add();  // the opening row
    auto pay = [&f](TDateTime D, double Total, double Rate) {
        TPaymentItem& p = f.Payment().Add();
        p.SetDate(D);
        p.SetTotalPayment(Total);
        p.SetInterestrate(Rate);
    };
    // The rate is in percent of the debt and per payment. Row 1 pays 100 interest and 10 fee,
    // repays 2890 and leaves 7110. Row 2 pays 71.10 + 10 and leaves 5191.10. Row 3 has no
    // interest, repays 1490 and leaves 3701.10. Row 4 needs 3701.10 + 37.011 + 10 = 3748.111, the
    // amount given for it.
    pay(EncodeDate(2024, 3, 15), 3000, 1);
    pay(EncodeDate(2024, 6, 10), 2000, 1);
    pay(EncodeDate(2024, 6, 25), 1500, 0);  // a second payment in June
    pay(EncodeDate(2024, 9, 30), 3748.111, 1);
    TFeeItem& fee = f.Fee().Add();  // a repayment fee of 10 a payment
    fee.SetTimeOfPayment(1);
    fee.SetAmount(10);
    // Cleared after the setup, so a flag found later could only come from the calculation.
    f.SetChanged(false);
    TLoanRun run;
    run.Of(f);
    const TPaymentList& P = f.PaymentList();
    ASSERT_EQ(P.size(), 5u);
    EXPECT_NEAR(P[1].InterestandFee, 10 + 100, 1e-9);
    EXPECT_NEAR(P[1].Instalment, 3000 - 110, 1e-9);
    EXPECT_NEAR(P[1].Remainingdebt, 7110, 1e-9);
    EXPECT_NEAR(P[4].Remainingdebt, 0, 1e-6);
    // No side effect on the item.
    EXPECT_EQ(f.PaymentsprYear(), 4);
    EXPECT_FALSE(f.GetChanged());
    // Each payment in its month, both June payments together; the debt between them.
    EXPECT_DOUBLE_EQ(run.Pay.Value(EncodeDate(2024, 3, 1)), 3000);
    EXPECT_DOUBLE_EQ(run.Pay.Value(EncodeDate(2024, 6, 1)), 3500);
    EXPECT_DOUBLE_EQ(run.Pay.Value(EncodeDate(2024, 9, 1)), 3748.111);
    EXPECT_EQ(run.Pay.Value(EncodeDate(2024, 7, 1)), 0);
    // Both June payments are booked together: 81.10 and 10 give 91.10.
    EXPECT_DOUBLE_EQ(run.Interest.Value(EncodeDate(2024, 6, 1)), P[2].InterestandFee + P[3].InterestandFee);
    // Payments of a month are added, but the debt is a level: June shows what is left after its
    // second payment, 3701.10, and July carries that on.
    EXPECT_DOUBLE_EQ(run.Debt.Value(EncodeDate(2024, 6, 1)), P[3].Remainingdebt);
    EXPECT_DOUBLE_EQ(run.Debt.Value(EncodeDate(2024, 7, 1)), P[3].Remainingdebt);
    EXPECT_DOUBLE_EQ(run.Debt.Value(EncodeDate(2024, 1, 1)), 10000);
    EXPECT_EQ(run.Debt.Value(EncodeDate(2024, 10, 1)), 0);
    const double paid = 3000 + 2000 + 1500 + 3748.111;
    double booked = 0;
    // Adds up the whole year by months, so a payment that was booked twice or put into some other
    // month of its own would be noticed.
    for (int m = 0; m < 12; ++m) booked += run.Pay.Value(IncMonth(EncodeDate(2024, 1, 1), m));
    EXPECT_NEAR(booked, paid, 1e-9);
}

// --- indexing ---------------------------------------------------------------------------------------------

// An index that rises by 1 % a month from 100 in December 2023.
double MonthlyIndex(uint32_t, TDateTime T)
{
    // The exponent is the number of months since December 2023. For January 2024 it is 12 + 1 - 12
    // = 1, which gives 101. The index ID plays no part.
    return 100 * std::pow(1.01, (YearOf(T) - 2023) * 12 + MonthOf(T) - 12);
}

TEST_F(Financing, IndexedLoanGrowsByTheIndexAndReleasesAllItsCapitalisedIndexing)
{
    // No interest, so growth in the debt comes from the index alone and can be checked directly.
    TFinancingData& f = Loan(atSerial, 30000, 2, 12, 0);
    f.SetLoanPeriodMonths(6);  // 30 months: three year slots, the last one partial
    f.SetLoanType(ltIndexedLoan);
    f.SetIndexID(9);
    // 25 % of the indexing is booked at once. The remaining 75 % is capitalised, which is the 0.75
    // in the sums below.
    f.SetIndexingBooked(25);
    TLoanRun run;
    run.Of(f, MonthlyIndex);
    const TPaymentList& P = f.PaymentList();
    ASSERT_EQ(P.size(), 31u);
    // Row 2 carries row 1's remainder one month on: the index grows by 1 %.
    EXPECT_NEAR(P[2].IndexAmount, P[1].Remainingdebt * 0.01, 1e-9);
    EXPECT_NEAR(P[2].RemDebtBeforePayment, P[1].Remainingdebt * 1.01, 1e-9);
    EXPECT_NEAR(P.back().Remainingdebt, 0, 1e-7);
    // Every month's capitalised share (75 %) is released, the last slot's in that slot.
    double capitalised = 0;
    for (int k = 0; k < 30; ++k) capitalised += 0.75 * run.Indexing.Value(IncMonth(EncodeDate(2024, 1, 1), k));
    ASSERT_GT(capitalised, 0);
    EXPECT_EQ(run.Release.Count(), 7);  // three slots with their zeros, and the closing zero
    // The release series is laid out in slots of twelve months starting one month before the loan,
    // so slot i begins at T plus 12 * i months.
    const TDateTime T = EncodeDate(2023, 12, 1);
    double released = 0;
    for (int i = 0; i < 3; ++i) released += run.Release.Value(IncMonth(T, 12 * i));
    EXPECT_NEAR(released, capitalised, 1e-9);
    EXPECT_EQ(run.Release.Value(T), 0);  // nothing in the slot of the first year itself
    double lastSlot = 0;
    for (int k = 24; k < 30; ++k) lastSlot += 0.75 * run.Indexing.Value(IncMonth(EncodeDate(2024, 1, 1), k));
    double secondYear = 0;
    for (int k = 12; k < 24; ++k) secondYear += 0.75 * run.Indexing.Value(IncMonth(EncodeDate(2024, 1, 1), k));
    // What remains of the total after the two later parts, so the three parts cover the 30 months
    // without overlap.
    double firstYear = capitalised - lastSlot - secondYear;
    // The first year's share is spread evenly over the two slots that follow it.
    EXPECT_NEAR(run.Release.Value(IncMonth(T, 12)), firstYear / 2, 1e-9);
    // The second year has one slot after it and releases everything there. The last slot has none
    // and releases its share within itself. With 200, 100 and 30 the slots would get 0, 100 and
    // 230, together 330.
    EXPECT_NEAR(run.Release.Value(IncMonth(T, 24)), firstYear / 2 + secondYear + lastSlot, 1e-9);
    EXPECT_TRUE(Messages.isEmpty());
    // A nominal loan ignores the index.
    f.SetLoanType(ltNominalLoan);
    // A new set of series is used, so that the release entries of the indexed run cannot be
    // mistaken for a result of this one.
    TLoanRun nominal;
    nominal.Of(f, MonthlyIndex);
    EXPECT_EQ(f.PaymentList()[2].IndexAmount, 0);
    EXPECT_EQ(nominal.Release.Count(), 0);
}

TEST_F(Financing, AnIndexValueOfZeroCountsAsNoGrowthAndIsLogged)
{
    TFinancingData& f = Loan(atAnnuity, 10000, 3, 1, 5);
    f.SetLoanType(ltForeignLoan);
    f.SetIndexID(4);
    // The index is 100 plus the year, but 0 throughout 2025. Growth is a ratio of two index
    // values, so a zero in the base would mean a division by zero.
    ExtCondServices().IndexValue = [](uint32_t, double T) { return YearOf(T) == 2025 ? 0.0 : 100.0 + YearOf(T); };
    TLoanRun run;
    ASSERT_NO_THROW(run.Of(f));  // the current alternative's index values
    // The zero must not leave an infinite or undefined number anywhere in the list, because each
    // row builds on the remainder of the one before it.
    for (const TPayments& p : f.PaymentList()) EXPECT_TRUE(std::isfinite(p.TotalPayment) && std::isfinite(p.Remainingdebt));
    ASSERT_EQ(Messages.size(), 1);  // once per schedule
    EXPECT_TRUE(Messages[0].startsWith("Loan 1: the index value on")) << Messages[0].toStdString();
    // Rows 1 and 2 meet the 0 of 2025 at one end: no growth; row 3 grows from 2026 to 2027.
    const TPaymentList& P = f.PaymentList();
    EXPECT_EQ(P[1].IndexAmount, 0);
    EXPECT_EQ(P[2].IndexAmount, 0);
    // The index goes from 2126 to 2127, a growth of 1 / 2126 on the debt left after row 2. The
    // later rows recover by themselves once the index is usable again.
    EXPECT_NEAR(P[3].IndexAmount, P[2].Remainingdebt / 2126, 1e-9);
}

// --- the economy object -------------------------------------------------------------------------------

TEST_F(Financing, TheEconomyComputesEveryLoanOfTheFinancingGroup)
{
    TFinancingData& loan = Loan(atAnnuity, 100000, 10, 1, 5);
    // A value other than the default of 100, so the check below shows that it is taken from the
    // item.
    loan.SetIndexingBooked(60);
    TFinancingData& broken = Loan(atAnnuity, 100, 1, 1, 5);
    broken.SetPaymentsprYear(0);  // fails its check: no series
    // The loans must be in the project before this call, since the object takes them from the
    // financing group.
    TEconomyDataCalc& eco = Eco();
    // The loan that fails its check is still counted. It keeps its place in the list, and its
    // values read as 0 further down.
    ASSERT_EQ(eco.FinancingCount(), 2);
    EXPECT_EQ(eco.GetFinance(0)->IndexingBooked, 60);
    EXPECT_EQ(eco.GetFinance(0)->LoanType, ltNominalLoan);
    const uint32_t id = loan.UniqueID();
    EXPECT_EQ(eco.Disbursement(id, EncodeDate(2024, 1, 1)), 100000);
    // The annuity factor for ten years at 5 % is about 0.1295, which makes a payment of about
    // 12950.46. It stands in the month of the payment and nowhere in the month before.
    EXPECT_NEAR(eco.Financing(id, EncodeDate(2024, 12, 1)), 100000 * 0.05 / (1 - std::pow(1.05, -10)), 1e-8);
    EXPECT_EQ(eco.Financing(id, EncodeDate(2024, 11, 1)), 0);
    // Before the first payment in December the whole amount is still owed.
    EXPECT_EQ(eco.RemainDebt(id, EncodeDate(2024, 6, 1)), 100000);
    EXPECT_NEAR(eco.Interest(id, EncodeDate(2024, 12, 1)), 5000, 1e-9);
    EXPECT_EQ(eco.Disbursement(broken.UniqueID(), EncodeDate(2024, 1, 1)), 0);
    // The index range reaches the end of the loan.
    EXPECT_EQ(eco.LastIndexDate(), EncodeDate(2034, 1, 1));
}

}  // namespace
}  // namespace kx::test
