// The run of a printed report: the report window's table, the header data, modal and
// modeless runs and the list of report objects, status and cancel, the batch save and
// the save choices of a finished report.
#include "document/RepFormDataRegister.h"
#include "platform/report/ReportSnapshot.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/reports/ReportsFixture.h"

#include <QtCore/QFile>

namespace kx {
namespace {

using test::TTestReportForm;

// Gives each test a project named Plant, one alternative and a report window whose body prints a
// single line. Tests replace the body, the window hooks or the project data before Run, then look
// at Previews, at the list of report objects and at the window's table.
class ReportBase : public test::ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        Folder = test::NewTempFolder("base");
        // Only the address is kept; the fixture does not own the alternative. Tests change the
        // project's data through it before a run.
        Id = &AddAlternative();
        // Only the name is needed for the headings. The file itself is not created here.
        KXAppContext().SetCurrentFile(Folder + "/Plant.kxpx");
        Form.Body = [](TReportCanvas& c) { c.Println("body"); };
    }
    // Collects every text run of the page, body and footer included, in the order TextRuns gives
    // them. Pages count from 0.
    QStringList HeaderTexts(const TReportDocument& doc, int page = 0)
    {
        QStringList texts;
        for (const TReportTextOp* t : doc.TextRuns(page))
            texts << t->Text;
        return texts;
    }
    QString Folder;
    TProjectID* Id = nullptr;
    TTestReportForm Form;
};

TEST_F(ReportBase, TheTableGetsItsHeadingAndTitleLinesAndTheBodyItsRows)
{
    // The body fills the page and the table separately: printing a line does not add it to the
    // table.
    Form.Body = [this](TReportCanvas& c) {
        c.Println("row 1");
        Form.ClipBoardData()->AddLine("row 1");
    };
    Run(Form, "Energy conversion");
    const QStringList lines = Form.ClipBoardData()->Lines();
    // Four heading lines, then a blank line, the title, another blank line and the one row added
    // by the body.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "Plant");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], Settings()->ProductVersion());
    EXPECT_EQ(lines.mid(4), (QStringList{"", "Energy conversion", "", "row 1"}));
    EXPECT_EQ(Form.ClipBoardData()->delim, QChar('\t'));
    // The preview holds its own copy of the table.
    ASSERT_EQ(Previews.size(), 1u);
    ASSERT_TRUE(Previews[0]->ClipData);
    EXPECT_EQ(Previews[0]->ClipData->Lines(), lines);
    // Added after the run, so the window's table grows to nine lines while the preview's copy must
    // stay at eight.
    Form.ClipBoardData()->AddLine("later");
    EXPECT_EQ(Previews[0]->ClipData->LinesCount(), 8);
    // Only the start of the caption is compared; what follows the last dash is left open.
    EXPECT_EQ(Previews[0]->Caption.left(QString("Energy conversion - Plant - ").size()), "Energy conversion - Plant - ");
    // The status line names the page and the title.
    EXPECT_EQ(BaseRPReportList().Items(0)->KXReportSystem.LastStatusLine(), "Generating page 1: Energy conversion");
}

TEST_F(ReportBase, AfterAnOptimisationTheHeaderAloneSaysSo)
{
    Id->LastCalculatiedInOptiStr = "OPTIMIZE";
    Run(Form, "Production plan");
    const TReportDocument& doc = *Previews.at(0)->Document;
    // The list is searched for whole strings, so the combined title does not also count as the
    // plain one, which must be absent from the page.
    EXPECT_TRUE(HeaderTexts(doc).contains("OPTIMIZE  Production plan"));
    EXPECT_FALSE(HeaderTexts(doc).contains("Production plan"));
    // The prefix is for the printed header only. The document's title and the table keep the plain
    // title.
    EXPECT_EQ(doc.Title, "Production plan");
    EXPECT_EQ(Form.ClipBoardData()->Lines().at(5), "Production plan");
}

