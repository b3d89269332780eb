// The arithmetic of the net-production-cost charts: the cost axis from the units'
// lines, the price axis of a constant price, the slider's evaluation value, reading a
// line at a price, and the height of the slider box.
#pragma once

#include <vector>

namespace kx {

// cost = Ax * price + B
struct TNpcLine {
    double Ax = 0, B = 0;
};

// The cost axis over the prices [XMin, XMax] with 10 % margins; 0 is always inside.
// All lines 0 at both ends (or no line at all) give 0 .. 1.1.
void StrategyCostAxis(const std::vector<TNpcLine>& Lines, double XMin, double XMax, double& Min, double& Max);
// The price axis maximum when the month's range collapsed: the series' largest value,
// or that + 1 when it is the minimum too.
double StrategyPriceAxisMax(double XMin, double XMax, double SeriesMax);
// The value a slider at Position (0 .. 100) stands for between Lo and Hi.
double SliderEvalValue(double Lo, double Hi, int Position);
// The slider thumb's text: two decimals, one when the magnitude exceeds 100.
int ThumbDecimals(double Value);
// y on the straight line through (X0, Y0) and (X1, Y1) at X.
double LineValueAt(double X0, double Y0, double X1, double Y1, double X);
// Height of the slider box for VisibleCount shown sliders.
int TrackbarBoxHeight(int VisibleCount);

}  // namespace kx
