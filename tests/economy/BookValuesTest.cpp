// The book values of investments and grants against hand-computed schedules: linear,
// declining-balance, user-defined and no depreciation, opening values, indexing; the
// fiscal years counted by calendar; the module gate; a zero index value; the grant
// series the economy keeps; what the balance sheet reads of investments made on
// another day of the month than the calculation start's.
#include "economy/EcoAnnualReport.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportSections.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyFinancingData.h"
#include "tests/economy/EconomyFixture.h"
#include "timeseries/ExtCondServices.h"

#include <cmath>

namespace kx::test {
namespace {

class BookValues : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        // Fiscal years 2024 to 2029; the opening row is 2023.
        SetPlanningPeriod(EncodeDate(2024, 1, 1), EncodeDate(2030, 1, 1));
        EconomyServices().CalculationMessage = [this](const QString& Text) { Messages << Text; };
    }
    void TearDown() override
    {
        ExtCondServices().IndexValue = nullptr;
        EconomyFixture::TearDown();
    }
    struct TBookSeries {
        TTimeValue Dep, Inv, Left, Index;
        TInvestmentSeriesRefs Refs() { return {&Dep, &Inv, &Left, &Index}; }
    };
    QStringList Messages;
};

struct TBookPay {
    TDateTime Date;
    double Amount;
};

struct TBookCase {
    const char* Name;
    TDepreciationType Type;
    std::vector<TBookPay> Pays;
    int32_t Years;
    double Percent, Opening;
    std::vector<double> User;  // entries 0, 1, ... of a user-defined schedule
    std::vector<double> Amount, Left, Index;  // rows 0 to 6; missing rows are 0
    bool Indexed = false;
};

// An index that rises by 2 % at each new year.
double YearlyIndex(uint32_t, double T) { return 100 * std::pow(1.02, YearOf(T) - 2023); }

