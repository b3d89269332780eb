// Present values and internal rates of return against LibreOffice Calc's NPV and IRR,
// the search markers, the pay-back position, the opening balance, the operation income
// and the yearly sums.
#include "economy/EcoKeyFigures.h"
#include "economy/EcoStepLookups.h"
#include "tests/economy/CalcReference.h"
#include "tests/economy/EconomyFixture.h"
#include "timeseries/ExtCondServices.h"
#include "units/UnitsServices.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace kx::test {
namespace {

TCashFlowArray Zeros(int n) { return TCashFlowArray(size_t(n), 0.0); }

struct TTable {
    const char* Name;
    TCashFlowArrays A;
    bool Monthly;
};

// A financed plant over four years, month by month.
TTable FinancedPlant()
{
    TTable t{"plant", {}, true};
    const int n = 48;
    t.A.Revenues = Zeros(n);
    t.A.OperationExpenditures = Zeros(n);
    t.A.Investments = Zeros(n);
    t.A.Taxes = Zeros(n);
    t.A.DebtService = Zeros(n);
    t.A.Disbursements = Zeros(n);
    t.A.Investments[0] = -120000;
    t.A.Investments[24] = -20000;
    for (int m = 0; m < n; ++m) {
        t.A.Revenues[size_t(m)] = 4200 + 30 * (m % 12);
        t.A.OperationExpenditures[size_t(m)] = -1300;
        if (m >= 1) t.A.DebtService[size_t(m)] = -1100;
        if (m % 12 == 11) t.A.Taxes[size_t(m)] = -900;
    }
    t.A.Disbursements[0] = 60000;
    return t;
}

// Five years of irregular monthly flows (a fixed pseudo-random sequence).
TTable Irregular()
{
    TTable t{"irregular", {}, true};
    const int n = 60;
    uint32_t x = 12345;
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return double((x >> 8) % 10000) / 10000.0;
    };
    for (TCashFlowArray* a : {&t.A.Revenues, &t.A.OperationExpenditures, &t.A.Investments, &t.A.Taxes, &t.A.DebtService,
                              &t.A.Disbursements})
        *a = Zeros(n);
    t.A.Investments[0] = -50000;
    t.A.Investments[7] = -3000;
    t.A.Disbursements[0] = 20000;
    for (int m = 0; m < n; ++m) {
        t.A.Revenues[size_t(m)] = 1500 + 900 * next();
        t.A.OperationExpenditures[size_t(m)] = -(300 + 200 * next());
        t.A.DebtService[size_t(m)] = -380;
        if (m % 12 == 5) t.A.Taxes[size_t(m)] = -(500 + 400 * next());
    }
    return t;
}

// Ten years, one element a year.
TTable Yearly()
{
    TTable t{"yearly", {}, false};
    t.A.Investments = Zeros(10);
    t.A.Investments[0] = -5000;
    t.A.Revenues = TCashFlowArray(10, 900);
    t.A.OperationExpenditures = TCashFlowArray(10, -100);
    return t;
}

// A project that loses money: the rate of return is negative.
TTable Losing(bool Monthly)
{
    TTable t{Monthly ? "losing-monthly" : "losing-yearly", {}, Monthly};
    const int n = Monthly ? 120 : 10;
    t.A.Investments = Zeros(n);
    t.A.Investments[0] = -5000;
    t.A.Revenues = TCashFlowArray(size_t(n), Monthly ? 38.0 : 450.0);
    return t;
}

const TCashFlowArray& ArrayOf(const TCashFlowArrays& A, int k)
{
    const TCashFlowArray* all[] = {&A.Revenues, &A.OperationExpenditures, &A.Investments,
                                   &A.Taxes,    &A.DebtService,           &A.Disbursements};
    return *all[k];
}
const TPresentValueFlag kFlagOf[] = {pvfRev, pvfOperEx, pvfInvest, pvfTax, pvfFinDept, pvfFinDisb};
const bool kStartOfPeriod[] = {false, false, true, true, false, true};

QString Num(double v) { return QString::number(v, 'g', 17); }

