/*
 * Computes chart axes, slider values and points on a line as plain functions of their arguments,
 * without any shared state.
 */
#include "strategy/StrategyGraph.h"

#include <algorithm>
#include <cmath>

namespace kx {

void StrategyCostAxis(const std::vector<TNpcLine>& Lines, double XMin, double XMax, double& Min, double& Max)
{
    if (Lines.empty()) {
        // Without a line the start values would give an axis of -2^31; show the empty range.
        Min = 0;
        Max = 1.1;
        return;
    }
    double ymax = -2147483647.0, ymin = 2147483647.0;
    for (const TNpcLine& l : Lines) {
        // The lines are straight, so their extremes over the range lie at its two ends.
        const double a = l.Ax * XMin + l.B, b = l.Ax * XMax + l.B;
        ymax = std::max({ymax, a, b});
        ymin = std::min({ymin, a, b});
    }
    ymin = std::min(0.0, ymin);
    if (ymax == 0 && ymin == 0) ymax = 1;
    Max = ymax + std::fabs(ymax) * 0.1;
    const double m = std::min(ymin, ymax);
    // Ax = -1 and B = 50 over 0 .. 100 run from 50 to -50, giving an axis of -55 .. 55.
    Min = m - std::fabs(m) * 0.1;
}

double StrategyPriceAxisMax(double XMin, double XMax, double SeriesMax)
{
    if (XMax != XMin) return XMax;
    XMax = SeriesMax;
    if (XMax == XMin) XMax += 1;
    return XMax;
}

// Position 25 between 40 and 80 gives 50; dividing by 100.0 keeps the fraction that an integer
// division would drop.
double SliderEvalValue(double Lo, double Hi, int Position) { return Lo + Position / 100.0 * (Hi - Lo); }

int ThumbDecimals(double Value) { return std::fabs(Value) > 100 ? 1 : 2; }

double LineValueAt(double X0, double Y0, double X1, double Y1, double X)
{
    // Two points at the same X give no slope; the first one's Y0 is returned instead of dividing
    // by zero.
    if (X1 == X0) return Y0;
    return (Y1 - Y0) / (X1 - X0) * (X - X0) + Y0;
}

int TrackbarBoxHeight(int VisibleCount)
{
    if (VisibleCount == 1) return 50;
    if (VisibleCount == 2) return 80;
    return 100;
}

}  // namespace kx