TEST_F(BookValues, SchedulesAgreeWithHandComputedSheets)
{
    const TDateTime jan24 = EncodeDate(2024, 1, 1);
    const TBookCase cases[] = {
        {"linear, 4 years", dtLinear, {{jan24, 1000}}, 4, 0, 0, {}, {0, 250, 250, 250, 250}, {0, 750, 500, 250, 0}, {}},
        {"declining 25 %, six months in", dtSaldo, {{EncodeDate(2024, 7, 1), 1000}}, 0, 25, 0, {},
         {0, 250, 187.5, 140.625, 105.46875, 79.1015625, 59.326171875},
         {0, 750, 562.5, 421.875, 316.40625, 237.3046875, 177.978515625}, {}},
        // At the calculation start, after a year of 365 days: its own fiscal year, not
        // the opening row.
        {"declining 25 %, at the start", dtSaldo, {{jan24, 1000}}, 0, 25, 0, {},
         {0, 250, 187.5, 140.625, 105.46875, 79.1015625, 59.326171875},
         {0, 750, 562.5, 421.875, 316.40625, 237.3046875, 177.978515625}, {}},
        {"linear, two investments", dtLinear, {{jan24, 1000}, {EncodeDate(2026, 3, 1), 600}}, 4, 0, 0, {},
         {0, 250, 250, 250 + 150, 250 + 150, 150, 150}, {0, 750, 500, 250 + 450, 0 + 300, 150, 0}, {}},
        {"linear, index +2 % a year", dtLinear, {{jan24, 1000}}, 4, 0, 0, {}, {0, 250, 255, 260.1, 265.302},
         {0, 750, 510, 260.1, 0}, {0, 0, 15, 10.2, 5.202}, true},
        {"linear, 0 years is 1", dtLinear, {{jan24, 1000}}, 0, 0, 0, {}, {0, 1000}, {0, 0}, {}},
        {"linear, opening value only", dtLinear, {}, 3, 0, 900, {}, {0, 300, 300, 300}, {900, 600, 300, 0}, {}},
        {"none", dtNone, {{jan24, 1000}}, 4, 0, 500, {}, {}, {500}, {}},
        {"user-defined", dtUserDefined, {{jan24, 600}}, 0, 0, 0, {0, 100, 300, 200}, {0, 100, 300, 200},
         {0, 500, 200, 0, 0, 0, 0}, {}},
    };
    for (const TBookCase& c : cases) {
        TInvestmentData& inv = AddInvestment(QString::fromLatin1(c.Name));
        for (const TBookPay& p : c.Pays) inv.Investment().InsertTimeValue(p.Date, p.Amount);
        inv.SetDepreciationType(c.Type);
        inv.SetDepreciationPeriodYears(c.Years);
        inv.SetDepreciationSaldoPercentage(c.Percent);
        inv.SetOldRemainDep(c.Opening);
        inv.SetIndexID(c.Indexed ? 5 : 0);
        for (size_t i = 0; i < c.User.size(); ++i) {
            TDepreciationItem& e = inv.Depreciation().Add();
            e.SetAmount(c.User[i]);
            e.SetFiscalYear(QString::number(2023 + int(i)));
        }
        ExtCondServices().IndexValue = c.Indexed ? YearlyIndex : nullptr;
        TBookSeries s;
        GetEconomyDataCalc()->CalcInvestmentValue(inv, true, s.Refs());
        ASSERT_EQ(inv.Depreciation().Count(), 7) << c.Name;
        for (int32_t r = 0; r < 7; ++r) {
            const TDepreciationItem& e = inv.Depreciation()[r];
            auto at = [r](const std::vector<double>& v) { return size_t(r) < v.size() ? v[size_t(r)] : 0.0; };
            EXPECT_EQ(e.DepDate(), EncodeDate(2023 + r, 1, 1)) << c.Name << " row " << r;
            EXPECT_NEAR(e.Amount(), at(c.Amount), 1e-9) << c.Name << " row " << r;
            EXPECT_NEAR(e.LeftForDepreciation, at(c.Left), 1e-9) << c.Name << " row " << r;
            EXPECT_NEAR(s.Index.Value(e.DepDate()), at(c.Index), 1e-9) << c.Name << " row " << r;
            EXPECT_EQ(s.Dep.Value(e.DepDate()), e.Amount()) << c.Name << " row " << r;
            EXPECT_EQ(s.Left.Value(e.DepDate()), e.LeftForDepreciation) << c.Name << " row " << r;
            EXPECT_EQ(s.Dep.Value(IncMonth(e.DepDate(), 1)), 0) << c.Name << " row " << r;
            if (size_t(r) < c.User.size()) {
                EXPECT_EQ(e.FiscalYear(), QString::number(2023 + r)) << c.Name;  // labels kept
            }
        }
        // The investments at their dates, a zero a month after each and before the first.
        if (!c.Pays.empty()) {
            EXPECT_EQ(s.Inv.Value(c.Pays[0].Date), c.Pays[0].Amount) << c.Name;
            EXPECT_EQ(s.Inv.Value(IncMonth(c.Pays[0].Date, -1)), 0) << c.Name;
            EXPECT_EQ(s.Inv.Value(IncMonth(c.Pays.back().Date, 1)), 0) << c.Name;
        } else {
            EXPECT_EQ(s.Inv.Count(), 3) << c.Name;  // one zero investment at the start
        }
    }
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(BookValues, WithoutTheBudgetModuleAnInvestmentHasNoScheduleAndKeepsItsEntries)
{
    TInvestmentData& inv = AddInvestment("Plant");
    inv.Investment().InsertTimeValue(EncodeDate(2024, 1, 1), 1000);
    inv.SetDepreciationType(dtUserDefined);
    inv.Depreciation().Add();
    inv.Depreciation().Add().SetAmount(400);
    Pid->SetBudgetModuleSelected(false);
    Pid->SetInvestModuleSelected(true);  // not enough for an investment
    TBookSeries s;
    GetEconomyDataCalc()->CalcInvestmentValue(inv, true, s.Refs());
    EXPECT_EQ(s.Dep.Count(), 0);
    EXPECT_EQ(s.Left.Count(), 0);
    EXPECT_EQ(s.Index.Count(), 0);
    EXPECT_EQ(s.Inv.Value(EncodeDate(2024, 1, 1)), 1000);
    ASSERT_EQ(inv.Depreciation().Count(), 2);
    EXPECT_EQ(inv.Depreciation()[1].Amount(), 400);
}

TEST_F(BookValues, AnIndexValueOfZeroCountsAsNoGrowthAndIsLogged)
{
    TInvestmentData& inv = AddInvestment("Plant");
    inv.Investment().InsertTimeValue(EncodeDate(2024, 1, 1), 1000);
    inv.SetDepreciationPeriodYears(4);
    inv.SetIndexID(5);
    ExtCondServices().IndexValue = [](uint32_t, double T) { return YearOf(T) == 2025 ? 0.0 : 100.0; };
    TBookSeries s;
    ASSERT_NO_THROW(GetEconomyDataCalc()->CalcInvestmentValue(inv, true, s.Refs()));
    for (int32_t r = 0; r < inv.Depreciation().Count(); ++r) {
        EXPECT_TRUE(std::isfinite(inv.Depreciation()[r].Amount()));
        EXPECT_NEAR(inv.Depreciation()[r].Amount(), r >= 1 && r <= 4 ? 250 : 0, 1e-9) << r;
    }
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].startsWith("Plant: the index value on")) << Messages[0].toStdString();
}

