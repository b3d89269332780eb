// The economy report rows: amount captions, year labels and header lines, value rows
// with their totals, the copy-table rules, and printing a row list on the canvas
// (formats used once, tab layouts, small fonts for many alternatives, bold rows kept
// with the rows after them).
#include "document/KVBaseReportForm.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/NumFormat.h"
#include "tests/economy/EconomyFixture.h"

#include <iterator>
#include <map>

namespace kx::test {
namespace {

// Every test starts from a default report state and leaves one behind, because EcoReportState()
// hands out one object shared by all callers: a report kind or value factor left set would change
// the rows of the next test. The calculation runs once before the state is filled. Clip belongs to
// the fixture object, which gtest builds anew per test, so no copied lines carry over.
class ReportRows : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        EcoBase->SetCurrency(QStringLiteral("EUR"));
        Eco();
        EcoReportState() = TEcoReportState{};
        EcoReportState().FirstYear = 2024;
        EcoReportState().LastYear = 2027;
        Clip.delim = QLatin1Char(';');
    }
    void TearDown() override
    {
        EcoReportState() = TEcoReportState{};
        EconomyFixture::TearDown();
    }
    TReportClipBoardData Clip;
};

// Builds expected cells with the Format routine and no decimals, so 2000.4 is expected as the same
// text as 2000.
QString RowsNum(double V) { return Format(QStringLiteral("%.0n"), {V}); }

TEST_F(ReportRows, AmountCaptionsFollowTheValueFactor)
{
    // The captions must match to the blank: factor 1 gives two blanks before the currency, while
    // 0.5, which is none of the scales with a caption of its own, falls back to the plain currency
    // with one blank.
    struct TCaption {
        double Factor;
        const char* Caption;
        const char* Currency;
    } cases[] = {
        {1, "(All amounts in  EUR)", "EUR"},
        {0.001, "(All amounts in 1000 EUR)", "(1000 EUR)"},
        {0.000001, "(All amounts in 1.000.000 EUR)", "(1.000.000 EUR)"},
        {0.5, "(All amounts in EUR)", "EUR"},
    };
    for (const TCaption& c : cases) {
        EcoReportState().ValueFactor = c.Factor;
        EXPECT_EQ(ReportUnitCaption(), c.Caption) << c.Factor;
        EXPECT_EQ(ScaledCurrencyText(), c.Currency) << c.Factor;
        TEcoReportList list;
        AddReportUnitCaption(list);  // the row and the empty line, whatever the caption
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Line(0).Text, QStringLiteral("\t") + c.Caption);
        ASSERT_TRUE(list.Line(0).Format);
        EXPECT_EQ(list.Line(0).Format->FTabsType, ttNoformat);
        EXPECT_TRUE(list.Line(1).Text.isEmpty());
    }
}

