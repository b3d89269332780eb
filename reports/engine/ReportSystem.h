// The report system of one printed report: its output options (titles, allowed
// set-ups, destination, printer margins and orientation), its renderers (PDF, HTML,
// RTF), the status, set-up and preview steps of a run, and the report it generated.
// The windows (status, output set-up, render set-up, preview) and printing come in
// through TReportWindowHooks; with a hook empty the step runs headless: no status, the
// default set-up, the report kept in the system, and no printout.
#pragma once

#include "document/KVBaseReportForm.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportRenderers.h"

#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

enum TReportDestination : uint8_t { rdPreview, rdPrinter, rdFile };

// The set-ups a run may offer.
enum TReportSetupOption : uint32_t {
    ssAllowSetup = 1u << 0,
    ssAllowCopies = 1u << 1,
    ssAllowCollate = 1u << 2,
    ssAllowDuplex = 1u << 3,
    ssAllowDestPreview = 1u << 4,
    ssAllowDestPrinter = 1u << 5,
    ssAllowDestFile = 1u << 6,
    ssAllowPrinterSetup = 1u << 7,
    ssAllowPreviewSetup = 1u << 8,
};

enum TReportSystemOption : uint32_t {
    soShowStatus = 1u << 0,
    soAllowPrintFromPreview = 1u << 1,
    soAllowSaveFromPreview = 1u << 2,
    soWaitForOK = 1u << 3,
    soUseFiler = 1u << 4,
};

enum TReportOverrideMode : uint8_t { omCreate, omShow, omWait, omFree };

// The printer's orientation setting: "default" keeps what the printer has.
enum class TPrinterOrientation : uint8_t { Default, Portrait, Landscape };

// What a preview gets of a finished run: its own share of the generated report (it
// stays valid when the report object is freed), its own copy of the copy-as-data
// table, the renderers' settings and the report system's id.
struct TReportPreviewRequest {
    std::shared_ptr<const TReportDocument> Document;
    std::unique_ptr<TReportClipBoardData> ClipData;
    std::vector<std::unique_ptr<TReportRenderer>> Renderers;
    QString Caption;
    int32_t ReportID = 0;
    int32_t YearNdx = 0;
    // The identity of the report window whose run this is (0: none); a new preview of the
    // same window and year replaces its last one, and a window made after that window
    // was freed is another.
    uint64_t Source = 0;
    bool EcoSetupVisible = false;
    bool StrategySetupVisible = false;
    bool ResourceSelectVisible = false;
    uint64_t ReportSystemId = 0;
    bool Modal = false;
};

class TReportSystem;

// The windows of a report run and the printer; each filled by the windows layer.
struct TReportWindowHooks {
    // The status window: shown with a caption, each status line shown (false: the
    // user cancelled), closed (after waiting for its OK when asked).
    std::function<void(const QString& Caption)> ShowStatus;
    std::function<bool(const QString& Line)> UpdateStatus;
    std::function<void(bool WaitForOk)> CloseStatus;
    // The output set-up window, modal: sets destination, file name and format of the
    // system; false when cancelled.
    std::function<bool(TReportSystem& System)> ShowSetup;
    // The render set-up dialog of a PDF renderer, modal: takes back resolution, image
    // quality and font embedding; false when cancelled.
    std::function<bool(TReportPdfRenderer& Renderer, const QStringList& FileTypes, int32_t Selected, bool FromPreview)>
        ShowRenderSetup;
    // The preview. For a modal request it returns when the preview has closed.
    std::function<void(TReportPreviewRequest& Request)> ShowPreview;
    // Prints a generated report; false when nothing was printed. Empty: no printer.
    std::function<bool(const TReportDocument& Doc, TReportSystem& System)> Print;
};
TReportWindowHooks& ReportWindowHooks();

// The input file name that a command-file run sets before it runs a report to PDF
// (empty for other formats): the batch save writes the report there.
QString& ReportPreviewInputFileName();

// True in a command-file run that writes reports to files: no window is shown.
bool BatchReportMode();

class TReportSystem {
public:
    TReportSystem();
    ~TReportSystem();
    TReportSystem(const TReportSystem&) = delete;
    TReportSystem& operator=(const TReportSystem&) = delete;

    // Unique in the process, never reused: previews name their report system by it.
    uint64_t Id() const { return FId; }

