// The incidence-angle-modifier charts of a solar collector as printed in the catalogue
// of technical assumptions: vector lines and labels drawn 75 x 50 mm into the report
// canvas at the current position, which then moves below the chart.
#pragma once

#include <functional>
#include <vector>

namespace kx {

class TReportCanvas;
class TSolarUnitData;

inline constexpr double kIAMChartWidthMM = 75;
inline constexpr double kIAMChartHeightMM = 50;

// The collector forms show the modifier in a window of the windows layer; an empty hook
// shows nothing.
struct TSolarGraphHooks {
    // The flat-plate collector's 90 values, one curve, modally.
    std::function<void(const std::vector<double>& Values)> ShowIAMCurve;
    // The tube collector's transversal and longitudinal curves over its angle table.
    std::function<void(TSolarUnitData& Solar)> ShowIAMTable;
};
TSolarGraphHooks& SolarGraphHooks();

// The flat-plate collector's modifier at 1 to 90 degrees (Values[i] belongs to i + 1).
void DrawCollectorIAMChart(const std::vector<double>& Values, TReportCanvas& Canvas);
// The tube collector's transversal and longitudinal modifiers over its angle table.
void DrawTubeIAMChart(TSolarUnitData& Solar, TReportCanvas& Canvas);

}  // namespace kx