TEST_F(ReportRows, HeaderLinesLabelCalendarAndFiscalYears)
{
    // Kind 6 puts an opening column before the years. The labels stop at 2026 although LastYear is
    // 2027.
    EcoReportState().ReportKind = 6;
    TEcoReportList list;
    AddReportHeaderLine(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Line(0).Text, "\t\t\tOpening\t2024\t2025\t2026");
    EXPECT_TRUE(list.Line(0).Format->FBold);

    // A year that starts in February covers parts of two calendar years, so each label names both:
    // February 2024 to February 2027 makes three years, the first being "2024-2025".
    SetPlanningPeriod(EncodeDate(2024, 2, 1), EncodeDate(2027, 2, 1));
    EcoReportState().StartMonth = 2;
    EcoReportState().ReportKind = 3;
    EXPECT_EQ(ReportHeaderTitles(), (QStringList{"2024-2025", "2025-2026", "2026-2027"}));
    EcoReportState().ReportKind = 0;
    // Plain numbers stand in for the month names, so the expected header depends on no language
    // setting.
    for (int m = 0; m < 12; ++m) EcoReportState().MonthNames[size_t(m)] = QString::number(m + 1);
    EXPECT_EQ(ReportHeaderTitles().join(","), "Total,1,2,3,4,5,6,7,8,9,10,11,12");
    EcoReportState().ReportKind = 2;  // no header line
    TEcoReportList none;
    AddReportHeaderLine(none);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(ReportRows, ValueRowsShowSectionAndRunningTotals)
{
    EcoReportState().ReportKind = 3;
    // The running total carries the result from call to call. In the first column it goes 0 + 1000
    // = 1000, then 1000 - 100 = 900, and the third call adds only zeros and shows the 900.
    // Expenditures are still shown as positive 100: the sign acts on the running total, not on the
    // section's own row.
    std::vector<double> running, section, values{1000, 2000.4, 3000};
    TEcoReportList list;
    AddValueRow(list, "Revenues", false, 1, running, section, values);
    values = {100, 200, 300};
    AddValueRow(list, "Expenditures", false, -1, running, section, values);
    AddValueRow(list, "Operation income", true, 1, running, section, values);
    // Each call adds its row and an empty line, so the rows stand at 0, 2 and 4.
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Line(0).Text,
              "\t\tTotal Revenues\t" + RowsNum(1000) + "\t" + RowsNum(2000.4) + "\t" + RowsNum(3000));
    EXPECT_EQ(list.Line(2).Text, "\t\tTotal Expenditures\t" + RowsNum(100) + "\t" + RowsNum(200) + "\t" + RowsNum(300));
    EXPECT_EQ(list.Line(4).Text,
              "\t\tOperation income\t" + RowsNum(900) + "\t" + RowsNum(1800.4) + "\t" + RowsNum(2700));
    EXPECT_EQ(list.Line(0).Format->FBoxType, btNone);
    EXPECT_EQ(list.Line(4).Format->FBoxType, btTopBottom);
    EXPECT_TRUE(list.Line(5).Text.isEmpty());
    // The input and the section sum come back as zeros of the same length, ready for the next
    // section; a value left in them would be counted twice.
    EXPECT_EQ(values, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(section, (std::vector<double>{0, 0, 0}));

    // Monthly: the year total first; sign 999 shows the last month as the total.
    EcoReportState().ReportKind = 0;
    EcoReportState().ValueFactor = 0.001;
    // Eleven months of 1000 and a last one of 5000 tell the two rules apart: a sum would give
    // 16000, the last month gives 5000. The 999 is still used as a factor, so the total cell is
    // 999 x 5000 x 0.001 = 4995 and the first month 999.
    std::vector<double> r2, s2, months(12, 1000);
    months[11] = 5000;
    TEcoReportList monthly;
    AddValueRow(monthly, "Cash account", true, 999, r2, s2, months);
    const QStringList cells = monthly.Line(0).Text.split('\t');
    // Two leading tabs make two empty cells, then come the title, the total and twelve months: 3 +
    // 13.
    ASSERT_EQ(cells.size(), 3 + 13);
    EXPECT_EQ(cells[3], RowsNum(999 * 5000 * 0.001));
    EXPECT_EQ(cells[4], RowsNum(999 * 1000 * 0.001));

    // Annual kinds: ten layout tabs, then the total; comparisons: no extra tab in front.
    EcoReportState().ReportKind = 4;
    EcoReportState().ValueFactor = 1;
    std::vector<double> r3, s3, v3{10, 20};
    TEcoReportList annual;
    AddValueRow(annual, "Taxes", false, 1, r3, s3, v3);
    EXPECT_EQ(annual.Line(0).Text, "\t\tTotal Taxes\t\t\t\t\t\t\t\t\t\t" + RowsNum(30));
    EcoReportState().ReportKind = 15;
    // The number of columns follows the alternatives in the list, not the length of the values, so
    // the 8 gets no cell.
    std::vector<double> r4, s4, v4{7, 8};
    TEcoReportList compare;
    AddValueRow(compare, "NPV", true, 1, r4, s4, v4);
    EXPECT_EQ(compare.Line(0).Text, "\tNPV\t" + RowsNum(7));  // one alternative
}

TEST_F(ReportRows, CopyTableDropsTheAnnualLayoutCellsAndSplitsTheQuantity)
{
    TEcoReportList list;
    list.Add("\tSales\t\tx\ty\tz\t12.5 MWh/a\t500\t\t\t");
    list.Add("\tFees\t\t\t\t\t\t20\t");
    list.Add("\r");
    // Kind 2 drops the four cells between the name and the quantity and cuts the quantity at its
    // blank into number and unit. An empty quantity still yields two cells, which keeps the 20 of
    // "Fees" in the same column as the 500 of "Sales".
    AddReportLinesToClipBoard(list, 2, Clip);
    EXPECT_EQ(Clip.Lines(), (QStringList{"Sales;12.5;MWh/a;500;;", "Fees;;;20;;", ""}));
    TReportClipBoardData other;
    other.delim = QLatin1Char(';');
    // Any other kind than the annual one keeps its inner cells: here kind 3 leaves x, y and z in
    // place and the quantity in one piece.
    AddReportLinesToClipBoard(list, 3, other);
    EXPECT_EQ(other.Lines()[0], "Sales;;x;y;z;12.5 MWh/a;500;;");
}

TEST(ReportRowHelpers, DecimalsScaledSumsAndCells)
{
    struct TDecimals {
        double X;
        int32_t Expected;
    } decimals[] = {{2, 0}, {1.5, 1}, {-0.5, 1}, {0.25, 2}, {0.125, 3}, {1.0004, 0}, {1e300, 0}, {NAN, 0}};
    for (const TDecimals& d : decimals) EXPECT_EQ(SignificantDecimals(d.X), d.Expected) << d.X;
    std::vector<double> result{9, 9, 9, 9}, b{1, 1};
    // The old content and length of the result do not matter: four nines become three values. The
    // shorter B counts as zero past its end, giving 1 - 1, 2 - 1 and 3 - 0, and keeps its own
    // length when cleared.
    AddScaledArrayAndClear(result, -1, {1, 2, 3}, b);
    EXPECT_EQ(result, (std::vector<double>{0, 1, 3}));
    EXPECT_EQ(b, (std::vector<double>{0, 0}));
    EXPECT_EQ(IndentText("Heat", 3), "\t   Heat");
    EXPECT_EQ(AppendZeroCell("\tHeat"), "\tHeat\t0");
}

// The reports add a section into a running total in place (Cost := Cost + Total): the
// result may be the same array as A or as B, and must still be A + Factor x B.
TEST(ReportRowHelpers, ScaledSumIntoItsOwnInput)
{
    std::vector<double> cost{10, 20, 30}, total{1, 2, 3};
    AddScaledArrayAndClear(cost, 1, cost, total);  // the result is A
    EXPECT_EQ(cost, (std::vector<double>{11, 22, 33}));
    EXPECT_EQ(total, (std::vector<double>{0, 0, 0}));

    std::vector<double> a{10, 20, 30}, b{1, 2, 3};
    // 10 - 2 x 1 = 8. B is normally cleared after the sum, which here would wipe out the result.
    AddScaledArrayAndClear(b, -2, a, b);  // the result is B: the sum, not the clearing
    EXPECT_EQ(b, (std::vector<double>{8, 16, 24}));

    std::vector<double> same{1, 2, 3}, sum;
    // 1 + 3 x 1 = 4. Clearing B empties A as well, since both are one array, so A has to be read
    // before that.
    AddScaledArrayAndClear(sum, 3, same, same);  // A is B
    EXPECT_EQ(sum, (std::vector<double>{4, 8, 12}));
    EXPECT_EQ(same, (std::vector<double>{0, 0, 0}));
}

// --- printing ---------------------------------------------------------------------------------------

class ReportRowsPrint : public ReportRows {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it resets the report state. The margins are set
        // before ResetSection so that the section is laid out with them, and the font before
        // SaveFont, which stores the current one.
        ReportRows::SetUp();
        Canvas.SetMarginLeft(10);
        Canvas.SetMarginTop(10);
        Canvas.SetMarginRight(10);
        Canvas.SetMarginBottom(10);
        Canvas.ResetSection();
        TReportFontSpec body;
        body.Name = QStringLiteral("Arial");
        body.Size = 10;
        Canvas.SetFont(body);
        Canvas.SaveFont(3);
        Canvas.SaveFont(5);
        Canvas.BeginDocument();
    }
    // Counts text operations over all pages whose whole text matches. Cells are printed as
    // separate operations, so a cell is found by its own text, not by that of its row.
    int PrintedCount(const QString& Text) const
    {
        int n = 0;
        for (const TReportPage& p : Canvas.Document().Pages)
            for (const TReportOp& op : p.Ops)
                if (const auto* t = std::get_if<TReportTextOp>(&op); t && t->Text == Text) ++n;
        return n;
    }
    TReportCanvas Canvas;
};

