/*
 * Drives one report run: Execute ties the canvas's page events to the shell's own, then repeats
 * the row printer until it clears its flag, prints nothing more or raises EAbort.
 */
#include "platform/report/ReportShell.h"

#include "platform/rtl/SysUtils.h"

namespace kx {

void TReportShell::ApplyRowSection(TReportCanvas& Canvas) const
{
    Canvas.SetSection(RowSection.Left, RowSection.Top, RowSection.Left + RowSection.Width,
                      RowSection.Top + RowSection.Height);
}

namespace {

// What tells that a row call printed something.
struct TProgress {
    int32_t Pages = 0;
    size_t Ops = 0;
    double Y = 0;
    bool operator==(const TProgress&) const = default;
};

// The page count matters as well: a row call that breaks to a new page may leave the same
// operation count and Y as before.
TProgress ProgressOf(const TReportCanvas& c)
{
    const auto& pages = c.Document().Pages;
    return TProgress{int32_t(pages.size()), pages.empty() ? 0 : pages.back().Ops.size(), c.YPos()};
}

}  // namespace

bool TReportShell::Execute(TReportCanvas& Canvas)
{
    Canvas.OnPageStarted = [this, &Canvas] {
        if (OnPageHeader)
            OnPageHeader(Canvas, *this);
    };
    Canvas.OnPageEnded = [this, &Canvas] {
        if (OnPageAfter)
            OnPageAfter(Canvas);
    };
    // Both hooks hold references to this shell and the canvas, so they are cleared on every way
    // out, including errors that pass to the caller.
    TFinally unhook([&Canvas] {
        Canvas.OnPageStarted = nullptr;
        Canvas.OnPageEnded = nullptr;
        Canvas.AutoNewPage = false;
    });
    try {
        if (OnReportBefore)
            OnReportBefore(Canvas);
        Canvas.BeginDocument();
        Canvas.AutoNewPage = true;
        bool valid = true;
        while (valid && OnRowPrint) {
            const TProgress before = ProgressOf(Canvas);
            OnRowPrint(Canvas, *this, valid);
            if (valid && ProgressOf(Canvas) == before)
                break;
        }
        Canvas.AutoNewPage = false;
        if (OnPageAfter)
            OnPageAfter(Canvas);
    } catch (const EAbort&) {
        Canvas.Document().Aborted = true;
        return false;
    }
    return true;
}

}  // namespace kx
