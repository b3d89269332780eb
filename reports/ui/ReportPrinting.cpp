/*
 * Turns a finished report document into one print job. PrintReportOnPrinter sets up a QPrinter
 * from the report system's settings and hands it to PrintReportPages, which settles the page range
 * and the copies, then paints the pages one after another with a single painter. Each page brings
 * its own paper size and orientation, so a layout has to be set before the sheet it applies to is
 * started.
 */
#include "reports/ui/ReportPrinting.h"

#include "foundation/axsDialogs.h"
#include "platform/report/ReportRenderers.h"
#include "reports/engine/ReportSystem.h"

#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <algorithm>

namespace kx {

namespace {

// A landscape page stored as 297 x 210 becomes the size 210 x 297 plus the landscape flag, because
// QPageLayout turns the size itself. The margins are zero, since a report page is placed from the
// paper's edge.
QPageLayout LayoutOf(const TReportPage& Page)
{
    const bool landscape = Page.Orientation == TReportOrientation::Landscape;
    // The page size is stored as the page stands; the layout wants it upright.
    const QSizeF upright = landscape ? QSizeF(Page.Height, Page.Width) : QSizeF(Page.Width, Page.Height);
    return QPageLayout(QPageSize(upright, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

bool PrintReportPages(QPrinter& Printer, const TReportDocument& Doc, int32_t Copies, bool Collate, int32_t FirstPage,
                      int32_t LastPage)
{
    const int32_t count = Doc.PageCount();
    // Page numbers outside the document are pulled in: with 10 pages, FirstPage 0 becomes 1 and 12
    // becomes 10, while FirstPage 5 with LastPage 3 prints page 5 alone. The inner max keeps the
    // bounds of clamp in order for an empty document.
    const int32_t first = std::clamp(FirstPage, 1, std::max(1, count));
    const int32_t last = (LastPage <= 0 || LastPage > count) ? count : std::max(first, LastPage);
    if (count == 0)
        return true;
    // The printer makes its copies itself, or we repeat the pages in one job (a file
    // printer would otherwise start its file again for every copy).
    int32_t repeat = std::max(1, Copies);
    if (Printer.supportsMultipleCopies() || repeat < 2) {
        Printer.setCopyCount(repeat);
        Printer.setCollateCopies(Collate);
        repeat = 1;
    } else {
        Printer.setCopyCount(1);
    }
    // Full page puts the origin at the paper's corner instead of the printable area's. This and
    // the first layout come before painter.begin(), which starts the first sheet.
    Printer.setFullPage(true);
    Printer.setPageLayout(LayoutOf(Doc.Pages[size_t(first - 1)]));
    QPainter painter;
    if (!painter.begin(&Printer))
        return false;
    std::vector<int32_t> order;
    if (Collate)
        for (int32_t c = 0; c < repeat; ++c)
            for (int32_t p = first; p <= last; ++p) order.push_back(p);
    else
        for (int32_t p = first; p <= last; ++p)
            for (int32_t c = 0; c < repeat; ++c) order.push_back(p);
    bool firstSheet = true;
    for (int32_t p : order) {
        const TReportPage& page = Doc.Pages[size_t(p - 1)];
        if (!firstSheet) {
            // newPage() uses the layout in force when it is called, so the layout has to come
            // first.
            Printer.setPageLayout(LayoutOf(page));
            Printer.newPage();
        }
        firstSheet = false;
        // The scale is device pixels per millimetre: 600 dpi gives 600 / 25.4, about 23.6. The
        // order list counts pages from 1, the page index from 0.
        PaintReportPage(painter, Doc, p - 1, Printer.resolution() / 25.4);
    }
    return painter.end();
}

QString PrinterText(const QString& Name, const QString& Port)
{
    return Port.isEmpty() ? Name : QStringLiteral("%1 @ %2").arg(Name, Port);
}

bool PrintersListed() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

QString CurrentPrinterText()
{
    if (!PrintersListed())
        return QString();
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // value(0) gives a null printer info instead of failing when the list is empty.
    if (info.isNull())
        info = QPrinterInfo::availablePrinters().value(0);
    // The printer's location is what the print system tells of where it is attached.
    return PrinterText(info.printerName(), info.location());
}

bool PrintReportOnPrinter(const TReportDocument& Doc, TReportSystem& System)
{
    if (!PrintersListed()) {
        axsShowMessage(QStringLiteral("Printing cancelled. No printers installed!"));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    // With an empty name the QPrinter stays on the system's default printer.
    if (!System.PrinterName.isEmpty())
        printer.setPrinterName(System.PrinterName);
    printer.setDocName(System.PrinterTitle);
    printer.setDuplex(System.Duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    return PrintReportPages(printer, Doc, System.Copies, System.Collate, System.FirstPage, System.LastPage);
}

}  // namespace kx