TEST_F(ReportRowsPrint, FormatsArePrintedOnceAndTheKindSetsTheTabs)
{
    EcoReportState().ReportKind = 2;
    TEcoReportList list;
    AddBoldLine(list, "Cash flow", -1, ttRepDef);
    list.Add("\t\tSales\t\t\t\t\t\t\t\t\t\t1000");
    PrintReportLines(list, Canvas);
    // Printing uses up the row's format, so the second print below runs on a row without one and
    // must still print the text: the count goes from 1 to 2.
    EXPECT_FALSE(list.Line(0).Format);  // used and removed
    EXPECT_EQ(PrintedCount("Cash flow"), 1);
    EXPECT_EQ(PrintedCount("1000"), 1);
    // Kind 2: a narrow first tab 5 right of the section's edge, 43, then ten right tabs.
    const auto& tabs = Canvas.Tabs();
    ASSERT_EQ(tabs.size(), 12u);
    EXPECT_DOUBLE_EQ(tabs[0].Pos, Canvas.SectionLeft() + 5);
    EXPECT_DOUBLE_EQ(tabs[0].Width, 2);
    EXPECT_EQ(tabs[2].Justify, pjRight);
    EXPECT_EQ(tabs[0].Shade, 30);
    PrintReportLines(list, Canvas);
    EXPECT_EQ(PrintedCount("Cash flow"), 2);
}

