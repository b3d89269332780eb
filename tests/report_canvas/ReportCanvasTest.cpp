/*
 * Prints small reports on a canvas and reads back the operations recorded in its document, so
 * positions, fonts and page breaks are checked as numbers in millimetres and not as pixels. The
 * canvas tests begin the document themselves and print straight away. The shell tests hang
 * handlers on the shell and leave the run to Execute, which calls the page header, the row printer
 * and the page end in turn. Expected places follow from the margins, tab stops and row section set
 * in each test or fixture.
 */
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/ReportShell.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"

#include <QtGui/QFontInfo>
#include <QtGui/QPainter>
#include <QtGui/QPicture>

namespace kx {
namespace {

// Gives the first run on the zero-based page whose whole text equals the argument, or null if
// there is none. A part of a run does not match, so "1" does not find "11".
const TReportTextOp* FindText(const TReportDocument& doc, int page, const QString& text)
{
    for (const TReportTextOp* t : doc.TextRuns(page))
        if (t->Text == text)
            return t;
    return nullptr;
}

// Picks one kind of operation out of the page's variants, in the order they were recorded. The
// pointers lead into page.Ops, so use them before anything more is drawn on that page.
template <class Op>
std::vector<const Op*> OpsOf(const TReportPage& page)
{
    std::vector<const Op*> ops;
    for (const TReportOp& op : page.Ops)
        if (const auto* o = std::get_if<Op>(&op))
            ops.push_back(o);
    return ops;
}

TEST(ReportFonts, ArialIsMeasuredWithAMetricCompatibleFace)
{
    TReportFontSpec f;
    f.Size = 10;
    const QString family = QFontInfo(TReportTextMetrics::QtFont(f)).family();
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family.toStdString();
    // Arial's advance of "0" is 0.556 em: at 10 pt that is 1.96 mm.
    TReportTextMetrics& m = TReportTextMetrics::Instance();
    // Ten digits are measured and divided by ten; 25.4 / 72 turns points into millimetres.
    EXPECT_NEAR(m.Width(f, "0000000000") / 10, 0.556 * 10 * 25.4 / 72, 0.005);
    // Unhinted: twice the size measures twice as wide, fractional sizes in between.
    TReportFontSpec big = f;
    big.Size = 20;
    EXPECT_NEAR(m.Width(big, "Energy balance"), 2 * m.Width(f, "Energy balance"), 1e-3);
    TReportFontSpec frac = f;
    frac.Size = 15;
    EXPECT_NEAR(m.Width(frac, "Energy balance"), 1.5 * m.Width(f, "Energy balance"), 1e-3);
    TReportFontSpec bold = f;
    bold.Bold = true;
    EXPECT_GT(m.Width(bold, "Energy balance"), m.Width(f, "Energy balance"));
}

class ReportCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.SetMarginLeft(20);
        c.SetMarginRight(10);
        c.SetMarginTop(15);
        c.SetMarginBottom(15);
        c.ResetSection();
        // Needed here because these tests print directly on the canvas; ShellTest leaves it out,
        // as its runs start with Execute.
        c.BeginDocument();
    }
    TReportCanvas c;
};

TEST_F(ReportCanvasTest, TabsPlaceTextLeftRightAndCentredInTheirCells)
{
    // Stops are measured from the page edge, not from the 20 mm margin. The cells are 25 to 65, 65
    // to 95 and 95 to 145: the name starts at 25 + 1, the number ends at 95 - 2 and "ok" is
    // centred on 120.
    c.SetTab(25, pjLeft, 40, 1);
    c.SetTab(kTabAfterPrevious, pjRight, 30, 2);
    c.SetTab(kTabAfterPrevious, pjCenter, 50);
    c.Print("\tName\t1.234,5\tok");
    const TReportDocument& d = c.Document();
    const TReportTextOp* name = FindText(d, 0, "Name");
    const TReportTextOp* number = FindText(d, 0, "1.234,5");
    const TReportTextOp* ok = FindText(d, 0, "ok");
    ASSERT_TRUE(name && number && ok);
    EXPECT_DOUBLE_EQ(name->X, 26);
    EXPECT_EQ(name->Justify, pjLeft);
    EXPECT_NEAR(number->X + number->Width, 25 + 40 + 30 - 2, 1e-9);
    EXPECT_EQ(number->Justify, pjRight);
    // For right-justified text the anchor is the right edge, whatever the width of the text.
    EXPECT_NEAR(number->Anchor(), 93, 1e-9);
    EXPECT_NEAR(ok->X + ok->Width / 2, 95 + 25, 1e-9);
    EXPECT_EQ(name->Y, number->Y);
    EXPECT_DOUBLE_EQ(c.XPos(), 145);
    // A tab past the last stop leaves a blank's width after the text.
    const double before = c.XPos();
    c.Print("\tmore");
    EXPECT_NEAR(FindText(d, 0, "more")->X, before + c.TextWidth(" "), 1e-9);
    // A new line starts before the first stop again.
    c.NewLine();
    c.Print("x\ty");
    EXPECT_DOUBLE_EQ(FindText(d, 0, "x")->X, c.SectionLeft());
    EXPECT_DOUBLE_EQ(FindText(d, 0, "y")->X, 26);
}