TEST_F(BookValues, TheEconomyKeepsTheGrantSeries)
{
    auto& grant = *static_cast<TFinancingData*>(AddChild(*FinanceNode, "TFinancingData", "Grant").BaseData());
    grant.Initialize(0);
    grant.SetLoanType(ltGrant);
    grant.Disbursement().InsertTimeValue(EncodeDate(2024, 1, 1), 1000);
    grant.SetDepreciationPeriodYears(4);
    grant.Depreciation().Add().SetFiscalYear("");
    TInvestmentData& plant = AddInvestment("Plant");
    plant.Investment().InsertTimeValue(EncodeDate(2025, 1, 1), 2000);
    plant.SetDepreciationType(dtSaldo);
    plant.SetDepreciationSaldoPercentage(10);
    Pid->SetBudgetModuleSelected(false);
    Pid->SetInvestModuleSelected(true);  // enough for a grant
    TEconomyDataCalc& eco = Eco();
    const uint32_t id = grant.UniqueID();
    EXPECT_EQ(eco.Disbursement(id, EncodeDate(2024, 1, 1)), 1000);
    EXPECT_EQ(eco.DepreciationGrant(id, EncodeDate(2024, 1, 1)), 250);
    EXPECT_EQ(eco.DepreciationGrant(id, EncodeDate(2027, 1, 1)), 250);
    EXPECT_EQ(eco.DepreciationGrant(id, EncodeDate(2028, 1, 1)), 0);
    EXPECT_EQ(eco.LeftForDepreciationGrant(id, EncodeDate(2025, 1, 1)), 500);
    EXPECT_EQ(eco.InvestmentGrant(id, EncodeDate(2024, 1, 1)), 0);
    EXPECT_EQ(eco.DepreciationGrant(id + 1000, EncodeDate(2024, 1, 1)), 0);
    // A grant has the calculation's years plus the opening row.
    ASSERT_EQ(grant.Depreciation().Count(), 7);
    EXPECT_EQ(grant.Depreciation()[2].LeftForDepreciation, 500);
    // The investment's book values wait for the budget module; its payments do not.
    EXPECT_EQ(eco.Investment(plant.UniqueID(), EncodeDate(2025, 1, 1)), 2000);
    EXPECT_EQ(eco.Depreciation(plant.UniqueID(), EncodeDate(2025, 1, 1)), 0);
    Pid->SetBudgetModuleSelected(true);
    Eco();
    EXPECT_DOUBLE_EQ(eco.Depreciation(plant.UniqueID(), EncodeDate(2025, 1, 1)), 200);
    EXPECT_DOUBLE_EQ(eco.LeftForDepreciation(plant.UniqueID(), EncodeDate(2026, 1, 1)), 1620);
}

