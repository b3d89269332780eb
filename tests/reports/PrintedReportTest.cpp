// A three-page report through the printed-report base and every file output, checked
// with the outside readers: pdfinfo and pdftotext, xmllint, LibreOffice.
#include "platform/report/ReportFonts.h"
#include "platform/report/ReportSnapshot.h"
#include "tests/reports/ReportsFixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtGui/QPicture>

namespace kx {
namespace {

using test::RunTool;
using test::TTestReportForm;

// Texts of one table row. The lengths differ from row to row, so a column that lost its alignment
// gives uneven start, end or centre positions in the extracted PDF text.
struct TRow {
    QString Name, Number, Code;
};
const TRow kRows[] = {
    {"Boiler", "1,234.5", "B1"},
    {"Heat pump north", "12.0", "HP-200"},
    {"CHP", "987,654.25", "C"},
};

// The pointers lead into page.Ops, in drawing order. They hold only as long as the page lives and
// its operations are not changed.
template <class Op>
std::vector<const Op*> OpsOf(const TReportPage& page)
{
    std::vector<const Op*> ops;
    for (const TReportOp& op : page.Ops)
        if (const auto* o = std::get_if<Op>(&op))
            ops.push_back(o);
    return ops;
}

// Compares whole runs, so a longer text that merely contains the wanted one does not match. The
// first match wins and null means none. Pages count from 0, while the printed page numbers start
// at 1.
const TReportTextOp* FindText(const TReportDocument& doc, int page, const QString& text)
{
    for (const TReportTextOp* t : doc.TextRuns(page))
        if (t->Text == text)
            return t;
    return nullptr;
}

// SetUp prepares the project, the logo settings and a report body of three pages. Each test calls
// RunReport once, then checks the document itself or a file saved from it in the temporary folder.
class PrintedReport : public test::ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        Folder = test::NewTempFolder("report");
        TProjectID& id = AddAlternative();
        // The line break matters: the header test looks up the second line as a text run of its
        // own, on page 1 only.
        id.ProjMetaInfo().Data.ShortDesc = "District heating of the northern town with two boilers.\r\nSecond line.";
        KXAppContext().SetCurrentFile(Folder + "/District heating north.kxpx");
        // The user's logo: a red square.
        LogoFile = Folder + "/logo.png";
        // At 50 x 50 the picture is smaller than the 600 x 600 bitmap the header test looks for,
        // so a red centre pixel there proves it was scaled or placed in the middle.
        QImage logo(50, 50, QImage::Format_RGB32);
        logo.fill(Qt::red);
        ASSERT_TRUE(logo.save(LogoFile));
        Reg->AXWriteString("Misc", "RepLogoPath", LogoFile);
        Reg->AXWriteBoolean("Misc", "RepLogoEnabled", true);