TEST_F(ReportCanvasTest, BoxedAndShadedCellsAreDrawnAlsoWhenEmpty)
{
    c.SetTabColor(QColor(192, 192, 192));
    c.SetBoxLineColor(Qt::blue);
    c.SetPen(Qt::black, Qt::SolidLine, 0.3);
    c.SetTab(30, pjLeft, 20, 0, BOXLINEALL, 30);
    c.SetTab(kTabAfterPrevious, pjRight, 20, 0, BOXLINETOPBOTTOM, 0);
    c.Print("\t\tB");
    const TReportPage& page = c.Document().Pages[0];
    const auto rects = OpsOf<TReportRectOp>(page);
    const auto lines = OpsOf<TReportLineOp>(page);
    // Only the first cell has a shade above 0, so there is one rectangle. It has no outline of its
    // own: the box lines are separate line operations.
    ASSERT_EQ(rects.size(), 1u);
    // 30 % of silver over white.
    EXPECT_EQ(QColor::fromRgb(rects[0]->Fill), QColor(236, 236, 236));
    EXPECT_FALSE(rects[0]->Pen.Width > 0);
    EXPECT_NEAR(rects[0]->Rect.top(), c.LineTop(), 1e-9);
    EXPECT_NEAR(rects[0]->Rect.bottom(), c.LineBottom(), 1e-9);
    ASSERT_EQ(lines.size(), 6u);  // four around the empty cell, two on the second
    for (const TReportLineOp* l : lines) {
        EXPECT_EQ(QColor::fromRgb(l->Pen.Color), QColor(Qt::blue));
        EXPECT_DOUBLE_EQ(l->Pen.Width, 0.3);
    }
    // The empty first cell leaves no text run, only its shade and lines.
    EXPECT_EQ(c.Document().TextRuns(0).size(), 1u);
}

TEST_F(ReportCanvasTest, FontSlotsPushAndPop)
{
    TReportFontSpec f;
    f.Size = 7.25;
    f.Italic = true;
    c.SetFont(f);
    c.SaveFont(2);
    c.SetFontSize(12);
    c.SetBold(true);
    // The stack and the numbered slots are separate: the push keeps 12 bold, slot 2 then brings
    // back 7.25 italic, and the pop returns to 12.
    c.PushFont();
    c.RestoreFont(2);
    EXPECT_EQ(c.Font(), f);
    c.PopFont();
    EXPECT_DOUBLE_EQ(c.FontSize(), 12);
    // Slot 3 has not been saved to in this test, and 11 is refused as a slot number.
    EXPECT_THROW(c.RestoreFont(3), ERangeError);
    EXPECT_THROW(c.SaveFont(11), ERangeError);
    c.ClearTabs();
    EXPECT_THROW(c.PopTabs(), EListError);
}

TEST_F(ReportCanvasTest, LinesLeftCountsTheCurrentLine)
{
    const double lh = c.LineHeight();
    c.SetSectionBottom(c.SectionTop() + 3.5 * lh);
    c.Home();
    EXPECT_EQ(c.LinesLeft(), 3);
    c.NewLine();
    c.NewLine();
    EXPECT_EQ(c.LinesLeft(), 1);
    c.NewLine();
    EXPECT_EQ(c.LinesLeft(), 0);
}