// 100,000 linear over 10 years, made on another day of the month than the calculation
// start's: the fiscal years still begin on the start's day, so the balance sheet, the
// "FixedAssets" figure, the fixed-asset section and the opening balance read what is
// left at each year's end, and the last calculation year keeps its depreciation.
TEST_F(BookValues, InvestmentsMadeMidMonthKeepTheirBookValuesInTheBalanceSheet)
{
    struct TCase {
        const char* Name;
        TDateTime Start, Invested;
        int32_t YearsBefore;  // fiscal years depreciated before the calculation start
    };
    const TCase cases[] = {
        {"start 1 January, invested 15 March", EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 15), 0},
        {"start 1 January, invested 15 December", EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 15), 0},
        {"start 1 January, invested 15 March two years before", EncodeDate(2024, 1, 1), EncodeDate(2022, 3, 15), 2},
        {"start 15 January, invested 20 March", EncodeDate(2024, 1, 15), EncodeDate(2024, 3, 20), 0},
        {"start 15 January, invested 1 March", EncodeDate(2024, 1, 15), EncodeDate(2024, 3, 1), 0},
        {"start 10 January, invested 31 October a year before", EncodeDate(2024, 1, 10), EncodeDate(2023, 10, 31), 1},
    };
    TInvestmentData& inv = AddInvestment("Plant");
    inv.SetDepreciationType(dtLinear);
    inv.SetDepreciationPeriodYears(10);
    EcoReportState() = TEcoReportState{};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Six fiscal years from the start.
        SetPlanningPeriod(c.Start, IncMonth(c.Start, 72));
        inv.Investment().Clear();
        inv.Investment().InsertTimeValue(c.Invested, 100000);
        TEconomyDataCalc& eco = Eco();
        CalcAnnualReportRows();
        const TRepAnnual& rows = eco.FRepAnnual();
        ASSERT_EQ(rows.size(), 8u);
        // Left at the end of report year y (1 to 6), y = 0 the calculation start.
        auto left = [&c](int32_t y) { return 100000.0 - 10000.0 * (y + c.YearsBefore); };
        EXPECT_DOUBLE_EQ(CalcOpeningBalance(0), c.YearsBefore > 0 ? left(0) : 0);
        TKXArtExpression x;
        eco.CreateVariableListPayment(x);
        x.SetecoCalcType(ectKeyFigures);
        EcoReportState().ReportKind = 6;
        EcoReportState().FirstYear = 2024;
        EcoReportState().LastYear = 2030;
        TEcoReportList list;
        std::vector<double> section;
        bool hasRows = false;
        AddFixedAssetRows(section, list, 0, hasRows);
        EXPECT_TRUE(hasRows);
        ASSERT_EQ(section.size(), 7u);  // the opening column and the six years
        EXPECT_NEAR(section[0], c.YearsBefore > 0 ? left(0) : 0, 1e-6);
        for (int32_t y = 1; y <= 6; ++y) {
            EXPECT_NEAR(rows[size_t(y)].FixedAssets, left(y), 1e-6) << "year " << y;
            EXPECT_NEAR(rows[size_t(y)].Depreciations, 10000, 1e-6) << "year " << y;
            x.SetYndx(y - 1);
            EXPECT_NEAR(x.ComputeStrN(c.Start, QStringLiteral("FixedAssets")), left(y), 1e-6) << "year " << y;
            EXPECT_NEAR(section[size_t(y)], left(y), 1e-6) << "year " << y;
        }
    }
    EcoReportState() = TEcoReportState{};
}