// The flows of the rate-of-return search as one series discounted from period 0: the
// start-of-period amounts of period t and the end-of-period amounts of period t - 1.
TCashFlowArray Combined(const TCashFlowArrays& A, bool WithFinancingAndTax)
{
    size_t n = 0;
    for (int k = 0; k < 6; ++k) n = std::max(n, ArrayOf(A, k).size());
    TCashFlowArray c(n + 1, 0.0);
    for (int k = 0; k < 6; ++k) {
        if (!WithFinancingAndTax && k >= 3) continue;
        const TCashFlowArray& a = ArrayOf(A, k);
        for (size_t t = 0; t < a.size(); ++t) c[kStartOfPeriod[k] ? t : t + 1] += a[t];
    }
    return c;
}

QString RateCell(double Percent)
{
    // The present value's monthly rate; a negative rate is the negated rate of its size.
    if (Percent == 0) return QStringLiteral("0");
    const QString m = QStringLiteral("((1+%1/100)^(1/12)-1)").arg(Num(std::fabs(Percent)));
    return Percent > 0 ? QStringLiteral("=") + m : QStringLiteral("=-") + m;
}

QString Row(const QString& Label, const QString& Second, const QString& FormulaOf, const TCashFlowArray& Values, int RowNo)
{
    QStringList cells{Label, Second};
    const QString row = QString::number(RowNo);
    const QString range = "D" + row + ":" + SheetColumn(3 + int(std::max<size_t>(Values.size(), 1)) - 1) + row;
    cells << QString(FormulaOf).replace(QLatin1String("RANGE"), range).replace(QLatin1String("RATE"), "B" + row);
    for (double v : Values) cells << Num(v);
    if (Values.empty()) cells << QStringLiteral("0");
    return cells.join(QLatin1Char(','));
}

TEST(KeyFigures, PresentValuesAndRatesOfReturnAgreeWithLibreOfficeCalc)
{
    const TTable tables[] = {FinancedPlant(), Irregular(), Yearly(), Losing(true), Losing(false)};
    const double rates[] = {0, 4.5, 12, -3};
    struct TNpvCase {
        int Table, Array;
        double Rate;
    };
    struct TIrrCase {
        int Table;
        bool WithFinancing;
    };
    std::vector<TNpvCase> npv;
    std::vector<TIrrCase> irr;
    QStringList rows;
    for (int t = 0; t < 5; ++t) {
        if (!tables[t].Monthly) continue;
        for (int k = 0; k < 6; ++k)
            for (double r : rates) {
                npv.push_back({t, k, r});
                rows << Row(QStringLiteral("npv"), RateCell(r), QStringLiteral("=NPV(RATE;RANGE)"), ArrayOf(tables[t].A, k),
                            rows.size() + 1);
            }
    }
    for (int t = 0; t < 5; ++t)
        for (bool fin : {true, false}) {
            irr.push_back({t, fin});
            rows << Row(QStringLiteral("irr"), QStringLiteral("0"), QStringLiteral("=IRR(RANGE;0)"),
                        Combined(tables[t].A, fin), rows.size() + 1);
        }

    QString problem;
    const auto sheet = EvaluateWithCalc(rows, problem);
    if (!sheet) GTEST_SKIP() << "LibreOffice (soffice) not installed";
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(sheet->size(), rows.size());

    for (size_t i = 0; i < npv.size(); ++i) {
        const TNpvCase& c = npv[i];
        const QStringList& cells = (*sheet)[qsizetype(i)];
        bool ok1 = false, ok2 = false;
        const double monthly = cells[1].toDouble(&ok1);
        const double npvCell = cells[2].toDouble(&ok2);
        ASSERT_TRUE(ok1 && ok2) << cells.join(",").left(200).toStdString();
        EXPECT_NEAR(monthly, PresentValueMonthlyRate(c.Rate), 1e-15);
        // End of period: NPV(i; CF); start of period: NPV(i; CF) * (1 + i).
        const double reference = npvCell * (kStartOfPeriod[c.Array] ? 1 + monthly : 1);
        const double ours = CalcPresentValueAt(c.Rate, tables[c.Table].A, TPresentValueFlags{kFlagOf[c.Array]});
        EXPECT_NEAR(ours, reference, 1e-9 * std::max(1.0, std::fabs(reference)))
            << tables[c.Table].Name << " array " << c.Array << " at " << c.Rate << " %";
    }
    for (size_t i = 0; i < irr.size(); ++i) {
        const TIrrCase& c = irr[i];
        const TTable& t = tables[c.Table];
        bool ok = false;
        const double r = (*sheet)[qsizetype(npv.size() + i)][2].toDouble(&ok);
        ASSERT_TRUE(ok) << t.Name << ": " << (*sheet)[qsizetype(npv.size() + i)][2].toStdString();
        // The search's annual rate: the monthly rate compounded, negated for a negative
        // rate as the search discounts at the negated rate of the absolute value.
        double reference = r;
        if (t.Monthly) reference = r >= 0 ? std::pow(1 + r, 12) - 1 : -(std::pow(1 - r, 12) - 1);
        reference *= 100;
        const double ours = CalcInternalRateOfReturn(t.A, c.WithFinancing, t.Monthly);
        // The result is the last 0.01-percent step before the sign changes.
        if (reference >= 0) {
            EXPECT_LE(ours, reference + 1e-9) << t.Name << " financing " << c.WithFinancing;
            EXPECT_LT(reference - ours, 0.01 + 1e-9) << t.Name << " financing " << c.WithFinancing;
        } else {
            EXPECT_GE(ours, reference - 1e-9) << t.Name << " financing " << c.WithFinancing;
            EXPECT_LT(ours - reference, 0.01 + 1e-9) << t.Name << " financing " << c.WithFinancing;
        }
        EXPECT_NEAR(std::round(ours * 100), ours * 100, 1e-6);  // on the 0.01 grid
    }
}

