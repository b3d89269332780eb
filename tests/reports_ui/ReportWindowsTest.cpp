// The windows of a report run on their own: the preview on a small three-page report,
// printing into a PDF file, the status, output set-up and render set-up windows and the
// economy set-up dialog. The run through the started program is in tests/app.
#include "economy/EcoReportState.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "foundation/ui/QELUiUtils.h"
#include "platform/report/ReportSnapshot.h"
#include "reports/engine/ReportSetupValues.h"
#include "reports/ui/AXPreviewForm.h"
#include "reports/ui/AXRenderSetupForm.h"
#include "reports/ui/AXSetupForm.h"
#include "reports/ui/AXStatusForm.h"
#include "reports/ui/ReportDesignForms.h"
#include "reports/ui/ReportPrinting.h"
#include "reports/ui/ReportsUi.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace kx::test {
namespace {

// Three portrait pages, each with "Sheet <n>" at its top.
std::shared_ptr<const TReportDocument> ThreeSheets()
{
    // The document stays changeable until it is returned, which is why the title can still be set
    // after the canvas has handed it over.
    TReportCanvas c;
    c.SetMarginLeft(20);
    c.SetMarginTop(20);
    c.ResetSection();
    c.BeginDocument();
    for (int i = 1; i <= 3; ++i) {
        // BeginDocument already gives the first page, so a new one is begun only before sheets 2
        // and 3; otherwise the count would be four.
        if (i > 1)
            c.NewPage();
        c.Println(QStringLiteral("Sheet %1").arg(i));
    }
    std::shared_ptr<TReportDocument> doc = c.TakeDocument();
    doc->Title = QStringLiteral("Three sheets");
    return doc;
}

// WithTable decides whether the request carries clipboard data, here one row of two cells parted
// by a tab. Without it ClipData stays null, the case in which the preview has no data to copy.
TReportPreviewRequest Request(bool WithTable)
{
    TReportPreviewRequest r;
    r.Document = ThreeSheets();
    r.Caption = QStringLiteral("Three sheets - test - now");
    r.ReportSystemId = 4711;
    if (WithTable) {
        r.ClipData = std::make_unique<TReportClipBoardData>();
        r.ClipData->delim = QLatin1Char('\t');
        r.ClipData->AddLine(QStringLiteral("a\tb"));
    }
    return r;
}

// Reads the recorded requests without clearing them, so a second call in the same test still
// contains the earlier messages.
QStringList ShownMessages()
{
    QStringList m;
    for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) m << r.Msg;
    return m;
}

// The texts of the PDF's pages, one entry per page.
QStringList PdfPageTexts(const QString& File)
{
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {File}));
    // Takes what follows "Pages:" up to the end of that line, so "Pages:   3" gives 3. Text that
    // is no number gives 0 and thereby an empty list.
    const int pages = info.section(QStringLiteral("Pages:"), 1).trimmed().section(QLatin1Char('\n'), 0, 0).toInt();
    QStringList texts;
    // First and last page are the same number, so each run yields one page. simplified() also
    // removes the form feed pdftotext puts after a page, which lets the tests compare with plain
    // "Sheet 1".
    for (int p = 1; p <= pages; ++p)
        texts << QString::fromUtf8(RunTool(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                            QString::number(p), File, QStringLiteral("-")}))
                     .simplified();
    return texts;
}

class ReportWindows : public ReportsFixture {
protected:
    // The base set-up empties the window hooks, so the registration has to follow it; hooks set
    // earlier would be lost.
    void SetUp() override
    {
        ReportsFixture::SetUp();
        RegisterReportsUi();
    }
    // Undone in the reverse order, while the reports the windows were registered on top of still
    // exist.
    void TearDown() override
    {
        UnregisterReportsUi();
        ReportsFixture::TearDown();
    }
};

