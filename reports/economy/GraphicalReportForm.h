// The report window "Graphical layout" (report id 20090): the site overview (with more
// than one site) and then the diagram of every site, each on its own page, scaled to
// fit the rest of the page and never enlarged. The pictures come from the plant-diagram
// windows through GraphicalReportHooks(); without them a site prints as empty.
#pragma once

#include "document/KVBaseReportForm.h"

#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QImage>

#include <functional>

namespace kx {

struct TGraphicalReportHooks {
    // The diagram of a site (0: the site overview) of the current alternative as a
    // screen picture; a null image when it has no components.
    std::function<QImage(uint32_t SiteId)> SitePicture;
};
TGraphicalReportHooks& GraphicalReportHooks();

class TGraphicalReportForm : public TKVBaseReportForm {
public:
    TGraphicalReportForm() { SetNeedCalculation(false); }
    QString ClassName() const override { return QStringLiteral("TGraphicalReportForm"); }
    bool NeedCalculationUncond() override { return false; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    void PrintSitePicture(TReportCanvas& ReportPrinter, uint32_t SiteId);

    // The printed size (mm) of a picture of Pixels at the screen's PixelsPerInch inside
    // an area of Available: its own size, shrunk to the width first, then to the height,
    // keeping the aspect ratio.
    static QSizeF FitPicture(QSize Pixels, double PixelsPerInch, QSizeF Available);
};

}  // namespace kx