        Form.Body = [](TReportCanvas& c) {
            // Shared by pages 1 and 3. It sets its own font and clears the tabs first, so its
            // result does not depend on what was printed before it.
            auto table = [&c] {
                c.RestoreFont(3);
                c.ClearTabs();
                c.SetTabColor(QColor(192, 192, 192));
                // The header test finds the name 1 further in than this stop, at the section's
                // left edge + 5 + 1.
                c.SetTab(c.SectionLeft() + 5, pjLeft, 60, 1, BOXLINEALL, 20);
                c.SetTab(kTabAfterPrevious, pjRight, 35, 1, BOXLINEALL, 0);
                c.SetTab(kTabAfterPrevious, pjCenter, 30, 1, BOXLINETOPBOTTOM, 10);
                // Every cell, the first included, starts with a tab character, so the name goes to
                // the first stop and not to the left edge.
                for (const TRow& r : kRows)
                    c.Println("\t" + r.Name + "\t" + r.Number + "\t" + r.Code);
            };
            // One line for each font slot. The PDF test looks for all five on page 1.
            for (int slot = 1; slot <= 5; ++slot) {
                c.RestoreFont(slot);
                c.Println(QStringLiteral("Font slot %1").arg(slot));
            }
            table();
            QImage img(80, 40, QImage::Format_RGB32);
            img.fill(QColor(0, 128, 255));
            c.StretchDraw(QRectF(c.SectionLeft() + 5, c.YPos() + 2, 40, 20), img);
            // The orientation is set before the page break and counts for the page that follows:
            // page 1 stays portrait, page 2 becomes landscape.
            c.SetOrientation(TReportOrientation::Landscape);
            c.NewPage();
            // The tab stops of page 1 are still in force after the page break.
            for (const TRow& r : kRows)
                c.Println("\t" + r.Name + "\t" + r.Number + "\t" + r.Code);
            QPicture chart;
            {
                // The painter has its own block because the recording is complete only when the
                // painter ends. Drawn earlier, the picture would still be open.
                QPainter p(&chart);
                p.setPen(QPen(Qt::darkBlue, 2));
                // The outline of 200 x 100 has the same 2:1 shape as the 80 x 40 target below.
                p.drawRect(0, 0, 200, 100);
                p.drawLine(0, 100, 200, 0);
            }
            c.DrawPicture(QRectF(c.SectionLeft() + 5, c.YPos() + 2, 80, 40), chart);
            c.SetOrientation(TReportOrientation::Portrait);
            c.NewPage();
            // Page 3 defines the stops afresh, whereas page 2 relies on those left from page 1.
            table();
        };
    }

    // Runs the test report modeless and answers the preview's document.
    const TReportDocument& RunReport()
    {
        Run(Form, "Test report");
        // EXPECT rather than ASSERT, because a fatal googletest assertion cannot be used in a
        // function that returns a value.
        EXPECT_EQ(Previews.size(), 1u);
        EXPECT_EQ(BaseRPReportList().Count(), 1);
        // The reference leads into the request kept in Previews, so a test must not clear Previews
        // while it still uses the document.
        return *Previews.back()->Document;
    }

    QString Folder;
    QString LogoFile;
    TTestReportForm Form;
};