TEST(KeyFigures, PresentValueConventions)
{
    const TCashFlowArray cf{100, 100, 100};
    EXPECT_DOUBLE_EQ(PresentValueOf(cf, 0, true), 300);
    EXPECT_DOUBLE_EQ(PresentValueOf(cf, 0.1, false), 100 + 100 / 1.1 + 100 / 1.21);
    EXPECT_DOUBLE_EQ(PresentValueOf(cf, 0.1, true), (100 + 100 / 1.1 + 100 / 1.21) / 1.1);
    EXPECT_EQ(PresentValueOf({}, 0.1, true), 0);
    EXPECT_THROW(PresentValueOf(cf, -1, true), EInvalidArgument);
    EXPECT_NEAR(PresentValueMonthlyRate(-12), -(std::pow(1.12, 1.0 / 12) - 1), 1e-16);
    EXPECT_NEAR(AnnualToMonthlyRate(12), std::pow(1.12, 1.0 / 12) - 1, 1e-15);

    TCashFlowArrays a;
    a.Revenues = {10, 20};
    a.Investments = {-5};
    a.Taxes = {-1};
    a.DebtService = {-2};
    a.Disbursements = {3};
    a.OperationExpenditures = {-4};
    EXPECT_EQ(CalcPresentValueAt(0, a, TPresentValueFlags{pvfAll}), 21);  // plain sums at 0 %
    EXPECT_EQ(CalcPresentValueAt(0, a, TPresentValueFlags{}), 0);
    EXPECT_EQ(CalcPresentValueAt(0, a, TPresentValueFlags{pvfRev, pvfTax}), 29);
    EXPECT_EQ(CalcPresentValueAt(5, a, TPresentValueFlags{pvfAll}),
              CalcPresentValueAt(5, a, TPresentValueFlags{pvfRev, pvfOperEx, pvfInvest, pvfTax, pvfFinDept, pvfFinDisb}));
}

