/*
 * Runs one report from set-up to output and writes finished reports to files. Execute lets the
 * set-up step change the options, records what OnPrint draws on a canvas, keeps the document in
 * FGenerated and hands it to the preview, a file or the printer. ReportSetupRoutine and
 * ReportStatusRoutine fit the override slots and reach the windows through the shared hooks. A
 * cancel in either step raises FCancelled, which Execute checks before it goes on.
 */
#include "reports/engine/ReportSystem.h"

#include "document/Setting.h"
#include "foundation/axsDialogs.h"
#include "platform/report/ReportSnapshot.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <atomic>

namespace kx {

TReportWindowHooks& ReportWindowHooks()
{
    static TReportWindowHooks hooks;
    return hooks;
}

QString& ReportPreviewInputFileName()
{
    static QString name;
    return name;
}

bool BatchReportMode()
{
    const TSettings* s = Settings();
    return s && s->XMLModCMD() && s->XMLModReport;
}

namespace {

uint64_t NextReportSystemId()
{
    static std::atomic<uint64_t> next{1};
    // fetch_add gives the value before the increment, so ids run 1, 2, 3 and 0 stays free as the
    // unset value in a preview request.
    return next.fetch_add(1);
}

}  // namespace

TReportSystem::TReportSystem() : FId(NextReportSystemId())
{
    auto pdf = std::make_unique<TReportPdfRenderer>();
    // The raw pointer is taken before the move empties pdf. It stays valid as long as the list
    // keeps that object, even when the vector reallocates.
    FPdf = pdf.get();
    FRenderers.push_back(std::move(pdf));
    FRenderers.push_back(std::make_unique<TReportHtmlRenderer>());
    FRenderers.push_back(std::make_unique<TReportRtfRenderer>());
}

TReportSystem::~TReportSystem() = default;

TReportRenderer* TReportSystem::FirstActiveRenderer()
{
    for (auto& r : FRenderers)
        if (r->Active)
            return r.get();
    return nullptr;
}

std::vector<std::unique_ptr<TReportRenderer>> TReportSystem::CloneRenderers() const
{
    std::vector<std::unique_ptr<TReportRenderer>> copies;
    for (const auto& r : FRenderers)
        copies.push_back(r->Clone());
    return copies;
}

void TReportSystem::Execute()
{
    FCancelled = false;
    // Dropping the old document first means a cancelled or failed run leaves Generated() null;
    // previews that hold their own share keep it.
    FGenerated.reset();
    FLastStatusLine.clear();
    if ((SetupOptions & ssAllowSetup) && OverrideSetup) {
        OverrideSetup(*this, omCreate);
        // Created after omCreate and before omShow, so omFree follows even when the dialog throws.
        // It runs at the end of this block, before the cancel check.
        TFinally freeSetup([this] { OverrideSetup(*this, omFree); });
        OverrideSetup(*this, omShow);
    }
    if (FCancelled)
        return;

    TReportCanvas canvas;
    canvas.SetPaperSize(PaperSize);
    canvas.SetOrientation(PrinterOrientation == TPrinterOrientation::Landscape ? TReportOrientation::Landscape
                                                                                : TReportOrientation::Portrait);
    canvas.SetMarginLeft(PrinterMarginLeft);
    canvas.SetMarginRight(PrinterMarginRight);
    canvas.SetMarginTop(PrinterMarginTop);
    canvas.SetMarginBottom(PrinterMarginBottom);
    canvas.StatusFormat = FilerStatusFormat;
    // The last line is recorded in headless runs too; the window is asked only while it is shown.
    canvas.OnStatus = [this](const QString& Line) {
        FLastStatusLine = Line;
        const auto& update = ReportWindowHooks().UpdateStatus;
        if (FStatusShown && update && !update(Line))
            FCancelled = true;
        return !FCancelled;
    };
    {
        if (OverrideStatus) {
            OverrideStatus(*this, omCreate);
            OverrideStatus(*this, omShow);
        }
        // Runs on leaving the block, also when OnPrint throws, so the status step has ended before
        // the document is taken or a preview opens.
        TFinally closeStatus([this] {
            if (OverrideStatus) {
                OverrideStatus(*this, omWait);
                OverrideStatus(*this, omFree);
            }
        });
        if (OnPrint)
            OnPrint(canvas);
    }
    std::unique_ptr<TReportDocument> doc = canvas.TakeDocument();
    doc->Title = PrinterTitle;
    // An abort noted in the document counts as a cancel as well, so callers need to ask only
    // Cancelled(). FGenerated is still null here.
    if (doc->Aborted || FCancelled) {
        FCancelled = true;
        return;
    }
    FGenerated = std::move(doc);

    switch (DefaultDest) {
    case rdPreview:
        if (OverridePreview) {
            OverridePreview(*this, omCreate);
            OverridePreview(*this, omShow);
            // Only a modal preview is over at this point; a non-modal one gets no omFree from this
            // run.
            if (PreviewModal)
                OverridePreview(*this, omFree);
        }
        break;
    case rdFile:
        if (OutputRenderer < 0) {
            SaveReportSnapshot(*FGenerated, OutputFileName);
        } else {
            if (size_t(OutputRenderer) >= FRenderers.size())
                throw ERangeError(QStringLiteral("The report has no output format %1").arg(OutputRenderer));
            FRenderers[size_t(OutputRenderer)]->Render(*FGenerated, OutputFileName);
        }
        break;
    case rdPrinter:
        // Only this destination needs a printer; preview and files work without one.
        if (const auto& print = ReportWindowHooks().Print)
            print(*FGenerated, *this);
        else
            axsShowMessage(QStringLiteral("Printing cancelled. No printers installed!"));
        break;
    }
}

void ReportStatusRoutine(TReportSystem& System, TReportOverrideMode Mode)
{
    if (!(System.SystemOptions & soShowStatus) || BatchReportMode())
        return;
    const TReportWindowHooks& hooks = ReportWindowHooks();
    switch (Mode) {
    case omCreate:
        break;
    case omShow:
        System.FStatusShown = true;
        if (hooks.ShowStatus)
            hooks.ShowStatus(System.TitleStatus);
        break;
    case omWait:
        if ((System.SystemOptions & soWaitForOK) && System.FStatusShown) {
            if (hooks.CloseStatus)
                hooks.CloseStatus(true);
            // Clearing the flag keeps the omFree that follows from closing the window a second
            // time. Without soWaitForOK it is omFree that closes it.
            System.FStatusShown = false;
        }
        break;
    case omFree:
        if (System.FStatusShown && hooks.CloseStatus)
            hooks.CloseStatus(false);
        System.FStatusShown = false;
        break;
    }
}

void ReportSetupRoutine(TReportSystem& System, TReportOverrideMode Mode)
{
    if (BatchReportMode() || Mode != omShow)
        return;
    if (const auto& show = ReportWindowHooks().ShowSetup)
        if (!show(System))
            System.SetCancelled(true);
}

bool RenderSetup(TReportRenderer& Renderer, const std::vector<std::unique_ptr<TReportRenderer>>& List,
                 bool FromPreview)
{
    auto* pdf = dynamic_cast<TReportPdfRenderer*>(&Renderer);
    if (!pdf)
        return true;
    // Set ahead of the hook test, so a headless PDF carries these fields too.
    pdf->Creator = QStringLiteral("Kalorimax");
    pdf->Producer = QStringLiteral("QEL");
    const auto& show = ReportWindowHooks().ShowRenderSetup;
    if (!show)
        return true;
    QStringList types;
    // Counts active renderers only, to match types. It stays -1 when Renderer is inactive or is
    // not itself an element of List, since addresses are compared.
    int32_t selected = -1;
    for (const auto& r : List) {
        if (!r->Active)
            continue;
        if (r.get() == &Renderer)
            selected = int32_t(types.size());
        types << r->DisplayName();
    }
    if (!show(*pdf, types, selected, FromPreview))
        return false;
    // Applied only after a confirmed dialog: 150 DPI becomes 300, and a quality of 0 becomes 1.
    pdf->MetafileDPI = std::max(300, pdf->MetafileDPI);
    pdf->ImageQuality = std::clamp(pdf->ImageQuality, 1, 100);
    return true;
}

QString ReportSaveFilter(const std::vector<std::unique_ptr<TReportRenderer>>& Renderers)
{
    QString filter = QStringLiteral("Rave Snapshot Files (*.ndr)|*.ndr");
    for (const auto& r : Renderers)
        if (r->Active)
            filter += QLatin1Char('|') + r->FilterEntry();
    return QStringLiteral("CSV file (*.csv)|*.csv") + QLatin1Char('|') + filter;
}

bool SaveReportAs(const TReportDocument& Doc, TReportClipBoardData* ClipData,
                  std::vector<std::unique_ptr<TReportRenderer>>& Renderers, int32_t Choice, const QString& FileName)
{
    if (Choice == 1) {
        if (!ClipData) {
            axsShowMessage(QStringLiteral("Data not available"));
            return false;
        }
        ClipData->delim = FormatSettings().ListSeparator;
        ClipData->CopytoTextFile(FileName);
        return true;
    }
    if (Choice == 2) {
        SaveReportSnapshot(Doc, FileName);
        return true;
    }
    // Choices 1 and 2 are taken, and inactive renderers use up no number, as in ReportSaveFilter.
    // With HTML inactive, PDF is 3 and RTF is 4.
    int32_t place = 3;
    for (auto& r : Renderers) {
        if (!r->Active)
            continue;
        if (place++ != Choice)
            continue;
        if (!RenderSetup(*r, Renderers, false))
            return false;
        r->Render(Doc, FileName);
        return true;
    }
    throw ERangeError(QStringLiteral("The save dialog has no choice %1").arg(Choice));
}

void SaveReportFromXML(const TReportDocument& Doc, std::vector<std::unique_ptr<TReportRenderer>>& Renderers,
                       const QString& FileName)
{
    // RenderSetup is not called, so no dialog can hold up a batch run; the renderer writes with
    // the settings it has.
    for (auto& r : Renderers)
        if (r->Active) {
            r->Render(Doc, FileName);
            return;
        }
    throw Exception(QStringLiteral("The report has no output format to write \"%1\"").arg(FileName));
}

}  // namespace kx
