// The monthly cash flow, the income statements, balance sheets, operation income and
// key financial figures as the started program prints them: a calculated plant with an
// investment, a loan with a fee, a taxation and key figures in the budget module (two
// alternatives), and a design-module copy. Each report is opened as its tree node and
// ribbon button open it, saved from its preview as PDF and read back with pdftotext;
// the figures are checked against the economy's annual rows and, for the present
// values and rates of return, against Python's own arithmetic on the monthly flows.
// The payment export is read back with Python's csv module (cp1252).
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyFinancingData.h"
#include "ecoforms/EcoCashFlowMonth.h"
#include "ecoforms/EcoKeyNumbers.h"
#include "ecoforms/EcoStatementReports.h"
#include "examples/PlantBuilding.h"
#include "foundation/KXAppContext.h"
#include "platform/rtl/DateUtils.h"
#include "reports/engine/ReportSetupValues.h"
#include "reports/ui/AXPreviewForm.h"
#include "reports/ui/ReportDesignForms.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryFile>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <cmath>

namespace kx {
namespace {

// Builds plants in the started program, prints their economy reports and compares the printed
// figures with the calculation. Print opens a report by its id and passes to SavePreview, which
// turns the newest preview into text; Numbers, Number and KeyFigure then pick figures out of that
// text, and Rows() supplies the expected ones. The tests read Rows() after their first Print. The
// value factor, the export settings and the report set-up are program-wide state, so a test that
// changes them has to put them back before the next report or rely on TearDown.
double StatementPdfNumber(QString S) { return S.remove(QLatin1Char(',')).toDouble(); }

// The numbers after Caption on the first text line that holds the caption (followed by
// two blanks, so that "Revenues" does not take "Revenues ...") and numbers only.
std::vector<double> Numbers(const QString& Text, const QString& Caption, int Skip = 0)
{
    // The blanks between caption and first number are part of the tested text, so the pattern has
    // to allow white space as well as digits, signs, commas and points.
    static const QRegularExpression numbersOnly(QStringLiteral("^[-0-9,.\\s]+$"));
    for (const QString& raw : Text.split(QLatin1Char('\n'))) {
        // pdftotext marks a page break with a form feed, which lands in front of the next page's
        // first line and would keep the caption from standing at the start.
        const QString l = QString(raw).remove(QLatin1Char('\f')).trimmed();
        // The order of the three tests matters: Skip is counted down only for a line that has
        // passed the first two. With Skip = 1 the first matching line is passed over and the
        // second one is taken.
        if (!l.startsWith(Caption + QStringLiteral("  ")) || !numbersOnly.match(l.mid(Caption.size())).hasMatch() ||
            Skip-- > 0)
            continue;
        std::vector<double> v;
        // A rest such as "  1,234   -56" becomes {1234, -56}: the line is cut at blanks and the
        // thousands commas are dropped.
        for (const QString& c : l.mid(Caption.size()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            v.push_back(StatementPdfNumber(c));
        return v;
    }
    return {};
}
// Returns the last number of the line, which is the amount where a row has other columns before
// it. A missing row is reported with the whole text and gives NaN, which also fails a later
// EXPECT_NEAR, so it cannot pass as zero.
double Number(const QString& Text, const QString& Caption, int Skip = 0)
{
    const std::vector<double> v = Numbers(Text, Caption, Skip);
    EXPECT_FALSE(v.empty()) << Caption.toStdString() << "\n" << Text.toStdString();
    return v.empty() ? std::nan("") : v.back();
}
// The value after the ":" of a key-figure line.
double KeyFigure(const QString& Text, const QString& Caption)
{
    // The line break in front and the colon behind pin the whole caption: "Revenues" cannot match
    // in the middle of a longer line. The escape is needed because captions such as "Internal Rate
    // of Return (IRR)" hold brackets.
    const QRegularExpression re(QStringLiteral("\\n\\s*") + QRegularExpression::escape(Caption) +
                                QStringLiteral("\\s+:\\s+(-?[0-9,.]+)"));
    const QRegularExpressionMatch m = re.match(Text);
    EXPECT_TRUE(m.hasMatch()) << Caption.toStdString();
    return m.hasMatch() ? StatementPdfNumber(m.captured(1)) : std::nan("");
}

// Finds the child of node 800 by the class name of its form and returns null if the node or the
// class is not there. The callers dereference the result at once, so the category has to exist in
// the tree; BuildBudgetPlant asks for it after SelectModule. The pointer refers to a node of the
// tree and is not owned.
TKVSubData* EcoCategory(TKVMain& Alt, const char* FormClass)
{
    TKVSubData* eco = Alt.SubDataById(800);
    for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
        if (eco->SubData().Items(i).FormClassName == QLatin1String(FormClass)) return &eco->SubData().Items(i);
    return nullptr;
}

// 5 budget, 1 design.
void SelectModule(TKVMain& Alt, int Code)
{
    TCurrentKVMainGuard guard;
    // GetProjectIDCalc() takes no project, so Alt has to be the current one before its project
    // data is fetched.
    SetCurrentKVMain(&Alt);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    // With Code 1 or 5 exactly one of the four flags ends up set; another code would clear them
    // all.
    pid->SetDesignModuleSelected(Code == 1);
    pid->SetOperationModuleSelected(false);
    pid->SetInvestModuleSelected(false);
    pid->SetBudgetModuleSelected(Code == 5);
    // Comes after the four flags, so that the tree is initialized with the new module choice in
    // place.
    Alt.InitializeDataTree(true);
}

// Percent per year. The same constant goes into the economy base and to the Python script, so both
// sides discount at one rate.
constexpr double kCalcRate = 6;

// The economy base: the currency, the calculation rate, a heat sale that makes the plant
// pay, and five annual key figures.
void AddEconomyBase(TKVMain& Alt)
{
    examples::AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Heat sale"), QStringLiteral("1"), 300, QString());
    auto* base = dynamic_cast<TecoExtCondBaseData*>(Alt.SubDataById(800)->BaseData());
    base->SetCalcRate(kCalcRate);
    base->SetCurrency(QStringLiteral("EUR"));
    base->SetRatiochecked(true);
    struct TRatio {
        const char* Name;
        TShowtype Shown;
        const char* Formula;
        const char* Unit;
    };
    // The tab in a formula stands where a decimal point would: "0\t125" is 0.125 and prints as
    // 12.5 in the percentage row, "12\t34" prints as 12.3. The formula 987654321 yields no value
    // and prints "NA". "Revenues" picks up the year's revenues, and the header row has neither
    // formula nor unit.
    for (const TRatio& r : {TRatio{"Margins", TShowtype::Header, "", ""}, TRatio{"Share", TShowtype::Percentage, "0\t125", ""},
                            TRatio{"Unknown", TShowtype::Number, "987654321", "EUR"},
                            TRatio{"Small", TShowtype::Number, "12\t34", "MWh"},
                            TRatio{"Income", TShowtype::Number, "Revenues", "EUR"}}) {
        TRatioType& ratio = base->Ratios().Add();
        ratio.SetName(QString::fromLatin1(r.Name));
        ratio.SetShownAs(r.Shown);
        ratio.SetFormula(QString::fromLatin1(r.Formula));
        ratio.SetFormulaUnit(QString::fromLatin1(r.Unit));
    }
}

// The plant's two years with the economy a budget needs: an investment of 2 million
// depreciated over 10 years, an annuity loan of 1.5 million at 5 % with a fee, an income
// tax of 22 %, interest on the cash account, and five annual key figures.
void BuildBudgetPlant(TKVMain& Alt)
{
    examples::TDistrictHeatingOptions o;
    // Two years, 2025 and 2026, give the reports two year columns and let a test compare a year
    // with an investment to one without.
    o.Years = 2;
    examples::BuildDistrictHeatingPlant(Alt, o);
    // Has to run before the categories are looked up below, since EcoCategory searches the tree as
    // it stands at that moment.
    SelectModule(Alt, 5);
    const TDateTime start = EncodeDate(examples::dh::Year, 1, 1);
    auto& inv = examples::NewItem<TInvestmentData>(Alt, *EcoCategory(Alt, "TEcoInvestBaseForm"), 0, "TInvestmentData",
                                                   QStringLiteral("Plant"));
    inv.Investment().InsertTimeValue(start, 2000000);
    // Linear over ten years: 2,000,000 / 10 = 200,000 a year, the figure the income statement is
    // checked for.
    inv.SetDepreciationType(dtLinear);
    inv.SetDepreciationPeriodYears(10);
    TKVSubData* financing = EcoCategory(Alt, "TEcoFinanceBaseForm");
    auto& loan = examples::NewItem<TFinancingData>(Alt, *financing, 0, "TFinancingData", QStringLiteral("Bank loan"));
    loan.SetLoanType(ltNominalLoan);
    loan.SetAmortization(atAnnuity);
    // The loan pays 1.5 of the 2 million in the same month as the investment. With financing
    // included the first outlay is thus about 500,000 rather than 2,000,000, which pushes that
    // rate of return far above the one without financing.
    loan.Disbursement().InsertTimeValue(start, 1500000);
    loan.SetLoanPeriodYears(10);
    loan.SetPaymentsprYear(1);
    loan.SetAnnualInterest(5);
    loan.Fee().Add().SetAmount(2500);
    auto* cash = dynamic_cast<TEcoFinanceBaseData*>(financing->BaseData());
    // Both rates are non-zero, so the account bears interest whether its balance is positive or
    // negative and the interest row of the monthly cash flow has something to show.
    cash->SetCashAccountPositive(1);
    cash->SetCashAccountNegative(8);
    auto& tax = examples::NewItem<TTaxationData>(Alt, *EcoCategory(Alt, "TecoTaxationBaseForm"), 0, "TTaxationData",
                                                 QStringLiteral("Income tax"));
    tax.SetTaxPaymentMonth(6);
    // 22 % of the result before tax: 1,000,000 would give 220,000.
    tax.SetTaxFormular(QStringLiteral("ResultBeforeTax*22/100"));
    AddEconomyBase(Alt);
    // Runs last, when the investment, the loan, the tax and the base data are all in the tree.
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

// Fixture for the tests below: it adds printing, reading of the preview and look-ups in the report
// register to the started plant.
class EconomyStatementReports : public test::TStartedPlantTest {
protected:
    EconomyStatementReports() : TStartedPlantTest(QStringLiteral("ecostatements")) {}
    void TearDown() override
    {
        // Tests change these two settings midway, and a failed ASSERT leaves the test body before
        // its own reset. Restoring them here keeps a thousands factor or a file destination from
        // reaching the next test. The base class is torn down after that.
        EcoReportState().ValueFactor = 1;
        ExportConfig().DataDestination = ddClipboard;
        TStartedPlantTest::TearDown();
    }

    // The report opened as its node opens it, its preview saved as PDF; the text by
    // pdftotext -layout. The preview stays open (Preview()).
    QString Print(int32_t Id, const QString& Name, int32_t Year = 0)
    {
        // Older previews are closed first because SavePreview takes the last one in the list; a
        // preview left open could be mistaken for the new report.
        for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
        test::ProcessEventsFor(20);
        // The meaning of Year depends on the report. For the income statement and the monthly cash
        // flow 0 is 2025 and 1 is 2026; for the balance sheet 0 is the opening sheet, 1 the end of
        // 2025 and 2 the end of 2026. The summaries are printed with the default.
        EXPECT_EQ(OpenReportByID(Id, Year), TShowReportOutcome::ShowReport) << Id;
        return SavePreview(Name);
    }
    // Works on the newest preview, however it was opened, so the tests also use it after a ribbon
    // button or the design dialog. Without a preview it records a failure and returns an empty
    // text.
    QString SavePreview(const QString& Name)
    {
        const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
        EXPECT_FALSE(previews.empty()) << Name.toStdString();
        if (previews.empty()) return {};
        const QString pdf = FDir + "/" + Name + ".pdf";
        // Some tests print twice under one name. With the old file gone, the size check below
        // proves that this save wrote the file.
        QFile::remove(pdf);
        // The answers are set up before the trigger, because the dialogs are modal and the trigger
        // does not return until they are closed. The save dialog comes first, the one closed with
        // "Ok" second.
        test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
        previews.back()->actnFile_Save->trigger();
        EXPECT_GT(QFileInfo(pdf).size(), 500) << Name.toStdString();
        if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
            // QFile::copy does not overwrite, so a copy kept from an earlier run has to go first.
            QFile::remove(keep + "/" + Name + ".pdf");
            QFile::copy(pdf, keep + "/" + Name + ".pdf");
        }
        // "-layout" keeps the columns of a row on one line with wide gaps, which the two-blank
        // rule in Numbers depends on. The final "-" sends the text to standard output.
        return QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    }
    // The newest open preview, or null when there is none. The window belongs to the program, and
    // the pointer is of no use once Print has closed it.
    TAXPreviewForm* Preview()
    {
        const std::vector<TAXPreviewForm*> p = OpenReportPreviews();
        return p.empty() ? nullptr : p.back();
    }
    // The preview's "Copy as Data" text, rows by line, cells by tab.
    QStringList CopiedRows()
    {
        TAXPreviewForm* p = Preview();
        EXPECT_NE(p, nullptr);
        if (!p) return {};
        p->EditCopyAsData->trigger();
        // Accepts both kinds of line end, so rows compare equal on either platform.
        QStringList rows = QGuiApplication::clipboard()->text().split(QRegularExpression(QStringLiteral("\r?\n")));
        // Empty cells at the end of a row are dropped so that whole rows can be compared. Empty
        // cells at the start stay, as in "\t\t2025\t2026", because they show which column a value
        // stands in.
        for (QString& r : rows)
            while (r.endsWith(QLatin1Char('\t'))) r.chop(1);
        return rows;
    }
    // Returned by value, so a test holds a copy that later reports cannot change. Row 0 is the
    // opening state, row 1 is 2025 and row 2 is 2026.
    static TRepAnnual Rows() { return GetEconomyDataCalc()->RepAnnual(); }
    // Finds the report by its form's class name and asks the register's own callback whether it is
    // shown for the present module. An unknown name counts as a failure; otherwise a misspelt
    // class would pass an EXPECT_FALSE(Shown(...)) unnoticed.
    bool Shown(const char* Class)
    {
        const TRepFormDataRegister& reg = RepFormDataRegister();
        for (int32_t i = 0; i < reg.Count(); ++i)
            if (reg.Entry(i).FormClassName == QLatin1String(Class)) return reg.Entry(i).IsVisibleCb();
        ADD_FAILURE() << Class;
        return false;
    }
};

// --- budget module ----------------------------------------------------------------------------

TEST_F(EconomyStatementReports, BudgetStatementsAndSheetsCarryTheAnnualRows)
{
    StartWith(BuildBudgetPlant);
    for (const char* c : {"TEconomyCashFlowMonthfrm", "TecoInvestmentKeynumbers", "TEcoIncomeStatfrm",
                          "TEcoIncomeStatementSummaryFrm", "TecoBalanceSheetAnnual", "TecoBalanceSheetSummaryfrm"})
        EXPECT_TRUE(Shown(c)) << c;
    // Operation income belongs to the design module; the design test below expects the reverse of
    // this list for the statements and the sheets.
    EXPECT_FALSE(Shown("TEcoOperationIncomeform"));

    const QString second = Print(10060, QStringLiteral("income1"), 1);
    const TRepAnnual rows = Rows();
    // Stops the test here if the second year is missing, since rows[2] is read from now on.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_TRUE(second.contains(QLatin1String("Income Statement from January 1, 2026 to December 31, 2026"))) << second.toStdString();
    EXPECT_NEAR(Number(second, "Total Revenues"), rows[2].Revenues, 1);
    EXPECT_NEAR(Number(second, "Total Operating Expenditures"), rows[2].OperationExpeditures, 1);
    EXPECT_NEAR(Number(second, "Total Depreciations"), 200000, 1);
    EXPECT_NEAR(Number(second, "Result Of The Year (before tax)"), rows[2].IncomeStatementBT, 1);
    // The tax is held as a positive cost, so it is taken off the result. The caption is the start
    // of the "(before tax)" caption too; the two blanks that Numbers asks for keep the two lines
    // apart.
    EXPECT_NEAR(Number(second, "Result Of The Year"), rows[2].IncomeStatementBT - rows[2].TaxAnnual, 1);
    // With no tax the results before and after it would be equal, and the two checks above could
    // not tell a mixed-up row.
    EXPECT_NE(rows[2].TaxAnnual, 0);
    EXPECT_TRUE(second.contains(QLatin1String("Total Financial Expenditures")));
    // "Copy as Data": the printed rows, caption then value.
    const QStringList copied = CopiedRows();
    // The tab at the end of the pattern shuts out the "(before tax)" row. If no row matches,
    // value(0) is an empty string and the comparison below fails instead of reading past the list.
    const QString result = copied.filter(QRegularExpression(QStringLiteral("^Result Of The Year\t"))).value(0);
    EXPECT_NEAR(StatementPdfNumber(result.split(QLatin1Char('\t'), Qt::SkipEmptyParts).value(1)), Number(second, "Result Of The Year"), 0.5)
        << result.toStdString();

    const QString summary = Print(10080, QStringLiteral("incomesummary"));
    EXPECT_TRUE(summary.contains(QRegularExpression(QStringLiteral("2025\\s+2026")))) << summary.toStdString();
    // In millions: the unit line and every value divided by 1,000,000.
    EcoReportState().ValueFactor = 0.000001;
    const QString millions = Print(10080, QStringLiteral("incomemillions"));
    // Set back at once: the single-year statement printed next is compared with the summary that
    // was printed in whole EUR.
    EcoReportState().ValueFactor = 1;
    EXPECT_TRUE(millions.contains(QLatin1String("(All amounts in 1.000.000 EUR)"))) << millions.toStdString();
    // Index 1 is the second year. Values are rounded to whole millions in print, so the expected
    // figure is rounded the same way: 7,600,000 would print as 8.
    EXPECT_EQ(Numbers(millions, "Total Revenues").at(1), std::round(rows[2].Revenues / 1e6));
    // Each year column is that year's statement.
    const QString first = Print(10060, QStringLiteral("income0"), 0);
    for (const char* caption : {"Total Revenues", "Total Depreciations", "Total Financial Expenditures", "Result Of The Year"}) {
        const std::vector<double> years = Numbers(summary, caption);
        ASSERT_EQ(years.size(), 2u) << caption << "\n" << summary.toStdString();
        // Exact equality is right here, because both sides are the same figure after the same
        // rounding in print.
        EXPECT_EQ(years[0], Number(first, caption)) << caption;
        EXPECT_EQ(years[1], Number(second, caption)) << caption;
    }

    // The opening sheet: the calculation start, its cash account and the opening balance.
    const QString opening = Print(10100, QStringLiteral("opening"), 0);
    EXPECT_TRUE(opening.contains(QLatin1String("Balance Sheet as on December 31, 2024"))) << opening.toStdString();
    EXPECT_NEAR(Number(opening, "Total Cash Account"), rows[0].CashAccount, 1);
    for (const char* always : {"Total Other Current Assets", "Total Transferred Result", "Total Short Term Liabilities"})
        EXPECT_TRUE(opening.contains(QLatin1String(always))) << always;
    // Node 2: the end of the second year; the sheet balances.
    const QString end = Print(10100, QStringLiteral("sheet2"), 2);
    EXPECT_TRUE(end.contains(QLatin1String("Balance Sheet as on December 31, 2026"))) << end.toStdString();
    EXPECT_NEAR(Number(end, "Total Cash Account"), rows[2].CashAccount, 1);
    // The transferred result grows by each year's result after tax: opening value plus 2025 plus
    // 2026. Several figures rounded in print meet here, hence the tolerance of 2.
    EXPECT_NEAR(Number(end, "Total Transferred Result"),
                Number(opening, "Total Transferred Result") + rows[1].IncomeStatementBT - rows[1].TaxAnnual +
                    rows[2].IncomeStatementBT - rows[2].TaxAnnual,
                2);
    // "ASSETS" and "LIABILITIES" occur twice, as a title alone on its line and as a total. Number
    // finds the total, since the title has no number after it; the loop below looks for the
    // titles.
    EXPECT_NEAR(Number(end, "ASSETS"), Number(end, "LIABILITIES"), 2) << end.toStdString();
    EXPECT_TRUE(end.contains(QLatin1String("Total Long Term Liabilities")));
    for (const char* title : {"ASSETS", "LIABILITIES"})
        EXPECT_TRUE(end.contains(QRegularExpression(QStringLiteral("\\n\\s*") + QLatin1String(title) + QStringLiteral("\\s*\\n"))))
            << title;

    const QString sheets = Print(10110, QStringLiteral("sheetsummary"));
    EXPECT_TRUE(sheets.contains(QRegularExpression(QStringLiteral("Opening\\s+2025\\s+2026")))) << sheets.toStdString();
    const std::vector<double> cash = Numbers(sheets, "Total Cash Account");
    // Three columns: opening, 2025 and 2026. They line up with rows 0 to 2.
    ASSERT_EQ(cash.size(), 3u) << sheets.toStdString();
    EXPECT_NEAR(cash[2], rows[2].CashAccount, 1);
    // The middle column has to agree with the single sheet for the end of 2025. Printing that
    // sheet closes the summary's preview, but its text has been read already.
    EXPECT_NEAR(cash[1], Number(Print(10100, QStringLiteral("sheet1"), 1), "Total Cash Account"), 1);

    // The reports ribbon opens each of them (a year's entry where the report has one).
    FForm->UpdateRibbonReports();
    const struct {
        const char* Button;
        const char* Title;
        bool Years;
    } buttons[] = {{"bbtIncomeStatement", "Income Statement from January 1, 2026", true},
                   {"bbtIncomeStatementSummary", "Income Statement, summary", false},
                   {"bbtBalanceSheet", "Balance Sheet as on December 31, 2026", true},
                   {"bbtBalanceSheetSummary", "Balance Sheet, summary", false},
                   {"bbtCashMonthly", "Cash flow, monthly", true},
                   {"bbtKeyFigures", "Key financial figures", false}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.Button);
        // No preview may be left over from the previous button; otherwise the check that one is
        // open would pass even if this button did nothing.
        for (TAXPreviewForm* f : OpenReportPreviews()) f->close();
        test::ProcessEventsFor(20);
        QAction* a = FForm->Ribbon()->Action(QLatin1String(b.Button));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled());
        if (b.Years) {
            ASSERT_NE(a->menu<QMenu*>(), nullptr);
            // The last menu entry is the latest year, which is why the expected titles name 2026.
            a->menu<QMenu*>()->actions().back()->trigger();
        } else {
            a->trigger();
        }
        test::ProcessEventsFor(20);
        ASSERT_FALSE(OpenReportPreviews().empty());
        // The window title is tried first. Only if it lacks the wanted text is the preview saved
        // and the page itself searched, which is slower but finds titles that name a period.
        EXPECT_TRUE(Preview()->windowTitle().contains(QLatin1String(b.Title)) ||
                    SavePreview(QString::fromLatin1(b.Button)).contains(QLatin1String(b.Title)))
            << Preview()->windowTitle().toStdString();
    }
}

TEST_F(EconomyStatementReports, MonthlyCashFlowEndsAtTheAnnualCashAccount)
{
    StartWith(BuildBudgetPlant);
    const QString first = Print(10000, QStringLiteral("cashmonthly"));
    const TRepAnnual rows = Rows();
    EXPECT_TRUE(first.contains(QLatin1String("Cash flow, monthly"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Calculated Period:\\s+01/2025 - 12/2025")))) << first.toStdString();
    // The headings stand above their values: "Total" right-aligned over the total column.
    const QStringList lines = first.split(QLatin1Char('\n'));
    const QString heading = lines.filter(QRegularExpression(QStringLiteral("Total\\s+Jan\\s+Feb\\s+Mar"))).value(0);
    const QString netLine = lines.filter(QRegularExpression(QStringLiteral("^\\s*Net Cash from Operation"))).value(0);
    ASSERT_FALSE(heading.isEmpty() || netLine.isEmpty()) << first.toStdString();
    // Takes the first number after the caption, which is the total column, and its position in the
    // line.
    const QRegularExpressionMatch firstValue = QRegularExpression(QStringLiteral("Operation\\s+(-?[0-9,]+)")).match(netLine);
    ASSERT_TRUE(firstValue.hasMatch());
    // Compares right edges. "Total" has five letters, so its index plus 5 is the column just
    // behind it; capturedEnd is the column just behind the number. A heading that starts at 40
    // ends at 45, and a number ending between 42 and 48 passes.
    EXPECT_LE(std::abs(int(heading.indexOf(QLatin1String("Total")) + 5 - firstValue.capturedEnd(1))), 3)
        << heading.toStdString() << "\n" << netLine.toStdString();
    // Total column first, then the twelve months.
    const std::vector<double> net = Numbers(first, "Net Cash from Operation");
    ASSERT_EQ(net.size(), 13u) << first.toStdString();
    // The first column is the year's sum and has to equal revenues less operating expenditures of
    // 2025.
    EXPECT_NEAR(net[0], rows[1].Revenues - rows[1].OperationExpeditures, 2);
    const std::vector<double> account = Numbers(first, "Cash Account");
    ASSERT_EQ(account.size(), 13u);
    // The total column of the cash account is December's, not a sum; it is the year's end.
    EXPECT_EQ(account[0], account[12]);
    EXPECT_NEAR(account[12], rows[1].CashAccount, 2);
    for (const char* row : {"Total Investments", "Total Cash From Long Term ...", "Total Debt service",
                            "Total Interest on Cash Account", "Cash Surplus"})
        EXPECT_TRUE(first.contains(QLatin1String(row))) << row;
    // Month by month: the cash account is the previous one plus the surplus.
    const std::vector<double> surplus = Numbers(first, "Cash Surplus");
    ASSERT_EQ(surplus.size(), 13u);
    // Index 0 is the total and index 1 is January, whose previous balance is the opening one and
    // not in this table, so the chain starts with February. Three rounded figures meet in each
    // step, hence the tolerance of 2.
    for (size_t m = 2; m <= 12; ++m) EXPECT_NEAR(account[m], account[m - 1] + surplus[m], 2) << m;
    // The page for a look (KX_TEST_ACTUAL_DIR keeps it).
    test::RunTool(QStringLiteral("pdftoppm"), {"-png", "-r", "60", "-f", "1", "-l", "1", FDir + "/cashmonthly.pdf", FDir + "/cashmonthly"});
    // pdftoppm adds the page number to the name it is given, so page 1 becomes cashmonthly-1.png.
    EXPECT_GT(QFileInfo(FDir + "/cashmonthly-1.png").size(), 1000);
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        QFile::remove(keep + "/cashmonthly-1.png");
        QFile::copy(FDir + "/cashmonthly-1.png", keep + "/cashmonthly-1.png");
    }
    // The second year has no investment: its item line stays, its total row goes.
    const QString second = Print(10000, QStringLiteral("cashmonthly2"), 1);
    // Year 1 is 2026. The row named Plant must still be listed, with 0 as its total.
    EXPECT_TRUE(second.contains(QRegularExpression(QStringLiteral("Investments\\s*\\n\\s*Plant\\s+0\\s")))) << second.toStdString();
    EXPECT_FALSE(second.contains(QLatin1String("Total Investments")));
    // Index 12 is December. at() throws when the row was not found, so a missing row ends the test
    // with an error instead of reading beyond the vector.
    EXPECT_NEAR(Numbers(second, "Cash Account").at(12), rows[2].CashAccount, 2);
    // Back to the first year, because the thousands below are compared with account[], which holds
    // the figures of 2025.
    ASSERT_NE(Print(10000, QStringLiteral("cashmonthly"), 0), QString());
    // Thousands through the preview's design dialog: every value divided by 1000.
    TAXPreviewForm* p = Preview();
    ASSERT_NE(p, nullptr);
    // The handler is set up before the dialog is opened. An ASSERT inside it leaves just the
    // lambda, not the test, so the check on the printed thousands remains the final word.
    test::DriveModal([](QWidget* w) {
        auto* d = qobject_cast<TecoPrintDesignfrm*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Report design"));
        // The cash flow has no options of its own, so this group stays hidden; for the key figures
        // the same group must be visible.
        EXPECT_FALSE(d->gbShowReportSpecific->isVisible());
        // Button 1 stands for thousands. The choice reaches the report through the program-wide
        // value factor, which TearDown sets back to 1.
        d->CurrencyFractionItems->button(1)->setChecked(true);
        d->OkBtn->click();
    });
    p->actnFile_EcoDesign->trigger();
    test::ProcessEventsFor(50);
    const QString thousands = SavePreview(QStringLiteral("cashmonthly1000"));
    EXPECT_TRUE(thousands.contains(QLatin1String("(All amounts in 1000 EUR)"))) << thousands.toStdString();
    // December's balance from the first print, divided by 1000 and rounded; the 1 allows for
    // account[12] being a rounded figure itself.
    EXPECT_NEAR(Numbers(thousands, "Cash Account").at(12), std::round(account[12] / 1000), 1);
}

// Present values and rates of return by Python's arithmetic on the economy's monthly flows.
TEST_F(EconomyStatementReports, KeyFiguresAgreeWithPythonsPresentValuesAndRates)
{
    StartWith(BuildBudgetPlant);
    const QString text = Print(10040, QStringLiteral("keyfigures"));
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // The six monthly arrays, a line each.
    QString flows;
    // The order must match the line in the script that unpacks the rows: revenues, operation,
    // investments, taxes, debt service, disbursements. Swapping two of them here would discount
    // them at the wrong end of the month without an error.
    for (const std::vector<double>* a : {&eco->MRevenuesPayments(), &eco->MOperExpPayments(), &eco->MInvestments(),
                                         &eco->MTaxations(), &eco->MFinDeptServices(), &eco->MFinDisbursements()}) {
        QStringList l;
        // Seventeen significant digits bring a double back unchanged, so Python reckons with the
        // very values the program holds.
        for (double v : *a) l << QString::number(v, 'g', 17);
        flows += l.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    const QString data = FDir + "/flows.txt";
    QFile f(data);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(flows.toUtf8());
    // Closed before Python starts, so that the buffered text is on disk when the script reads it.
    f.close();
    // pv discounts flows of month t by t + 1 months if they fall at the month's end (revenues,
    // operation, debt service) and by t months if they fall at its start (investments, taxes,
    // disbursements). The yearly rate becomes a monthly one by the twelfth root: 6 % gives about
    // 0.487 %. irr halves the range from -99 % to 100 % 200 times; if the present value has the
    // same sign at both ends it returns plus or minus infinity instead.
    const QString py = QStringLiteral(R"(
import sys
rows = [[float(x) for x in l.split(',')] for l in open(sys.argv[1]).read().split('\n') if l]
rev, oper, inv, tax, debt, disb = rows
r = float(sys.argv[2])
def pv(rate, end, start):
    s = 0.0
    for a in end:
        s += sum(v / (1 + rate) ** (t + 1) for t, v in enumerate(a))
    for a in start:
        s += sum(v / (1 + rate) ** t for t, v in enumerate(a))
    return s
m = (1 + r / 100) ** (1 / 12) - 1
print(pv(m, [rev], []), pv(m, [oper], []), pv(m, [], [inv]), pv(m, [debt], [disb]), pv(m, [], [tax]),
      pv(m, [rev, oper, debt], [inv, tax, disb]))
def irr(end, start):
    f = lambda x: pv((1 + x) ** (1 / 12) - 1, end, start)
    lo, hi = -0.99, 1.0
    if f(lo) > 0 and f(hi) > 0: return float('inf')
    if f(lo) < 0 and f(hi) < 0: return float('-inf')
    for _ in range(200):
        mid = (lo + hi) / 2
        if f(lo) * f(mid) <= 0: hi = mid
        else: lo = mid
    return lo * 100
print(irr([rev, oper, debt], [inv, tax, disb]), irr([rev, oper], [inv]))
)");
    const QStringList out = QString::fromUtf8(test::RunTool(QStringLiteral("python3"), {"-c", py, data, QString::number(kCalcRate)}))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line of present values and one of rates. A script that failed would print fewer, and the
    // test stops before it indexes them.
    ASSERT_EQ(out.size(), 2) << out.join('\n').toStdString();
    std::vector<double> pv, irr;
    for (const QString& s : out[0].split(QLatin1Char(' '))) pv.push_back(s.toDouble());
    for (const QString& s : out[1].split(QLatin1Char(' '))) irr.push_back(s.toDouble());
    ASSERT_EQ(pv.size(), 6u);
    ASSERT_EQ(irr.size(), 2u);
    // Outgoing flows carry a minus sign in the arrays, but the report prints expenditures and
    // investments as positive amounts, so pv[1] and pv[2] are negated in their own rows. The
    // totals add the signed values as they are.
    const struct {
        const char* Caption;
        double Expected;
    } npv[] = {{"Revenues", pv[0]},
               {"Operating Expenditures", -pv[1]},
               {"Operational payments in total", pv[0] + pv[1]},
               {"Investments", -pv[2]},
               {"Operational payments and investments in total", pv[0] + pv[1] + pv[2]},
               {"Financing", pv[3]},
               {"Tax payments", pv[4]},
               {"All payments in total", pv[5]}};
    for (const auto& l : npv) {
        SCOPED_TRACE(l.Caption);
        EXPECT_NEAR(KeyFigure(text, l.Caption), l.Expected, 1) << text.toStdString();
    }
    // The printed rate is kCalcRate with one decimal; a change of the constant has to be followed
    // here.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\(at a nominal rate of:\\s+6\\.0% p\\.a\\.\\)")))) << text.toStdString();
    // The search's step is 0.01 %: the true rate lies less than one step above the print;
    // a present value that stays positive up to 100 % prints "> 100 %".
    const char* const irrCaptions[] = {
        "Internal Rate of Return (IRR) of the green field project, including all Payments",
        "Internal Rate of Return (IRR) of the green field project, including operational payments and investments"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(irrCaptions[i]);
        if (std::isinf(irr[i])) {
            EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(QLatin1String(irrCaptions[i])) +
                                                         (irr[i] > 0 ? QStringLiteral("\\s+:\\s+> 100 %")
                                                                     : QStringLiteral("\\s+:\\s+< -100 %")))))
                << text.toStdString();
            continue;
        }
        const double printed = KeyFigure(text, QLatin1String(irrCaptions[i]));
        // The print may not exceed the true rate, and the true rate must lie within one step above
        // it: 8.537 has to print as 8.53. The small additions absorb rounding in both
        // calculations.
        EXPECT_LE(printed, irr[i] + 1e-6);
        EXPECT_GT(printed + 0.0100001, irr[i]);
    }
    // One of the two is an ordinary rate (the loan lifts the other above 100 %).
    EXPECT_TRUE(std::isfinite(irr[0]) || std::isfinite(irr[1]));
    // The reference's warning has seven lines.
    EXPECT_TRUE(text.contains(QLatin1String("WARNING: The IRR and NPV shown in this report relates only to this alternative")));
    // This sentence belongs to the longer warning of a further alternative, which the end of this
    // test looks for.
    EXPECT_FALSE(text.contains(QLatin1String("It is thus equal to the sum")));
    // The annual key figures with their year heading: a header, 12.5 %, "NA", one
    // decimal up to 100 and none above, the revenues of each year.
    EXPECT_TRUE(text.contains(QLatin1String("Annual Key Figures")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\n\\s+2025\\s+2026\\s*\n")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Share\\s+\\[%\\]\\s+12\\.5\\s+12\\.5"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Unknown\\s+\\[EUR\\]\\s+NA\\s+NA"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Small\\s+\\[MWh\\]\\s+12\\.3\\s+12\\.3"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\n\\s+Margins\\s*\n"))));
    const TRepAnnual rows = Rows();
    const QRegularExpressionMatch income =
        QRegularExpression(QStringLiteral("Income\\s+\\[EUR\\]\\s+([0-9,]+)\\s+([0-9,]+)")).match(text);
    // Both year columns must be there before the captured texts are turned into numbers.
    ASSERT_TRUE(income.hasMatch()) << text.toStdString();
    EXPECT_NEAR(StatementPdfNumber(income.captured(1)), rows[1].Revenues, 1);
    EXPECT_NEAR(StatementPdfNumber(income.captured(2)), rows[2].Revenues, 1);
    // "Copy as Data" holds the same rows.
    const QStringList copied = CopiedRows();
    // The unit has its own cell in the copied rows, and the figures are the printed ones, not
    // values with more decimals.
    EXPECT_TRUE(copied.contains(QStringLiteral("Share\t[%]\t12.5\t12.5"))) << copied.join('\n').toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("\t\t2025\t2026"))) << copied.join('\n').toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("Unknown\t[EUR]\tNA\tNA")));