TEST_F(ReportBase, TheDescriptionPrintsAtMostSevenWrappedLines)
{
    struct Case {
        QString Desc;
        int Lines;
    };
    QString longLine;
    // Adds eleven characters at a time up to 308, then cuts to exactly 300. With at most 110
    // characters to a line this needs three lines.
    while (longLine.size() < 300)
        longLine += "heat store ";
    longLine = longLine.left(300);
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QString("line %1").arg(i);
    // Covers no text, more lines than allowed and a single line that has to be wrapped: 0, 7 and 3
    // lines.
    for (const Case& c : {Case{"", 0}, Case{ten.join("\r\n"), 7}, Case{longLine, 3}}) {
        Id->ProjMetaInfo().Data.ShortDesc = c.Desc;
        // Clearing the previews does not empty the report list, where modeless runs pile up. The
        // newest object is therefore taken from the end.
        Previews.clear();
        Run(Form, "Assumptions");
        const TBaseRPReport& rep = *BaseRPReportList().Items(BaseRPReportList().Count() - 1);
        EXPECT_EQ(rep.ProjectID.size(), c.Lines);
        for (const QString& l : rep.ProjectID) {
            EXPECT_LE(l.size(), 110);
            // A wrapped line may keep a blank at its end, so the printed run may match with or
            // without it.
            EXPECT_TRUE(HeaderTexts(*Previews.at(0)->Document).contains(l.trimmed()) ||
                        HeaderTexts(*Previews.at(0)->Document).contains(l));
        }
    }
    EXPECT_FALSE(HeaderTexts(*Previews.at(0)->Document).contains("line 8"));
}

TEST_F(ReportBase, ALongProjectFileNamePrintsOnTwoLinesAtMost)
{
    QString name;
    // Builds a name of at least 250 characters out of numbered words, so that no two wrapped lines
    // are alike.
    for (int i = 0; name.size() < 250; ++i)
        name += QString("section%1 ").arg(i);
    KXAppContext().SetCurrentFile(Folder + "/" + name.trimmed() + ".kxpx");
    Run(Form, "Report");
    const TReportDocument& doc = *Previews.at(0)->Document;
    // Wraps the name at 95 characters, breaking after blanks, tabs, hyphens or full stops, to know
    // which texts the header should hold.
    const QStringList lines = WrapText(name.trimmed() + ".kxpx", "\r\n", " \t-.", 95).split("\r\n");
    // The third line must exist, or the check that it is not printed would prove nothing.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(HeaderTexts(doc).contains(lines[0]));
    EXPECT_TRUE(HeaderTexts(doc).contains(lines[1]));
    EXPECT_FALSE(HeaderTexts(doc).contains(lines[2]));
}

TEST_F(ReportBase, OrientationDefaultKeepsThePrintersAndTheOthersOverrideIt)
{
    // The default gives portrait here, as the printer set-up of the test is portrait.
    for (auto [orientation, landscape] : {std::pair{poDefault, false}, {poLandScape, true}, {poPortrait, false}}) {
        Previews.clear();
        Run(Form, "Report", orientation);
        const TReportPage& p = Previews.at(0)->Document->Pages.at(0);
        EXPECT_EQ(p.Orientation == TReportOrientation::Landscape, landscape) << int(orientation);
        // The paper's sides must be swapped as well, not just the orientation mark.
        EXPECT_EQ(p.Width > p.Height, landscape);
    }
}

