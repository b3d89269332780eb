// The incidence-angle modifier of a solar collector in a small chart window: the
// flat-plate collector's 90 values (1 to 90 degrees) or the tube collector's
// transversal and longitudinal curves over its angle table, shown modally. Printed
// reports draw the same charts with units/SolarIAMChart.h.
#pragma once

#include <QtWidgets/QDialog>

#include <functional>

#include <vector>

class QGroupBox;

namespace kx {

class TKxChart;
class TKxSeries;
class TReportCanvas;
class TSolarUnitData;

class TIAMGraphicForm : public QDialog {
    Q_OBJECT
public:
    explicit TIAMGraphicForm(QWidget* Parent = nullptr);
    ~TIAMGraphicForm() override;

    // Series1 from the 90 values; the tube collector's two titled curves with a legend.
    void FillIAM(const std::vector<double>& Values);
    void FillIncMod(TSolarUnitData& Solar);

    TKxChart* Chart1 = nullptr;
    QGroupBox* gbPanel = nullptr;
    TKxSeries *Series1 = nullptr, *Series2 = nullptr, *Series3 = nullptr, *Series4 = nullptr;
};

// Called with the window just before it runs modally (tests read it from here).
std::function<void(TIAMGraphicForm& Form)>& IAMGraphicShownHook();

void ShowIAMGraphic(std::vector<double> Values);
void ShowIncModGraphic(TSolarUnitData& Solar);
// Into the current position of a printed report, 75 x 50 report units; the report's
// line moves below the chart.
void PrintIAMGraphic(const std::vector<double>& Values, TReportCanvas& Report);
void PrintIncModGraphic(TSolarUnitData& Solar, TReportCanvas& Report);

void RegisterUnitsUi();
void UnregisterUnitsUi();

}  // namespace kx