TEST_F(ReportWindows, PreviewPagesZoomAndGoToPageKeepSpinBoxesAndStatusLineInStep)
{
    TReportPreviewRequest r = Request(true);
    TAXPreviewForm f(std::move(r));
    f.show();
    EXPECT_EQ(f.StatusPanel->text(), QStringLiteral("Page 1 of 3"));
    EXPECT_EQ(f.pageCountLabel->text(), QStringLiteral("of 3"));
    EXPECT_EQ(f.pageSpinEdit->maximum(), 3);
    EXPECT_FALSE(f.actnPage_Prior->isEnabled());
    // The page is changed through the spin box here and through an action below, so both
    // directions of the coupling are checked.
    f.pageSpinEdit->setValue(3);
    EXPECT_EQ(f.CurrentPage(), 3);
    EXPECT_EQ(f.StatusPanel->text(), QStringLiteral("Page 3 of 3"));
    EXPECT_FALSE(f.actnPage_Next->isEnabled());
    f.actnPage_First->trigger();
    EXPECT_EQ(f.pageSpinEdit->value(), 1);

    // Measured at the zoom the window opens with. The check after the change to 150 expects one
    // and a half times this width, which holds only if that opening zoom is 100; two pixels are
    // left for rounding.
    const int width100 = f.PageImage->pixmap().width();
    f.zoomSpinEdit->setValue(150);
    EXPECT_EQ(f.ZoomFactor(), 150);
    EXPECT_NEAR(f.PageImage->pixmap().width(), width100 * 1.5, 2);
    f.actnZoom_In->trigger();
    // One step is ten per cent, from 150 to 160.
    EXPECT_EQ(f.zoomSpinEdit->value(), 160);
    f.SetZoom(500);
    // 500 is cut to the upper limit of 200, and at the limit there is no further step in.
    EXPECT_EQ(f.ZoomFactor(), 200);
    EXPECT_FALSE(f.actnZoom_In->isEnabled());
    // Page width fills the visible width; the whole page fits both ways.
    f.resize(900, 700);
    // The new size reaches the scroll area's viewport through the layout, so pending events are
    // handled before the viewport is measured.
    QCoreApplication::processEvents();
    const QSize view = f.ScrollBox->viewport()->size();
    f.actnZoom_PageWidth->trigger();
    EXPECT_LE(f.PageImage->width(), view.width());
    // The lower bound keeps a page that is merely small from passing: for a view 800 wide the page
    // must be wider than 720.
    EXPECT_GT(f.PageImage->width(), view.width() * 9 / 10);
    f.actnZoom_WholePage->trigger();
    EXPECT_LE(f.PageImage->height(), view.height());
    EXPECT_LE(f.PageImage->width(), view.width());
    // A fitted zoom may have a fraction, while the spin box shows whole per cents, cut off and not
    // rounded.
    EXPECT_EQ(f.zoomSpinEdit->value(), int(f.ZoomFactor()));

    // Ctrl+G asks for the page.
    f.activateWindow();
    // A shortcut is matched only in the active window, so the preview is made active before the
    // key is sent.
    QApplication::setActiveWindow(&f);
    // The answer must be arranged before the key click, because the click does not return until
    // the modal window it opens has been closed.
    DriveModal([](QWidget* w) {
        w->findChild<QSpinBox*>()->setValue(2);
        ClickButton(w, QStringLiteral("OK"));
    });
    QTest::keyClick(&f, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(f.StatusPanel->text(), QStringLiteral("Page 2 of 3"));

    // "Copy as Image": the page as shown.
    f.EditCopy1->trigger();
    // The copy has the pixels of the current zoom, not those of the page at 100 per cent.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), f.PageImage->pixmap().size());
}

// Dragging moves the page with the mouse, the wheel scrolls it; neither past its edges.
TEST_F(ReportWindows, DragAndWheelScrollThePageInsideItsFrame)
{
    TReportPreviewRequest r = Request(true);
    TAXPreviewForm f(std::move(r));
    f.resize(700, 500);
    f.show();
    f.SetZoom(200);
    QCoreApplication::processEvents();
    QScrollBar* h = f.ScrollBox->horizontalScrollBar();
    QScrollBar* v = f.ScrollBox->verticalScrollBar();
    // These ranges leave room for the drag of 50 and 60 and for one wheel step of 120; on a
    // smaller range the exact positions expected below would be cut off.
    ASSERT_GT(v->maximum(), 300);
    ASSERT_GT(h->maximum(), 100);
    QTest::mousePress(f.PageImage, Qt::LeftButton, {}, QPoint(200, 200));
    // The move is built by hand so that the left button counts as held: a move has no button of
    // its own, and the held ones are given separately.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 140), f.PageImage->mapToGlobal(QPointF(150, 140)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.PageImage, &move);
    // The bars move against the mouse: from 200 to 150 across scrolls by 50, from 200 to 140 down
    // scrolls by 60.
    EXPECT_EQ(h->value(), 50);
    EXPECT_EQ(v->value(), 60);
    // A move far to the right and down would need negative positions, so both bars stop at 0.
    QMouseEvent back(QEvent::MouseMove, QPointF(900, 900), f.PageImage->mapToGlobal(QPointF(900, 900)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.PageImage, &back);
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(v->value(), 0);
    QTest::mouseRelease(f.PageImage, Qt::LeftButton, {}, QPoint(900, 900));

    // Delta is the wheel angle, 120 for one notch, negative when turned towards the user. No pixel
    // distance is given, so the window has to work from the angle.
    auto wheel = [&](int Delta) {
        const QPointF at(100, 100);
        QWheelEvent e(at, f.ScrollBox->viewport()->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.ScrollBox->viewport(), &e);
    };
    wheel(-120);
    EXPECT_EQ(v->value(), 120);
    // Two notches back from 120 would give -120; the bar stops at 0.
    wheel(240);
    EXPECT_EQ(v->value(), 0);
    // A hundred notches ask for 12000, and the bar stays at its end.
    for (int i = 0; i < 100; ++i) wheel(-120);
    EXPECT_EQ(v->value(), v->maximum());
}

// "Open" shows a saved snapshot; a damaged file is refused with a message and the
// pages shown stay.
TEST_F(ReportWindows, OpenShowsASnapshotAndRefusesADamagedFile)
{
    TReportPreviewRequest r = Request(true);
    TAXPreviewForm f(std::move(r));
    const QString good = Folder + QStringLiteral("/good.ndr"), bad = Folder + QStringLiteral("/bad.ndr");
    // This is a copy, so dropping its last page leaves the three pages of the preview alone. The
    // differing count later tells which document is shown.
    TReportDocument two = *f.Document();
    two.Pages.pop_back();
    SaveReportSnapshot(two, good);
    QFile damaged(bad);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The first 40 bytes of a valid snapshot give a file that starts rightly and breaks off.
    damaged.write(ReportSnapshotBytes(two).left(40));
    damaged.close();
    auto open = [](const QString& File) {
        // File is captured by value, because the handler runs only after this function has
        // returned.
        return [File](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->setDirectory(QFileInfo(File).absolutePath());
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QFileInfo(File).fileName());
            // accept() is protected in QFileDialog but public in QDialog. Being virtual, the call
            // through the base still runs the file dialog's own version.
            static_cast<QDialog*>(d)->accept();
        };
    };
    DriveModal(open(bad));
    f.actnFile_Open->trigger();
    EXPECT_EQ(f.PageCount(), 3);
    ASSERT_EQ(ShownMessages().size(), 1);
    EXPECT_TRUE(ShownMessages().front().contains(QStringLiteral("bad.ndr"))) << ShownMessages().front().toStdString();
    DriveModal(open(good));
    f.actnFile_Open->trigger();
    EXPECT_EQ(f.PageCount(), 2);
    // The whole document is compared, so the snapshot must bring back everything equality covers
    // and not just the number of pages.
    EXPECT_EQ(*f.Document(), two);
    EXPECT_EQ(f.StatusPanel->text(), QStringLiteral("Page 1 of 2"));
    // The request came with a table, but that belonged to the report shown before, so opening a
    // file has to take the command away.
    EXPECT_FALSE(f.EditCopyAsData->isEnabled());
}

TEST_F(ReportWindows, WithoutAReportWindowThePreviewShowsNoSetUpAndNoCopyAsData)
{
    TReportPreviewRequest r = Request(false);
    TAXPreviewForm f(std::move(r));
    for (QAction* a : {f.actnFile_EcoDesign, f.actnFile_StrategySetup, f.actnFile_ResourceSelect})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_FALSE(f.EditCopyAsData->isEnabled());
    // Called directly, since a disabled action does not fire; the method itself must cope with
    // missing data and say so.
    f.EditCopyAsDataExecute();
    EXPECT_EQ(ShownMessages(), QStringList{QStringLiteral("Data not available")});

    TReportPreviewRequest eco = Request(true);
    // The set-up commands are switched one by one: this flag brings the economy one and leaves the
    // strategy one hidden.
    eco.EcoSetupVisible = true;
    TAXPreviewForm g(std::move(eco));
    EXPECT_TRUE(g.actnFile_EcoDesign->isVisible());
    EXPECT_FALSE(g.actnFile_StrategySetup->isVisible());
    EXPECT_TRUE(g.EditCopyAsData->isEnabled());
}

TEST_F(ReportWindows, PrintButtonsNameThePrinterOrAreDisabledWithoutOne)
{
    struct TCase {
        const char* Name;
        const char* Port;
        const char* Text;
    };
    // The port is added only when there is one, so an empty port leaves no " @ " behind.
    for (const TCase c : {TCase{"Office", "", "Office"}, TCase{"Office", "LPT1:", "Office @ LPT1:"}})
        EXPECT_EQ(PrinterText(QLatin1String(c.Name), QLatin1String(c.Port)), QLatin1String(c.Text));

    TReportPreviewRequest r = Request(true);
    TAXPreviewForm f(std::move(r));
    ASSERT_NE(f.ToolButton3, nullptr);
    EXPECT_EQ(f.OrigPrintHint(), QStringLiteral("Print report"));
    EXPECT_EQ(f.bbtPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    // Built from the machine's current printer, so the test holds with and without printers
    // installed.
    const QString expected = QStringLiteral("Print report (") + CurrentPrinterText() + QLatin1Char(')');
    EXPECT_EQ(f.bbtPrint->toolTip(), expected);
    EXPECT_EQ(f.ToolButton3->toolTip(), expected);
    EXPECT_EQ(f.bbtPrint->isEnabled(), PrintersListed());
    EXPECT_EQ(f.ToolButton3->isEnabled(), PrintersListed());
    if (!PrintersListed()) {
        // Without a printer its text is empty and only the brackets remain in the hint.
        EXPECT_TRUE(f.bbtPrint->toolTip().endsWith(QStringLiteral("()")));
        // A run to the printer destination says why nothing was printed.
        TReportSystem sys;
        EXPECT_FALSE(ReportWindowHooks().Print(*f.Document(), sys));
        EXPECT_EQ(ShownMessages(), QStringList{QStringLiteral("Printing cancelled. No printers installed!")});
    }
}

// A PDF-file printer cannot make copies itself: the pages are repeated in the one file.
TEST_F(ReportWindows, APdfFilePrinterGetsThePagesAndCopiesAsked)
{
    const auto doc = ThreeSheets();
    struct TCase {
        int32_t Copies;
        bool Collate;
        int32_t First, Last;
        QStringList Sheets;
    };
    // A last page of 0 means up to the end, so 1 to 0 prints all three sheets. Collated copies
    // repeat the whole run; uncollated ones repeat each sheet in turn, so pages 2 to 3 twice give
    // 2, 2, 3, 3.
    const std::vector<TCase> cases = {
        {1, false, 1, 0, {"Sheet 1", "Sheet 2", "Sheet 3"}},
        {2, true, 1, 0, {"Sheet 1", "Sheet 2", "Sheet 3", "Sheet 1", "Sheet 2", "Sheet 3"}},
        {2, false, 2, 3, {"Sheet 2", "Sheet 2", "Sheet 3", "Sheet 3"}},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(n);
        // Each case writes its own file, so pages left by an earlier case cannot satisfy a later
        // one.
        const QString file = Folder + QStringLiteral("/print%1.pdf").arg(n++);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        ASSERT_TRUE(PrintReportPages(printer, *doc, c.Copies, c.Collate, c.First, c.Last));
        // The file is read while the printer object still lives, so PrintReportPages must have
        // finished the PDF by the time it returns.
        EXPECT_EQ(PdfPageTexts(file), c.Sheets);
    }

    // The preview's print with its set-up window: the values asked there.
    TReportPreviewRequest r = Request(true);
    TAXPreviewForm f(std::move(r));
    const QString file = Folder + QStringLiteral("/setup.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    DriveModal([](QWidget* w) {
        auto* s = qobject_cast<TAXSetupForm*>(w);
        ASSERT_NE(s, nullptr);
        // The printer is already given, so the window offers no choice of destination.
        EXPECT_FALSE(s->gbDestination->isVisible());
        s->edCopies->setValue(2);
        s->cbCollate->setChecked(true);
        s->rbPages->setChecked(true);
        s->edFromPage->setValue(3);
        s->edToPage->setValue(3);
        s->bbtnOK->click();
    });
    ASSERT_TRUE(f.PrintOn(printer, true));
    // From 3 to 3 with two copies gives sheet 3 twice. The extra brackets keep the macro from
    // splitting the list at its comma.
    EXPECT_EQ(PdfPageTexts(file), (QStringList{"Sheet 3", "Sheet 3"}));
    // Cancelled: nothing printed.
    const QString none = Folder + QStringLiteral("/none.pdf");
    printer.setOutputFileName(none);
    DriveModal([](QWidget* w) { ClickButton(w, QStringLiteral("Cancel")); });
    // Cancel must stop before painting begins, as starting to paint would already create the file.
    EXPECT_FALSE(f.PrintOn(printer, true));
    EXPECT_FALSE(QFileInfo::exists(none));
}

TEST_F(ReportWindows, APlacementOffEveryScreenOpensCentredAndClosingKeepsTheNewOne)
{
    const QString key = QStringLiteral("FormStates\\TAXPreviewForm");
    // Stored along with the placement, so that the saved resolution equals the present one and the
    // expected size of 600 by 400 needs no conversion.
    const int ppi = QWidget().logicalDpiY();
    const QRect work = PrimaryWorkArea();
    struct TCase {
        QString Stored;
        bool Centred;
    };
    // The text holds left, top, right and bottom: 10,20,610,420 is 600 by 400 at (10, 20). The
    // other two lie far beyond the right and the left edge of the screens.
    for (const TCase& c : {TCase{QStringLiteral("10,20,610,420"), false},
                           TCase{QStringLiteral("5000,5000,5600,5400"), true},
                           TCase{QStringLiteral("-3000,10,-2400,410"), true}}) {
        SCOPED_TRACE(c.Stored.toStdString());
        // Written anew in every round, because closing the preview of the round before has
        // replaced the placement.
        QELVerReg()->AXWriteInteger(key, QStringLiteral("PixelsPerInch"), ppi);
        QELVerReg()->AXWriteString(key, QStringLiteral("NormalPos"), c.Stored);
        QELVerReg()->AXWriteInteger(key, QStringLiteral("ShowCmd"), 1);
        TReportPreviewRequest r = Request(true);
        // Created with new because the window deletes itself after closing; the guarded pointer
        // turns null when that has happened.
        auto* f = new TAXPreviewForm(std::move(r));
        QPointer<TAXPreviewForm> guard(f);
        f->show();
        if (c.Centred) {
            EXPECT_NEAR(f->geometry().center().x(), work.center().x(), 2);
            EXPECT_NEAR(f->geometry().center().y(), work.center().y(), 2);
        } else {
            // Positions count from the corner of the work area, not of the screen, so a panel at
            // the top or left does not shift the result.
            EXPECT_EQ(f->geometry().topLeft() - work.topLeft(), QPoint(10, 20));
            EXPECT_EQ(f->size(), QSize(600, 400));
        }
        f->setGeometry(QRect(work.topLeft() + QPoint(30, 40), QSize(700, 450)));
        // A modeless preview goes when it is closed, and is no longer listed.
        f->close();
        // Deferred deletions wait for an event loop, and none runs here, so they are delivered
        // explicitly before the guard is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
        EXPECT_TRUE(OpenReportPreviews().empty());
        const QString kept = QELVerReg()->AXReadString(key, QStringLiteral("NormalPos"), QString(), false);
        // 30 + 700 is 730 and 40 + 450 is 490, again counted from the corner of the work area.
        EXPECT_EQ(kept, QStringLiteral("30,40,730,490"));
    }
}

TEST_F(ReportWindows, StatusWindowCancelStopsTheRunAndOkEndsTheWait)
{
    TAXStatusForm running;
    running.show();
    // The answer tells the caller whether to go on: true while the run may continue, false once
    // Cancel has been clicked.
    EXPECT_TRUE(running.SetStatusLine(QStringLiteral("Generating page 1")));
    EXPECT_EQ(running.StatusLabel->text(), QStringLiteral("Generating page 1"));
    EXPECT_TRUE(running.StatusLabel->wordWrap());
    running.CancelButton->click();
    EXPECT_FALSE(running.SetStatusLine(QStringLiteral("Generating page 2")));

    TAXStatusForm done;
    done.show();
    QString caption;
    // The timer fires only when WaitForOk runs its event loop, so the caption is read during the
    // wait, before the click ends it. The locals captured by reference outlive the call.
    QTimer::singleShot(0, &done, [&] {
        caption = done.CancelButton->text();
        done.CancelButton->click();
    });
    done.WaitForOk();
    EXPECT_EQ(caption, QStringLiteral("Ok"));
    EXPECT_TRUE(done.Closed());
    // The same button served as Ok here, so its click must close the window without counting as a
    // cancelled run.
    EXPECT_FALSE(done.CancelRequested());
}

TEST_F(ReportWindows, OnlyThePdfRendererAsksItsSettingsAndTakesThemBackOnOk)
{
    TReportSystem sys;
    {
        // The renderers at 1 and 2 have no settings to ask, and RenderSetup still answers true so
        // that the caller goes on.
        TNoModalGuard none;
        EXPECT_TRUE(RenderSetup(*sys.Renderers()[1], sys.Renderers(), true));
        EXPECT_TRUE(RenderSetup(*sys.Renderers()[2], sys.Renderers(), true));
    }
    TReportPdfRenderer& pdf = sys.PdfRenderer();
    // Both ways in are tried: from the preview the file type can be changed, before a run it is
    // already chosen and locked.
    for (const bool fromPreview : {false, true}) {
        DriveModal([fromPreview](QWidget* w) {
            auto* d = qobject_cast<TAXRenderSetupForm*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Render setup"));
            EXPECT_EQ(d->vFileType->currentText(), QStringLiteral("Adobe Acrobat (PDF)"));
            EXPECT_EQ(d->vFileType->count(), 3);
            EXPECT_EQ(d->vFileType->isEnabled(), fromPreview);
            EXPECT_TRUE(d->vDPI->isVisible());
            EXPECT_FALSE(d->vPaperSize->isVisible());
            EXPECT_EQ(d->vDPI->value(), 300);
            EXPECT_EQ(d->vDPI->minimum(), 300);
            EXPECT_EQ(d->vImageQuality->value(), 90);
            // The values are changed before Cancel so that an early write into the renderer would
            // show: its resolution must still be 300 afterwards. This also lets the second round
            // find 300 and 90 again.
            d->vDPI->setValue(1200);
            d->vImageQuality->setValue(40);
            d->vEmbedFonts->setChecked(false);
            ClickButton(w, QStringLiteral("Cancel"));
        });
        EXPECT_FALSE(RenderSetup(pdf, sys.Renderers(), fromPreview));
        EXPECT_EQ(pdf.MetafileDPI, 300);
    }
    // The same changes, now confirmed, have to reach the renderer itself.
    DriveModal([](QWidget* w) {
        auto* d = qobject_cast<TAXRenderSetupForm*>(w);
        d->vDPI->setValue(1200);
        d->vImageQuality->setValue(40);
        d->vEmbedFonts->setChecked(false);
        ClickButton(w, QStringLiteral("Ok"));
    });
    EXPECT_TRUE(RenderSetup(pdf, sys.Renderers(), false));
    EXPECT_EQ(pdf.MetafileDPI, 1200);
    EXPECT_EQ(pdf.ImageQuality, 40);
    EXPECT_FALSE(pdf.EmbedFonts);
}

// The set-up window before a run: the choices go into the report system; a PDF file asks
// the render set-up first, whose Cancel keeps the window open; Cancel cancels the run.
TEST_F(ReportWindows, OutputSetUpPutsDestinationFormatAndCopiesIntoTheReportSystem)
{
    TReportSystem sys;
    sys.Copies = 1;
    int renderAsked = 0;
    // The handlers answer the windows in the order they open: the output set-up, the render
    // set-up, then the output set-up again.
    DriveModals({[](QWidget* w) {
                     auto* s = qobject_cast<TAXSetupForm*>(w);
                     ASSERT_NE(s, nullptr);
                     EXPECT_EQ(w->windowTitle(), QStringLiteral("Report Setup"));
                     EXPECT_TRUE(s->rbPrinter->isChecked());
                     EXPECT_FALSE(s->cbCollate->isEnabled());  // not allowed by the report system
                     s->rbFile->setChecked(true);
                     s->edFileName->setText(QStringLiteral("/tmp/out.pdf"));
                     // Entry 1 is the PDF format, so confirming leads to the render set-up
                     // answered by the next handler.
                     s->cbFormat->setCurrentIndex(1);
                     s->edCopies->setValue(3);
                     s->bbtnOK->click();
                 },
                 [&](QWidget* w) {
                     ++renderAsked;
                     ClickButton(w, QStringLiteral("Cancel"));
                 },
                 [](QWidget* w) {
                     // Still the set-up window, nothing taken over yet.
                     auto* s = qobject_cast<TAXSetupForm*>(w);
                     ASSERT_NE(s, nullptr);
                     s->cbFormat->setCurrentIndex(2);  // HTML asks nothing
                     s->bbtnOK->click();
                 }});
    EXPECT_TRUE(ReportWindowHooks().ShowSetup(sys));
    // Exactly one question: the second confirmation, with HTML chosen, must not ask again.
    EXPECT_EQ(renderAsked, 1);
    EXPECT_EQ(sys.DefaultDest, rdFile);
    // The position in the list is not the renderer's index: entry 2 of the format box ends up as
    // renderer 1.
    EXPECT_EQ(sys.OutputRenderer, 1);
    EXPECT_EQ(sys.OutputFileName, QStringLiteral("/tmp/out.pdf"));
    // File name and copies were entered before the render set-up was cancelled, so they must have
    // survived in the window.
    EXPECT_EQ(sys.Copies, 3);

    DriveModal([](QWidget* w) { ClickButton(w, QStringLiteral("Cancel")); });
    // Cleared first, so that the flag found afterwards can only come from the Cancel in this call.
    sys.SetCancelled(false);
    ReportSetupRoutine(sys, omShow);
    EXPECT_TRUE(sys.Cancelled());
}

TEST_F(ReportWindows, EconomySetUpSetsTheValueFactorAndDesignOrOnlyTheCancelFlag)
{
    struct TCase {
        int Amount, Design;
        const char* Caption;
        double Factor;
        int32_t PrintDesign;
    };
    // Each amount button divides by a further thousand: 1, 0.001, 0.000001. The design button's
    // index is not the stored value: button 1 gives design 2, button 0 gives 0.
    for (const TCase c : {TCase{0, 1, "1 [Currency]", 1.0, 2}, TCase{1, 0, "1.000 [Currency]", 0.001, 0},
                          TCase{2, 0, "1.000.000 [Currency]", 0.000001, 0}}) {
        SCOPED_TRACE(c.Caption);
        // No case yields 7, so a factor that was not written would be noticed.
        EcoReportState().ValueFactor = 7;
        DriveModal([c](QWidget* w) {
            auto* d = qobject_cast<TecoPrintDesignfrm*>(w);
            ASSERT_NE(d, nullptr);
            // The first choices are ticked again in every round, so the dialog does not carry over
            // what was picked the time before.
            EXPECT_EQ(d->CurrencyFractionItems->checkedId(), 0);
            EXPECT_EQ(d->PrintdesignItems->checkedId(), 0);
            EXPECT_EQ(d->CurrencyFractionItems->button(c.Amount)->text(), QLatin1String(c.Caption));
            d->CurrencyFractionItems->button(c.Amount)->setChecked(true);
            d->PrintdesignItems->button(c.Design)->setChecked(true);
            d->OkBtn->click();
        });
        EXPECT_TRUE(ExecuteEcoPrintDesign(nullptr));
        EXPECT_EQ(EcoReportState().ValueFactor, c.Factor);
        EXPECT_EQ(EcoReportState().PrintDesign, c.PrintDesign);
    }
    ReportSetupValues().ReportSetupCancelled = false;
    DriveModal([](QWidget* w) { ClickButton(w, QStringLiteral("Cancel")); });
    EXPECT_FALSE(ExecuteEcoPrintDesign(nullptr));
    EXPECT_TRUE(ReportSetupValues().ReportSetupCancelled);
    // Still the factor of the last case above: Cancel changes the flag and leaves the values as
    // they were.
    EXPECT_EQ(EcoReportState().ValueFactor, 0.000001);
    // A command-file run asks nothing and takes the defaults.
    KXAppContext().SetXMLModCMD(true);
    {
        TNoModalGuard none;
        EXPECT_TRUE(ExecuteEcoPrintDesign(nullptr));
    }
    KXAppContext().SetXMLModCMD(false);
    // The factor was 0.000001 before, so the 1 shows that the defaults are really written and not
    // just left standing.
    EXPECT_EQ(EcoReportState().ValueFactor, 1);
    EXPECT_EQ(EcoReportState().PrintDesign, 0);
    // Both states are shared by the whole program, so they are reset to keep the choices made here
    // out of later tests.
    EcoReportState() = {};
    ReportSetupValues() = {};
}

// The end is exclusive: a period up to 1 January 2025 stops at December 2024. The month of the
// start is listed in any case, so an empty period, or one ending on 15 July, still gives July.
TEST(ReportDesignMonths, OneEntryPerMonthOfTheCalculationPeriod)
{
    const TDateTime start = EncodeDate(2024, 7, 1);
    EXPECT_EQ(CalculationMonthTexts(start, EncodeDate(2025, 1, 1)),
              (QStringList{"July 2024", "August 2024", "September 2024", "October 2024", "November 2024",
                           "December 2024"}));
    EXPECT_EQ(CalculationMonthTexts(start, start), QStringList{"July 2024"});
    EXPECT_EQ(CalculationMonthTexts(start, EncodeDate(2024, 7, 15)), QStringList{"July 2024"});
}

}  // namespace
}  // namespace kx::test