TEST_F(PrintedReport, HeaderLogoAndFooterStandWhereTheBasePutsThem)
{
    const TReportDocument& doc = RunReport();
    ASSERT_EQ(doc.PageCount(), 3);
    const TBaseRPReport& rep = *BaseRPReportList().Items(0);
    TReportTextMetrics& m = TReportTextMetrics::Instance();
    // Slots run from 1 to 5 and scale the base size. With the base of 267 / 35 = 7.63, slot 1
    // gives 4.58, slot 3 gives 7.63 and slot 5 gives 11.44. The index is not checked.
    auto slotFont = [&](int slot, bool bold = false) {
        TReportFontSpec f;
        f.Size = std::array{0.6, 0.75, 1.0, 1.25, 1.5}[size_t(slot - 1)] * rep.BaseFontSize;
        f.Bold = bold;
        return f;
    };
    // The base font size comes from the section at report start: A4 portrait less
    // the printer margins 17/8/15/15.
    EXPECT_DOUBLE_EQ(rep.BaseFontSize, (297.0 - 30.0) / 35.0);
    for (int page = 0; page < 3; ++page) {
        const TReportPage& p = doc.Pages[size_t(page)];
        // Printer margin plus 1 on both sides. Portrait runs from 18 to 201, landscape from 18 to
        // 288.
        const double left = 17 + 1, right = p.Width - 8 - 1;
        // The section starts one slot 5 line below the top margin.
        const double top = 15 + m.LineHeight(slotFont(5));
        // Counted up from the paper's foot: the margin of 15, two gaps of 1 and one slot 2 line.
        const double bottom = p.Height - (15 + 1 + 1 + m.LineHeight(slotFont(2)));
        // Footer: the page number right-aligned at the section's right edge, below it.
        const TReportTextOp* number = FindText(doc, page, QStringLiteral("Page %1").arg(page + 1));
        ASSERT_NE(number, nullptr) << page;
        EXPECT_EQ(number->Justify, pjRight);
        // A right-aligned run still stores its left edge in X, so the right edge has to be X plus
        // the measured width.
        EXPECT_NEAR(number->X + number->Width, right, 1e-9);
        EXPECT_NEAR(number->Y, bottom + m.LineHeight(slotFont(3)) + 1, 1e-9);
        const TReportTextOp* web = FindText(doc, page, kReportWebAddress);
        ASSERT_NE(web, nullptr);
        EXPECT_DOUBLE_EQ(web->X, left);
        // Both texts stand on one footer line, hence the exact comparison. The version follows one
        // slot 3 line further down.
        EXPECT_EQ(web->Y, number->Y);
        EXPECT_TRUE(doc.FontOf(*web).Underline);
        EXPECT_EQ(QColor::fromRgba(doc.FontOf(*web).Color), QColor(84, 84, 84));
        const TReportTextOp* version = FindText(doc, page, Settings()->ProductVersion());
        ASSERT_NE(version, nullptr);
        EXPECT_NEAR(version->Y, number->Y + m.LineHeight(slotFont(3)), 1e-9);
        // Header: the title in bold slot 5 at the section's left edge.
        const TReportTextOp* title = FindText(doc, page, "Test report");
        ASSERT_NE(title, nullptr);
        EXPECT_DOUBLE_EQ(title->X, left);
        // Compares the whole font specification, so any attribute other than size and bold must
        // have its default value.
        EXPECT_EQ(doc.FontOf(*title), slotFont(5, true));
        EXPECT_NEAR(title->Y, top + m.Ascent(slotFont(4)) + m.LineHeight(slotFont(4)), 1e-9);
        // The logo: 600 x 600, at the top right of the header band.
        const auto images = OpsOf<TReportImageOp>(p);
        // The bitmap size tells the logo from the other images, such as the 80 x 40 one that the
        // body draws on page 1.
        const auto logo = std::find_if(images.begin(), images.end(),
                                       [](const TReportImageOp* i) { return i->Image.size() == QSize(600, 600); });
        ASSERT_NE(logo, images.end()) << page;
        // The header band is the section's longer side divided by 8.3. On the landscape page that
        // is 270 / 8.3, about 32.5.
        const double band = std::max(bottom - top, right - left) / 8.3;
        // The logo is square. The tighter of the column's width and the band's height limits it,
        // less a gap of 2 on each side.
        const double side = std::min(rep.XPos2 - 4, band - 4);
        EXPECT_NEAR((*logo)->Rect.left(), right - rep.XPos2 + 2, 1e-9);
        EXPECT_NEAR((*logo)->Rect.top(), top + 2, 1e-9);
        EXPECT_NEAR((*logo)->Rect.width(), side, 1e-9);
        EXPECT_NEAR((*logo)->Rect.height(), side, 1e-9);
        EXPECT_EQ((*logo)->Image.pixelColor(300, 300), QColor(Qt::red));
        // The product image at the foot.
        EXPECT_TRUE(std::any_of(images.begin(), images.end(), [&](const TReportImageOp* i) {
            // The product image is recognised by its place and height: its top on the section's
            // bottom edge, 6 high.
            return std::abs(i->Rect.top() - bottom) < 1e-9 && std::abs(i->Rect.height() - 6) < 1e-9;
        }));
        // The body starts below the header, inside the row section.
        const TReportTextOp* row = FindText(doc, page, "Boiler");
        ASSERT_NE(row, nullptr);
        // The longer paper side less the same head and foot. On a portrait page this equals bottom
        // - top; on page 2 it is taken from the width.
        const double L = std::max(p.Width, p.Height) - (p.Height - bottom) - top;
        EXPECT_GT(row->Y, top + 2 + L / (8.3 * 0.95));
        // The same on all three pages: 18 + 5 + 1 = 24, although page 2 prints with the stops set
        // on page 1.
        EXPECT_NEAR(row->X, left + 5 + 1, 1e-9);
    }
    // Page 1 alone has the project file and the description.
    EXPECT_NE(FindText(doc, 0, "District heating north.kxpx"), nullptr);
    EXPECT_NE(FindText(doc, 0, "Second line."), nullptr);
    EXPECT_EQ(FindText(doc, 1, "Second line."), nullptr);
    // The values written back with their defaults once the logo was drawn.
    EXPECT_TRUE(Reg->AXKeyExists("Misc", "RepLogoStretch"));
    // The fallback given here is -1, so reading 1 shows that a value was really stored.
    EXPECT_EQ(Reg->AXReadInteger("Misc", "RepLogoHorzAl", -1, false), 1);
}

