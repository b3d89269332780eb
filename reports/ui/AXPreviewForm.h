// The report preview: the pages of a generated report with the program's menus and
// bars, page and zoom spin boxes, a status line, scrolling by dragging and by the
// wheel, copying the page as an image and the report's table as data, saving (CSV,
// snapshot, PDF, HTML, RTF), printing, and the set-up actions that run the report window
// again after a set-up dialog. Its placement is kept under "FormStates".
//
// A modeless preview is freed when it is closed, after storing its placement and
// freeing its report object, so closed previews do not pile up behind the main window.
#pragma once

#include "reports/engine/ReportSystem.h"

#include <QtCore/QPoint>
#include <QtWidgets/QMainWindow>

#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QToolButton;

namespace kx {

class TAXPreviewForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TAXPreviewForm(TReportPreviewRequest&& Request, QWidget* Parent = nullptr);
    ~TAXPreviewForm() override;

    // --- actions ---------------------------------------------------------------------------
    QAction* actnFile_Open = nullptr;
    QAction* actnFile_Save = nullptr;
    QAction* actnFile_Print = nullptr;  // with the print set-up window
    QAction* actnFile_EcoDesign = nullptr;
    QAction* actnFile_StrategySetup = nullptr;
    QAction* actnFile_ResourceSelect = nullptr;
    QAction* actnFile_Exit = nullptr;
    QAction* EditCopy1 = nullptr;
    QAction* EditCopyAsData = nullptr;
    QAction* actnPage_First = nullptr;
    QAction* actnPage_Prior = nullptr;
    QAction* actnPage_Next = nullptr;
    QAction* actnPage_Last = nullptr;
    QAction* actnPage_GotoPage = nullptr;
    QAction* actnZoom_In = nullptr;
    QAction* actnZoom_Out = nullptr;
    QAction* actnZoom_PageWidth = nullptr;
    QAction* actnZoom_WholePage = nullptr;
    // The file bar's "&Print": prints without the set-up window.
    QAction* bbtPrint = nullptr;

    // --- bars and controls ---------------------------------------------------------------
    QToolBar* FileBar = nullptr;
    QToolBar* PageBar = nullptr;
    QToolBar* ZoomBar = nullptr;
    QToolBar* ExitBar = nullptr;
    QToolBar* CopyBar = nullptr;
    QToolBar* SetupBar = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QSpinBox* pageSpinEdit = nullptr;
    QLabel* pageCountLabel = nullptr;
    QSpinBox* zoomSpinEdit = nullptr;
    QLabel* StatusPanel = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QLabel* PageImage = nullptr;
    QMenu* PopupMenu1 = nullptr;

    // --- state -----------------------------------------------------------------------------
    const TReportDocument* Document() const { return FDocument.get(); }
    TReportClipBoardData* ClipData() const { return FClipData.get(); }
    int32_t ReportID() const { return FReportID; }
    int32_t YearNdx() const { return FYearNdx; }
    // The identity of the report window whose run it shows (0 for a snapshot opened from a
    // file).
    uint64_t Source() const { return FSource; }
    uint64_t ReportSystemId() const { return FReportSystemId; }
    bool Modal() const { return FModal; }
    int32_t CurrentPage() const { return FCurrentPage; }
    int32_t PageCount() const;
    double ZoomFactor() const { return FZoom; }
    QString OrigPrintHint() const { return FOrigPrintHint; }

    // Stores the table (the preview owns it); "Copy as Data" is enabled exactly with one.
    void SetClipData(std::unique_ptr<TReportClipBoardData> Data);
    // Shows a page (1-based, clamped to the pages); sets the zoom (1 to 200 per cent).
    void ShowPage(int32_t Page);
    void SetZoom(double Percent);

    // --- handlers ----------------------------------------------------------------------
    void NDRPreviewPageChange();
    void NDRPreviewZoomChange();
    void EditCopy1Execute();
    void EditCopyAsDataExecute();
    void actnFile_OpenExecute();
    void actnFile_SaveExecute();
    // The print with the set-up window (menu) or without it (bar buttons).
    void actnFile_PrintExecute();
    void ToolButton3Click();
    void actnFile_EcoDesignExecute();
    void actnFile_StrategySetupExecute();
    void actnFile_ResourceSelectExecute();
    void actnPage_GotoPageExecute();
    // Enables the print buttons and names the printer in their hint, or disables them
    // when no printer is listed (the hint then ends with "()").
    void UpdatePrintButtons();
    // Prints the pages on Printer: the set-up window's values, or those of the printer.
    bool PrintOn(QPrinter& Printer, bool WithSetup);

signals:
    // The window was closed (a modal preview's routine then frees it).
    void Closed();

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void FormCreate();
    void BuildActions();
    void BuildBars();
    void RenderPage();
    void UpdateEngineActions();
    void PrintReport(bool WithSetup);
    // The report window of the set-up actions, made ready to run again; null when the
    // alternative has none.
    TKVBaseReportForm* ReportWindow() const;
    void RunReportWindowAgain(TKVBaseReportForm& Report);

    std::shared_ptr<const TReportDocument> FDocument;
    std::unique_ptr<TReportClipBoardData> FClipData;
    std::vector<std::unique_ptr<TReportRenderer>> FRenderers;
    int32_t FReportID = 0;
    int32_t FYearNdx = 0;
    uint64_t FSource = 0;
    uint64_t FReportSystemId = 0;
    bool FModal = false;
    int32_t FCurrentPage = 1;
    double FZoom = 100;
    QPoint FButtonPoint;
    QString FOrigPrintHint;
    bool FPlacementSaved = false;
};

// The preview of a finished run (the hook behind the report's preview step): a modeless
// window left open, or for a modal request a window shown modally and freed when it
// closes.
void ShowReportPreview(TReportPreviewRequest& Request);

// The open previews, oldest first.
std::vector<TAXPreviewForm*> OpenReportPreviews();

}  // namespace kx