    // The design dialog: Cancel changes nothing; without the warning and in thousands.
    TAXPreviewForm* p = Preview();
    ASSERT_NE(p, nullptr);
    test::DriveModal([](QWidget* w) {
        auto* d = qobject_cast<TecoPrintDesignfrm*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->gbShowReportSpecific->isVisible());
        // The three boxes start ticked. They are unticked here and another currency fraction is
        // chosen, so that Cancel has something to discard.
        for (QCheckBox* c : d->cbgrNPVItems) {
            EXPECT_TRUE(c->isChecked());
            c->setChecked(false);
        }
        d->CurrencyFractionItems->button(2)->setChecked(true);
        test::ClickButton(w, QStringLiteral("Cancel"));
    });
    p->actnFile_EcoDesign->trigger();
    test::ProcessEventsFor(50);
    // The same window is still the newest one: Cancel must not have made a new preview.
    EXPECT_EQ(Preview(), p);
    EXPECT_TRUE(ReportSetupConfig().ShowNPVFlag && ReportSetupConfig().ShowIRRFlag && ReportSetupConfig().ShowNPV_IRRWarningFlag);
    EXPECT_EQ(EcoReportState().ValueFactor, 1);
    test::DriveModal([](QWidget* w) {
        auto* d = qobject_cast<TecoPrintDesignfrm*>(w);
        ASSERT_NE(d, nullptr);
        // Box 2 is the warning. The net present values stay ticked and are looked for below.
        d->cbgrNPVItems[2]->setChecked(false);
        d->CurrencyFractionItems->button(1)->setChecked(true);
        d->OkBtn->click();
    });
    p->actnFile_EcoDesign->trigger();
    test::ProcessEventsFor(50);
    const QString thousands = SavePreview(QStringLiteral("keyfigures1000"));
    EXPECT_FALSE(thousands.contains(QLatin1String("WARNING")));
    EXPECT_TRUE(thousands.contains(QLatin1String("Net Present Value of")));
    EXPECT_TRUE(thousands.contains(QLatin1String("(1000 EUR)"))) << thousands.toStdString();
    // The present value is divided by 1000 before it is rounded, as in the print: 1,234,567
    // becomes 1,235.
    EXPECT_NEAR(KeyFigure(thousands, "All payments in total"), std::round(pv[5] / 1000), 1);
    // Only the warning left: the whole first block goes.
    ReportSetupConfig().ShowNPVFlag = ReportSetupConfig().ShowIRRFlag = false;
    // The flag is on, yet no warning is expected: it is a note to the present values and rates and
    // goes with them.
    ReportSetupConfig().ShowNPV_IRRWarningFlag = true;
    const QString onlyWarning = Print(10040, QStringLiteral("keyfiguresonlywarning"));
    EXPECT_FALSE(onlyWarning.contains(QLatin1String("WARNING")));
    EXPECT_FALSE(onlyWarning.contains(QLatin1String("Key investment figures")));
    EXPECT_TRUE(onlyWarning.contains(QLatin1String("Annual Key Figures")));
    // The flags cleared above would also suppress the longer warning that the next report is
    // checked for.
    TReportSetupConfig::Construct();

    // Another alternative: nine warning lines and its name in the title.
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    // Lets the work queued by the button finish before the alternatives are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(KVMainList().Count(), 2);
    // Print names no alternative, so the new one has to be made current to be reported on.
    SetCurrentKVMain(KVMainList().Items(1));
    const QString other = Print(10040, QStringLiteral("keyfigures2"));
    EXPECT_TRUE(other.contains(QLatin1String("It is thus equal to the sum of the NPV of the reference and the relative NPV")))
        << other.toStdString();
    EXPECT_TRUE(other.contains(QLatin1String("Key financial figures, ") + KVMainList().Items(1)->GetAltName()));
}

