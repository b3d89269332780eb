/*
 * Prints a report made of pictures: the site overview when there is more than one site, then one
 * diagram per site. GetData builds the title and, when asked to print, starts the run with this
 * window's row printer. ReportRowPrint then puts out the whole report in one call and leaves each
 * picture to PrintSitePicture, which gets the image through the hook and sizes it with FitPicture.
 */
#include "reports/economy/GraphicalReportForm.h"

#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "sites/SitesDataCalc.h"


#include <algorithm>
#include <cmath>

namespace kx {

namespace {
constexpr int32_t kSitesLevel = 350;
// The screen resolution the diagram pictures are made at.
constexpr double kScreenPPI = 96.0;

}  // namespace

TGraphicalReportHooks& GraphicalReportHooks()
{
    static TGraphicalReportHooks hooks;
    return hooks;
}

// The height step works on the result of the width step, so both limits hold at the end. At 96
// pixels per inch 960 x 480 pixels are 254 x 127 mm; in an area of 200 x 80 the first step gives
// 200 x 100, the second 160 x 80. The tests for > 0 keep an empty picture from dividing by zero.
QSizeF TGraphicalReportForm::FitPicture(QSize Pixels, double PixelsPerInch, QSizeF Available)
{
    double w = Pixels.width() * 25.4 / PixelsPerInch, h = Pixels.height() * 25.4 / PixelsPerInch;
    if (w > Available.width() && w > 0) {
        h = h * Available.width() / w;
        w = Available.width();
    }
    if (h > Available.height() && h > 0) {
        w = w * Available.height() / h;
        h = Available.height();
    }
    return {w, h};
}

void TGraphicalReportForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    TKVMain* alt = CurrentKVMain();
    FReportTitle = ReportHeader(QStringLiteral("Graphical layout"), alt ? alt->GetName() : QString());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), poLandScape, this, true);
}

void TGraphicalReportForm::PrintSitePicture(TReportCanvas& C, uint32_t SiteId)
{
    const auto& hook = GraphicalReportHooks().SitePicture;
    // An unset hook and a null image end alike: in a line of text, also added to the clipboard
    // table if there is one.
    const QImage picture = hook ? hook(SiteId) : QImage();
    if (picture.isNull()) {
        C.ClearTabs();
        C.SetTab(C.SectionLeft() + 5, pjLeft, C.SectionWidth() - 5);
        PrintBoldLine(C, QStringLiteral("No components on site"), 12);
        C.NewLine();
        if (ClipBoardData()) ClipBoardData()->AddLine(QStringLiteral("No components on site"));
        return;
    }
    const double left = std::max(C.XPos(), C.SectionLeft());
    const double top = C.LineTop();
    const QSizeF size = FitPicture(picture.size(), kScreenPPI,
                                   QSizeF(C.SectionRight() - left, C.SectionBottom() - top));
    C.StretchDraw(QRectF(left, top, size.width(), size.height()), picture);
}

void TGraphicalReportForm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(C, ReportShell, Valid);
    // Set after the base call, so that this value is the one the caller sees.
    Valid = false;
    EcoReportState().ReportKind = rDummy;
    C.ClearTabs();
    auto heading = [&](const QString& Text) {
        C.ClearTabs();
        C.SetTab(C.SectionLeft() + 5, pjLeft, C.SectionWidth() - 5);
        PrintBoldLine(C, Text, 13);
        C.NewLine();
        C.ClearTabs();
        if (ClipBoardData()) ClipBoardData()->AddLine(Text);
    };
    const TSitesDataCalc* sites = GetSitesDataCalc();
    if (sites && sites->SiteCount() > 1) {
        heading(QStringLiteral("Site Overview"));
        PrintSitePicture(C, 0);
        NewReportPageIfNeeded(C, 0);
        C.ClearTabs();
    }
    TKVMain* alt = CurrentKVMain();
    TKVBaseData* level = alt ? alt->GetDataLevel0(kSitesLevel) : nullptr;
    // Without a current alternative or a site level the count is 0, so the loop never touches alt.
    const int32_t n = level ? alt->GetDataCount(level) : 0;
    for (int32_t i = 0; i < n; ++i) {
        TKVBaseData* site = alt->GetData(level, i);
        if (!site) continue;
        if (i > 0) {
            NewReportPageIfNeeded(C, 0);
            C.ClearTabs();
        }
        if (n > 1) heading(site->GetDataName());
        PrintSitePicture(C, site->UniqueID());
    }
}

}  // namespace kx
