// An income-statement summary of a small economy (heat sales, a plant, a loan with a
// fee) printed to PDF: the rows pdftotext reads back are the rows of the copy table.
#include "economy/EcoPaymentSections.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportSections.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyFinancingData.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportRenderers.h"
#include "tests/economy/EconomyFixture.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

namespace kx::test {
namespace {

// Checks that a printed report carries the same rows as its copy table. BuildEconomy enters the
// data, and SummaryRows builds one list of report rows that feeds both outputs. The copy rows are
// first compared with values worked out by hand; the list is then drawn on a canvas, rendered to a
// PDF file and read back through the pdftotext program. EcoPdfCells reduces both texts to lists of
// cells, so the comparison covers text and order but not positions on the page.
class EcoReportPdf : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        EcoBase->SetCurrency(QStringLiteral("EUR"));
        // The report state is shared between tests, so it is set back to its defaults here before
        // the years are entered, and again in TearDown.
        EcoReportState() = TEcoReportState{};
        EcoReportState().FirstYear = 2024;
        EcoReportState().LastYear = 2027;
    }
    void TearDown() override
    {
        EcoReportState() = TEcoReportState{};
        EconomyFixture::TearDown();
    }
    void BuildEconomy()
    {
        // 36 equal months of 1500 make 18,000 in each of the three report years.
        AddPayment(*Revenues, QStringLiteral("Heat sales"), std::vector<double>(36, 1500));
        TInvestmentData& inv = AddInvestment(QStringLiteral("Plant"));
        inv.Investment().InsertTimeValue(EncodeDate(2024, 1, 1), 12000);
        inv.SetDepreciationType(dtLinear);
        // Linear over four years, 12000 / 4 = 3,000 a year. The period is longer than the three
        // years shown, so each column has the full amount.
        inv.SetDepreciationPeriodYears(4);
        auto& loan = *static_cast<TFinancingData*>(AddChild(*FinanceNode, "TFinancingData", "Bank loan").BaseData());
        loan.Initialize(0);
        loan.SetLoanType(ltNominalLoan);
        loan.SetAmortization(atAnnuity);
        loan.Disbursement().InsertTimeValue(EncodeDate(2024, 1, 1), 10000);
        loan.SetLoanPeriodYears(2);
        loan.SetPaymentsprYear(1);
        // The annuity is 5,454 a year. After the first one 10000 - (5454 - 600) = 5,146 is left,
        // and 6 % of that is the 309 of the second year. The loan ends after two years, so the
        // third shows 0.
        loan.SetAnnualInterest(6);
        loan.Fee().Add().SetAmount(100);
        Eco();
    }
    // The summary's body as a report window builds it.
    TEcoReportList SummaryRows()
    {
        // Must precede the row functions, which take the kind from the state.
        EcoReportState().ReportKind = 3;
        TEcoReportList list;
        AddReportUnitCaption(list);
        AddReportHeaderLine(list);
        // One running sum per year column; it carries the result from section to section.
        std::vector<double> running(3, 0.0), section, cols;
        AddRevenueRows(cols, 0, QStringLiteral("Revenues"), list);
        // Closes a section with its total and takes cols into the running sum with the given sign,
        // so it has to follow directly on the call that filled cols. Revenues count as +1,
        // depreciations and financial expenditures as -1.
        AddValueRow(list, QStringLiteral("Revenues"), false, 1, running, section, cols);
        AddDepreciationRows(cols, list, 0);
        AddValueRow(list, QStringLiteral("Depreciations"), false, -1, running, section, cols);
        bool rows = false;
        AddFinancialExpenditureRows(cols, list, 0, rows);
        AddValueRow(list, QStringLiteral("Financial Expenditures"), false, -1, running, section, cols);
        // The factor 0 adds nothing more: the row prints what has been summed up, for 2024 18,000
        // - 3,000 - 600 = 14,400.
        AddValueRow(list, QStringLiteral("Result"), true, 0, running, section, cols);
        return list;
    }
};