TEST(KeyFigures, RateOfReturnMarkersAndEdges)
{
    TCashFlowArrays none;
    EXPECT_EQ(CalcInternalRateOfReturn(none, true, true), 0);
    TCashFlowArrays zero;
    zero.Investments = {-100};
    zero.Revenues = {100};
    EXPECT_EQ(CalcInternalRateOfReturn(zero, false, true), 0);

    // Pays back many times within two years: above 100 %.
    TCashFlowArrays rich;
    rich.Investments = {-1000};
    rich.Revenues = TCashFlowArray(24, 150);
    EXPECT_EQ(CalcInternalRateOfReturn(rich, false, true), kIRRAbove100);
    // Loses nearly everything: below -100 % on the monthly basis.
    TCashFlowArrays lost;
    lost.Investments = {-1000};
    lost.Revenues = {0.001};
    EXPECT_EQ(CalcInternalRateOfReturn(lost, false, true), kIRRBelowMinus100);
    // Without the monthly basis the search would reach -100 %, where no present value
    // exists: the same marker instead of an error.
    EXPECT_EQ(CalcInternalRateOfReturn(lost, false, false), kIRRBelowMinus100);
    // Already 0 or less at 1 %: the refinement begins at 0.01 %.
    TCashFlowArrays thin;
    thin.Investments = {-1000};
    thin.Revenues = {1000.45};
    const double r = CalcInternalRateOfReturn(thin, false, false);
    EXPECT_NEAR(r, 0.04, 1e-9);  // root at 0.045 %: the last positive step is 0.04 %
    thin.Revenues = {1000.00001};
    EXPECT_EQ(CalcInternalRateOfReturn(thin, false, false), 0);
    // Financing and tax count only when asked.
    TCashFlowArrays fin;
    fin.Investments = {-1000};
    fin.Revenues = {1100.45};
    fin.DebtService = {-2000};
    EXPECT_NEAR(CalcInternalRateOfReturn(fin, false, false), 10.04, 1e-9);
    EXPECT_LT(CalcInternalRateOfReturn(fin, true, false), 0);
}

class KeyFiguresProject : public EconomyFixture {};

TEST_F(KeyFiguresProject, PayBackIndexNeedsAnInvestmentAndAPaidBackEnd)
{
    const TCashFlowGraphicList list{{0, 10, 50}, {0, 20, 40}, {0, 45, 30}, {0, 60, 20}};
    Eco();
    EXPECT_EQ(CalcPayBackIndex(list), 0);  // no investment
    AddInvestment("Plant");
    Eco();
    EXPECT_EQ(CalcPayBackIndex(list), 2);
    EXPECT_EQ(CalcPayBackIndex({{0, 10, 50}, {0, 20, 40}, {0, 25, 30}}), 0);  // the last is not paid back
    EXPECT_EQ(CalcPayBackIndex({{0, 10, 50}, {0, 60, 40}, {0, 70, 30}}), 0);  // above after the first
    EXPECT_EQ(CalcPayBackIndex({}), 0);
}

TEST_F(KeyFiguresProject, YearSumsCutAtTheEndButOperationIncomeTakesTwelveMonths)
{
    // 30 months: the third year is partial.
    SetPlanningPeriod(EncodeDate(2024, 1, 1), EncodeDate(2026, 7, 1));
    std::vector<double> cash(30), income(30), cost(30);
    for (int m = 0; m < 30; ++m) {
        cash[size_t(m)] = 100 + m;
        income[size_t(m)] = 200 + m;
        cost[size_t(m)] = 10;
    }
    AddPayment(*Revenues, "Heat sales", cash, income);
    TKVSubData* group = AddPaymentGroup(*Operation, "Fuel");
    AddPayment(*group, "Gas", cost);
    AddPayment(*group, "Oil", cost);
    Eco();
    EXPECT_EQ(EcoMonthsInCalculation(), 30);
    double rev2 = 0;
    for (int m = 24; m < 30; ++m) rev2 += 100 + m;
    EXPECT_DOUBLE_EQ(CalcYearRevenues(2), rev2);
    EXPECT_DOUBLE_EQ(CalcYearRevenues(3), 0);
    EXPECT_DOUBLE_EQ(CalcYearOperationExpenditures(2), 6 * 20);
    EXPECT_DOUBLE_EQ(CalcYearOperationExpenditures(0), 12 * 20);
    // Twelve months, also beyond the calculation (the stored arrays read 0 there).
    double inc2 = 0;
    for (int m = 24; m < 30; ++m) inc2 += 200 + m;
    EXPECT_DOUBLE_EQ(CalcOperationIncome(2), inc2 - 6 * 20);
    double all = 0;
    for (int m = 0; m < 30; ++m) all += 200 + m - 20;
    EXPECT_DOUBLE_EQ(CalcOperationIncome(-1), all);
    EXPECT_THROW(CalcOperationIncome(300000000), EIntOverflow);
}