TEST_F(ReportBase, ModelessRunsStayListedUntilTheirPreviewClosesOrANewProject)
{
    Run(Form, "First");
    Run(Form, "Second");
    ASSERT_EQ(BaseRPReportList().Count(), 2);
    ASSERT_EQ(Previews.size(), 2u);
    EXPECT_FALSE(Previews[0]->Modal);
    // The id is copied because it is used again after its report object has gone.
    const uint64_t second = Previews[1]->ReportSystemId;
    EXPECT_NE(Previews[0]->ReportSystemId, second);
    // This is how a single report leaves the list: by the id its preview carries. The other report
    // must stay.
    BaseRPReportList().DeleteBasedOnReportSystem(second);
    ASSERT_EQ(BaseRPReportList().Count(), 1);
    EXPECT_EQ(BaseRPReportList().Items(0)->KXReportSystem.Id(), Previews[0]->ReportSystemId);
    BaseRPReportList().DeleteBasedOnReportSystem(second);  // already gone: nothing
    EXPECT_EQ(BaseRPReportList().Count(), 1);
    Run(Form, "Third");
    // A new project empties the whole list, whichever previews are still open.
    BaseRPReportList().HandleNewProject();
    EXPECT_EQ(BaseRPReportList().Count(), 0);
    // The open previews keep their pages and can still save them.
    const QString pdf = Folder + "/after.pdf";
    // Saving needs only what the request itself holds: document, table and renderers. It works
    // without the report object.
    ASSERT_TRUE(SaveReportAs(*Previews[0]->Document, Previews[0]->ClipData.get(), Previews[0]->Renderers, 3, pdf));
    EXPECT_GT(QFile(pdf).size(), 1000);
    EXPECT_EQ(Previews[2]->Document->Title, "Third");
}

TEST_F(ReportBase, ModalRunsFreeTheirReportObjectWhenThePreviewHasClosed)
{
    S().SetModalReports(true);
    // Starts as true, so the test also fails if the preview hook is never called.
    bool listedWhileShown = true;
    // Replaces the fixture's hook in order to look at the list while the preview is being shown.
    ReportWindowHooks().ShowPreview = [&](TReportPreviewRequest& r) {
        EXPECT_TRUE(r.Modal);
        listedWhileShown = BaseRPReportList().Count() > 0;
        // Moves the request out so that it outlives the hook. This has to come last, as r is
        // emptied by it.
        Previews.push_back(std::make_unique<TReportPreviewRequest>(std::move(r)));
    };
    Run(Form, "Modal");
    EXPECT_FALSE(listedWhileShown);
    EXPECT_EQ(BaseRPReportList().Count(), 0);
    ASSERT_EQ(Previews.size(), 1u);
    EXPECT_EQ(Previews[0]->Document->PageCount(), 1);
}

TEST_F(ReportBase, PreviewKnowsTheWindowsRegisterIdAndSetUps)
{
    // The register is shared by the whole program, so it is cleared before the test and again
    // after the run.
    RepFormDataRegister().Clear();
    // The window is found by its class name, and the number given here must come back as the
    // preview's ReportID.
    RepFormDataRegister().RegisterReportForm("TTestReportForm", "Test", 12000, etNone);
    Form.SetYearNdx(2);
    Run(Form, "Report");
    RepFormDataRegister().Clear();
    ASSERT_EQ(Previews.size(), 1u);
    EXPECT_EQ(Previews[0]->ReportID, 12000);
    EXPECT_EQ(Previews[0]->YearNdx, 2);
    EXPECT_FALSE(Previews[0]->EcoSetupVisible || Previews[0]->StrategySetupVisible || Previews[0]->ResourceSelectVisible);
    // A run without a report window: no table, no set-ups.
    ExecutePrintedReport("Bare", [](TReportCanvas& c, TReportShell&, bool& Valid) {
        c.Println("x");
        // The preview still appears although the body answers false here.
        Valid = false;
    }, poDefault, nullptr, true);
    ASSERT_EQ(Previews.size(), 2u);
    EXPECT_FALSE(Previews[1]->ClipData);
    // Without a window there is nothing to look up in the register, so the id stays 0.
    EXPECT_EQ(Previews[1]->ReportID, 0);
}

