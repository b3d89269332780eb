// The common form of the production charts: the energy balance of one carrier (where it
// went or where it came from) per year or month, for all sites or one site, as one chart
// per alternative side by side. The form owns the selection controls, its settings
// object and a model of the series (one per alternative and period, each with one point
// per included balance row); the pie and bar variants say what a series is and how the
// model is drawn on Qt Charts.
//
// Every data change rebuilds every series of every chart; a display change only chooses
// which series are active and how they look.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "reports/results/EnergyBalanceLists.h"

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QListWidget;
class QToolButton;

namespace kx {

class TFuels;
class TReportCanvas;
class TPriorityPeriods;
class TKVMain;

struct TGraphState {
    QString GraphName;
    bool Visible = false;
};

// The marks styles of the value labels.
enum TChartMarksStyle : int32_t { msValue = 0, msPercent = 1, msLabel = 2, msLabelPercent = 3, msLabelValue = 4 };

// The form's selections, mirrored from its controls by StoreSettings; in memory only.
struct TSerializedChartSettings {
    virtual ~TSerializedChartSettings() = default;
    TConcerns Concerns = ccDemands_consumptions;
    QString QuantityConcern;
    TResolutionPeriod Resolution = rpYear;
    int32_t ValueType = msValue;
    TFuels* Fuel = nullptr;                       // not owned
    TPriorityPeriods* ElectricMarket = nullptr;  // not owned
    int32_t SiteIndex = -1;
    bool DisplayTitle = true, DisplayValues = true, DisplayLegend = true;
    int32_t TimeSeriesSelectionCount = 0;
    int32_t TimeSelectorIndex = 0;
    TDateTime TimeSelectorTime = 0;
    std::vector<TGraphState> VisibleGraphs;
    std::vector<TGraphState> VisibleValues;
};

// One point of a series: a balance row's value in the chosen unit.
struct TChartPoint {
    double Value = 0;
    QString Label;
    QColor Color;
};

// One series of a chart: one alternative's balance in one period.
struct TChartSeriesModel {
    enum TKind { skPie, skBar };
    TKind Kind = skPie;
    QString Title;
    // The start of the series' period.
    TDateTime Start = 0;
    bool Active = true;
    std::vector<TChartPoint> Points;
};

// A colour of a balance row as 0x00BBGGRR.
QColor RowColor(uint32_t Color);
// The colour of the point of row colour Color at included-values position Position:
// rows without a colour of their own (and rows of items the diagram gave none: white)
// take the diagram palette's colour of that position.
QColor PointColour(int32_t Position, uint32_t Color);

class TProductionChartBaseForm : public QWidget {
    Q_OBJECT
public:
    explicit TProductionChartBaseForm(QWidget* Parent = nullptr);
    ~TProductionChartBaseForm() override;

    // Fills the controls and builds the charts; call once, right after construction
    // (the virtual steps of the variants run in it).
    void FormCreate();

    // --- controls ----------------------------------------------------------------------
    QComboBox *cbChartConcerns = nullptr, *cbResolution = nullptr, *cbCategory = nullptr, *cbSiteSelector = nullptr,
              *cbElecMarket = nullptr, *cbQuanConcern = nullptr, *cbTimeSelector = nullptr, *cbValueType = nullptr;
    QCheckBox *cbDisplayLegend = nullptr, *cbDisplayTitle = nullptr, *cbDisplayValues = nullptr;
    QListWidget *cbIncludedValues = nullptr, *cbCheckGraphVisible = nullptr;
    QToolButton *bbtCopyImage = nullptr, *bbtCopyBitmap = nullptr;
    QWidget* ChartArea = nullptr;
    // The toolbar the bar form adds its buttons to.
    QHBoxLayout* VisualSetupRow = nullptr;

    // --- per alternative, in project order -------------------------------------------
    std::vector<QChartView*> Charts;
    std::vector<QFrame*> DockPanels;
    std::vector<QGroupBox*> GroupBoxes;
    // The series of each chart (one per period).
    std::vector<std::vector<TChartSeriesModel>> SeriesOf;
    // The alternatives the charts belong to.
    std::vector<TKVMain*> Alternatives;

    // --- the steps -----------------------------------------------------------------------
    virtual void InitControls();
    virtual TSerializedChartSettings& GetGraphConfig();
    virtual void StoreSettings();
    virtual void UpdateSelectionControls();
    virtual void UpdateChartDisplay();
    virtual void FillCharts();
    virtual void DecorateChart(int32_t Chart);
    virtual QString GetTimeSelectorText(int32_t Period);
    virtual TChartSeriesModel CreateSeries() = 0;
    virtual std::vector<std::pair<QString, uint32_t>> GetNameColourPairs();
    virtual void AssignValuesFromChart(TProductionChartBaseForm& Other);

    void ChartUpdateEvent();
    void ChartDisplayUpdateEvent();
    // Filling again on every showing, as the window switches between the forms.
    void FormShow();

    // "Copy as bitmap": the chart area's pixels; "Copy as metafile": the chart of the
    // first checked alternative as a vector picture (SVG, with a bitmap beside it).
    void btCopyBitmapClick();
    void btCopyImageClick();
    // The chart of Alternative as SVG of its size on screen.
    QByteArray ChartSvg(int32_t Alternative) const;
    // Draws the chart of Alternative as a vector picture into Rect (millimetres) of a
    // report page, laid out for that size.
    void PrintChart(TReportCanvas& Canvas, int32_t Alternative, const QRectF& Rect);

    TEnergyRecList AProdConsList;
    TResolutionRec Resol;
    bool CurrentlyUpdatingControls = false;
    bool IsLoadingData = false;

    // A double click on a chart: the next mouse-up on it opens the chart editor.
    bool fDoubleClicked = false;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Draws the model of chart Chart on its Qt chart.
    virtual void RenderChart(int32_t Chart) = 0;
    void RenderCharts();
    // The text of a point's value mark by the chosen marks style.
    QString MarkText(const TChartPoint& Point, double Total) const;
    void RebuildIncludedValues();
    void RebuildTimeSelector(bool ByYear);
    // The months or years of the calculation period, at least one.
    int32_t PeriodCount(TResolutionPeriod Resolution) const;
    TDateTime PeriodStart(TResolutionPeriod Resolution, int32_t Period) const;
    bool TimeSelectorIsEmptyOrStale(TResolutionPeriod Selected) const;
    TResolutionPeriod SelectedResolution() const;
    TFuels* SelectedFuel() const;
    bool ElectricitySelected() const;

    std::unique_ptr<TSerializedChartSettings> FGraphConfig;

private:
    void CreateCharts();
    void SetupCharts();
};

}  // namespace kx