TEST_F(ReportCanvasTest, WrapToWidthBreaksAtBlanksAndInsideOverlongWords)
{
    // The 0.01 mm added to each width keeps rounding from pushing out text that fits exactly.
    const double w = c.TextWidth("energy conversion");
    EXPECT_EQ(c.WrapToWidth("energy conversion units of the plant", w + 0.01),
              (QStringList{"energy conversion", "units of the plant"}));
    const QStringList parts = c.WrapToWidth("Wärmepumpenanlagenbetrieb", c.TextWidth("Wärme") + 0.01);
    // Joining the parts gives the word back, so a break inside a word loses no letter and adds no
    // hyphen.
    EXPECT_EQ(parts.join(QString()), "Wärmepumpenanlagenbetrieb");
    for (const QString& p : parts)
        EXPECT_LE(c.TextWidth(p), c.TextWidth("Wärme") + 0.01);
    // CR LF counts as one break; counted as two it would put an empty line between "a" and "b".
    EXPECT_EQ(c.WrapToWidth("a\r\nb", 100), (QStringList{"a", "b"}));
}

// A small run through the shell: a page header that lays out its own tabs and font,
// and a body that prints N rows with tabs of its own.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.SetMarginLeft(20);
        c.SetMarginRight(20);
        c.SetMarginTop(20);
        c.SetMarginBottom(20);
        // The header's tab and 14 pt font differ from the body's, so settings that leaked into the
        // rows after a page break would show in their positions and sizes.
        shell.OnPageHeader = [this](TReportCanvas& p, TReportShell& sh) {
            ++headers;
            p.ClearTabs();
            p.SetTab(p.MarginLeft(), pjLeft, 60);
            p.SetFontSize(14);
            p.Print("\tHeader " + QString::number(p.CurrentPage()));
            // Ten rows of 10 pt and 2 mm of slack, too little for an eleventh. The handler reads
            // rowHeight when a page starts, so it may be set further down in SetUp, but must be
            // set before Execute.
            sh.RowSection = TReportSectionRect{20, 40, 170, 10 * rowHeight + 2};
            sh.ApplyRowSection(p);
        };
        shell.OnPageAfter = [this](TReportCanvas&) { ++afters; };
        TReportFontSpec f;
        f.Size = 10;
        rowHeight = TReportTextMetrics::Instance().LineHeight(f);
    }
    TReportCanvas c;
    TReportShell shell;
    int headers = 0, afters = 0;
    double rowHeight = 0;
};

TEST_F(ShellTest, RowsFlowOntoNewPagesWithTheBodysTabsAndFont)
{
    const int rows = 20;  // exactly two pages of ten rows
    // One call prints all the rows, so the page break and the second header come in the middle of
    // this loop. Setting Valid to false tells the shell that no rows remain.
    shell.OnRowPrint = [&](TReportCanvas& p, TReportShell&, bool& Valid) {
        p.SetFontSize(10);
        p.ClearTabs();
        p.SetTab(30, pjRight, 40);
        for (int i = 1; i <= rows; ++i)
            p.Println("\t" + QString::number(i));
        Valid = false;
    };
    ASSERT_TRUE(shell.Execute(c));
    const TReportDocument& d = c.Document();
    // No empty page after the last row that filled the second page.
    ASSERT_EQ(d.PageCount(), 2);
    EXPECT_EQ(headers, 2);
    EXPECT_EQ(afters, 2);
    const TReportTextOp* eleven = FindText(d, 1, "11");
    ASSERT_NE(eleven, nullptr);
    EXPECT_NEAR(eleven->X + eleven->Width, 70, 1e-9);  // the body's right tab, not the header's
    EXPECT_DOUBLE_EQ(d.FontOf(*eleven).Size, 10);
    // Y is the baseline; less the ascent it gives the top of the line, which is the row section's
    // top at 40.
    EXPECT_NEAR(eleven->Y - TReportTextMetrics::Instance().Ascent(d.FontOf(*eleven)), 40, 1e-9);
    EXPECT_NE(FindText(d, 1, "Header 2"), nullptr);
    EXPECT_EQ(FindText(d, 1, "10"), nullptr);
}

