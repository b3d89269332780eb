// The two production chart forms and their window: one pie per alternative for the
// chosen period, or bars of the chosen period, of the twelve months of a chosen year or
// of the whole planning period, side by side or stacked. The window switches between
// them and hands the visible form's selections to the other.
#pragma once

#include "reports/charts/ui/ProductionChartBase.h"

#include <QtWidgets/QDialog>

#include <map>

class QToolButton;

namespace kx {

// The bar chart's multi-bar modes (the values the settings keep).
enum TMultiBar : int32_t { mbSideAll = 4, mbSelfStack = 5 };

struct TSerializedBarChartSettings : TSerializedChartSettings {
    TMultiBar MultiBarFormat = mbSideAll;
    bool StackAsPercent = false;
    bool ShowByYear = false;
    bool ShowPlanPeriod = false;
};

class TProductionChartPieForm : public TProductionChartBaseForm {
    Q_OBJECT
public:
    explicit TProductionChartPieForm(QWidget* Parent = nullptr) : TProductionChartBaseForm(Parent) {}
    TChartSeriesModel CreateSeries() override;
    void UpdateChartDisplay() override;

protected:
    void RenderChart(int32_t Chart) override;
};

class TProductionChartBarForm : public TProductionChartBaseForm {
    Q_OBJECT
public:
    explicit TProductionChartBarForm(QWidget* Parent = nullptr);

    QCheckBox* chbShowByYear = nullptr;
    QToolButton *bbtSideBySide = nullptr, *bbtStackedAbsolute = nullptr, *bbtStackedPercent = nullptr;

    void InitControls() override;
    TSerializedChartSettings& GetGraphConfig() override;
    TSerializedBarChartSettings& BarConfig() { return static_cast<TSerializedBarChartSettings&>(GetGraphConfig()); }
    void StoreSettings() override;
    void UpdateSelectionControls() override;
    void UpdateChartDisplay() override;
    void FillCharts() override;
    QString GetTimeSelectorText(int32_t Period) override;
    TChartSeriesModel CreateSeries() override;
    std::vector<std::pair<QString, uint32_t>> GetNameColourPairs() override;
    void AssignValuesFromChart(TProductionChartBaseForm& Other) override;

    // The bottom-axis labels of chart Chart as drawn.
    QStringList BottomLabels(int32_t Chart) const;

protected:
    void RenderChart(int32_t Chart) override;

private:
    // The pairs of each alternative for the request being filled.
    std::map<const void*, std::vector<std::pair<QString, uint32_t>>> FPairs;
};

class TProductionChartWindowForm : public QDialog {
    Q_OBJECT
public:
    explicit TProductionChartWindowForm(QWidget* Parent = nullptr);

    QWidget* PanContent = nullptr;
    QToolButton *bbtPie = nullptr, *bbtBar = nullptr;
    TProductionChartPieForm* PieChart = nullptr;
    TProductionChartBarForm* BarChart = nullptr;

    void bbtPieClick();
    void bbtBarClick();
    // Makes both forms (the pie form shown); what ShowProductionCharts runs before the
    // window shows.
    void CreateForms();
};

// Calculates every alternative whose calculation data changed (the current one stays
// current), then makes the window with both forms, the pie form shown.
std::unique_ptr<TProductionChartWindowForm> CreateProductionChartWindow(QWidget* Parent);
// Opens the window modally; true when it closed with OK.
bool ShowProductionCharts(QWidget* Parent = nullptr);

}  // namespace kx