    QString TitleSetup = QStringLiteral("Report Setup");
    QString TitleStatus = QStringLiteral("Report Status");
    QString TitlePreview = QStringLiteral("Report Preview");
    uint32_t SetupOptions = ssAllowSetup | ssAllowCopies | ssAllowDestPreview | ssAllowDestPrinter | ssAllowDestFile |
                            ssAllowPrinterSetup | ssAllowPreviewSetup;
    uint32_t SystemOptions = soShowStatus | soAllowPrintFromPreview | soAllowSaveFromPreview;
    TReportDestination DefaultDest = rdPrinter;
    QString FilerStatusFormat = QStringLiteral("Generating page %p %0");
    QString PrinterStatusFormat = QStringLiteral("Printing page %p %0");
    QString PrinterTitle = QStringLiteral("ReportPrinter Report");
    // Printer margins in millimetres, the orientation and the paper (portrait).
    double PrinterMarginLeft = 17, PrinterMarginRight = 8, PrinterMarginTop = 15, PrinterMarginBottom = 15;
    TPrinterOrientation PrinterOrientation = TPrinterOrientation::Default;
    QSizeF PaperSize{210, 297};
    int32_t PrinterScaleX = 100, PrinterScaleY = 100;
    int32_t Copies = 1;
    // The printout's further set-up: collated copies, both sides, the pages (1-based;
    // LastPage 0: to the end) and the printer (empty: the default one).
    bool Collate = false;
    bool Duplex = false;
    int32_t FirstPage = 1;
    int32_t LastPage = 0;
    QString PrinterName;
    bool PreviewModal = false;
    // File output (destination file): the file and the renderer (-1: snapshot).
    QString OutputFileName;
    int32_t OutputRenderer = 0;

    // The renderers in their list order: PDF, HTML, RTF.
    std::vector<std::unique_ptr<TReportRenderer>>& Renderers() { return FRenderers; }
    TReportPdfRenderer& PdfRenderer() { return *FPdf; }
    TReportRenderer* FirstActiveRenderer();
    std::vector<std::unique_ptr<TReportRenderer>> CloneRenderers() const;

    // The report's printing (the shell's run on the canvas).
    std::function<void(TReportCanvas& ReportPrinter)> OnPrint;
    // The status, set-up and preview steps; empty ones are skipped.
    std::function<void(TReportSystem& System, TReportOverrideMode Mode)> OverrideStatus;
    std::function<void(TReportSystem& System, TReportOverrideMode Mode)> OverrideSetup;
    std::function<void(TReportSystem& System, TReportOverrideMode Mode)> OverridePreview;

    // The run: set-up (when allowed), status, printing, then the destination. Cancelled
    // (by the set-up or the status window) leaves no output.
    void Execute();
    bool Cancelled() const { return FCancelled; }
    void SetCancelled(bool Value) { FCancelled = Value; }
    // The last status line of the run.
    QString LastStatusLine() const { return FLastStatusLine; }

    // The generated report, shared with the previews that show it.
    std::shared_ptr<const TReportDocument> Generated() const { return FGenerated; }

private:
    friend void ReportStatusRoutine(TReportSystem&, TReportOverrideMode);
    uint64_t FId;
    std::vector<std::unique_ptr<TReportRenderer>> FRenderers;
    TReportPdfRenderer* FPdf = nullptr;
    bool FCancelled = false;
    bool FStatusShown = false;
    QString FLastStatusLine;
    std::shared_ptr<const TReportDocument> FGenerated;
};

// The status step (only when the system asks for a status window, never in the batch
// report mode): shows, updates and closes the status window through the hooks.
void ReportStatusRoutine(TReportSystem& System, TReportOverrideMode Mode);
// The set-up step (never in the batch report mode): shows the output set-up window;
// its Cancel cancels the run. Headless the defaults stand.
void ReportSetupRoutine(TReportSystem& System, TReportOverrideMode Mode);
// The set-up of one renderer before it writes: for the PDF renderer the document
// information is set and the render set-up dialog asked (true when confirmed or
// headless); HTML and RTF ask nothing.
bool RenderSetup(TReportRenderer& Renderer, const std::vector<std::unique_ptr<TReportRenderer>>& List,
                 bool FromPreview);

// --- the file outputs of a finished report -----------------------------------------------------

// The save dialog's filter: 1 CSV, 2 snapshot, then one entry per active renderer.
QString ReportSaveFilter(const std::vector<std::unique_ptr<TReportRenderer>>& Renderers);
// Writes the report by the save dialog's choice (1-based, as in the filter). CSV: the
// table's delimiter becomes the locale's list separator (and stays so); without a table
// "Data not available" is shown and nothing is written. Snapshot: the report's bytes.
// Renderer: after its set-up (not from the preview); false when that was cancelled.
bool SaveReportAs(const TReportDocument& Doc, TReportClipBoardData* ClipData,
                  std::vector<std::unique_ptr<TReportRenderer>>& Renderers, int32_t Choice, const QString& FileName);
// The batch save: the first active renderer writes the report into the file.
void SaveReportFromXML(const TReportDocument& Doc, std::vector<std::unique_ptr<TReportRenderer>>& Renderers,
                       const QString& FileName);

}  // namespace kx
