// How a chart window draws its series: against time, or sorted by value as a duration
// curve, normal or reversed. The data-entry windows pass it when they show an item's
// series.
#pragma once

#include <cstdint>

namespace kx {

enum TChartType : int32_t { ctLines = 0, ctDurationCurve = 1, ctDurationCurveReverse = 2 };

}  // namespace kx