TEST_F(ShellTest, OrientationChangesFromTheNextPage)
{
    shell.OnRowPrint = [&](TReportCanvas& p, TReportShell&, bool& Valid) {
        p.Println("portrait");
        // The new orientation waits for the next page: the page in progress stays portrait, as the
        // check below shows.
        p.SetOrientation(TReportOrientation::Landscape);
        EXPECT_FALSE(p.Landscape());
        p.NewPage();
        EXPECT_TRUE(p.Landscape());
        p.Println("landscape");
        p.SetOrientation(TReportOrientation::Portrait);
        p.NewPage();
        Valid = false;
    };
    ASSERT_TRUE(shell.Execute(c));
    const TReportDocument& d = c.Document();
    // The last page gets no row, yet it is kept because NewPage asked for it.
    ASSERT_EQ(d.PageCount(), 3);
    EXPECT_EQ(QSizeF(d.Pages[0].Width, d.Pages[0].Height), QSizeF(210, 297));
    EXPECT_EQ(QSizeF(d.Pages[1].Width, d.Pages[1].Height), QSizeF(297, 210));
    EXPECT_EQ(d.Pages[1].Orientation, TReportOrientation::Landscape);
    EXPECT_EQ(QSizeF(d.Pages[2].Width, d.Pages[2].Height), QSizeF(210, 297));
}

TEST_F(ShellTest, ARowPrinterThatNeverEndsStopsWhenItPrintsNothing)
{
    int calls = 0;
    // Valid is never cleared here. The second call prints nothing, and that ends the run with
    // success.
    shell.OnRowPrint = [&](TReportCanvas& p, TReportShell&, bool&) {
        if (++calls == 1)
            p.Println("only row");
    };
    ASSERT_TRUE(shell.Execute(c));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(c.Document().PageCount(), 1);
}

TEST_F(ShellTest, StatusLinesNameThePageAndCancelEndsTheRun)
{
    QStringList lines;
    // %p becomes the page number and %0 the first entry of StatusText.
    c.StatusFormat = "Generating page %p %0";
    c.StatusText << "of the plan";
    c.OnStatus = [&](const QString& line) {
        lines << line;
        // False asks for cancelling: the third line makes the size 3, so the run stops as page 3
        // begins.
        return lines.size() < 3;
    };
    shell.OnRowPrint = [&](TReportCanvas& p, TReportShell&, bool& Valid) {
        for (int i = 0; i < 100; ++i)
            p.Println("row");
        Valid = false;
    };
    EXPECT_FALSE(shell.Execute(c));
    EXPECT_EQ(lines, (QStringList{"Generating page 1 of the plan", "Generating page 2 of the plan",
                                  "Generating page 3 of the plan"}));
    // The cancelled page is not kept.
    EXPECT_TRUE(c.Document().Aborted);
    EXPECT_EQ(c.Document().PageCount(), 2);
}

TEST_F(ReportCanvasTest, PicturesAndLinesAreRecordedInMillimetres)
{
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    c.StretchDraw(QRectF(150, 20, 30, 15), img);
    QPicture pic;
    {
        // The inner block ends the painter, which completes the recording before the picture is
        // drawn on the canvas.
        QPainter p(&pic);
        p.drawEllipse(0, 0, 100, 50);
    }
    c.DrawPicture(QRectF(20, 100, 80, 40), pic);
    c.SetPen(Qt::darkGreen, Qt::DashLine, 0.5);
    c.MoveTo(20, 50);
    c.LineTo(100, 60);
    c.SetBrush(Qt::yellow);
    // The arguments are two opposite corners, (100, 100) and (20, 80), given in reverse; the
    // recorded rectangle is put in order as left 20, top 80, width 80, height 20.
    c.Rectangle(100, 100, 20, 80);
    const TReportPage& page = c.Document().Pages[0];
    const auto images = OpsOf<TReportImageOp>(page);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->Rect, QRectF(150, 20, 30, 15));
    // The RGB32 image is stored converted to ARGB32.
    EXPECT_EQ(images[0]->Image.format(), QImage::Format_ARGB32);
    ASSERT_EQ(OpsOf<TReportPictureOp>(page).size(), 1u);
    const auto lines = OpsOf<TReportLineOp>(page);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->Pen.Style, uint8_t(Qt::DashLine));
    const auto rects = OpsOf<TReportRectOp>(page);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->Rect, QRectF(20, 80, 80, 20));
    EXPECT_TRUE(rects[0]->Filled);
}

}  // namespace
}  // namespace kx