TEST_F(KeyFiguresProject, OpeningBalanceAddsInvestmentsCashAndMissingPaymentsAndWithModeMinusOneTheDebt)
{
    Finance->SetOpeningCashAccount(1000);
    AddPayment(*Revenues, "Sales", {1}).SetMissingPayment(70);
    TKVSubData* group = AddPaymentGroup(*Operation, "Costs");
    AddPayment(*group, "A", {1}).SetMissingPayment(10);
    AddPayment(*group, "B", {1}).SetMissingPayment(5);
    TInvestmentData& inv = AddInvestment("Plant");
    (void)inv;
    auto* fin = static_cast<TKVBaseData*>(AddChild(*FinanceNode, "TKVBaseData", "Loan").BaseData());
    TEconomyDataCalc& eco = Eco();
    const TDateTime start = EcoCalcStartTime();
    eco.InvestSeries(TEconomyDataCalc::isLeftForDepreciation, 0)->InsertTimeValue(IncMonth(start, -12), 400);
    ASSERT_EQ(eco.FinancingUIDToNdx(fin->UniqueID()), 0);
    eco.FinanceSeries(TEconomyDataCalc::fsRemainDebt, 0)->InsertTimeValue(IncMonth(start, -1), 300);
    eco.FinanceSeries(TEconomyDataCalc::fsIndexSaldo, 0)->InsertTimeValue(IncMonth(start, -12), 20);
    EXPECT_DOUBLE_EQ(CalcOpeningBalance(0), 400 + 1000 - 15 + 70);
    EXPECT_DOUBLE_EQ(CalcOpeningBalance(-1), 400 + 1000 - 15 + 70 - 300 + 20);
    // Outside the investment and budget modules there is no finance base data.
    Pid->SetOperationModuleSelected(true);
    EXPECT_DOUBLE_EQ(CalcOpeningBalance(0), 400 - 15 + 70);
}

TEST_F(KeyFiguresProject, NetProductionCostPaymentsGoToThePaymentsPositions)
{
    TEconomyData& sale = AddPayment(*Revenues, "Sale", {0});
    sale.SetAmount(2);
    TKVSubData* group = AddPaymentGroup(*Operation, "Costs");
    TEconomyData& gas = AddPayment(*group, "Gas", {0});
    gas.SetAmount(3);
    gas.SetPaymentSelectFormular(QStringLiteral("5"));
    sale.SetPaymentSelectFormular(QStringLiteral("7"));
    sale.PaymentNdx = 0;
    gas.PaymentNdx = 1;
    Eco();
    std::vector<std::unique_ptr<TKXArtExpression>> owned;
    std::vector<TKXArtExpression*> price, amount;
    for (TEconomyData* p : {&sale, &gas}) {
        owned.push_back(std::make_unique<TKXArtExpression>());
        price.push_back(owned.back().get());
        owned.push_back(std::make_unique<TKXArtExpression>());
        owned.back()->Compile(p->PaymentSelectFormular());
        amount.push_back(owned.back().get());
    }
    // Net production costs subtract the constant part of a formula: here all of it.
    amount[0]->SetConstantPartValue(1);
    amount[1]->SetConstantPartValue(0);
    std::vector<double> result(2, 0.0);
    int32_t evaluation = 0;
    CalcNPCPayments(price, amount, 4, evaluation, ectNPO, result, EncodeDate(2024, 5, 1));
    EXPECT_EQ(amount[1]->ecoCalcType(), ectNPO);
    EXPECT_EQ(amount[1]->Mndx(), 4);
    EXPECT_EQ(price[0]->Mndx(), 4);
    EXPECT_DOUBLE_EQ(result[0], -(7 - 1) * 2);  // a revenue counts negative
    EXPECT_DOUBLE_EQ(result[1], 5 * 3);

    // Within a step look-up scope the groups' items are looked up once; the next scope
    // sees a payment added between the two.
    auto evaluate = [&](size_t Count) {
        std::vector<double> r(Count, 0.0);
        CalcNPCPayments(price, amount, 4, evaluation, ectNPO, r, EncodeDate(2024, 5, 1));
        return r;
    };
    {
        TEcoStepLookupScope scope;
        EXPECT_EQ(evaluate(2), result);
        EXPECT_EQ(evaluate(2), result);
    }
    TEconomyData& heat = AddPayment(*Revenues, "Heat", {0});
    heat.SetAmount(1);
    heat.SetPaymentSelectFormular(QStringLiteral("4"));
    heat.PaymentNdx = 2;
    for (bool isAmount : {false, true}) {
        owned.push_back(std::make_unique<TKXArtExpression>());
        if (isAmount) owned.back()->Compile(heat.PaymentSelectFormular());
        (isAmount ? amount : price).push_back(owned.back().get());
    }
    TEcoStepLookupScope scope;
    EXPECT_EQ(evaluate(3), (std::vector<double>{result[0], result[1], -4}));
}