TEST_F(ReportBase, TheStatusWindowShowsThePagesAndItsCancelStopsTheRun)
{
    QStringList shown;
    QString caption;
    int closed = 0;
    ReportWindowHooks().ShowStatus = [&](const QString& c) { caption = c; };
    // The answer says whether to go on. The first status line returns true, the second returns
    // false and so cancels the run.
    ReportWindowHooks().UpdateStatus = [&](const QString& line) {
        shown << line;
        return shown.size() < 2;
    };
    ReportWindowHooks().CloseStatus = [&](bool) { ++closed; };
    // Would print two pages if nobody cancelled.
    Form.Body = [](TReportCanvas& c) {
        c.Println("one");
        c.NewPage();
        c.Println("two");
    };
    Run(Form, "Long");
    EXPECT_EQ(caption, "Report Status");
    // The title is missing from the first line and present in the second. Nothing follows, since
    // the run stops there.
    EXPECT_EQ(shown, (QStringList{"Generating page 1", "Generating page 1: Long"}));
    // The status window is closed exactly once, also after a cancel.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(Previews.empty());
    // A cancelled run is not kept in the list, though a finished modeless run would be.
    EXPECT_EQ(BaseRPReportList().Count(), 0);
}

TEST_F(ReportBase, BatchRunsWriteThePdfWithoutAnyWindow)
{
    KXAppContext().SetXMLModCMD(true);
    S().XMLModReport = true;
    int windows = 0;
    ReportWindowHooks().ShowStatus = [&](const QString&) { ++windows; };
    // Counts the call and answers true, so a set-up window shown by mistake would not also end the
    // run.
    ReportWindowHooks().ShowSetup = [&](TReportSystem&) { return bool(++windows); };
    ReportWindowHooks().ShowPreview = [&](TReportPreviewRequest&) { ++windows; };
    const QString pdf = Folder + "/batch.pdf";
    // In a batch run this name takes the place of the save dialog and says where the PDF goes.
    ReportPreviewInputFileName() = pdf;
    Run(Form, "Batch");
    EXPECT_EQ(windows, 0);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every PDF file begins with these five characters.
    EXPECT_TRUE(f.read(5) == "%PDF-");
    // A batch run is modal: nothing stays listed.
    EXPECT_EQ(BaseRPReportList().Count(), 0);
    // The table's delimiter is the one the job set.
    ReportServices().XMLReportOutputDelimiter = ';';
    // The delimiter is taken over when the window gets its data, so GetData has to run again after
    // the change.
    Form.GetData(false, true);
    EXPECT_EQ(Form.ClipBoardData()->delim, QChar(';'));
    // The setting is shared, so the tab is put back for the tests that follow.
    ReportServices().XMLReportOutputDelimiter = '\t';
}

TEST_F(ReportBase, WithoutAPrinterOnlyPrintingIsRefused)
{
    // No print service is installed: the preview and the files work all the same.
    Run(Form, "Preview");
    // The first run leaves one preview and one listed object. Both counts must be unchanged after
    // the refused one.
    ASSERT_EQ(Previews.size(), 1u);
    // A run sent to the printer is refused with a message and leaves nothing behind.
    TKVBaseReportForm* none = nullptr;
    // The last argument sends the run to the printer; true would ask for the preview.
    ExecutePrintedReport("To printer", Form.RowPrintEvent(), poDefault, none, false);
    EXPECT_EQ(Previews.size(), 1u);
    ASSERT_FALSE(THeadlessDialogs::Requests().empty());
    EXPECT_EQ(THeadlessDialogs::Requests().back().Msg, "Printing cancelled. No printers installed!");
    // No preview will close it: the printed run's object is not kept.
    EXPECT_EQ(BaseRPReportList().Count(), 1);
}