TEST_F(PrintedReport, PdfHasThePageSizesAndTheTextInItsColumns)
{
    const TReportDocument& doc = RunReport();
    const QString pdf = Folder + "/report.pdf";
    // Choice 3 is the PDF. The numbers follow the save filter: 1 CSV, 2 snapshot, 3 PDF, 4 HTML, 5
    // RTF.
    ASSERT_TRUE(SaveReportAs(doc, Previews[0]->ClipData.get(), Previews[0]->Renderers, 3, pdf));
    // With a page range pdfinfo prints a numbered size line for each page, which the expression
    // below needs. Without it there is a single unnumbered line.
    const QString info = QString::fromUtf8(RunTool("pdfinfo", {"-f", "1", "-l", "3", pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Kalorimax"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3")));
    QRegularExpression size("Page\\s+(\\d) size:\\s+([\\d.]+) x ([\\d.]+) pts");
    std::vector<QSizeF> sizes;
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto mt = it.next();
        sizes.emplace_back(mt.captured(2).toDouble(), mt.captured(3).toDouble());
    }
    ASSERT_EQ(sizes.size(), 3u) << info.toStdString();
    // Millimetres to points at 72 to the inch: 595.28 x 841.89.
    const QSizeF a4(210 / 25.4 * 72, 297 / 25.4 * 72);
    for (int i = 0; i < 3; ++i) {
        const QSizeF expected = i == 1 ? a4.transposed() : a4;
        EXPECT_NEAR(sizes[size_t(i)].width(), expected.width(), 0.5) << i;
        EXPECT_NEAR(sizes[size_t(i)].height(), expected.height(), 0.5) << i;
    }
    for (int page = 1; page <= 3; ++page) {
        // The -layout option keeps the columns apart with blanks, so character positions can stand
        // for positions on the page.
        const QStringList lines =
            QString::fromUtf8(RunTool("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"}))
                .split('\n');
        std::vector<int> nameCol, numberEnd, codeMid;
        for (const TRow& r : kRows) {
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(r.Name); });
            ASSERT_NE(line, lines.end()) << r.Name.toStdString() << " on page " << page;
            // Each search starts behind the cell found before it. Otherwise the code "C" of the
            // third row would be found in the name "CHP".
            const int n = int(line->indexOf(r.Name));
            const int v = int(line->indexOf(r.Number, n + r.Name.size()));
            const int c = int(line->indexOf(r.Code, v + r.Number.size()));
            ASSERT_GE(v, 0) << line->toStdString();
            ASSERT_GE(c, 0) << line->toStdString();
            nameCol.push_back(n);
            numberEnd.push_back(v + int(r.Number.size()));
            // Doubling avoids halves: six letters from column 60 give 126, one letter at column 62
            // gives 125, so they count as centred alike.
            codeMid.push_back(2 * c + int(r.Code.size()));  // twice the centre
        }
        for (size_t i = 1; i < nameCol.size(); ++i) {
            EXPECT_EQ(nameCol[i], nameCol[0]) << "left column, page " << page;
            // Extracted text has whole character columns only, so the right edge may be off by
            // one, and the doubled centre by 3, which is one and a half characters.
            EXPECT_NEAR(numberEnd[i], numberEnd[0], 1) << "right column, page " << page;
            EXPECT_NEAR(codeMid[i], codeMid[0], 3) << "centred column, page " << page;
        }
        const QString all = lines.join('\n');
        EXPECT_TRUE(all.contains(QStringLiteral("Page %1").arg(page)));
        if (page == 1) {
            for (int slot = 1; slot <= 5; ++slot)
                EXPECT_TRUE(all.contains(QStringLiteral("Font slot %1").arg(slot))) << slot;
        }
    }
}

