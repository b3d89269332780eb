// "Cash flow, graphic" in the started program: the chart's two step lines against the
// economy's monthly cash account and remaining debt (and the loan's debt by hand), the
// pay-back title on a project built to pay back in month 42, the cases without a
// pay-back time, the check box hidden with two alternatives, the hint, and the chart
// printed into the upper half of a portrait page (pdftotext, pdftoppm).
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyFinancingData.h"
#include "ecoforms/ui/EcoCashFlowGraphic.h"
#include "examples/PlantBuilding.h"
#include "formula/ui/KxChartView.h"
#include "platform/rtl/DateUtils.h"
#include "reports/ui/AXPreviewForm.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtGui/QImage>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace kx {
namespace cashflowgraphictest {

TKVSubData* EcoNode(TKVMain& Alt, const char* FormClass)
{
    TKVSubData* eco = Alt.SubDataById(800);
    for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
        if (eco->SubData().Items(i).FormClassName == QLatin1String(FormClass)) return &eco->SubData().Items(i);
    return nullptr;
}

void Budget(TKVMain& Alt)
{
    TCurrentKVMainGuard guard;
    SetCurrentKVMain(&Alt);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->SetDesignModuleSelected(false);
    pid->SetOperationModuleSelected(false);
    pid->SetInvestModuleSelected(false);
    pid->SetBudgetModuleSelected(true);
    Alt.InitializeDataTree(true);
}

// The calculated plant of two years with an investment of 2 million and an annuity loan
// of 1.5 million at 5 % over 10 years, paid once a year.
void BuildCalculatedPlant(TKVMain& Alt)
{
    examples::TDistrictHeatingOptions o;
    o.Years = 2;
    examples::BuildDistrictHeatingPlant(Alt, o);
    Budget(Alt);
    dynamic_cast<TecoExtCondBaseData*>(Alt.SubDataById(800)->BaseData())->SetCurrency(QStringLiteral("EUR"));
    const TDateTime start = EncodeDate(examples::dh::Year, 1, 1);
    examples::AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Heat sale"), QStringLiteral("1"), 300, QString());
    auto& inv = examples::NewItem<TInvestmentData>(Alt, *EcoNode(Alt, "TEcoInvestBaseForm"), 0, "TInvestmentData",
                                                   QStringLiteral("Plant"));
    inv.Investment().InsertTimeValue(start, 2000000);
    auto& loan = examples::NewItem<TFinancingData>(Alt, *EcoNode(Alt, "TEcoFinanceBaseForm"), 0, "TFinancingData",
                                                   QStringLiteral("Bank loan"));
    loan.SetLoanType(ltNominalLoan);
    loan.SetAmortization(atAnnuity);
    loan.Disbursement().InsertTimeValue(start, 1500000);
    loan.SetLoanPeriodYears(10);
    loan.SetPaymentsprYear(1);
    loan.SetAnnualInterest(5);
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

// No plant, five years: 100 on the cash account at the opening, an investment of 200
// and a loan of 1000 without repayments in the period; the cash account earns Rate % a
// year. With 3.02 % the account, 900 (1 + r)^(m + 1) with r the monthly rate, exceeds
// the debt first in month 42 (counting from 0): 900 * 1.0302^(42/12) = 998.8,
// 900 * 1.0302^(43/12) = 1001.3. Without Investment the item is left out.
void BuildPayback(TKVMain& Alt, double Rate, bool Investment)
{
    Budget(Alt);
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext->CalcStartTime();
    ext->GetData()->SetCalcEnd(IncMonth(start, 60));
    if (Investment) {
        auto& inv = examples::NewItem<TInvestmentData>(Alt, *EcoNode(Alt, "TEcoInvestBaseForm"), 0, "TInvestmentData",
                                                       QStringLiteral("Plant"));
        inv.Investment().InsertTimeValue(start, 200);
    }
    TKVSubData* financing = EcoNode(Alt, "TEcoFinanceBaseForm");
    auto& loan = examples::NewItem<TFinancingData>(Alt, *financing, 0, "TFinancingData", QStringLiteral("Loan"));
    loan.SetLoanType(ltNominalLoan);
    loan.SetAmortization(atSerial);
    loan.Disbursement().InsertTimeValue(start, 1000);
    loan.SetGracePeriodYears(10);
    loan.SetLoanPeriodYears(20);
    loan.SetPaymentsprYear(1);
    loan.SetAnnualInterest(0);
    auto* cash = dynamic_cast<TEcoFinanceBaseData*>(financing->BaseData());
    cash->SetOpeningCashAccount(100);
    cash->SetCashAccountPositive(Rate);
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

class CashFlowGraphic : public test::TStartedPlantTest {
protected:
    CashFlowGraphic() : TStartedPlantTest(QStringLiteral("cashflowgraphic")) {}
    // As the report tree opens it (with the calculation), or, for the fixtures without a
    // plant to calculate, the window's own showing.
    TEcoCashFlowGraphicfrm* Open(bool Calculated = true)
    {
        if (Calculated) {
            EXPECT_EQ(OpenReportByID(10020), TShowReportOutcome::ShowReport);
        }
        auto* w = dynamic_cast<TEcoCashFlowGraphicfrm*>(CurrentKVMain()->ReportFormByID(10020));
        EXPECT_NE(w, nullptr);
        if (!Calculated && w) {
            if (w->GotData()) w->FreeData();
            w->GetData(true, true);
            w->SetGotData(true);
        }
        test::ProcessEventsFor(20);
        return w;
    }
    static QString Payback(TEcoCashFlowGraphicfrm& W)
    {
        W.chkShowPaybackTime->click();
        return W.TitleLines().value(1);
    }
};

TEST_F(CashFlowGraphic, StepLinesAreTheEconomysCashAccountAndDebtInThousands)
{
    StartWith(BuildCalculatedPlant);
    // Only with the investment or budget module.
    const TRepFormDataRegister& reg = RepFormDataRegister();
    int32_t row = -1;
    for (int32_t i = 0; i < reg.Count(); ++i)
        if (reg.Entry(i).RootBaseID == 10020) row = i;
    ASSERT_GE(row, 0);
    EXPECT_TRUE(reg.Entry(row).IsVisibleCb());
    // The ribbon's button opens it.
    FForm->UpdateRibbonReports();
    QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtCashFlowGraphic"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->trigger();
    test::ProcessEventsFor(50);
    auto* w = dynamic_cast<TEcoCashFlowGraphicfrm*>(KVMainList().Items(0)->ReportFormByID(10020));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->GetChart(0) != nullptr, true);
    w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cashflow"));
    EXPECT_TRUE(w->isVisible());
    TKxChart* c = w->GetChart(0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->SeriesCount(), 2);
    EXPECT_EQ(c->Series(0)->Title(), QStringLiteral("Cash Account"));
    EXPECT_EQ(c->Series(1)->Title(), QStringLiteral("Remaining debt"));
    EXPECT_EQ(c->Series(0)->Color(), QColor(0, 128, 0));
    EXPECT_EQ(c->Series(1)->Color(), QColor(255, 0, 0));
    EXPECT_EQ(c->Series(0)->Line()->pen().widthF(), 2);
    EXPECT_EQ(c->LeftTitle(), QStringLiteral("1000 ") + GetEconomyDataCalc()->GetCurrency());
    EXPECT_EQ(c->BottomLabels(), (QStringList{"2025", "2026", "2027"}));
    const TCashFlowGraphicList& list = GetEconomyDataCalc()->MCashFlowGraphicList();
    ASSERT_EQ(list.size(), 24u);
    TExtCondCalc* ext = GetExtCondCalc();
    for (size_t j = 0; j < list.size(); ++j) {
        const double x = ext->MonthNdxToTime(int32_t(j));
        const TChartSeriesData& cash = c->Series(0)->Data();
        const TChartSeriesData& debt = c->Series(1)->Data();
        EXPECT_EQ(cash.Y[size_t(cash.StepIndexAt(x))], list[j].CashAccounts) << j;
        EXPECT_EQ(debt.Y[size_t(debt.StepIndexAt(x))], list[j].RemainingDebt) << j;
    }
    // The annual rows' cash account at the end of each year; the loan's debt by hand:
    // 1,500 until the first annuity a year after the disbursement (December), then
    // 1,575 - 194.257, then that plus 5 % less the annuity.
    const TRepAnnual& rows = GetEconomyDataCalc()->RepAnnual();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_NEAR(list[11].CashAccounts, rows[1].CashAccount / 1000, 0.002);
    EXPECT_NEAR(list[23].CashAccounts, rows[2].CashAccount / 1000, 0.002);
    const double annuity = 1500 * 0.05 / (1 - std::pow(1.05, -10));
    for (size_t j = 0; j < 11; ++j) EXPECT_NEAR(list[j].RemainingDebt, 1500, 1e-6) << j;
    for (size_t j = 11; j < 23; ++j) EXPECT_NEAR(list[j].RemainingDebt, 1575 - annuity, 1e-3) << j;
    EXPECT_NEAR(list[23].RemainingDebt, (1575 - annuity) * 1.05 - annuity, 1e-3);
    // The left axis reaches 5 % of the range above the largest value.
    double lo = 0, hi = 0;
    ASSERT_TRUE(c->YRange(lo, hi));
    EXPECT_NEAR(c->LeftMax(), hi + 0.05 * (hi - lo), 1e-9);
    EXPECT_EQ(w->TitleLines(), (QStringList{"Cash Account", QString()}));

    // The hint: the date and the value under the pointer, only inside the plot.
    const QRect plot = c->PlotRect();
    QString hint;
    bool show = false;
    w->DoShowHint(c, plot.center(), hint, show);
    EXPECT_TRUE(show);
    EXPECT_TRUE(hint.startsWith(QStringLiteral("date: "))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("\r\n1000 EUR: "))) << hint.toStdString();
    w->DoShowHint(c, plot.topLeft() - QPoint(5, 5), hint, show);
    EXPECT_FALSE(show);

    // Printed: the picture fills the upper half of a portrait page.
    for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
    w->ChartDblClick(c);
    ASSERT_NE(w->TeeStream, nullptr);
    EXPECT_EQ(w->TeeStream->Series.size(), 2u);
    w->bbuPrint->trigger();
    test::ProcessEventsFor(50);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_FALSE(previews.empty());
    const QString pdf = FDir + "/cashgraphic.pdf";
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* d) { test::ClickButton(d, QStringLiteral("Ok")); }});
    previews.back()->actnFile_Save->trigger();
    const QString text = QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    for (const char* t : {"Cash flow, graphic", "Cash Account", "Remaining debt", "2025", "2026"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
    // The rectangle: the page section's width and the upper half of its height.
    EXPECT_GT(w->LastPrintRect.width(), 150);
    EXPECT_GT(w->LastPrintRect.top(), 5);
    // (the section starts below the page header and runs to the foot of the page)
    EXPECT_LT(w->LastPrintRect.bottom(), 297 * 0.6);
    EXPECT_GT(w->LastPrintRect.height(), 100);
    test::RunTool(QStringLiteral("pdftoppm"), {"-png", "-r", "50", "-f", "1", "-l", "1", pdf, FDir + "/cashgraphic"});
    QImage page(FDir + "/cashgraphic-1.png");
    ASSERT_FALSE(page.isNull());
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        QFile::remove(keep + "/cashgraphic-1.png");
        QFile::copy(FDir + "/cashgraphic-1.png", keep + "/cashgraphic-1.png");
    }
    EXPECT_LT(page.width(), page.height()) << "portrait";
    // Green (the cash account) lies in the upper half of the page only.
    int greenTop = page.height(), greenBottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor p = page.pixelColor(x, y);
            if (p.green() > 90 && p.red() < 60 && p.blue() < 60) {
                greenTop = std::min(greenTop, y);
                greenBottom = std::max(greenBottom, y);
            }
        }
    EXPECT_GE(greenBottom, 0) << "no green line on the page";
    const auto px = [&page](double Mm) { return Mm / 297 * page.height(); };
    EXPECT_LE(greenBottom, px(w->LastPrintRect.bottom()));
    EXPECT_GE(greenTop, px(w->LastPrintRect.top()));

    // The close image closes the window.
    w->imClose->click();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(CashFlowGraphic, PaybackInMonth41ReadsThreeYearsAndSixMonths)
{
    StartWith([](TKVMain& Alt) { BuildPayback(Alt, 3.02, true); });
    TEcoCashFlowGraphicfrm* w = Open(false);
    ASSERT_NE(w, nullptr);
    const TCashFlowGraphicList& list = GetEconomyDataCalc()->MCashFlowGraphicList();
    ASSERT_EQ(list.size(), 60u);
    // The fixture's arithmetic: the debt stays, the account crosses it after month 41.
    const double r = std::pow(1.0302, 1.0 / 12) - 1;
    for (size_t j : {0u, 41u, 42u, 59u}) {
        EXPECT_NEAR(list[j].RemainingDebt, 1, 1e-9) << j;
        EXPECT_NEAR(list[j].CashAccounts, 0.9 * std::pow(1 + r, double(j + 1)), 1e-9) << j;
    }
    EXPECT_TRUE(w->cxGroupBox2->isVisible());
    EXPECT_FALSE(w->chkShowPaybackTime->isChecked());
    EXPECT_EQ(Payback(*w), QStringLiteral("The investment is paid back after 3 years and 6 months"));
    EXPECT_TRUE(w->GetChart(0)->chart()->title().contains(QLatin1String("3 years and 6 months")));
    EXPECT_EQ(Payback(*w), QString()) << "unticked: an empty second line";

    // The search itself on lists of the same economy (it has an investment).
    auto listOf = [](std::initializer_list<std::pair<double, double>> Months) {
        TCashFlowGraphicList l;
        for (const auto& [cash, debt] : Months) l.push_back({0, cash, debt});
        return l;
    };
    const struct {
        TCashFlowGraphicList List;
        const char* Line;
    } cases[] = {
        {listOf({{5, 1}, {2, 3}, {4, 3}, {5, 3}}), "The investment is paid back after 0 years and 2 months"},
        // Above the debt from month 1 on: month 0 is not searched.
        {listOf({{0, 1}, {2, 1}, {3, 1}}), "Payback time not found"},
        // The last month does not exceed the debt.
        {listOf({{2, 1}, {0, 1}, {1, 1}}), "Payback time not found"},
        {{}, "Payback time not found"},
    };
    for (const auto& c : cases) EXPECT_EQ(CashFlowTitleLines(c.List, true).value(1), QLatin1String(c.Line));
    EXPECT_EQ(CashFlowTitleLines(cases[0].List, false), (QStringList{"Cash Account", QString()}));
}