TEST_F(ReportRowsPrint, ComparisonsOfManyAlternativesUseSmallerFonts)
{
    EcoReportState().ReportKind = 13;
    // The list of alternatives only grows in this loop, so the counts must be in rising order.
    for (int alts : {7, 9}) {
        while (KVMainList().Count() < alts) KVMainList().Add();
        TEcoReportList list;
        list.Add("\tNPV\t1");
        PrintReportLines(list, Canvas);
        EXPECT_EQ(Canvas.FontSize(), alts == 7 ? 6.5 : 6) << alts;
    }
}

TEST_F(ReportRowsPrint, ABoldRowNearThePageEndMovesToTheNextPage)
{
    EcoReportState().ReportKind = 3;
    while (Canvas.LinesLeft() > 3) Canvas.NewLine();
    TEcoReportList list;
    // The bold row alone would fit into the lines left, but the rows it belongs to would not
    // follow it there. It has to move as a whole: none on the first page, and one in total shows
    // that it was not printed twice.
    list.AddObject("\t\tTotal\t1\t2", std::make_unique<TStrFormatItem>(true, -1, 0, btNone, ttRepDef));
    for (int i = 0; i < 10; ++i) list.Add("\t\trow\t1");
    PrintReportLines(list, Canvas);
    ASSERT_EQ(Canvas.Document().Pages.size(), 2u);
    int onFirst = 0;
    for (const TReportOp& op : Canvas.Document().Pages[0].Ops)
        if (const auto* t = std::get_if<TReportTextOp>(&op); t && t->Text == "Total") ++onFirst;
    EXPECT_EQ(onFirst, 0);
    EXPECT_EQ(PrintedCount("Total"), 1);
}