TEST_F(PrintedReport, HtmlPassesXmllintAndHoldsEveryPage)
{
    const TReportDocument& doc = RunReport();
    const QString html = Folder + "/report.html";
    ASSERT_TRUE(SaveReportAs(doc, nullptr, Previews[0]->Renderers, 4, html));
    QByteArray err;
    // With --noout xmllint prints no document, only its complaints, so an empty error text means
    // it had none.
    RunTool("xmllint", {"--html", "--noout", html}, &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_EQ(text.count("class=\"page\""), 3);
    // The size of page 2, the landscape one.
    EXPECT_TRUE(text.contains("width:297.00mm;height:210.00mm"));
    // The closing and opening marks around the text show that the cell is written whole, as the
    // content of one element.
    EXPECT_TRUE(text.contains(">Heat pump north</span>"));
    // Images are embedded in the page as data, not written as files beside it.
    EXPECT_TRUE(text.contains("data:image/png;base64,"));
}

TEST_F(PrintedReport, LibreOfficeReadsTheRtfWithTheSameRows)
{
    const TReportDocument& doc = RunReport();
    const QString rtf = Folder + "/report.rtf";
    ASSERT_TRUE(SaveReportAs(doc, nullptr, Previews[0]->Renderers, 5, rtf));
    // A profile of its own in the temporary folder keeps the conversion apart from the user's
    // settings and from a LibreOffice that is already running.
    RunTool("soffice", {"--headless", "--norestore", "-env:UserInstallation=file://" + Folder + "/lo-profile",
                        "--convert-to", "txt:Text", "--outdir", Folder, rtf});
    QFile f(Folder + "/report.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "LibreOffice wrote no text";
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark, if left in, would make the first line differ. Line ends are unified for
    // the same reason.
    text.remove(QChar(0xFEFF));
    text.replace("\r\n", "\n");
    QStringList got = text.split('\n');
    // Empty lines are dropped, so only the lines with text and their order are compared, not the
    // spacing.
    got.removeAll(QString());
    // Each line of the document is expected with one tab in front, the form in which the RTF rows
    // come back.
    QStringList expected;
    for (int page = 0; page < doc.PageCount(); ++page)
        for (const QString& line : doc.LineTexts(page))
            expected << "\t" + line;
    EXPECT_EQ(got, expected);
}

TEST_F(PrintedReport, SnapshotOpensBackToAnEqualDocument)
{
    const TReportDocument& doc = RunReport();
    const QString ndr = Folder + "/report.ndr";
    ASSERT_TRUE(SaveReportAs(doc, nullptr, Previews[0]->Renderers, 2, ndr));
    const auto back = LoadReportSnapshot(ndr);
    EXPECT_TRUE(*back == doc);
    // The same report gives the same bytes.
    QFile f(ndr);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Writes the reloaded document again and compares it with the file, so neither loading nor
    // writing may change a byte.
    EXPECT_EQ(f.readAll(), ReportSnapshotBytes(*back));
    // Page images: one file per page at the page's size.
    TReportImageRenderer images;
    // At 50 dots per inch A4 measures 210 / 25.4 * 50 = 413.4 by 584.6, rounded to 413 x 585. Page
    // 2 has the sides swapped.
    images.Dpi = 50;
    images.Render(doc, Folder + "/page.png");
    EXPECT_EQ(QImage(Folder + "/page.png").size(), QSize(413, 585));
    EXPECT_EQ(QImage(Folder + "/page_2.png").size(), QSize(585, 413));
    EXPECT_TRUE(QFile::exists(Folder + "/page_3.png"));
}

}  // namespace
}  // namespace kx