TEST_F(CashFlowGraphic, WithoutInvestmentOrWithoutInterestNoPaybackIsFound)
{
    StartWith([](TKVMain& Alt) { BuildPayback(Alt, 3.02, false); });
    TEcoCashFlowGraphicfrm* w = Open(false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Payback(*w), QStringLiteral("Payback time not found")) << "no investment";
    // No interest: the account stays at 900 below the debt of 1000.
    auto* cash = dynamic_cast<TEcoFinanceBaseData*>(EcoNode(*KVMainList().Items(0), "TEcoFinanceBaseForm")->BaseData());
    cash->SetCashAccountPositive(0);
    auto& inv = examples::NewItem<TInvestmentData>(*KVMainList().Items(0), *EcoNode(*KVMainList().Items(0), "TEcoInvestBaseForm"),
                                                   0, "TInvestmentData", QStringLiteral("Plant"));
    inv.Investment().InsertTimeValue(GetExtCondCalc()->CalcStartTime(), 200);
    KVMainList().Items(0)->RootDataRegister().UpdateInternalData(0, 0);
    w = Open(false);
    EXPECT_NEAR(GetEconomyDataCalc()->MCashFlowGraphicList().back().CashAccounts, 0.9, 1e-9);
    EXPECT_EQ(Payback(*w), QStringLiteral("Payback time not found")) << "the account never passes the debt";

    // Two alternatives: no check box, an empty second title line.
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(KVMainList().Count(), 2);
    SetCurrentKVMain(KVMainList().Items(0));
    w = Open(false);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->cxGroupBox2->isVisible());
    EXPECT_FALSE(w->imClose->isVisible());
    EXPECT_EQ(w->TitleLines(), (QStringList{"Cash Account", QString()}));
}

}  // namespace cashflowgraphictest
}  // namespace kx