TEST_F(ReportBase, SaveChoicesWriteCsvSnapshotAndRenderersInTheirOrder)
{
    Run(Form, "Saved");
    TReportPreviewRequest& p = *Previews.at(0);
    // The order of the entries fixes the choice numbers passed to SaveReportAs, counted from 1.
    EXPECT_EQ(ReportSaveFilter(p.Renderers),
              "CSV file (*.csv)|*.csv|Rave Snapshot Files (*.ndr)|*.ndr|Adobe Acrobat (PDF) (*.pdf)|*.pdf|"
              "Web Page (HTML) (*.html;*.htm)|*.html;*.htm|Rich Text Format (RTF) (*.rtf)|*.rtf");
    // CSV in a locale whose list separator is ";".
    const TFormatSettings saved = FormatSettings();
    TFormatSettings fs = saved;
    fs.ListSeparator = ';';
    SetFormatSettings(fs);
    // Restores the settings when the test ends, also when an ASSERT leaves it early.
    TFinally restore([&] { SetFormatSettings(saved); });
    // A delimiter follows every cell, the last one too, so the two cells come out as "a;b;" and a
    // line end.
    p.ClipData->AddCell("a");
    p.ClipData->AddCell("b");
    p.ClipData->CommitLine();
    ASSERT_TRUE(SaveReportAs(*p.Document, p.ClipData.get(), p.Renderers, 1, Folder + "/data.csv"));
    // Saving as CSV changes the table itself: its delimiter was a tab before and is now the list
    // separator.
    EXPECT_EQ(p.ClipData->delim, QChar(';'));
    QFile csv(Folder + "/data.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().endsWith("a;b;\r\n"));
    // Without a table the CSV choice writes nothing.
    EXPECT_FALSE(SaveReportAs(*p.Document, nullptr, p.Renderers, 1, Folder + "/none.csv"));
    EXPECT_FALSE(QFile::exists(Folder + "/none.csv"));
    // The snapshot holds exactly the report.
    ASSERT_TRUE(SaveReportAs(*p.Document, nullptr, p.Renderers, 2, Folder + "/r.ndr"));
    QFile ndr(Folder + "/r.ndr");
    ASSERT_TRUE(ndr.open(QIODevice::ReadOnly));
    // Compared byte by byte with a fresh snapshot of the same document.
    EXPECT_EQ(ndr.readAll(), ReportSnapshotBytes(*p.Document));
    // The PDF set-up asks for resolution and quality; Cancel writes nothing.
    int asked = 0;
    // Installed only now, since the CSV and snapshot choices above do not come here. Its false
    // answer stands for Cancel.
    ReportWindowHooks().ShowRenderSetup = [&](TReportPdfRenderer& r, const QStringList& types, int32_t selected,
                                              bool fromPreview) {
        ++asked;
        EXPECT_EQ(types, (QStringList{"Adobe Acrobat (PDF)", "Web Page (HTML)", "Rich Text Format (RTF)"}));
        // Index 0 is the PDF entry of the list of types, which holds renderers only, without CSV
        // and snapshot.
        EXPECT_EQ(selected, 0);
        EXPECT_FALSE(fromPreview);
        EXPECT_EQ(r.MetafileDPI, 300);
        EXPECT_EQ(r.ImageQuality, 90);
        EXPECT_EQ(r.Creator, "Kalorimax");
        EXPECT_EQ(r.Producer, "QEL");
        return false;
    };
    EXPECT_FALSE(SaveReportAs(*p.Document, nullptr, p.Renderers, 3, Folder + "/no.pdf"));
    EXPECT_FALSE(QFile::exists(Folder + "/no.pdf"));
    // HTML and RTF ask nothing.
    EXPECT_TRUE(SaveReportAs(*p.Document, nullptr, p.Renderers, 4, Folder + "/r.html"));
    EXPECT_TRUE(SaveReportAs(*p.Document, nullptr, p.Renderers, 5, Folder + "/r.rtf"));
    // Still 1 from the PDF, so neither HTML nor RTF called the hook.
    EXPECT_EQ(asked, 1);
    // There are five choices here, so 6 is out of range and raises an error instead of returning
    // false.
    EXPECT_THROW(SaveReportAs(*p.Document, nullptr, p.Renderers, 6, Folder + "/x"), ERangeError);
}

TEST_F(ReportBase, TheBaseWindowHelpers)
{
    EXPECT_EQ(TKVBaseReportForm::ReportHeader("Cash flow", "Alt B"), "Cash flow");
    // With a second alternative in the list the header has to name the one it belongs to.
    KVMainList().Add();
    EXPECT_EQ(TKVBaseReportForm::ReportHeader("Cash flow", "Alt B"), "Cash flow, Alt B");
    EXPECT_EQ(TKVBaseReportForm::AddSquareBracket("MWh"), "[MWh]");
    // The last year of a period that ends mid-year ends at the period's end.
    Form.SetYearNdx(2);
    // Index 2 is the third year. It starts on 1 July 2026 and would run to 1 July 2027, but the
    // period stops on 1 March.
    Form.SetBeginEnd(EncodeDate(2024, 7, 1), EncodeDate(2027, 3, 1));
    EXPECT_EQ(Form.CBegin(), EncodeDate(2026, 7, 1));
    EXPECT_EQ(Form.CEnd(), EncodeDate(2027, 3, 1));
    // Inside a combined report the window keeps the table it was given.
    TReportClipBoardData combined;
    // The table is a local variable that the window does not own, so it must be detached again
    // before the test ends.
    Form.SetNonOwnedClipData(&combined);
    Form.CalledFromCombinedReportForm = true;
    Form.GetData(false, true);
    EXPECT_EQ(Form.ClipBoardData(), &combined);
    EXPECT_EQ(CurrentClipBoardData(), &combined);
    Form.ClearNonOwnedClipData();
    EXPECT_EQ(CurrentClipBoardData(), nullptr);
    // GetData adds the four heading lines only. The title lines come with a run.
    EXPECT_EQ(combined.LinesCount(), 4);
    // CheckNewPage keeps the horizontal position and the tab stops.
    Form.CalledFromCombinedReportForm = false;
    Form.Body = [](TReportCanvas& c) {
        c.ClearTabs();
        c.SetTab(40, pjLeft, 20);
        c.Println("\tfirst");
        // An arbitrary position, away from the margin and the tab stop, so that a reset would
        // show.
        c.SetXPos(77);
        TKVBaseReportForm::CheckNewPage(c, 0);
        EXPECT_DOUBLE_EQ(c.XPos(), 77);
        // The size is asserted before the first stop is read. Within the body a failure leaves the
        // body only, not the test.
        ASSERT_EQ(c.Tabs().size(), 1u);
        EXPECT_DOUBLE_EQ(c.Tabs()[0].Pos, 40);
        TKVBaseReportForm::CheckNewPage(c, 1);
        EXPECT_EQ(c.CurrentPage(), 2);
    };
    Previews.clear();
    Run(Form, "Pages");
    // Two pages in all, so exactly one of the two CheckNewPage calls started a new page.
    EXPECT_EQ(Previews.at(0)->Document->PageCount(), 2);
}

TEST_F(ReportBase, TheLogoIsDrawnOnlyWhenEnabledAndItsFileExists)
{
    const QString logo = Folder + "/logo.png";
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(logo));
    struct Case {
        bool Enabled;
        QString Path;
        bool Drawn;
    };
    // The logo needs three things at once: the switch on, a path to an existing file, and a file
    // that can be read as a picture.
    const Case cases[] = {
        {true, logo, true},
        {false, logo, false},
        {true, QString(), false},
        {true, Folder + "/gone.png", false},
        {true, Folder + "/Plant.kxpx", false},  // not a picture
    };
    for (const Case& c : cases) {
        Reg->AXWriteBoolean("Misc", "RepLogoEnabled", c.Enabled);
        Reg->AXWriteString("Misc", "RepLogoPath", c.Path);
        // The project file is not on disk until now. Plain text is written to it, so the path
        // exists but holds no picture.
        if (c.Path.endsWith(".kxpx")) {
            QFile f(c.Path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("no picture");
        }
        Previews.clear();
        Run(Form, "Logo");
        int logos = 0;
        // Counts images by the logo's bitmap size of 600 x 600, so other images on the page do not
        // disturb the result.
        for (const TReportOp& op : Previews.at(0)->Document->Pages.at(0).Ops)
            if (const auto* i = std::get_if<TReportImageOp>(&op); i && i->Image.size() == QSize(600, 600))
                ++logos;
        EXPECT_EQ(logos, c.Drawn ? 1 : 0) << c.Path.toStdString() << " " << c.Enabled;
    }
    // A missing or unreadable logo is skipped without a message to the user.
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
}

TEST(ReportLogo, FittedIntoTheSquareOrKeptAtItsSizeAndPlacedByTheAlignment)
{
    const QString file = test::NewTempFolder("logo") + "/wide.png";
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(file));
    // Stretched: 600 x 300, centred vertically.
    QImage sq = LoadReportLogoBitmap(file, true, 1, 1);
    ASSERT_EQ(sq.size(), QSize(600, 600));
    EXPECT_EQ(sq.pixelColor(300, 300), QColor(Qt::blue));
    // The fitted picture is 300 high and covers rows 150 to 449. Row 140 is therefore background
    // and row 160 is picture.
    EXPECT_EQ(sq.pixelColor(300, 140), QColor(Qt::white));
    EXPECT_EQ(sq.pixelColor(300, 160), QColor(Qt::blue));
    // At its size, bottom right.
    sq = LoadReportLogoBitmap(file, false, 2, 2);
    // At its own size in the bottom right corner the picture covers columns 500 to 599 and rows
    // 550 to 599. The two white points lie just outside, at column 495 and row 545.
    EXPECT_EQ(sq.pixelColor(599, 599), QColor(Qt::blue));
    EXPECT_EQ(sq.pixelColor(505, 555), QColor(Qt::blue));
    EXPECT_EQ(sq.pixelColor(495, 599), QColor(Qt::white));
    EXPECT_EQ(sq.pixelColor(599, 545), QColor(Qt::white));
    // A file that cannot be loaded gives a null image, not a white square.
    EXPECT_TRUE(LoadReportLogoBitmap(file + ".missing", true, 1, 1).isNull());
}

}  // namespace
// Sizes are truncated, not rounded: 700 x 300 fits to 600 x 257 (257.14), 300 x 700 to
// 257 x 600.
TEST(ReportLogo, TargetRectangleOfTheFit)
{
    struct Case {
        int W, H;
        bool Stretch;
        // 0 stands for left or top, 1 for the centre, 2 for right or bottom.
        int Horz, Vert;
        QRect Expected;
    };
    // Alignment shows only where room is left. The 300 x 700 picture fills the height, so its top
    // stays 0 despite bottom alignment, and its left is 343 / 2 cut to 171.
    const Case cases[] = {
        {1200, 300, false, 0, 1, QRect(0, 225, 600, 150)},   // landscape, larger: fitted
        {100, 50, false, 2, 2, QRect(500, 550, 100, 50)},    // smaller: natural size
        {100, 50, true, 0, 0, QRect(0, 0, 600, 300)},        // stretched
        {700, 300, false, 1, 0, QRect(0, 0, 600, 257)},
        {300, 700, false, 1, 2, QRect(171, 0, 257, 600)},    // portrait: (600 - 257) div 2
        {50, 50, true, 2, 1, QRect(0, 0, 600, 600)},         // square
        {0, 0, true, 1, 1, QRect(0, 0, 600, 600)},           // no picture size
        {100, 50, false, 7, -1, QRect(0, 0, 100, 50)},       // other alignments: left/top
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportLogoRect(c.W, c.H, c.Stretch, c.Horz, c.Vert), c.Expected) << c.W << "x" << c.H;
}

}  // namespace kx