// The payments bound for a pass against CalcNPCPayments at each step, bit for bit: the
// payments' positions, what the expressions are left with and the index factors, over
// months inside, before and beyond the calculation and times around a payment's dates.
TEST_F(KeyFiguresProject, BoundNetProductionCostPaymentsGiveCalcNPCPaymentsFigures)
{
    Pid->SetBudgetModuleSelected(true);  // the payments' dates restrict them
    TEconomyData& sale = AddPayment(*Revenues, "Sale", {0});
    sale.SetAmount(2);
    sale.SetPaymentSelectFormular(QStringLiteral("7.25"));
    TKVSubData* group = AddPaymentGroup(*Operation, "Costs");
    TEconomyData& gas = AddPayment(*group, "Gas", {0});
    gas.SetAmount(3);
    gas.SetPaymentSelectFormular(QStringLiteral("1/3"));
    gas.SetRestrictions(1);
    gas.SetStartDate(EncodeDate(2024, 3, 1));
    gas.SetEndDate(EncodeDate(2024, 6, 1));
    TEconomyData& grid = AddPayment(*group, "Grid", {0});
    grid.SetAmount(1);
    grid.SetPaymentSelectFormular(QStringLiteral("0.1"));
    grid.SetPriceAsTS(true);  // scaled by its price formula
    TEconomyData& outside = AddPayment(*Operation, "Outside", {0});
    outside.SetPaymentSelectFormular(QStringLiteral("5"));
    outside.SetIncludeInOperStrategy(false);  // no part in the priorities
    TEconomyData& oil = AddPayment(*AddPaymentGroup(*group, "Fuels"), "Oil", {0});  // a group in a group
    oil.SetAmount(4);
    oil.SetPaymentSelectFormular(QStringLiteral("0.7"));
    TEconomyData* items[] = {&sale, &gas, &grid, &outside, &oil};
    for (int32_t i = 0; i < 5; ++i) items[i]->PaymentNdx = i == 3 ? 4 : i == 4 ? 5 : i;  // position 3 has no item
    Eco();
    std::vector<std::unique_ptr<TKXArtExpression>> owned;
    std::vector<TKXArtExpression*> price, amount;
    for (int32_t i = 0; i < 6; ++i) {
        owned.push_back(std::make_unique<TKXArtExpression>());
        price.push_back(owned.back().get());
        owned.push_back(std::make_unique<TKXArtExpression>());
        amount.push_back(owned.back().get());
    }
    for (TEconomyData* p : items) {
        amount[size_t(p->PaymentNdx)]->Compile(p->PaymentSelectFormular());
        amount[size_t(p->PaymentNdx)]->SetConstantPartValue(0.125);
    }
    price[2]->Compile(QStringLiteral("0.3*4"));

    struct TStep {
        int32_t Month;
        TDateTime Time;
    };
    const TStep steps[] = {{4, EncodeDate(2024, 5, 1)},        {1, EncodeDate(2024, 2, 1)},
                           {2, EncodeDate(2024, 3, 1)},        {5, EncodeDate(2024, 6, 1)},
                           {5, EncodeDate(2024, 5, 31) + 0.75}, {0, 0},
                           {-1, EncodeDate(2024, 7, 1)},       {13, EncodeDate(2025, 2, 1)}};
    auto state = [&] {
        std::vector<double> s;
        for (TKXArtExpression* e : price) s.insert(s.end(), {double(e->Mndx()), double(e->Yndx()), e->EvalTime()});
        for (TKXArtExpression* e : amount)
            s.insert(s.end(), {double(e->Mndx()), double(e->Yndx()), e->EvalTime(), double(e->ecoCalcType())});
        for (TEconomyData* p : items) s.push_back(p->Indexval());
        return s;
    };
    auto same = [](const std::vector<double>& A, const std::vector<double>& B) {
        return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(double)) == 0;
    };
    for (const TEcoCalcType type : {ectNPO, ectNPOCool}) {
        SCOPED_TRACE(int(type));
        TEcoStepLookupScope scope;
        std::vector<std::vector<double>> general, generalState;
        for (const TStep& s : steps) {
            std::vector<double> r(6, 0.0);
            int32_t evaluation = 0;
            CalcNPCPayments(price, amount, s.Month, evaluation, type, r, s.Time);
            general.push_back(r);
            generalState.push_back(state());
        }
        for (TKXArtExpression* e : amount) e->SetecoCalcType(ectNone);
        std::unique_ptr<INPCPaymentsPass> bound = BindNPCPayments(price, amount, type);
        ASSERT_TRUE(bound);
        std::vector<double> r(6, 0.0);
        for (size_t i = 0; i < std::size(steps); ++i) {
            bound->Evaluate(steps[i].Month, steps[i].Time, r, nullptr, 0);
            EXPECT_TRUE(same(r, general[i])) << "step " << i;
            EXPECT_TRUE(same(state(), generalState[i])) << "step " << i;
        }
        EXPECT_EQ(general[1][1], 0);  // before the gas payment's start
        EXPECT_NE(general[0][1], 0);
        EXPECT_NE(general[0][2], 0);
    }
    // The units of one build share the prices through a memo: a price formula reading its
    // time, month, electricity price and type is evaluated once per step and price for
    // all units asking it, and anew where any of these differ.
    {
        int calls = 0;
        price[2]->AddUserFunction(QStringLiteral("Priced"), 0, [&calls](TFormulaCalc& c) {
            ++calls;
            const TKXArtExpression& e = *TKXArtExpression::Of(c);
            return NumberItem(e.NPOSpotPrice() + e.EvalTime() * 1e-6 + e.Mndx() * 0.01 + int(e.ecoCalcType()));
        });
        price[2]->Compile(QStringLiteral("Priced*4"));
        TEcoStepLookupScope scope;
        auto general = [&](TEcoCalcType type, double el) {
            price[2]->SetNPOSpotPrice(el);
            std::vector<std::vector<double>> g;
            for (const TStep& s : steps) {
                std::vector<double> r(6, 0.0);
                int32_t evaluation = 0;
                CalcNPCPayments(price, amount, s.Month, evaluation, type, r, s.Time);
                g.push_back(r);
            }
            for (TKXArtExpression* e : amount) e->SetecoCalcType(ectNone);
            return g;
        };
        TNPCPriceMemo memo(price.size(), int32_t(std::size(steps)));
        auto pass = [&](TEcoCalcType type, double el, const std::vector<std::vector<double>>& expected) {
            std::unique_ptr<INPCPaymentsPass> bound = BindNPCPayments(price, amount, type);
            ASSERT_TRUE(bound);
            price[2]->SetNPOSpotPrice(el);
            std::vector<double> r(6, 0.0);
            for (size_t i = 0; i < std::size(steps); ++i) {
                bound->Evaluate(steps[i].Month, steps[i].Time, r, &memo, int32_t(i));
                EXPECT_TRUE(same(r, expected[i])) << "step " << i << " type " << int(type) << " price " << el;
            }
        };
        const auto npo = general(ectNPO, 30), npoOther = general(ectNPO, 45), cool = general(ectNPOCool, 30);
        const int once = calls / 3;
        ASSERT_GT(once, 0);
        ASSERT_NE(npo[0][2], npoOther[0][2]);
        ASSERT_NE(npo[0][2], cool[0][2]);
        calls = 0;
        pass(ectNPO, 30, npo);
        EXPECT_EQ(calls, once);
        pass(ectNPO, 30, npo);  // a second unit on the same market
        EXPECT_EQ(calls, once);
        pass(ectNPOCool, 30, cool);  // a cooling unit
        EXPECT_EQ(calls, 2 * once);
        pass(ectNPO, 45, npoOther);  // a unit on another market
        EXPECT_EQ(calls, 3 * once);
        price[2]->Compile(QStringLiteral("0.3*4"));
    }
    // Nothing is bound outside a scope, nor where a position has no formulas (the general
    // path throws there).
    EXPECT_FALSE(BindNPCPayments(price, amount, ectNPO));
    TEcoStepLookupScope scope;
    amount[2] = nullptr;
    EXPECT_FALSE(BindNPCPayments(price, amount, ectNPO));
    std::vector<double> r(6, 0.0);
    int32_t evaluation = 0;
    EXPECT_THROW(CalcNPCPayments(price, amount, 4, evaluation, ectNPO, r, EncodeDate(2024, 5, 1)), ERangeError);
}

