// The report "Transmission, graphic" (report 175): the hydraulic results of every pipe
// of the current alternative for one calculation year as six stacked charts (pressure
// gradient with its permitted maximum, total pressure drop, flow velocity, volume flow
// rate, pump work, energy sent each way), against time or as duration curves, filtered
// by carrier or by pipe, each chart shown or hidden from the header strip. Asked for
// without its node (an export) it writes the hydraulic-transmission export instead.
#pragma once

#include "results/ui/TimeSeries.h"

#include <vector>

class QMenu;
class QToolButton;

namespace kx {

class TKxChart;
class TKxSeries;
class TResultHeaderControl;
class TTimeValue;

class TNetModelGraphicForm : public TTimeSeriesForm {
    Q_OBJECT
public:
    explicit TNetModelGraphicForm(QWidget* Parent = nullptr);
    ~TNetModelGraphicForm() override;

    QString ClassName() const override { return QStringLiteral("TNetModelGraphicForm"); }

    bool NeedCalculationUncond() override;
    void GetData(bool FromNode, bool DoPrintNow) override;
    void FreeData() override;
    bool IsFullscreenReport() override { return true; }
    void DoShowHint(TKxChart* Chart, const QPoint& Pos, QString& HintStr, bool& CanShow) override;
    void ChartClick(TKxChart* Chart) override;

    void PopulateGraphs();
    TKxChart* CreateGraphs(const QString& YTitle, int32_t Ndx);
    TKxSeries* AddNewChartSeries(TKxChart* lChart, const QString& LegendName, const TTimeValue* lTimeValue,
                                 TDateTime StartTime, TDateTime EndTime, uint32_t AFuelID);
    // The step values of TV from StartTime on, sorted: largest first, or rising with
    // Reverse, at x = 0, 1, 2, ...; nothing with one step or less.
    static void LoadDurationCurve(const TTimeValue* TV, TKxSeries* CS, TDateTime StartTime, TDateTime EndTime,
                                  bool Reverse);
    // The point whose step holds ATime (0 before the second point), -1 when none does.
    static int32_t SeriesIndexAtTime(double ATime, const TKxSeries& ASeries);

    void Header1SectionClick(int32_t Ndx);
    void SiteNdxComboChange();
    void bbuGraphsAsLinesClick();
    void bbuDurationCurvesClick();
    void bbuDurationCurveReverseClick();
    void bbuExport1Click();
    void bbtMetaChartExportClick(int32_t Ndx);
    void FormPaint();

    TChartType FMyChartTypeOwn = ctLines;
    int32_t VisibleChartCount = 0;
    int32_t EtypeswithTransCount = 0;
    TResultHeaderControl* Header1 = nullptr;
    QMenu* popBitmapExport = nullptr;
    QAction* bbtBitmapExportAll = nullptr;
    QWidget* chartDockSite = nullptr;
    // One panel per chart, in chart order (the vertical container's content).
    std::vector<QWidget*> DockPanels;
    // The carrier of each series, by chart and series.
    std::vector<std::vector<uint32_t>> SeriesFuel;
    QString LastClipboardImageFormat;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void SetChartShown(int32_t Ndx, bool Shown);
    void SetChartType(TChartType AType);
    QWidget* FContainer = nullptr;
};

void RegisterNetModelGraphicForm();
void UnregisterNetModelGraphicForm();

}  // namespace kx