// Splits a line into its non-empty cells, tidied of surplus blanks. A blank as Delim stands for
// laid-out text, where columns are at least two blanks apart and single blanks belong to a label:
// "  Heat sales    18,000" gives "Heat sales" and "18,000". Columns printed just one blank apart
// would merge into one cell.
QStringList EcoPdfCells(const QString& Line, QChar Delim)
{
    QStringList cells;
    const QStringList parts = Delim == QLatin1Char(' ') ? Line.split(QRegularExpression(QStringLiteral("\\s{2,}")))
                                                         : Line.split(Delim);
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) cells << p.simplified();
    return cells;
}

TEST_F(EcoReportPdf, PdfRowsEqualTheCopyTableRows)
{
    BuildEconomy();
    TEcoReportList list = SummaryRows();
    TReportClipBoardData clip;
    clip.delim = QLatin1Char(';');
    // The 3 has to match the kind SummaryRows built the list for.
    AddReportLinesToClipBoard(list, 3, clip);
    // The copy table's rows of the summary, checked by hand: the sales of a year, the
    // plant's linear depreciation, the loan's interest (6 % of 10000, then of what is left
    // after the first annuity) and the result.
    QList<QStringList> copied;
    for (const QString& l : clip.Lines())
        if (QStringList c = EcoPdfCells(l, QLatin1Char(';')); !c.isEmpty()) copied << c;
    const QList<QStringList> expected = {
        {"(All amounts in EUR)"},
        {"2024", "2025", "2026"},
        {"Revenues"},
        {"Heat sales", "18,000", "18,000", "18,000"},
        {"Total Revenues", "18,000", "18,000", "18,000"},
        {"Depreciations"},
        {"Bank loan", "0", "0", "0"},
        {"Depreciations"},
        {"Plant", "3,000", "3,000", "3,000"},
        {"Total Depreciations", "3,000", "3,000", "3,000"},
        {"Financial Expenditures"},
        {", interest and fee's"},
        {"Bank loan", "600", "309", "0"},
        {"Interest on Cash Account", "0", "0", "0"},
        {"Total Financial Expenditures", "600", "309", "0"},
        {"Result", "14,400", "14,691", "15,000"},
    };
    // Fixing the copy table first gives the later comparison a known basis; otherwise two equally
    // wrong outputs would pass.
    EXPECT_EQ(copied, expected);

    TReportCanvas canvas;
    canvas.SetOrientation(TReportOrientation::Landscape);
    canvas.SetMarginLeft(10);
    canvas.SetMarginTop(10);
    canvas.SetMarginRight(10);
    canvas.SetMarginBottom(10);
    canvas.ResetSection();
    TReportFontSpec body;
    body.Name = QStringLiteral("Arial");
    body.Size = 9;
    canvas.SetFont(body);
    canvas.SaveFont(3);
    canvas.SaveFont(5);
    // Orientation, margins and fonts are set before the document begins and the rows are drawn.
    canvas.BeginDocument();
    PrintReportLines(list, canvas);
    const QString pdf = NewTempFolder(QStringLiteral("ecopdf")) + QStringLiteral("/summary.pdf");
    TReportPdfRenderer renderer;
    renderer.Render(canvas.Document(), pdf);
    QProcess p;
    // The layout option keeps the columns apart with runs of blanks, which EcoPdfCells relies on
    // to find the cells. The final "-" sends the text to standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // This is also false when the program cannot be started or needs more than 60 seconds. The
    // test stops then, as there would be no valid exit code or output to read.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> printed;
    // Blank lines yield no cells and are skipped. A form feed between pages counts as white space
    // and is trimmed away too.
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (QStringList c = EcoPdfCells(l, QLatin1Char(' ')); !c.isEmpty()) printed << c;
    EXPECT_EQ(printed, copied);
}

}  // namespace
}  // namespace kx::test
