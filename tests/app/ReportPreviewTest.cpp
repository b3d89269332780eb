// The report preview as the started program shows it: the monthly energy report of the
// calculated district-heating plant opened from the ribbon, its pages, table, saves and
// list entry, and the set-up actions that run a report window again.
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "economy/EcoReportState.h"
#include "platform/report/ReportSnapshot.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "reports/engine/BaseRPReport.h"
#include "reports/engine/ReportSetupValues.h"
#include "reports/ui/AXPreviewForm.h"
#include "reports/ui/ReportDesignForms.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSpinBox>

#include <set>
#include <utility>

namespace kx {
namespace {

using test::DriveModal;
using test::DriveModals;

// The table as "Copy as Data" puts it on the clipboard: thousands separators out of the
// numeric cells, the cells joined by Delim, every line ended by CR LF.
QString TableText(const TReportClipBoardData& Table, QChar Delim)
{
    QString text;
    for (const QString& line : Table.Lines()) {
        QStringList cells = line.split(QLatin1Char('\t'));
        for (QString& c : cells) c = TReportClipBoardData::RemoveThousandSeparatorsFromCell(c);
        text += cells.join(Delim) + QStringLiteral("\r\n");
    }
    return text;
}

// Answers the preview's save dialog with the choice (1-based, as the filter lists them)
// and the file.
test::TModalAction SaveAs(int Choice, const QString& File)
{
    return [Choice, File](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Save File"));
        EXPECT_EQ(d->selectedNameFilter(), d->nameFilters().value(2));  // PDF is offered first
        d->selectNameFilter(d->nameFilters().value(Choice - 1));
        d->setDirectory(QFileInfo(File).absolutePath());
        // The name goes into the name field as typed (selectFile leaves a focused field alone).
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            edit->setText(QFileInfo(File).fileName());
        }
        static_cast<QDialog*>(d)->accept();
    };
}

// A report window whose runs record the shared set-up values they saw; it prints one line.
struct TProbeRun {
    int32_t Year = -1;
    double ValueFactor = 0;
    int32_t PrintDesign = -1;
    int32_t MonthNdx = -1;
    bool ZeroLines = false;
};

class TSetupProbe : public TKVBaseReportForm {
public:
    TSetupProbe(QString Class, bool EcoSetup) : FClass(std::move(Class))
    {
        FNeedEcoSetup = EcoSetup;
        FReportTitle = FClass;
        SetNeedCalculation(false);
    }
    QString ClassName() const override { return FClass; }
    void GetData(bool FromNode, bool DoPrintNow) override
    {
        TKVBaseReportForm::GetData(FromNode, DoPrintNow);
        const TReportSetupValues& v = ReportSetupValues();
        Runs().push_back({YearNdx(), EcoReportState().ValueFactor, EcoReportState().PrintDesign, v.NPCMonthNdx,
                          v.NPCShowZeroLines});
        if (DoPrintNow) ExecutePrintedReport(FClass, RowPrintEvent(), poPortrait, this, true);
    }
    void ReportRowPrint(TReportCanvas& c, TReportShell& shell, bool& Valid) override
    {
        TKVBaseReportForm::ReportRowPrint(c, shell, Valid);
        c.Println(QStringLiteral("probe"));
        Valid = false;
    }
    static std::vector<TProbeRun>& Runs()
    {
        static std::vector<TProbeRun> runs;
        return runs;
    }

private:
    QString FClass;
};

class ReportPreview : public test::TStartedPlantTest {
protected:
    ReportPreview() : TStartedPlantTest(QStringLiteral("preview")) {}
    void TearDown() override
    {
        SetFormatSettings(FSavedFormat);
        TStartedPlantTest::TearDown();
    }
    static TAXPreviewForm* OnlyPreview()
    {
        const std::vector<TAXPreviewForm*> open = OpenReportPreviews();
        EXPECT_EQ(open.size(), 1u);
        return open.empty() ? nullptr : open.front();
    }
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    TFormatSettings FSavedFormat = FormatSettings();
};

TEST_F(ReportPreview, TheMonthlyReportFromTheRibbonShowsItsPagesAndCopiesAndSavesItsTable)
{
    TKVMain& alt = StartWithPlant();
    QAction* monthly = FForm->Ribbon()->Action(QStringLiteral("bbtEnergyMonthly"));
    ASSERT_NE(monthly, nullptr);
    ASSERT_TRUE(monthly->isEnabled());
    monthly->trigger();
    EXPECT_FALSE(alt.CalcDataChanged());
    TAXPreviewForm* p = OnlyPreview();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_FALSE(p->Modal());
    EXPECT_TRUE(p->windowTitle().startsWith(QStringLiteral("Energy conversion, monthly")))
        << p->windowTitle().toStdString();
    const int32_t pages = p->PageCount();
    ASSERT_GE(pages, 2);
    EXPECT_EQ(p->StatusPanel->text(), QStringLiteral("Page 1 of %1").arg(pages));
    for (QAction* a : {p->actnFile_EcoDesign, p->actnFile_StrategySetup, p->actnFile_ResourceSelect})
        EXPECT_FALSE(a->isVisible());

    // Pages and zoom by the spin boxes, a page by Ctrl+G.
    p->pageSpinEdit->setValue(2);
    EXPECT_EQ(p->StatusPanel->text(), QStringLiteral("Page 2 of %1").arg(pages));
    p->zoomSpinEdit->setValue(75);
    EXPECT_EQ(p->ZoomFactor(), 75);
    DriveModal([pages](QWidget* w) {
        w->findChild<QSpinBox*>()->setValue(pages);
        test::ClickButton(w, QStringLiteral("OK"));
    });
    ASSERT_EQ(p->actnPage_GotoPage->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    p->actnPage_GotoPage->trigger();
    EXPECT_EQ(p->CurrentPage(), pages);
    EXPECT_EQ(p->pageSpinEdit->value(), pages);

    // Listed among the open reports of the main window.
    FForm->windowBarSubItemClick();
    QMenu* listed = FForm->Ribbon()->findChild<QMenu*>(QStringLiteral("bbtWindowsReportsMenu"));
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->actions().size(), 1);
    EXPECT_EQ(listed->actions().front()->text(), p->windowTitle());

    // "Copy as Data": the report's table, tab-separated.
    TKVBaseReportForm* report = alt.ReportFormByID(300);
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->ClipBoardData(), nullptr);
    const TReportClipBoardData table = *report->ClipBoardData();
    ASSERT_GT(table.LinesCount(), 20);
    ASSERT_TRUE(p->EditCopyAsData->isEnabled());
    p->EditCopyAsData->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), TableText(table, QLatin1Char('\t')));

    // A CSV save in a locale whose list separator is ";": the file and from then on
    // "Copy as Data" are ";"-separated.
    TFormatSettings semicolon = FormatSettings();
    semicolon.ListSeparator = QLatin1Char(';');
    SetFormatSettings(semicolon);
    const QString csv = FDir + QStringLiteral("/monthly.csv");
    DriveModal(SaveAs(1, csv));
    p->actnFile_Save->trigger();
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(CodePageToString(TCodePage::cp1252, csvFile.readAll()), TableText(table, QLatin1Char(';')));
    p->EditCopyAsData->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), TableText(table, QLatin1Char(';')));

    // The snapshot holds exactly the bytes of the generated report.
    const QString ndr = FDir + QStringLiteral("/monthly.ndr");
    DriveModal(SaveAs(2, ndr));
    p->actnFile_Save->trigger();
    QFile ndrFile(ndr);
    ASSERT_TRUE(ndrFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(ndrFile.readAll(), ReportSnapshotBytes(*p->Document()));

    // The PDF, after its render set-up: read back by poppler, page 1 rendered.
    const QString pdf = FDir + QStringLiteral("/monthly.pdf");
    bool renderAsked = false;
    DriveModals({SaveAs(3, pdf), [&renderAsked](QWidget* w) {
                     renderAsked = w->windowTitle() == QStringLiteral("Render setup");
                     test::ClickButton(w, QStringLiteral("Ok"));
                 }});
    p->actnFile_Save->trigger();
    EXPECT_TRUE(renderAsked);
    const QString text = QString::fromUtf8(test::RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")}));
    for (const char* expected : {"Energy conversion, monthly", "Page 1", "Calculated period: 01/2025 - 12/2025",
                                 "Heat demand", "Energy unit: Boiler", "Energy unit: CHP", "40,000.0"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // The two units' annual heat (the first figure of their rows) makes up the demand.
    double heat = 0;
    int units = 0;
    static const QRegularExpression heatRow(QStringLiteral("Heat prod\\. \\[MWh\\]\\s+([0-9,]+\\.[0-9])"));
    for (auto m = heatRow.globalMatch(text); m.hasNext(); ++units)
        heat += m.next().captured(1).remove(QLatin1Char(',')).toDouble();
    EXPECT_EQ(units, 2);
    EXPECT_NEAR(heat, examples::dh::AnnualHeat, 0.2);
    test::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("1"), pdf, FDir + QStringLiteral("/monthly")});
    EXPECT_TRUE(QFileInfo(FDir + QStringLiteral("/monthly-1.png")).size() > 1000);

    // Closed: the window goes with its report object and leaves the list.
    const int32_t objects = BaseRPReportList().Count();
    ASSERT_GE(objects, 1);
    p->close();
    FlushDeletes();
    EXPECT_TRUE(OpenReportPreviews().empty());
    EXPECT_EQ(BaseRPReportList().Count(), objects - 1);
    FForm->windowBarSubItemClick();
    EXPECT_TRUE(listed->actions().isEmpty());
}

// A report opened again replaces its last preview with its run's report object: clicked
// again and again, it kept every window it had shown. Another year of it, another report
// and the same report of another alternative keep theirs.
TEST_F(ReportPreview, AReportOpenedAgainReplacesItsLastPreview)
{
    TKVMain& alt = StartWithPlant();
    const QString probe = QStringLiteral("TProbeYearReport");
    RepFormDataRegister().RegisterReportForm(probe, QStringLiteral("Probe years"), 99003, etNone);
    RegisterReportFormClass(probe, [probe] { return std::make_unique<TSetupProbe>(probe, false); });
    TFinally unregister([&] {
        for (TAXPreviewForm* f : OpenReportPreviews()) delete f;
        ReleaseOpenedReportForms();
        UnregisterReportFormClass(probe);
    });
    QAction* monthly = FForm->Ribbon()->Action(QStringLiteral("bbtEnergyMonthly"));
    ASSERT_NE(monthly, nullptr);
    monthly->trigger();
    FlushDeletes();
    const int32_t objects = BaseRPReportList().Count();
    for (int i = 0; i < 3; ++i) {
        monthly->trigger();
        FlushDeletes();
    }
    TAXPreviewForm* shown = OnlyPreview();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(BaseRPReportList().Count(), objects);

    for (const int32_t year : {0, 1, 1}) {
        SetCurrentKVMain(&alt);
        ASSERT_EQ(OpenReportByID(99003, year), TShowReportOutcome::ShowReport);
        FlushDeletes();
    }
    QAction* create = FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"));
    ASSERT_NE(create, nullptr);
    create->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(KVMainList().Count(), 2);
    SetCurrentKVMain(KVMainList().Items(1));
    ASSERT_EQ(OpenReportByID(99003, 1), TShowReportOutcome::ShowReport);
    FlushDeletes();
    std::multiset<std::pair<int32_t, int32_t>> open;
    for (TAXPreviewForm* f : OpenReportPreviews()) open.insert({f->ReportID(), f->YearNdx()});
    EXPECT_EQ(open, (std::multiset<std::pair<int32_t, int32_t>>{{300, 0}, {99003, 0}, {99003, 1}, {99003, 1}}));
    EXPECT_TRUE(shown->isVisible());
}

// A report window kept at one address while it is the only one of its kind: the next window
// gets the freed one's address, as an allocator may give it back.
class TOneAddressProbe : public TSetupProbe {
public:
    using TSetupProbe::TSetupProbe;
    static void* operator new(std::size_t Size)
    {
        if (FTaken || Size > sizeof(FSlot)) return ::operator new(Size);
        FTaken = true;
        return FSlot;
    }
    static void operator delete(void* P)
    {
        if (P == FSlot) FTaken = false;
        else ::operator delete(P);
    }
    static const void* Slot() { return FSlot; }

private:
    alignas(std::max_align_t) static inline unsigned char FSlot[sizeof(TSetupProbe)];
    static inline bool FTaken = false;
};

// A preview outlives its report window: a window of another report made at the freed one's
// address does not close that preview, and the report's own next window is another window
// too; only a window's own next opening replaces its preview.
TEST_F(ReportPreview, APreviewOfAFreedReportWindowStaysBesideTheNextOpening)
{
    StartWithPlant();
    const QString probe = QStringLiteral("TProbeFreedReport"), other = QStringLiteral("TProbeFreedOther");
    RepFormDataRegister().RegisterReportForm(probe, QStringLiteral("Probe freed"), 99004, etNone);
    RepFormDataRegister().RegisterReportForm(other, QStringLiteral("Probe freed, other"), 99005, etNone);
    for (const QString& c : {probe, other})
        RegisterReportFormClass(c, [c] { return std::make_unique<TOneAddressProbe>(c, false); });
    TFinally unregister([&] {
        for (TAXPreviewForm* f : OpenReportPreviews()) delete f;
        ReleaseOpenedReportForms();
        UnregisterReportFormClass(probe);
        UnregisterReportFormClass(other);
    });
    ASSERT_EQ(OpenReportByID(99004, 0), TShowReportOutcome::ShowReport);
    FlushDeletes();
    const QPointer<TAXPreviewForm> first = OnlyPreview();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(static_cast<const void*>(OpenedReportForm(99004)), TOneAddressProbe::Slot());
    ReleaseOpenedReportForms();
    ASSERT_EQ(OpenedReportForm(99004), nullptr);

    ASSERT_EQ(OpenReportByID(99005, 0), TShowReportOutcome::ShowReport);
    FlushDeletes();
    ASSERT_EQ(static_cast<const void*>(OpenedReportForm(99005)), TOneAddressProbe::Slot());
    ASSERT_EQ(OpenReportByID(99004, 0), TShowReportOutcome::ShowReport);
    FlushDeletes();
    std::multiset<int32_t> open;
    for (TAXPreviewForm* f : OpenReportPreviews()) open.insert(f->ReportID());
    EXPECT_EQ(open, (std::multiset<int32_t>{99004, 99004, 99005})) << "a preview of the freed window was closed";
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    // The new window's preview is replaced by its next opening, the old one stays.
    ASSERT_EQ(OpenReportByID(99004, 0), TShowReportOutcome::ShowReport);
    FlushDeletes();
    EXPECT_EQ(OpenReportPreviews().size(), 3u);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
}

// The set-up actions show by report kind; a confirmed dialog runs the report window
// again, for the preview's year, with the dialog's values in a new preview; a cancelled
// one leaves the preview and the values as they were.
TEST_F(ReportPreview, TheSetUpActionsRunTheReportWindowAgainWithTheDialogsValues)
{
    StartWithPlant();
    const QString eco = QStringLiteral("TProbeEconomyReport"), npc = QStringLiteral("TEcoNPCStrategyForm");
    RepFormDataRegister().RegisterReportForm(eco, QStringLiteral("Probe economy"), 99001, etNone);
    RepFormDataRegister().RegisterReportForm(npc, QStringLiteral("Probe strategy"), 99002, etNone);
    RegisterReportFormClass(eco, [eco] { return std::make_unique<TSetupProbe>(eco, true); });
    RegisterReportFormClass(npc, [npc] { return std::make_unique<TSetupProbe>(npc, false); });
    TFinally unregister([&] {
        for (TAXPreviewForm* f : OpenReportPreviews()) delete f;
        ReleaseOpenedReportForms();
        UnregisterReportFormClass(eco);
        UnregisterReportFormClass(npc);
        EcoReportState() = {};
        ReportSetupValues() = {};
    });
    auto& runs = TSetupProbe::Runs();
    runs.clear();
    EcoReportState().ValueFactor = 1;

    ASSERT_EQ(OpenReportByID(99001, 2), TShowReportOutcome::ShowReport);
    // Held by a guard: the next preview may be made at the address of the one it replaces.
    QPointer<TAXPreviewForm> first = OnlyPreview();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->actnFile_EcoDesign->isVisible());
    EXPECT_FALSE(first->actnFile_StrategySetup->isVisible());
    EXPECT_FALSE(first->actnFile_ResourceSelect->isVisible());
    ASSERT_EQ(runs.size(), 1u);

    DriveModal([](QWidget* w) { test::ClickButton(w, QStringLiteral("Cancel")); });
    first->actnFile_EcoDesign->trigger();
    FlushDeletes();
    EXPECT_EQ(OnlyPreview(), first);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(EcoReportState().ValueFactor, 1);

    DriveModal([](QWidget* w) {
        auto* d = qobject_cast<TecoPrintDesignfrm*>(w);
        ASSERT_NE(d, nullptr);
        d->CurrencyFractionItems->button(1)->setChecked(true);  // thousands
        d->OkBtn->click();
    });
    first->actnFile_EcoDesign->trigger();
    FlushDeletes();
    TAXPreviewForm* second = OnlyPreview();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first.isNull()) << "the preview was not made anew";
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].ValueFactor, 0.001);
    EXPECT_EQ(runs[1].Year, 2);
    EXPECT_EQ(runs[1].PrintDesign, 0);
    second->close();
    FlushDeletes();

    // The strategy report: its month and zero lines; the economy values only for its run.
    runs.clear();
    ASSERT_EQ(OpenReportByID(99002, 1), TShowReportOutcome::ShowReport);
    TAXPreviewForm* strategy = OnlyPreview();
    ASSERT_NE(strategy, nullptr);
    EXPECT_FALSE(strategy->actnFile_EcoDesign->isVisible());
    EXPECT_TRUE(strategy->actnFile_StrategySetup->isVisible());
    EcoReportState().PrintDesign = 2;
    DriveModal([](QWidget* w) {
        auto* d = qobject_cast<TNPCReportDesignFrm*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_GE(d->cbxMonthSelector->count(), 12);
        EXPECT_EQ(d->cbxMonthSelector->itemText(0), QStringLiteral("January 2025"));
        EXPECT_TRUE(d->ShowZeroLines->isChecked());
        d->cbxMonthSelector->setCurrentIndex(3);
        d->ShowZeroLines->setChecked(false);
        d->OkBtn->click();
    });
    strategy->actnFile_StrategySetup->trigger();
    FlushDeletes();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].Year, 1);
    EXPECT_EQ(runs[1].MonthNdx, 3);
    EXPECT_FALSE(runs[1].ZeroLines);
    EXPECT_EQ(runs[1].ValueFactor, 1.0);
    EXPECT_EQ(runs[1].PrintDesign, 0);
    EXPECT_EQ(ReportSetupValues().NPCMonthText, QStringLiteral("April 2025"));
    EXPECT_EQ(EcoReportState().ValueFactor, 0.001);
    EXPECT_EQ(EcoReportState().PrintDesign, 2);
    EXPECT_EQ(OpenReportPreviews().size(), 1u);

    // "Lock report preview window": the preview is modal and gone once it is closed.
    Settings()->SetModalReports(true);
    TFinally modeless([] { Settings()->SetModalReports(false); });
    for (TAXPreviewForm* f : OpenReportPreviews()) f->close();
    FlushDeletes();
    bool modal = false;
    DriveModal([&modal](QWidget* w) {
        auto* f = qobject_cast<TAXPreviewForm*>(w);
        ASSERT_NE(f, nullptr);
        modal = f->Modal();
        f->close();
    });
    ASSERT_EQ(OpenReportByID(99001, 0), TShowReportOutcome::ShowReport);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(OpenReportPreviews().empty());
}

}  // namespace
}  // namespace kx