// --- design module ----------------------------------------------------------------------------

TEST_F(EconomyStatementReports, DesignModuleShowsOperationIncomeAndOnlyTheKeyFigureTable)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) {
        examples::TDistrictHeatingOptions o;
        o.Years = 2;
        examples::BuildDistrictHeatingPlant(Alt, o);
        // The module is chosen before the economy base is added and the data is updated, so the
        // later steps meet the design tree.
        SelectModule(Alt, 1);
        AddEconomyBase(Alt);
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    EXPECT_TRUE(Shown("TEcoOperationIncomeform"));
    EXPECT_TRUE(Shown("TEconomyCashFlowMonthfrm"));
    for (const char* c : {"TEcoIncomeStatfrm", "TEcoIncomeStatementSummaryFrm", "TecoBalanceSheetAnnual", "TecoBalanceSheetSummaryfrm"})
        EXPECT_FALSE(Shown(c)) << c;

    const QString income = Print(10030, QStringLiteral("operationincome"));
    const TRepAnnual rows = Rows();
    EXPECT_EQ(Preview()->windowTitle().isEmpty(), false);
    // The form's own title has double blanks between its parts; the page text checked on the next
    // line has single ones.
    EXPECT_EQ(alt.ReportFormByID(10030)->ReportTitle(), QStringLiteral("Operation Income  from  01-01-2025  00:00  to  31-12-2026  23:59"));
    EXPECT_TRUE(income.contains(QLatin1String("Operation Income from 01-01-2025 00:00 to 31-12-2026 23:59")));
    const double revenues = Number(income, "Total Revenues"), oper = Number(income, "Total Operating Expenditures");
    EXPECT_NEAR(revenues, rows[1].Revenues, 1);
    // Expenditures are printed as a positive amount, so the operation income is the difference of
    // the two totals.
    EXPECT_NEAR(Number(income, "Operation Income"), revenues - oper, 1);
    // The power sale is priced by the spot series: its price is an average, noted below.
    EXPECT_TRUE(income.contains(QLatin1String("* Average price")));
    TAXPreviewForm* p = Preview();
    ASSERT_NE(p, nullptr);
    test::DriveModal([](QWidget* w) {
        auto* d = qobject_cast<TecoPrintDesignfrm*>(w);
        ASSERT_NE(d, nullptr);
        d->CurrencyFractionItems->button(1)->setChecked(true);
        d->OkBtn->click();
    });
    p->actnFile_EcoDesign->trigger();
    test::ProcessEventsFor(50);
    const QString thousands = SavePreview(QStringLiteral("operationincome1000"));
    EXPECT_NEAR(Number(thousands, "Operation Income"), std::round((rows[1].Revenues - rows[1].OperationExpeditures) / 1000), 1)
        << thousands.toStdString();
    // Back to whole EUR, because the cash flow below is compared with unscaled annual rows.
    EcoReportState().ValueFactor = 1;

    // The monthly cash flow: operation and the cash account only.
    const QString cash = Print(10000, QStringLiteral("designcash"));
    EXPECT_TRUE(cash.contains(QLatin1String("Net Cash from Operation")));
    for (const char* absent : {"Investments", "Debt service", "Interest on Cash Account", "Cash Surplus", "Tax payments"})
        EXPECT_FALSE(cash.contains(QLatin1String(absent))) << absent;
    const std::vector<double> net = Numbers(cash, "Net Cash from Operation"), account = Numbers(cash, "Cash Account");
    ASSERT_EQ(account.size(), 13u) << cash.toStdString();
    EXPECT_NEAR(account[12], rows[1].CashAccount, 2);
    // There is no surplus row to add up here, so the year is checked as a whole: opening balance
    // plus the year's net cash gives December's balance.
    EXPECT_NEAR(account[12], rows[0].CashAccount + net[0], 2);

    // The key figures: the design module figures no investment, only the annual table;
    // OK in the design dialog clears the three blocks too.
    const QString key = Print(10040, QStringLiteral("designkey"));
    for (const char* absent : {"WARNING", "Net Present Value of", "Internal Rate of Return"})
        EXPECT_FALSE(key.contains(QLatin1String(absent))) << absent;
    EXPECT_TRUE(key.contains(QLatin1String("Annual Key Figures")));
    // Starts the flags afresh, so that finding them off after OK is the dialog's doing and not
    // left over from the report above.
    TReportSetupConfig::Construct();
    test::DriveModal([](QWidget* w) {
        auto* d = qobject_cast<TecoPrintDesignfrm*>(w);
        ASSERT_NE(d, nullptr);
        d->OkBtn->click();
    });
    Preview()->actnFile_EcoDesign->trigger();
    test::ProcessEventsFor(50);
    EXPECT_FALSE(ReportSetupConfig().ShowNPVFlag || ReportSetupConfig().ShowIRRFlag || ReportSetupConfig().ShowNPV_IRRWarningFlag);
    // TearDown does not touch the report set-up, so the test leaves it fresh for the next one
    // itself.
    TReportSetupConfig::Construct();
}

