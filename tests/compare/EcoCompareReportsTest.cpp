// The income statement, cash flow and environment of the alternatives side by side, as
// the started program prints them: a calculated district-heating plant in the budget
// module whose first alternative has an investment, a loan with a fee, a grant and a
// taxation, and whose second alternative ("2030") has a payment of its own; a CO2 and a
// PEF emission method in both. Each report is opened as its tree node opens it; its
// copy-as-data table is checked against a golden file and each column against the single
// report of that alternative.
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ReportsRibbon.h"
#include "compare/EcoCompareReports.h"
#include "document/KVBaseReportForm.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyData.h"
#include "economy/EconomyFinancingData.h"
#include "economy/EnvironmentMethods.h"
#include "examples/PlantBuilding.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "reports/projectreports/ProjectReportData.h"
#include "reports/ui/AXPreviewForm.h"
#include "sites/FuelDataCalc.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>

#include <cmath>

namespace kx {
namespace {

TKVSubData* EcoCategory(TKVMain& Alt, const char* FormClass)
{
    TKVSubData* eco = Alt.SubDataById(800);
    for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
        if (eco->SubData().Items(i).FormClassName == QLatin1String(FormClass)) return &eco->SubData().Items(i);
    return nullptr;
}

// 5 budget, 1 design, 3 operation.
void SelectModule(TKVMain& Alt, int Code)
{
    TCurrentKVMainGuard guard;
    SetCurrentKVMain(&Alt);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->SetDesignModuleSelected(Code == 1);
    pid->SetOperationModuleSelected(Code == 3);
    pid->SetInvestModuleSelected(false);
    pid->SetBudgetModuleSelected(Code == 5);
    Alt.InitializeDataTree(true);
}

TEnvirMethodsData& AddMethod(TKVMain& Alt, const char* Name, TEnvirMethods Kind, const char* Factor, double Import)
{
    TKVSubData* methods = &Alt.SubDataById(750)->SubData().Items(0);
    auto* m = dynamic_cast<TEnvirMethodsData*>(Alt.NewData(methods, 0, true, QStringLiteral("New"),
                                                           QStringLiteral("CO2 and PEF intensity calculation"),
                                                           QStringLiteral("TEnvirMethodsData"),
                                                           QStringLiteral("TEnvironMethodsform")));
    Alt.SetName(Alt.GetSubData(m), QLatin1String(Name), false, false, true);
    m->SetEnvirMethod(Kind);
    TEnvironFactorCollection factors;
    TEnvironFactor& f = factors.Add();
    f.FuelID = GetFuelDataCalc()->DataNameToUid(QStringLiteral("Gas"));
    f.ImportFactor = Import;
    m->SetEnvironFactors(factors);
    m->SetenvMethodFormula(QStringLiteral("(Input(Boiler;Gas)*%1factorImport(Gas))/(Demand(Town))").arg(QLatin1String(Factor)));
    return *m;
}

// Two years of the plant with a heat sale, an emission item on the boiler's gas and the
// two emission methods; Module 5 budget, 1 design.
void BuildPlant(TKVMain& Alt, int Module)
{
    examples::TDistrictHeatingOptions o;
    o.Years = 2;
    examples::BuildDistrictHeatingPlant(Alt, o);
    SelectModule(Alt, Module);
    examples::AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Heat sale"), QStringLiteral("1"), 300, QString());
    auto* base = dynamic_cast<TecoExtCondBaseData*>(Alt.SubDataById(800)->BaseData());
    base->SetCalcRate(6);
    base->SetCurrency(QStringLiteral("EUR"));
    // The emission type "CO2" in tonnes, its item the boiler's gas at 200 kg/MWh.
    auto& co2 = examples::NewItem<TEnvironmentdata>(Alt, examples::Node(Alt, 750), 3, "TEnvironmentdata", QStringLiteral("CO2"),
                                                    QStringLiteral("TEnvironmentfrm"));
    auto& boiler = examples::NewItem<TEnvironmentdata>(Alt, *Alt.GetSubData(&co2), 0, "TEnvironmentdata",
                                                       QStringLiteral("Boiler CO2"));
    for (TEnvironmentdata* e : {&co2, &boiler}) {
        e->SetDefEmisUnitInput(mKg);
        e->SetDefEmisUnitOutput(mTon);
    }
    boiler.SetPaymentType(ptEnvironment);
    boiler.SetPaymentSelectFormular(QStringLiteral("Input(Boiler;Gas)"));
    boiler.SetAmount(200);
    AddMethod(Alt, "Town CO2", enmCO2Carnot, "CO2", 200);
    AddMethod(Alt, "Town PEF", enmPEFCarnot, "PEF", 1.1);
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

// The first alternative's financing: an investment of 2 million over 10 years, an
// annuity loan of 1.5 million at 5 % with a fee, a grant of 300,000 released over 10
// years, an income tax of 22 % and interest on the cash account.
void AddFinancing(TKVMain& Alt)
{
    const TDateTime start = EncodeDate(examples::dh::Year, 1, 1);
    auto& inv = examples::NewItem<TInvestmentData>(Alt, *EcoCategory(Alt, "TEcoInvestBaseForm"), 0, "TInvestmentData",
                                                   QStringLiteral("Plant"));
    inv.Investment().InsertTimeValue(start, 2000000);
    inv.SetDepreciationType(dtLinear);
    inv.SetDepreciationPeriodYears(10);
    TKVSubData* financing = EcoCategory(Alt, "TEcoFinanceBaseForm");
    auto& loan = examples::NewItem<TFinancingData>(Alt, *financing, 0, "TFinancingData", QStringLiteral("Bank loan"));
    loan.SetLoanType(ltNominalLoan);
    loan.SetAmortization(atAnnuity);
    loan.Disbursement().InsertTimeValue(start, 1500000);
    loan.SetLoanPeriodYears(10);
    loan.SetPaymentsprYear(1);
    loan.SetAnnualInterest(5);
    loan.Fee().Add().SetAmount(2500);
    auto& grant = examples::NewItem<TFinancingData>(Alt, *financing, 0, "TFinancingData", QStringLiteral("Subsidy"));
    grant.SetLoanType(ltGrant);
    grant.Disbursement().InsertTimeValue(start, 300000);
    grant.SetDepreciationType(dtLinear);
    grant.SetDepreciationPeriodYears(10);
    auto* cash = dynamic_cast<TEcoFinanceBaseData*>(financing->BaseData());
    cash->SetCashAccountPositive(1);
    cash->SetCashAccountNegative(8);
    auto& tax = examples::NewItem<TTaxationData>(Alt, *EcoCategory(Alt, "TecoTaxationBaseForm"), 0, "TTaxationData",
                                                 QStringLiteral("Income tax"));
    tax.SetTaxPaymentMonth(6);
    tax.SetTaxFormular(QStringLiteral("ResultBeforeTax*22/100"));
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

double Amount(QString S) { return S.remove(QLatin1Char(',')).trimmed().toDouble(); }
QString LastRow(const QStringList& Rows)
{
    for (qsizetype i = Rows.size() - 1; i >= 0; --i)
        if (!Rows[i].trimmed().isEmpty()) return Rows[i];
    return {};
}

class EcoCompareReports : public test::TStartedPlantTest {
protected:
    EcoCompareReports() : TStartedPlantTest(QStringLiteral("ecocompare")) {}
    void TearDown() override
    {
        EcoReportState().ValueFactor = 1;
        TStartedPlantTest::TearDown();
    }

    // The project: the plant with the financing, a second alternative "2030" made from
    // it in which the user deleted the financing items and the PEF method and added a
    // payment of its own, and Alternatives - 2 more copies of the first.
    void MakeProject(int Alternatives, int Module = 5)
    {
        StartWith([Module](TKVMain& Alt) {
            BuildPlant(Alt, Module);
            if (Module == 5) AddFinancing(Alt);
        });
        std::vector<uint32_t> financing;
        for (const char* c : {"TInvestmentData", "TFinancingData", "TTaxationData"})
            for (TKVBaseData* d : ItemsOfClass(*KVMainList().Items(0), c)) financing.push_back(d->UniqueID());
        NewAlternative();
        TKVMain& second = *KVMainList().Items(1);
        second.SetAltName(QStringLiteral("2030"));
        {
            TCurrentKVMainGuard guard;
            SetCurrentKVMain(&second);
            for (uint32_t id : financing)
                if (TKVSubData* n = second.GetSubDataById(id)) second.DelData(n, false);
            for (TKVBaseData* m : ItemsOfClass(second, "TEnvirMethodsData"))
                if (m->GetDataName() == QLatin1String("Town PEF")) second.DelData(second.GetSubData(m), false);
            examples::AddPayment(second, QStringLiteral("Revenues"), QStringLiteral("Heat bonus"), QStringLiteral("1"), 20,
                                 QString());
            second.RootDataRegister().UpdateInternalData(0, 0);
        }
        while (KVMainList().Count() < Alternatives) NewAlternative();
        SetCurrentKVMain(KVMainList().Items(0));
    }
    static std::vector<TKVBaseData*> ItemsOfClass(TKVMain& Alt, const char* Class)
    {
        std::vector<TKVBaseData*> r;
        std::function<void(TKVSubData&)> walk = [&](TKVSubData& n) {
            if (n.BaseData() && n.DataClassName() == QLatin1String(Class)) r.push_back(n.BaseData());
            for (int32_t i = 0; i < n.SubData().Count(); ++i) walk(n.SubData().Items(i));
        };
        for (int32_t i = 0; i < Alt.Root().Count(); ++i) walk(Alt.Root().Items(i));
        return r;
    }
    void NewAlternative()
    {
        FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
        QCoreApplication::processEvents();
    }

    // The report opened as its tree node opens it; its window (the current alternative's).
    TKVBaseReportForm* Open(int32_t Id, int32_t Year = 0)
    {
        for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
        test::ProcessEventsFor(20);
        EXPECT_EQ(OpenReportByID(Id, Year), TShowReportOutcome::ShowReport) << Id;
        return OpenedReportForm(Id);
    }
    // The copy-as-data table from the "Calculated period" line on (the lines before
    // carry the date), trailing delimiters cut.
    QStringList Table(int32_t Id, int32_t Year = 0, bool Whole = false)
    {
        TKVBaseReportForm* f = Open(Id, Year);
        EXPECT_NE(f, nullptr);
        if (!f || !f->ClipBoardData()) return {};
        QStringList rows;
        bool in = false;
        for (QString l : f->ClipBoardData()->Lines()) {
            in = in || Whole || l.startsWith(QLatin1String("Calculated period"));
            if (!in) continue;
            while (l.endsWith(QLatin1Char('\t'))) l.chop(1);
            rows << l;
        }
        return rows;
    }
    // The table equals tests/data/compare/<Name>.
    void ExpectGolden(const QStringList& Rows, const QString& Name)
    {
        QFile f(test::DataDir() + QStringLiteral("/compare/") + Name);
        const QByteArray actual = (Rows.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << Name.toStdString() << ": " << test::KeepReportTable(Name, actual);
        EXPECT_EQ(QString::fromUtf8(f.readAll()), QString::fromUtf8(actual)) << test::KeepReportTable(Name, actual);
    }
    // The single report's row of Caption (its first cell), its last cell as a number.
    static double SingleValue(const QStringList& Rows, const QString& Caption)
    {
        for (const QString& r : Rows) {
            QStringList cells = r.split(QLatin1Char('\t'));
            while (!cells.isEmpty() && cells.back().isEmpty()) cells.pop_back();
            if (cells.size() >= 2 && cells.front().trimmed() == Caption) return Amount(cells.back());
        }
        ADD_FAILURE() << Caption.toStdString() << "\n" << Rows.join(QLatin1Char('\n')).toStdString();
        return std::nan("");
    }
    // The comparison's row of Caption: one number per alternative.
    static std::vector<double> CompareValues(const QStringList& Rows, const QString& Caption)
    {
        for (const QString& r : Rows) {
            const QStringList cells = r.split(QLatin1Char('\t'));
            if (cells.front().trimmed() != Caption) continue;
            std::vector<double> v;
            for (qsizetype i = 1; i < cells.size(); ++i) v.push_back(Amount(cells[i]));
            v.resize(size_t(KVMainList().Count()), 0.0);
            return v;
        }
        ADD_FAILURE() << Caption.toStdString() << "\n" << Rows.join(QLatin1Char('\n')).toStdString();
        return std::vector<double>(size_t(KVMainList().Count()), std::nan(""));
    }
    static bool HasRow(const QStringList& Rows, const QString& Caption)
    {
        return std::any_of(Rows.begin(), Rows.end(),
                           [&](const QString& r) { return r.split(QLatin1Char('\t')).front().trimmed() == Caption; });
    }
    bool Offered(const char* Class)
    {
        const TRepFormDataRegister& reg = RepFormDataRegister();
        for (int32_t i = 0; i < reg.Count(); ++i)
            if (reg.Entry(i).FormClassName == QLatin1String(Class)) return reg.Entry(i).IsVisibleCb();
        ADD_FAILURE() << Class;
        return false;
    }
};

TEST_F(EcoCompareReports, TwoAlternativesTablesAreTheGoldenOnes)
{
    MakeProject(2);
    for (const char* c : {"TecoIncomeStatementCompareForm", "TCashFlowCompareForm", "TEnvironmentCompareForm"})
        EXPECT_TRUE(Offered(c)) << c;
    ExpectGolden(Table(22100, 0), QStringLiteral("income_2_year0.txt"));
    ExpectGolden(Table(22100, 1), QStringLiteral("income_2_year1.txt"));
    // The first year's tax rows (the year before it has none) and the second year's.
    ExpectGolden(Table(22000, 0), QStringLiteral("cashflow_2_year0.txt"));
    ExpectGolden(Table(22000, 1), QStringLiteral("cashflow_2_year1.txt"));
    ExpectGolden(Table(21500, 0), QStringLiteral("environment_2_year0.txt"));
    for (int32_t id : {22100, 22000, 21500}) EXPECT_EQ(OpenedReportForm(id)->GetStartOrientation(), poPortrait) << id;
}

TEST_F(EcoCompareReports, FourAlternativesPrintInLandscape)
{
    MakeProject(4);
    ExpectGolden(Table(22100, 1), QStringLiteral("income_4_year1.txt"));
    ExpectGolden(Table(22000, 1), QStringLiteral("cashflow_4_year1.txt"));
    ExpectGolden(Table(21500, 1), QStringLiteral("environment_4_year1.txt"));
    for (int32_t id : {22100, 22000, 21500}) EXPECT_EQ(OpenedReportForm(id)->GetStartOrientation(), poLandScape) << id;
}

// Five alternatives: landscape, and after the caption column of 70 one right-justified,
// boxed column of 20 per alternative (the environment shaded 30 %, the cash flow 20 %).
TEST_F(EcoCompareReports, FiveAlternativesInColumnsOfTwenty)
{
    MakeProject(5);
    for (auto [id, shade] : {std::pair{21500, 30}, std::pair{22000, 20}}) {
        SCOPED_TRACE(id);
        std::unique_ptr<TKVBaseReportForm> form = CreateReportFormByID(id);
        ASSERT_NE(form, nullptr);
        form->GetData(false, false);
        EXPECT_EQ(form->GetStartOrientation(), poLandScape);
        TReportCanvas canvas;
        canvas.SetOrientation(TReportOrientation::Landscape);
        canvas.BeginDocument();
        for (int32_t slot = 1; slot <= 5; ++slot) canvas.SaveFont(slot);
        TReportShell shell;
        bool valid = true;
        form->ReportRowPrint(canvas, shell, valid);
        EXPECT_FALSE(valid);
        const std::vector<TReportTab>& tabs = canvas.Tabs();
        ASSERT_EQ(tabs.size(), 6u);
        EXPECT_EQ(tabs[0].Pos, canvas.SectionLeft());
        EXPECT_EQ(tabs[0].Justify, pjLeft);
        EXPECT_EQ(tabs[0].Width, 70);
        for (size_t i = 0; i < tabs.size(); ++i) {
            EXPECT_EQ(tabs[i].BoxLines, BOXLINEALL);
            EXPECT_EQ(tabs[i].Shade, shade);
            EXPECT_EQ(tabs[i].Margin, 2);
            if (i == 0) continue;
            EXPECT_EQ(tabs[i].Justify, pjRight);
            EXPECT_EQ(tabs[i].Width, 20);
            EXPECT_DOUBLE_EQ(tabs[i].Pos, tabs[i - 1].Pos + tabs[i - 1].Width);
        }
        SetCurrentClipBoardData(nullptr);
    }
}

// Every column is the single report of its alternative, made with that alternative
// current: the totals of the income statement (the operation income and the results
// from the printed totals, so within 1), the annual cash flow and the environment.
TEST_F(EcoCompareReports, EachColumnIsThatAlternativesOwnReport)
{
    MakeProject(2);
    struct TPair {
        const char* Single;
        const char* Compare;
        double Within;
    };
    const std::vector<TPair> income{{"Total Revenues", "Revenues Total", 0},
                                    {"Total Operating Expenditures", "Operation expenditures Total", 0},
                                    {"Total Depreciations", "Total Depreciations", 0},
                                    {"Operation Income", "Operation Income", 1},
                                    {"Total Financial Expenditures", "Total Financial Expenditures", 0},
                                    {"Total Deferred income", "Total Deferred income", 0},
                                    {"Result Of The Year (before tax)", "Result Of The Year (before tax)", 1},
                                    {"Total Tax payments", "Total Tax payments", 0},
                                    {"Result Of The Year", "Result Of The Year", 1}};
    const std::vector<TPair> cash{{"Total Revenues", "Revenues Total", 0},
                                  {"Total Operating Expenditures", "Operation expenditures Total", 0},
                                  {"Net Cash from Operation", "Net Cash from Operation", 1},
                                  {"Total Investments", "Total Investments", 0},
                                  {"Total Cash From Long Term ...", "Total Cash From Long Term ...", 0},
                                  {"Total Debt service", "Total Debt service", 0},
                                  {"Total Grants", "Total Grants", 0},
                                  {"Total Tax payments", "Total Tax payments", 0},
                                  {"Total Interest on Cash Account", "Total Interest on Cash Account", 0},
                                  {"Total Cash Surplus", "Cash Surplus", 0},
                                  {"Total Cash Account", "Cash Account", 0}};
    const std::vector<TPair> environment{{"Boiler CO2", "Boiler CO2", 0}, {"Town CO2", "Town CO2", 0},
                                         {"Town PEF", "Town PEF", 0}};
    for (int32_t year : {0, 1}) {
        SCOPED_TRACE(year);
        SetCurrentKVMain(KVMainList().Items(0));
        const QStringList cmpIncome = Table(22100, year), cmpCash = Table(22000, year), cmpEnv = Table(21500, year);
        for (int32_t a = 0; a < 2; ++a) {
            SCOPED_TRACE(a);
            SetCurrentKVMain(KVMainList().Items(a));
            const QStringList ownIncome = Table(10060, year, true), ownCash = Table(10005, year, true),
                              ownEnv = Table(892, year, true);
            // A row that one side leaves out is 0 there (the second alternative has no
            // financing; a section summing to 0 has no total row in the comparison); the
            // result before tax of an alternative without taxation is its result.
            auto check = [a](const QStringList& Own, const QStringList& Cmp, const std::vector<TPair>& Pairs) {
                for (const TPair& p : Pairs) {
                    const QString single = QLatin1String(p.Single);
                    const double own = HasRow(Own, single) ? SingleValue(Own, single)
                                       : single == QLatin1String("Result Of The Year (before tax)")
                                           ? SingleValue(Own, QStringLiteral("Result Of The Year"))
                                           : 0.0;
                    const QString compare = QLatin1String(p.Compare);
                    const double cmp = HasRow(Cmp, compare) ? CompareValues(Cmp, compare)[size_t(a)] : 0.0;
                    EXPECT_NEAR(own, cmp, p.Within) << p.Compare;
                }
            };
            check(ownIncome, cmpIncome, income);
            check(ownCash, cmpCash, cash);
            check(ownEnv, cmpEnv, environment);
        }
    }
    SetCurrentKVMain(KVMainList().Items(0));
}

// In thousands: the unit line, every tree row, total and cash-account row, and the
// operation income from the totals as printed (5,000 - 3,000 gives 2,000); the
// environment's own units stay.
TEST_F(EcoCompareReports, ThousandsScaleEveryRowOnce)
{
    MakeProject(2);
    {
        const QStringList units = Table(21500, 1);
        EcoReportState().ValueFactor = 0.001;
        EXPECT_EQ(Table(21500, 1), units);
        EcoReportState().ValueFactor = 1;
    }
    for (int32_t id : {22100, 22000}) {
        SCOPED_TRACE(id);
        const QStringList units = Table(id, 1);
        EcoReportState().ValueFactor = 0.001;
        const QStringList thousands = Table(id, 1);
        EcoReportState().ValueFactor = 1;
        ASSERT_EQ(units.size(), thousands.size());
        EXPECT_EQ(thousands.value(1), QStringLiteral("(All amounts in 1000 EUR)"));
        static const QRegularExpression number(QStringLiteral("^-?[0-9,]+$"));
        int compared = 0;
        for (qsizetype r = 4; r < units.size(); ++r) {
            const QStringList u = units[r].split(QLatin1Char('\t')), t = thousands[r].split(QLatin1Char('\t'));
            ASSERT_EQ(u.size(), t.size()) << units[r].toStdString();
            for (qsizetype c = 1; c < u.size(); ++c) {
                if (!number.match(u[c]).hasMatch()) continue;
                EXPECT_NEAR(Amount(t[c]), std::round(Amount(u[c]) / 1000), 1) << units[r].toStdString();
                ++compared;
            }
        }
        EXPECT_GT(compared, 30);
        if (id != 22100) continue;
        EcoReportState().ValueFactor = 0.001;
        const QStringList t = Table(id, 1);
        EcoReportState().ValueFactor = 1;
        for (size_t a = 0; a < 2; ++a)
            EXPECT_EQ(CompareValues(t, QStringLiteral("Operation Income"))[a],
                      CompareValues(t, QStringLiteral("Revenues Total"))[a] -
                          CompareValues(t, QStringLiteral("Operation expenditures Total"))[a] -
                          (a == 0 ? CompareValues(t, QStringLiteral("Total Depreciations"))[a] : 0));
    }
}

// Offered with several alternatives, the income statement only with the budget module;
// the design module's cash flow has the two trees and the net cash only.
TEST_F(EcoCompareReports, OfferedByModulesAndAlternatives)
{
    StartWith([](TKVMain& Alt) { BuildPlant(Alt, 5); });
    for (const char* c : {"TecoIncomeStatementCompareForm", "TCashFlowCompareForm", "TEnvironmentCompareForm"})
        EXPECT_FALSE(Offered(c)) << c;
    NewAlternative();
    for (const char* c : {"TecoIncomeStatementCompareForm", "TCashFlowCompareForm", "TEnvironmentCompareForm"})
        EXPECT_TRUE(Offered(c)) << c;
    // Without depreciations the operation income is revenues minus expenditures; without
    // taxation the statement ends with the one result row.
    SetCurrentKVMain(KVMainList().Items(0));
    const QStringList income = Table(22100);
    for (size_t a = 0; a < 2; ++a)
        EXPECT_EQ(CompareValues(income, QStringLiteral("Operation Income"))[a],
                  CompareValues(income, QStringLiteral("Revenues Total"))[a] -
                      CompareValues(income, QStringLiteral("Operation expenditures Total"))[a]);
    for (const char* gone : {"Total Depreciations", "Result Of The Year (before tax)", "Tax payments"})
        EXPECT_FALSE(income.join(QLatin1Char('\n')).contains(QLatin1String(gone))) << gone;
    EXPECT_TRUE(LastRow(income).startsWith(QLatin1String("Result Of The Year\t"))) << income.join('\n').toStdString();

    for (int32_t a = 0; a < 2; ++a) SelectModule(*KVMainList().Items(a), 1);
    EXPECT_FALSE(Offered("TecoIncomeStatementCompareForm"));
    EXPECT_TRUE(Offered("TCashFlowCompareForm"));
    EXPECT_TRUE(Offered("TEnvironmentCompareForm"));
    const QStringList cash = Table(22000);
    ASSERT_FALSE(cash.isEmpty());
    EXPECT_TRUE(LastRow(cash).startsWith(QLatin1String("Net Cash from Operation\t"))) << cash.join('\n').toStdString();
    // The operation module's period: the planning period to the minute.
    for (int32_t a = 0; a < 2; ++a) SelectModule(*KVMainList().Items(a), 3);
    EXPECT_EQ(Table(21500).value(0), QStringLiteral("Calculated period:   from  01-01-2025  00:00  to  01-01-2027  00:00"));
}

// The alternative that was current stays current, also when the printing fails, and
// the main window goes back to its diagram; the tax rows follow any alternative's
// taxation, not the current one's.
TEST_F(EcoCompareReports, TheCurrentAlternativeStaysCurrent)
{
    MakeProject(2);
    TKVMain* second = KVMainList().Items(1);
    SetCurrentKVMain(second);
    int diagrams = 0;
    const auto showDiagram = MainFormServices().ShowMainDiagram;
    MainFormServices().ShowMainDiagram = [&diagrams, showDiagram](bool Forced) {
        ++diagrams;
        if (showDiagram) showDiagram(Forced);
    };
    Table(10060);
    EXPECT_EQ(diagrams, 0);
    const QStringList income = Table(22100);
    EXPECT_EQ(diagrams, 1);
    MainFormServices().ShowMainDiagram = showDiagram;
    EXPECT_EQ(CurrentKVMain(), second);
    EXPECT_EQ(CompareValues(income, QStringLiteral("Total Tax payments"))[0], 319967) << income.join('\n').toStdString();
    EXPECT_EQ(LastRow(income).split(QLatin1Char('\t')).value(0), QStringLiteral("Result Of The Year"));

    TecoIncomeStatementCompareForm form;
    const auto saved = ReportServices().ExecutePrintedReport;
    ReportServices().ExecutePrintedReport = [](const QString&, TReportRowPrintEvent, TOrientation, TKVBaseReportForm*, bool) {
        SetCurrentKVMain(KVMainList().Items(0));
        throw Exception(QStringLiteral("printer gone"));
    };
    EXPECT_THROW(form.GetData(false, true), Exception);
    ReportServices().ExecutePrintedReport = saved;
    EXPECT_EQ(CurrentKVMain(), second);
}

// The previews saved as PDF show the alternatives' names and totals.
TEST_F(EcoCompareReports, PdfShowsNamesAndTotals)
{
    MakeProject(2);
    struct TCase {
        int32_t Id;
        const char* Name;
        const char* Title;
        const char* Total;
    };
    for (const TCase& c : {TCase{22100, "income", "Compare income statement", "Result Of The Year"},
                           TCase{22000, "cashflow", "Compare cash flow", "Cash Account"},
                           TCase{21500, "environment", "Compare environment", "CO2 Total"}}) {
        SCOPED_TRACE(c.Name);
        const QStringList table = Table(c.Id, 1);
        const std::vector<double> totals = CompareValues(table, QLatin1String(c.Total));
        const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
        ASSERT_EQ(previews.size(), 1u);
        const QString pdf = FDir + QLatin1Char('/') + QLatin1String(c.Name) + QStringLiteral(".pdf");
        test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
        previews.front()->actnFile_Save->trigger();
        if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
            QFile::remove(keep + QLatin1Char('/') + QFileInfo(pdf).fileName());
            QFile::copy(pdf, keep + QLatin1Char('/') + QFileInfo(pdf).fileName());
        }
        const QString text =
            QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        EXPECT_TRUE(text.contains(QLatin1String(c.Title))) << text.toStdString();
        const QRegularExpression names(QStringLiteral("Reference\\s+2030"));
        EXPECT_TRUE(text.contains(names)) << text.toStdString();
        QString expected = QStringLiteral("%1\\s+%2\\s+%3")
                               .arg(QRegularExpression::escape(QLatin1String(c.Total)),
                                    QRegularExpression::escape(Format(QStringLiteral("%.0n"), {totals[0]})),
                                    QRegularExpression::escape(Format(QStringLiteral("%.0n"), {totals[1]})));
        EXPECT_TRUE(text.contains(QRegularExpression(expected))) << expected.toStdString() << "\n" << text.toStdString();
    }
}

// Inside a project report: both comparisons in the one preview, with the alternatives'
// columns, and the current alternative kept.
TEST_F(EcoCompareReports, InsideAProjectReport)
{
    MakeProject(2);
    TKVMain& alt = *KVMainList().Items(0);
    TKVSubData* group = TRibbonProjectReportButton::ProjectReportGroupNode();
    ASSERT_NE(group, nullptr);
    auto* r = dynamic_cast<TProjectReportData*>(alt.NewData(group, 0, true, QStringLiteral("New"), QStringLiteral("Project report"),
                                                            QStringLiteral("TProjectReportData"), QStringLiteral("TProjectReportForm"),
                                                            nullptr, nullptr, true, true, false, false, 0, QString(),
                                                            QStringLiteral("Pack")));
    ASSERT_NE(r, nullptr);
    for (auto [id, year] : {std::pair{22100, 0}, std::pair{22000, 1}}) {
        TSingleReportItem& e = r->ReportCollection().AddEntry();
        e.ReportID = id;
        e.YearNdx = year;
    }
    alt.UpdateReportTree(GetExtCondCalc()->CalcStartTime(), GetExtCondCalc()->CalcEndTime());
    for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
    test::ProcessEventsFor(20);
    int diagrams = 0;
    const auto showDiagram = MainFormServices().ShowMainDiagram;
    MainFormServices().ShowMainDiagram = [&diagrams](bool) { ++diagrams; };
    OpenReportByID(20095, 0);
    MainFormServices().ShowMainDiagram = showDiagram;
    // Inside the project report the comparisons leave the main window as it is.
    EXPECT_EQ(diagrams, 0);
    EXPECT_EQ(CurrentKVMain(), &alt);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    const QString pdf = FDir + QStringLiteral("/pack.pdf");
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.back()->actnFile_Save->trigger();
    const QString text =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    for (const char* expected : {"Compare income statement", "Compare cash flow", "Calculated period: 01/2025 - 12/2025",
                                 "Calculated period: 01/2026 - 12/2026"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Result Of The Year\\s+1,136,928\\s+1,882,285")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Cash Account\\s+2,508,658\\s+3,783,394")))) << text.toStdString();
}

// A tree that printed no rows has no total: the line before it (here the heading with
// an alternative named "2030") is not read as amounts.
TEST(MergedTreeTotals, OnlyTheTreesOwnTotalLine)
{
    EcoReportState().ValueFactor = 0.001;
    TEcoReportList list;
    list.AddObject(QStringLiteral("\t\tReference\t2030"), std::make_unique<TStrFormatItem>(true, -1, 0, btNone, ttRepDef));
    EXPECT_EQ(MergedTreeTotals(list, list.Count(), 2), (std::vector<double>{0, 0}));
    const int32_t first = list.Count();
    list.AddObject(QStringLiteral("\tHeat sale\t5,000\t4,000"), std::make_unique<TStrFormatItem>(false, -1, 1, btNone, ttRepDef));
    EXPECT_EQ(MergedTreeTotals(list, first, 2), (std::vector<double>{0, 0}));
    list.AddObject(QStringLiteral("\tRevenues Total\t5,000\t-1,234"), std::make_unique<TStrFormatItem>(true, -1, 1, btNone, ttRepDef));
    EXPECT_EQ(MergedTreeTotals(list, first, 2), (std::vector<double>{5000000, -1234000}));
    EcoReportState().ValueFactor = 1;
}

}  // namespace
}  // namespace kx