// The annual energy report's tables: bold head rows, then plain rows, up to an empty row.
class ReportTablesPrint : public ReportRowsPrint {
protected:
    void SetUp() override
    {
        ReportRowsPrint::SetUp();
        // Set after the base set-up, which would otherwise put the kind back to its default.
        EcoReportState().ReportKind = uint8_t(ECA);
    }
    static void AddRow(TEcoReportList& List, const QString& Text, bool Bold)
    {
        List.AddObject(Text, std::make_unique<TStrFormatItem>(Bold, 3, 0, btNone, ttKeyFigures));
    }
    int PrintedOn(size_t Page, const QString& Text) const
    {
        int n = 0;
        for (const TReportOp& op : Canvas.Document().Pages.at(Page).Ops)
            if (const auto* t = std::get_if<TReportTextOp>(&op); t && t->Text == Text) ++n;
        return n;
    }
    // Gives the position of the first match on the page, or -1 if there is none. As -1 lies above
    // every printed row, a comparison means something only after PrintedOn has shown that the text
    // is there.
    double TextY(size_t Page, const QString& Text) const
    {
        for (const TReportOp& op : Canvas.Document().Pages.at(Page).Ops)
            if (const auto* t = std::get_if<TReportTextOp>(&op); t && t->Text == Text) return t->Y;
        return -1;
    }
};

TEST_F(ReportTablesPrint, ATableGoingOnToANewPageRepeatsItsHeadThereAndOnlyThere)
{
    while (Canvas.LinesLeft() > 6) Canvas.NewLine();
    TEcoReportList list;
    // Three bold rows form the head. With the six unit rows they need nine lines where at most six
    // are left, so the table must break across the page.
    AddRow(list, "\tKey figures\t\t\t", true);
    AddRow(list, "\t\tTurn ons\thours", true);
    AddRow(list, "\tVarious key figures:\t\t[hours]", true);
    for (int i = 0; i < 6; ++i) AddRow(list, QStringLiteral("\tUnit %1\t1.00\t2.00").arg(i), false);
    list.Add(QString());
    // A table without a head of its own after the empty row: nothing repeated over it.
    for (int i = 0; i < 2 * Canvas.LinesLeft() + 80; ++i) list.Add(QStringLiteral("\tplain %1\t1").arg(i));
    PrintReportLines(list, Canvas);
    // A third page is needed to show that the head is not repeated once its table has ended; at
    // most 2 x 6 + 80 = 92 plain rows are there to reach it.
    ASSERT_GE(Canvas.Document().Pages.size(), 3u);
    for (const char* h : {"Key figures", "Turn ons", "Various key figures:", "[hours]"}) {
        EXPECT_EQ(PrintedOn(0, h), 1) << h;
        EXPECT_EQ(PrintedOn(1, h), 1) << h;
        EXPECT_EQ(PrintedCount(h), 2) << h;
    }
    // On the new page the head stands above the rows it heads, and every row is there once.
    ASSERT_EQ(PrintedOn(1, "Unit 5"), 1);
    EXPECT_LT(TextY(1, "Various key figures:"), TextY(1, "Unit 5"));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(PrintedCount(QStringLiteral("Unit %1").arg(i)), 1) << i;
}

TEST_F(ReportTablesPrint, ARowWithABlankCellPastItsHeadDrawsNoCellBeyondTheTable)
{
    TEcoReportList list;
    AddRow(list, "\tHeat\tQuantity MWh\tShare %\tPeak  MW", true);
    // The head has four columns. This row has a blank fourth cell and, after its closing tab, an
    // empty fifth one; shading that would make the row wider than its head.
    AddRow(list, "\tLoss on transmission\t876.0\t3.08\t \t", false);  // a row without a peak
    AddRow(list, "\tTown 1\t25,000.0\t87.76\t7.08\tstray", false);   // a cell with text is kept
    PrintReportLines(list, Canvas);
    // The right end of the rightmost shaded cell of each printed row, by its top.
    std::map<double, double> rightOf;
    for (const TReportOp& op : Canvas.Document().Pages.at(0).Ops)
        if (const auto* r = std::get_if<TReportRectOp>(&op); r && r->Filled)
            rightOf[r->Rect.top()] = std::max(rightOf[r->Rect.top()], r->Rect.right());
    // Three different tops mean one entry per printed row. The map sorts them from the top down,
    // so the first is the head, the next the loss row and the last the row with the stray cell.
    ASSERT_EQ(rightOf.size(), 3u);
    const double head = rightOf.begin()->second, loss = std::next(rightOf.begin())->second;
    EXPECT_DOUBLE_EQ(loss, head);
    EXPECT_GT(rightOf.rbegin()->second, head);
    EXPECT_EQ(PrintedCount("stray"), 1);
}

}  // namespace
}  // namespace kx::test