// A pass's units known for its steps: an item's value is kept for the month where it
// reads no time, so a later step of the month takes it, and it is made anew for another
// month, for other units, and at every step of an item with dates or a price series.
TEST_F(KeyFiguresProject, NetProductionCostValueOnKnownUnitsIsKeptOnlyWithinAMonthThatReadsNoTime)
{
    Pid->SetBudgetModuleSelected(true);  // the payments' dates restrict them
    ExtCondServices().IndexValue = [](uint32_t, double T) { return 100.0 + MonthOf(T); };
    TEconomyData& gas = AddPayment(*Operation, "Gas", {0});
    gas.SetAmount(3);
    gas.SetIndexDevelopment(idIndex);  // another factor every month
    gas.SetIndexID(7);
    gas.SetIndexUpdateFrequency(iufMonthly);
    TEconomyData& dated = AddPayment(*Operation, "Dated", {0});
    dated.SetAmount(5);
    dated.SetRestrictions(1);
    dated.SetStartDate(EncodeDate(2024, 5, 10));
    dated.SetEndDate(EncodeDate(2024, 5, 12));
    TEconomyData& sale = AddPayment(*Revenues, "Sale", {0});
    sale.SetAmount(1);
    sale.SetPriceAsTS(true);
    Eco();
    TEconomyData* items[] = {&gas, &dated, &sale};
    std::vector<std::unique_ptr<TKXArtExpression>> owned;
    auto expression = [&](const QString& Formula) {
        owned.push_back(std::make_unique<TKXArtExpression>());
        TKXArtExpression* e = owned.back().get();
        e->AddUserFunction(QStringLiteral("Clock"), 0, [](TFormulaCalc& c) {
            return NumberItem(std::round(TKXArtExpression::Of(c)->EvalTime() * 24));
        });
        e->Compile(Formula);
        e->SetecoCalcType(ectNPO);
        return e;
    };
    TKXArtExpression* price = expression(QStringLiteral("Clock*0.5"));
    struct TStep {
        int32_t Month;
        TDateTime Time;
        double Units;
    };
    const TDateTime may = EncodeDate(2024, 5, 1);
    const TStep steps[] = {{4, may, 2},      {4, may + 0.5, 2},    {4, may + 10, 2}, {4, may + 12.25, 2},
                           {5, may + 31, 2}, {5, may + 31.5, 2},   {5, may + 32, 3}, {5, may + 33, 3},
                           {4, may + 20, 3}};
    TEcoStepLookupScope scope;
    for (TEconomyData* item : items)
        for (const bool memo : {false, true}) {
            SCOPED_TRACE(item->GetDataName().toStdString() + (memo ? " with the price memo" : ""));
            TNPCUnitsSlot kept;
            double units = -1;
            for (size_t i = 0; i < std::size(steps); ++i) {
                const TStep& s = steps[i];
                TKXArtExpression* amount = expression(QString::number(s.Units));
                const double expected = item->NPCValue(*price, *amount, s.Month, s.Time, false);
                // As the pass gives them: new units are kept through the amount's evaluation.
                if (s.Units != units) kept.Known = false;
                units = s.Units;
                TNPCPriceSlot prices;  // the memo's slot of the step
                const double value =
                    item->NPCValue(*price, *amount, s.Month, s.Time, false, memo ? &prices : nullptr, &kept);
                EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << "step " << i;
            }
        }
    // The figures move where the value must be made anew.
    TKXArtExpression* two = expression(QStringLiteral("2"));
    EXPECT_NE(gas.NPCValue(*price, *two, 4, may, false), gas.NPCValue(*price, *two, 5, may + 31, false));
    EXPECT_EQ(dated.NPCValue(*price, *two, 4, may, false), 0);
    EXPECT_NE(dated.NPCValue(*price, *two, 4, may + 10, false), 0);
    EXPECT_EQ(dated.NPCValue(*price, *two, 4, may + 12.25, false), 0);
    EXPECT_NE(sale.NPCValue(*price, *two, 4, may, false), sale.NPCValue(*price, *two, 4, may + 0.5, false));
    ExtCondServices().IndexValue = nullptr;
}

}  // namespace
}  // namespace kx::test
