/*
 * Connects report runs to their windows through global hook objects, so that code calling the
 * hooks need not name the window classes. RegisterReportsUi fills the hooks with functions that
 * capture nothing; what the status functions share is the one window behind StatusWindow().
 * UnregisterReportsUi empties what was filled and deletes the windows still open.
 */
#include "reports/ui/ReportsUi.h"

#include "reports/engine/ReportSetupValues.h"
#include "reports/engine/ReportSystem.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "reports/ui/AXPreviewForm.h"
#include "reports/ui/GenGraph.h"
#include "reports/ui/AXRenderSetupForm.h"
#include "reports/ui/AXSetupForm.h"
#include "reports/ui/AXStatusForm.h"
#include "reports/ui/ReportPrinting.h"
#include "reports/ui/SetUpProdPlanFrm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

namespace kx {

namespace {

// The status window of the running report (one report prints at a time).
QPointer<TAXStatusForm>& StatusWindow()
{
    // A QPointer turns null when its window is deleted, by whichever code, so the hooks can test
    // it instead of holding a stale pointer.
    static QPointer<TAXStatusForm> window;
    return window;
}

}  // namespace

void RegisterReportsUi()
{
    TReportWindowHooks& hooks = ReportWindowHooks();
    hooks.ShowStatus = [](const QString& Caption) {
        delete StatusWindow().data();
        auto* w = new TAXStatusForm;
        w->setWindowTitle(Caption);
        StatusWindow() = w;
        w->show();
        // Lets the new window paint before the report's work keeps this thread busy.
        QCoreApplication::processEvents();
    };
    hooks.UpdateStatus = [](const QString& Line) {
        TAXStatusForm* w = StatusWindow();
        // With no status window the line is dropped and the answer is true.
        return w ? w->SetStatusLine(Line) : true;
    };
    hooks.CloseStatus = [](bool WaitForOk) {
        TAXStatusForm* w = StatusWindow();
        if (!w)
            return;
        if (WaitForOk)
            w->WaitForOk();
        delete w;
    };
    hooks.ShowSetup = [](TReportSystem& System) { return ShowReportSetupWindow(System); };
    hooks.ShowRenderSetup = [](TReportPdfRenderer& Renderer, const QStringList& Types, int32_t Selected,
                               bool FromPreview) { return ShowRenderSetupDialog(Renderer, Types, Selected, FromPreview); };
    hooks.ShowPreview = [](TReportPreviewRequest& Request) { ShowReportPreview(Request); };
    hooks.Print = [](const TReportDocument& Doc, TReportSystem& System) { return PrintReportOnPrinter(Doc, System); };
    RegisterProductionPlanSetup();
    // Charts of the result windows printed into a report.
    ChartUtilityHooks().PrintChart = [](TReportCanvas& Canvas, const std::function<void(TKxChart& Chart)>& Draw,
                                        double X1, double Y1, double X2, double Y2) {
        // The form lives for one chart: Draw fills it, PrintGraph puts it on the canvas, and it is
        // destroyed on return. The chart must be filled before PrintGraph; the last argument,
        // false, selects the canvas and not the clipboard.
        TGenGraphForm graph;
        if (Draw) Draw(*graph.Chart1);
        graph.PrintGraph(Canvas, X1, Y1, X2, Y2, false);
    };
}

void UnregisterReportsUi()
{
    // The hooks are emptied before the windows are deleted, so no call through them can open a new
    // one meanwhile.
    ReportWindowHooks() = {};
    ReportSetupDialogs().ResourceSelect = nullptr;
    ChartUtilityHooks().PrintChart = nullptr;
    delete StatusWindow().data();
    for (TAXPreviewForm* p : OpenReportPreviews())
        delete p;
}

}  // namespace kx
