// The printed-report base: one report object per run of a printed report. It owns the
// report system (output options, renderers, the generated report) and the report shell,
// and draws what every printed report shares: the margins and page areas, the five
// report fonts, the header block (date and time, title, and on page 1 the project file
// name and description), the user's logo, the footer (web address, page number,
// version) and the product image. The body comes from the report window's row printer.
//
// Modal runs free their report object when the preview has closed; modeless ones keep
// it in TBaseRPReportList until the preview closes or another project is loaded. A
// preview holds its own share of the generated report and its own copy of the table,
// so freeing the report object never pulls the pages from under an open preview.
#pragma once

#include "document/KVBaseReportForm.h"
#include "reports/engine/ReportSystem.h"

#include <QtCore/QRect>
#include <QtGui/QImage>

#include <memory>
#include <vector>

namespace kx {

// The publisher's web address in the footer.
inline const QString kReportWebAddress = QStringLiteral("www.kalorimax.com");

class TBaseRPReport {
public:
    TBaseRPReport();
    ~TBaseRPReport();
    TBaseRPReport(const TBaseRPReport&) = delete;
    TBaseRPReport& operator=(const TBaseRPReport&) = delete;

    TReportSystem KXReportSystem;
    TReportShell KXReport;
    TReportPdfRenderer& RvRenderPDF1() { return KXReportSystem.PdfRenderer(); }
    TReportRenderer& RvRenderHTML1() { return *KXReportSystem.Renderers()[1]; }
    TReportRenderer& RvRenderRTF1() { return *KXReportSystem.Renderers()[2]; }

    // --- layout state (millimetres; font sizes in points) -----------------------------------
    double XPos1 = 0;
    double XPos2 = 0;
    double HeaderLineHeight = 0;
    double BottomLineHeight = 0;
    double HeaderFraction = 8.3;
    double BottomFraction = 6.1;
    double BaseFontSize = 0;
    double MarginLeft0 = 0, MarginRight0 = 0, MarginTop0 = 0, MarginBottom0 = 0;
    float FFrameWidth = 1.0f;
    float FLeftMargin = 0, FTopMargin = 0, FBottomMargin = 0, FRightMargin = 0;
    double PrintAreaX = 0, PrintAreaY = 0, PrintAreaW = 0, PrintAreaH = 0;
    double GroupHeaderAreaY = 0, GroupHeaderAreaH = 0;
    // The title of every page header; report windows that print several reports in one
    // run may change it between pages.
    QString lTitle;
    QStringList ProjectID;
    QString BottomVersion;
    QString WebAddress;
    TKVBaseReportForm* FRepForm = nullptr;
    // The report's start date and time, printed in every header.
    TDateTime StartTime = 0;

    // --- events of the report engine ----------------------------------------------------------
    void KXReportReportBefore(TReportCanvas& ReportPrinter);
    void KXReportPageHeader(TReportCanvas& ReportPrinter, TReportShell& ReportShell);
    void KXReportPageAfter(TReportCanvas&) {}
    void KXReportSystemPrint(TReportCanvas& ReportPrinter);
    void KXReportSystemOverridePreview(TReportSystem& System, TReportOverrideMode Mode);

    // The preview of this run while it is being created and shown (nullptr otherwise).
    TReportPreviewRequest* PreviewRequest() const { return FPreview.get(); }

private:
    std::unique_ptr<TReportPreviewRequest> FPreview;
};

// The open modeless report objects; it owns them. One per process.
class TBaseRPReportList {
public:
    void Add(std::unique_ptr<TBaseRPReport> Report);
    int32_t Count() const { return int32_t(FItems.size()); }
    TBaseRPReport* Items(int32_t Index) const { return FItems.at(size_t(Index)).get(); }
    bool Contains(const TBaseRPReport* Report) const;
    // Removes and frees the report object of that report system; nothing when none.
    void DeleteBasedOnReportSystem(uint64_t ReportSystemId);
    void DeleteBasedOnReportSystem(const TReportSystem& System) { DeleteBasedOnReportSystem(System.Id()); }
    // Removes and frees every report object, the last first.
    void HandleNewProject();

private:
    std::vector<std::unique_ptr<TBaseRPReport>> FItems;
};
TBaseRPReportList& BaseRPReportList();
void FreeBaseRPReportList();

// The printed-report base's run (what ExecutePrintedReport reaches): see the header.
void RunPrintedReport(const QString& Title, TReportRowPrintEvent RowPrint, TOrientation Orientation,
                      TKVBaseReportForm* RepForm, bool DirectPreview);

// The report object whose run is printing now (main thread); null outside a run.
TBaseRPReport* RunningPrintedReport();

// A 600 x 600 picture of the logo file: fitted into the square (keeping its aspect)
// when Stretch is set or it is larger, else at its size; placed by HorzAl (0 left,
// 1 centre, 2 right) and VertAl (0 top, 1 centre, 2 bottom). A null image when the
// file cannot be read as a picture.
QImage LoadReportLogoBitmap(const QString& FileName, bool Stretch, int32_t HorzAl, int32_t VertAl);
// The same square, also for a file that is no picture (then only the white fill).
QImage BuildReportLogoBitmap(const QString& FileName, bool Stretch, int32_t HorzAl, int32_t VertAl);
// Where a picture of that size lands in the 600 x 600 square (sizes truncated).
QRect ReportLogoRect(int PictureWidth, int PictureHeight, bool Stretch, int32_t HorzAl, int32_t VertAl);

// The product image of the page foot (main product or trading module).
QImage ReportProductImage(bool TradingModule);

// Fills ExecutePrintedReport's hook and creates the list of report objects; the
// finaliser frees the list and empties the hook.
void RegisterReports();
void FinalizeReports();

}  // namespace kx
