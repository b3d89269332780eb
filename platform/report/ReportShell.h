// The report shell: one run of a printed report on a report canvas. It calls the
// report's events in their fixed order (before the report; for every page the page
// header; the row printer until it says it is done; after every page) and owns the
// two body sections that the page header lays out.
#pragma once

#include "platform/report/ReportCanvas.h"

#include <functional>

namespace kx {

// A section measured from the page's edges.
struct TReportSectionRect {
    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TReportSectionRect&) const = default;
};

class TReportShell {
public:
    std::function<void(TReportCanvas& ReportPrinter)> OnReportBefore;
    std::function<void(TReportCanvas& ReportPrinter, TReportShell& ReportShell)> OnPageHeader;
    // Called until Valid comes back false. A call that leaves Valid true but prints
    // nothing ends the body as well, so a row printer that never ends cannot hang
    // the program.
    std::function<void(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)> OnRowPrint;
    std::function<void(TReportCanvas& ReportPrinter)> OnPageAfter;

    TReportSectionRect RowSection;
    TReportSectionRect GroupHeaderSection;

    // The canvas's section becomes the row section.
    void ApplyRowSection(TReportCanvas& Canvas) const;

    // Runs the report on the canvas; its record stays on the canvas. False when the
    // run was cancelled (the record then holds the pages printed so far and is marked
    // aborted). Other errors pass to the caller.
    bool Execute(TReportCanvas& Canvas);
};

}  // namespace kx
