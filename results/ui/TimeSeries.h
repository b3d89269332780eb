// The base of every window that shows time series as a stack of charts against time:
// a toolbar with the length of the visible window (one day, a week, a month, a year,
// the planning period or any number of days), a scroll bar that moves the window
// through time, zoom and un-zoom that keep every chart on the same span, cursor lines
// on all charts at once, titles and bottom-axis labels that follow the window length,
// check all / uncheck all, the chart editor, and an auto-scroll timer. It creates no
// chart itself: descendants add them (AddOwnedChart), count them in ChartCount and set
// the scroll bar's range in whole days.
#pragma once

#include "document/KVBaseReportForm.h"
#include "document/ui/ChartType.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <vector>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QScrollBar;
class QTimer;
class QToolBar;
class QVBoxLayout;

namespace kx {

class TKxChart;

class TTimeSeriesForm : public QWidget, public TKVBaseReportForm {
    Q_OBJECT
public:
    explicit TTimeSeriesForm(QWidget* Parent = nullptr);
    ~TTimeSeriesForm() override;

    QString ClassName() const override { return QStringLiteral("TTimeSeriesForm"); }

    bool MaxOffset() const { return FMaxOffset; }
    void SetMaxOffset(bool Value) { FMaxOffset = Value; }
    TChartType MyChartType() const { return FMyChartType; }
    void SetMyChartType(TChartType Value) { FMyChartType = Value; }

    int32_t ChartCount = 0;
    int32_t ActiveChartNdx = 0;
    std::vector<double> LeftAxisMaxOrg;
    // The Ndx-th chart the window owns, or nullptr.
    TKxChart* GetChart(int32_t Ndx) const;
    int32_t OwnedChartCount() const { return int32_t(FCharts.size()); }

    // --- report window ----------------------------------------------------------------------
    void GetData(bool FromNode, bool DoPrintNow) override;
    void FreeData() override;
    // The window as the user sees it, as a picture (the main window's "Copy").
    void CopyToClb() override;
    bool IsFullscreenReport() override { return true; }
    // Its print command prints while the window is shown.
    bool IsShownPage() const override { return isVisible() && !isMinimized(); }

    // --- the window and its charts ----------------------------------------------------------------
    void UpdateSeriesLayOut(int32_t ADays);
    void UpdateChartTitles();
    void UpdateBottomAxisFormat();
    virtual void FormResize();
    void ScrollBar1Scroll(int32_t ScrollPos);
    void DaysInWindowChange();
    void daysInWindowSpinEditChange();
    void daysInWindowSpinEditEnter();
    void bbu1DayClick();
    void bbuWeekClick();
    void bbuMonthClick();
    void bbuYearClick();
    void bbuYearPlusClick();
    void buYearClick();
    void cxButton2Click();
    void bbuCloseClick();
    void Chart1Zoom(TKxChart* Chart);
    void HandleZooming(TKxChart* Sender, double X0, double X1);
    void HandleUnZooming(TKxChart* Sender);
    virtual void Editgraphics1Click();
    void menuCheckAllSeriesClick();
    void menuUncheckAllClick();
    void sbuStartClick();
    void sbuPauseClick();
    void Timer2Timer();

    // The hint of a chart at a view position; the base shows none.
    virtual void DoShowHint(TKxChart* Chart, const QPoint& Pos, QString& HintStr, bool& CanShow);
    virtual void ChartDblClick(TKxChart* Chart);
    virtual void ChartClick(TKxChart* Chart);
    virtual void ChartEnter(TKxChart* Chart);
    // The chart editor opens on the mouse release after a double click.
    void OpenChartEditorOnMouseUp(TKxChart* Chart);
    // After the chart editor that a double click opened has closed.
    virtual void ChartEdited(TKxChart* /*Chart*/) {}

    // Controls.
    QToolBar* dxBarManager1Bar1 = nullptr;
    QDoubleSpinBox* daysInWindowSpinEdit = nullptr;
    QAction *bbu1Day = nullptr, *bbuWeek = nullptr, *bbuMonth = nullptr, *bbuYear = nullptr, *bbuYearPlus = nullptr;
    QAction *bbuGraphsAsLines = nullptr, *bbuDurationCurves = nullptr, *bbuDurationCurveReverse = nullptr;
    QAction *bbuExport1 = nullptr, *bbuExport2 = nullptr, *bbuPrint = nullptr, *CsvDump = nullptr;
    QComboBox* SiteNdxCombo = nullptr;
    QAction *bbuNewWindow = nullptr, *bcbSyncronize = nullptr, *bcbCloseOnNext = nullptr, *bbuClose = nullptr;
    QWidget* ChPanel = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *Editgraphics1 = nullptr, *menuCheckAllSeries = nullptr, *menuUncheckAll = nullptr;
    QTimer* Timer2 = nullptr;
    // The bar groups shown, hidden, enabled together.
    std::vector<QAction*> bgCalendar, bgGraphType, bgSite, bgClose, bgClone;
    static void SetGroupVisible(const std::vector<QAction*>& Group, bool Visible);
    static void SetGroupEnabled(const std::vector<QAction*>& Group, bool Enabled);
    // The one window-length button that is down (nullptr: none).
    QAction* DownWindowButton() const;

    // The calculation period and step the window works with.
    static TDateTime CalcStart();
    static TDateTime CalcEnd();

    // A chart the window owns from now on; its signals go to the handlers above.
    TKxChart* AddOwnedChart(QWidget* Parent);

protected:
    // Frees every owned chart (from the last).
    void FreeCharts();
    // Toolbar space for descendants: items go before the close group.
    QAction* ToolbarCloseSeparator() const { return FCloseSeparator; }
    QVBoxLayout* ChPanelLayout() const { return FChPanelLayout; }
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;
    void SetWindowButtonDown(QAction* Button);
    bool FMaxOffset = false;
    TChartType FMyChartType = ctLines;
    bool FChartDblClickRegistered = false;

private:
    void ApplyWindowLength(double Days, QAction* Button);
    std::vector<QPointer<TKxChart>> FCharts;
    QAction* FCloseSeparator = nullptr;
    QVBoxLayout* FChPanelLayout = nullptr;
};

// A full-screen report window shown: on its first showing it stands over the main
// window's work area (below the ribbon); then it comes to the front.
void ShowOverMainWindow(QWidget* Report);

}  // namespace kx