// --- the payment export -----------------------------------------------------------------------

TEST_F(EconomyStatementReports, PaymentExportAtEveryResolutionReadBackByPythonsCsv)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) {
        examples::BuildDistrictHeatingPlant(Alt, examples::TDistrictHeatingOptions{});
        // A name beyond ASCII: the file is written in CP1252.
        examples::AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("W\u00e4rme bonus"),
                             QStringLiteral("Output(") + examples::dh::Chp + QStringLiteral(";Electricity)"), 2, QString());
        // CP1252 has a code for the euro sign and Latin-1 has none, so reading it back tells the
        // two encodings apart.
        dynamic_cast<TecoExtCondBaseData*>(Alt.SubDataById(800)->BaseData())->SetCurrency(QStringLiteral("\u20ac"));
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    // The first line of the export is the name of the current file, without its folder.
    KXAppContext().SetCurrentFile(FDir + QStringLiteral("/plant.kxpx"));
    // The main window's "Export Economy": the export set-up (hours, clipboard), the
    // calculation, then the export on the clipboard.
    QGuiApplication::clipboard()->clear();
    test::DriveModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Export economy setup")) << w->metaObject()->className();
        auto* hour = w->findChild<QRadioButton*>(QStringLiteral("rbHour"));
        auto* clipboard = w->findChild<QRadioButton*>(QStringLiteral("rgDestination0"));
        ASSERT_TRUE(hour && clipboard);
        // Clicks instead of setChecked, so the dialog reacts as it does to a user.
        hour->click();
        clipboard->click();
        test::ClickButton(w, QStringLiteral("OK"));
    });
    FForm->Ribbon()->Action(QStringLiteral("acExportEconomy"))->trigger();
    test::ProcessEventsFor(50);
    const QStringList hours = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // Six heading lines and one line for each hour of a year of 365 days: 365 * 24 = 8760.
    ASSERT_EQ(hours.size(), 6 + 8760) << hours.mid(0, 8).join('\n').toStdString();
    // One alternative: the file name alone.
    EXPECT_EQ(hours[0], QStringLiteral("plant.kxpx"));
    EXPECT_TRUE(hours[1].startsWith(QStringLiteral("Export economy\t")));
    EXPECT_TRUE(hours[2].isEmpty());
    // The example is in Danish time: the rows stand in its standard time all year.
    EXPECT_TRUE(hours[3].startsWith(QStringLiteral("Start (standard time, UTC+01:00)\tEnd (standard time, UTC+01:00)"
                                                   "\tRevenues\t")))
        << hours[3].toStdString();
    EXPECT_TRUE(hours[3].endsWith(QStringLiteral("\tOperation Income")));
    EXPECT_TRUE(hours[4].startsWith(QStringLiteral("\t\tTotal Revenues\t")));
    EXPECT_TRUE(hours[4].contains(QStringLiteral("\tTotal Operating Expenditures\t")));
    EXPECT_TRUE(hours[4].endsWith(QStringLiteral("\tTotal Operation Income")));
    EXPECT_TRUE(hours[5].endsWith(QStringLiteral("\t\u20ac")));
    // A TDateTime counts in days, so an hour is 1.0 / 24. The first row runs from midnight on
    // January 1 to one o'clock.
    EXPECT_TRUE(hours[6].startsWith(DateTimeToStr(EncodeDate(examples::dh::Year, 1, 1)) + QLatin1Char('\t') +
                                    DateTimeToStr(EncodeDate(examples::dh::Year, 1, 1) + 1.0 / 24) + QLatin1Char('\t')))
        << hours[6].toStdString();

    // Every resolution into a file with ";" and ",".
    auto* form = dynamic_cast<TEconomyCashFlowMonthfrm*>(alt.ReportFormByID(10000));
    ASSERT_NE(form, nullptr);
    TExportConfig& cfg = ExportConfig();
    cfg.DataDestination = ddFile;
    cfg.DataListSeparator = QLatin1Char(';');
    cfg.DecimalChar = QLatin1Char(',');
    // The expected number of data lines per resolution. The plant's calculation step is an hour,
    // so "step" gives 8760 as well, and quarters of an hour give 4 * 8760 = 35040. The last two
    // have no lines: the export still succeeds and writes the headings.
    const struct {
        TResolution Res;
        const char* Name;
        int Lines;
    } cases[] = {{rYear, "year", 1},     {rQuarterYear, "quarteryear", 4}, {rMonth, "month", 12},  {rDay, "day", 365},
                 {rHour, "hour", 8760},  {rStep, "step", 8760},            {rQuarter, "quarter", 35040},
                 {rTSMonth, "tsmonth", 0}, {rExit, "exit", 0}};
    QStringList files;
    for (const auto& c : cases) {
        cfg.DataResolution = c.Res;
        cfg.ExportFileSaveName = FDir + "/" + c.Name + ".csv";
        files << cfg.ExportFileSaveName;
        EXPECT_TRUE(form->ExportPayments(nullptr)) << c.Name;
    }
    // Per file: the data lines, the sum of the operation income and whether every line's
    // operation income is its revenues total less its expenditures total.
    const QString py = QStringLiteral(R"(
import csv, sys
for name in sys.argv[1:]:
    rows = list(csv.reader(open(name, encoding='cp1252', newline=''), delimiter=';'))
    head, data = rows[:6], rows[6:]
    names = head[4]
    r, o = names.index('Total Revenues'), names.index('Total Operating Expenditures')
    num = lambda s: float(s.replace(',', '.'))
    ok = all(abs(num(d[-1]) - (num(d[r]) - num(d[o]))) < 1e-6 * max(1.0, abs(num(d[-1]))) for d in data)
    bonus = [i for i, n in enumerate(names) if n.endswith('W\u00e4rme bonus')]
    print(len(rows[0]), len(data), repr(sum(num(d[-1]) for d in data)), ok and head[5][-1] == '\u20ac', len(bonus), len(set(len(x) for x in rows[3:])))
)");
    // All files go to one Python run, which prints a line for each in the order given, so line i
    // belongs to cases[i].
    const QStringList out =
        QString::fromUtf8(test::RunTool(QStringLiteral("python3"), QStringList{"-c", py} + files)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), int(std::size(cases))) << out.join('\n').toStdString();
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const auto* rev = dynamic_cast<const TEconomyData*>(eco->RevenuesRoot());
    const auto* oper = dynamic_cast<const TEconomyData*>(eco->OperationRoot());
    double income = 0;
    // The year's operation income from the calculation's own monthly values, January to December.
    // The casts are needed because MIncome() is reached through const pointers; the values are
    // read, not changed.
    for (int32_t m = 0; m < 12; ++m) income += const_cast<TEconomyData*>(rev)->MIncome().GetItem(m) - const_cast<TEconomyData*>(oper)->MIncome().GetItem(m);
    // The tolerance below is a fraction of this sum. With a sum of zero, files full of zeros would
    // pass.
    EXPECT_NE(income, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        // Six fields without blanks inside: cells in the first line, data lines, income, the row
        // check with the currency, columns named for the bonus, and different row widths.
        const QStringList f = out[int(i)].split(' ');
        ASSERT_EQ(f.size(), 6);
        EXPECT_EQ(f[0], QStringLiteral("1"));  // the first line: one cell, no alternative
        EXPECT_EQ(f[1].toInt(), cases[i].Lines);
        // The sum has to be the same at every resolution that has data lines; for the two without
        // any, Python's sum is 0.
        if (cases[i].Lines > 0) {
            EXPECT_NEAR(f[2].toDouble(), income, 1e-6 * std::fabs(income));
        }
        // For a file without data lines Python's all() is true, so there this checks the currency
        // in the heading alone.
        EXPECT_EQ(f[3], QStringLiteral("True"));
        // Found exactly once, and only if the umlaut in the name was written in the encoding
        // Python reads.
        EXPECT_EQ(f[4], QStringLiteral("1"));
        EXPECT_EQ(f[5], QStringLiteral("1"));  // heading and data lines of one width
    }

    // The internal extract: "," and ";" whatever the settings, which stay as they were.
    cfg.DataDestination = ddClipboard;
    // These settings differ on purpose from what the extract uses, its resolution included, so the
    // four checks after the call can show that they were left alone.
    cfg.DataListSeparator = QLatin1Char('\t');
    cfg.DecimalChar = QLatin1Char('.');
    cfg.DataResolution = rMonth;
    IInternalHourlyValues* extract = form;
    QStringList sl;
    extract->ExtractInternalHourlyValues(sl, rDay);
    // 365 day rows although the settings say months: the resolution passed in counts.
    ASSERT_EQ(sl.size(), 6 + 365);
    EXPECT_TRUE(sl[6].startsWith(QStringLiteral("01/01/2025;02/01/2025;"))) << sl[6].toStdString();
    // Decimal commas and no points in the row, although the settings ask for the point.
    EXPECT_TRUE(sl[6].contains(QLatin1Char(',')));
    EXPECT_FALSE(sl[6].contains(QLatin1Char('.')));
    EXPECT_EQ(cfg.DataDestination, ddClipboard);
    EXPECT_EQ(cfg.DataListSeparator, QLatin1Char('\t'));
    EXPECT_EQ(cfg.DecimalChar, QLatin1Char('.'));
    EXPECT_EQ(cfg.DataResolution, rMonth);
    // ... so the user's next export still reaches the clipboard.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(form->ExportPayments(nullptr));
    // Six heading lines and twelve months, as the restored settings demand.
    EXPECT_EQ(QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n")).size(), 6 + 12);

    // A file that cannot be opened for writing, and a folder that does not exist: a
    // message each, and nothing written.
    cfg.DataDestination = ddFile;
    const struct {
        QString File;
        const char* Message;
    } refused[] = {{FDir + "/taken.csv", "The file is either used by another user or it is write protected"},
                   {FDir + "/no/such/folder/x.csv", "could not be written"}};
    QDir(FDir).mkdir(QStringLiteral("taken.csv"));  // a folder of that name: no file can be opened there
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Message);
        cfg.ExportFileSaveName = r.File;
        QString shown;
        // The handler collects the text of the message and closes it. It holds shown by reference
        // and runs while ExportPayments waits for the box, so shown is filled when the call
        // returns.
        test::DriveModal([&shown](QWidget* w) {
            for (const QLabel* l : w->findChildren<QLabel*>()) shown += l->text() + QLatin1Char('\n');
            test::ClickButton(w, QStringLiteral("OK"));
        });
        EXPECT_FALSE(form->ExportPayments(nullptr));
        EXPECT_TRUE(shown.contains(QLatin1String(r.Message))) << shown.toStdString();
        // isFile() is false for a folder, so the folder named taken.csv does not count as a
        // written file.
        EXPECT_FALSE(QFileInfo(r.File).isFile());
    }
}

}  // namespace
}  // namespace kx