// Investments are paid in the calendar month of their date, as they are depreciated in
// its fiscal year, and two of one month add up: the monthly cash flow, the cash account
// and the investment section read each month at its start.
TEST_F(BookValues, InvestmentsArePaidInTheMonthOfTheirDate)
{
    struct TCase {
        const char* Name;
        TDateTime Start;
        std::vector<TBookPay> Pays;
        std::vector<double> Months;  // paid in months 0, 1, ... of the calculation
    };
    const TCase cases[] = {
        {"15 December", EncodeDate(2024, 1, 1), {{EncodeDate(2024, 12, 15), 100000}},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100000}},
        {"1 and 20 March", EncodeDate(2024, 1, 1), {{EncodeDate(2024, 3, 1), 300}, {EncodeDate(2024, 3, 20), 500}},
         {0, 0, 800}},
        {"20 March and 1 April", EncodeDate(2024, 1, 1), {{EncodeDate(2024, 3, 20), 300}, {EncodeDate(2024, 4, 1), 500}},
         {0, 0, 300, 500}},
        {"start 15 January, 1 and 31 March", EncodeDate(2024, 1, 15),
         {{EncodeDate(2024, 3, 1), 300}, {EncodeDate(2024, 3, 31), 500}}, {0, 0, 800}},
        {"start 31 January, 1 and 31 March", EncodeDate(2024, 1, 31),
         {{EncodeDate(2024, 3, 1), 300}, {EncodeDate(2024, 3, 31), 500}}, {0, 0, 800}},
    };
    TInvestmentData& inv = AddInvestment("Plant");
    inv.SetDepreciationType(dtLinear);
    inv.SetDepreciationPeriodYears(10);
    EcoReportState() = TEcoReportState{};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetPlanningPeriod(c.Start, IncMonth(c.Start, 24));
        inv.Investment().Clear();
        double total = 0;
        for (const TBookPay& p : c.Pays) {
            inv.Investment().InsertTimeValue(p.Date, p.Amount);
            total += p.Amount;
        }
        TEconomyDataCalc& eco = Eco();
        eco.CalcKeyValueArrays();
        CalcAnnualReportRows();
        EcoReportState().ReportKind = 0;
        EcoReportState().FirstYear = 2024;
        EcoReportState().LastYear = 2025;
        TEcoReportList list;
        std::vector<double> section;
        bool hasRows = false;
        AddInvestmentRows(section, list, 0, hasRows);
        ASSERT_EQ(section.size(), 12u);
        ASSERT_EQ(eco.MInvestments().size(), 24u);
        for (size_t m = 0; m < 24; ++m) {
            const double paid = m < c.Months.size() ? c.Months[m] : 0.0;
            EXPECT_EQ(eco.MInvestments()[m], -paid) << "month " << m;
            if (m < 12) {
                EXPECT_EQ(section[m], paid) << "month " << m;
            }
        }
        EXPECT_DOUBLE_EQ(eco.FRepAnnual()[1].CashAccount, -total);
        EXPECT_DOUBLE_EQ(eco.FRepAnnual()[1].FixedAssets, 0.9 * total);
    }
    EcoReportState() = TEcoReportState{};
}

// A sale of 400 written back over 2 years leaves a negative book value: the balance
// sheet's reserves and its "Reserves" section read the same row, on the start's day of
// month or not.
TEST_F(BookValues, NegativeBookValuesAreTheReservesOfTheirYear)
{
    TInvestmentData& sale = AddInvestment("Sale");
    sale.SetDepreciationType(dtLinear);
    sale.SetDepreciationPeriodYears(2);
    EcoReportState() = TEcoReportState{};
    for (const TDateTime sold : {EncodeDate(2024, 1, 1), EncodeDate(2024, 6, 15)}) {
        SCOPED_TRACE(DateToStr(sold).toStdString());
        sale.Investment().Clear();
        sale.Investment().InsertTimeValue(sold, -400);
        TEconomyDataCalc& eco = Eco();
        CalcAnnualReportRows();
        EcoReportState().ReportKind = 6;
        EcoReportState().FirstYear = 2024;
        EcoReportState().LastYear = 2027;
        TEcoReportList list;
        std::vector<double> section;
        bool hasRows = false;
        AddNegativeBookValueRows(section, list, 0, hasRows);
        ASSERT_TRUE(hasRows);
        ASSERT_EQ(section.size(), 4u);
        const double reserves[] = {0, 200, 0, 0};  // the opening column, then 2024 to 2026
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(section[c], reserves[c], 1e-9) << "column " << c;
            if (c > 0) {
                EXPECT_NEAR(eco.FRepAnnual()[c].Reserves, reserves[c], 1e-9) << "year " << c;
            }
        }
    }
    EcoReportState() = TEcoReportState{};
}

}  // namespace
}  // namespace kx::test
