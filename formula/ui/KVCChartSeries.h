// Drawing time-value series into charts: the step function of a series between two
// times (TimeValueToChartSeries), the common flat look of time-series charts, and the
// thinning of long series to what a plot can show (min and max kept per pixel column).
//
// A chart series keeps its full points in a TChartSeriesData; the chart view draws a
// thinned copy of the visible window, while hints and duration curves read the full
// points. x values of time charts are TDateTime days; a gap is a point whose y is NaN.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QList>
#include <QtCore/QPointF>

#include <cstdint>
#include <vector>

class QChart;

namespace kx {

class TTimeValue;

// The full points of one chart series.
struct TChartSeriesData {
    std::vector<double> X;
    std::vector<double> Y;  // NaN: a gap at X
    void Add(double x, double y)
    {
        X.push_back(x);
        Y.push_back(y);
    }
    void AddNull(double x);
    int32_t Count() const { return int32_t(X.size()); }
    bool Empty() const { return X.empty(); }
    void Clear()
    {
        X.clear();
        Y.clear();
    }
    // Largest x, or -infinity when empty.
    double MaxX() const;
    // Index of the step that holds x: the last point whose x is not above x (-1: none).
    int32_t StepIndexAt(double x) const;
    // Smallest and largest y of the points (gaps left out); false when there is none.
    bool YRange(double& Min, double& Max) const;
};

// Adds the step function of TV between TimeBegin and TimeEnd to Series (0 for either
// means TV's first or last time). With SkipValues a step whose value equals SkipValue
// becomes a gap; with VerticalSteps each step also gets a point at its end, so it is
// drawn as a horizontal run. Points already in Series stay; TV is not changed.
void TimeValueToChartSeries(const TTimeValue* TV, TChartSeriesData& Series, TDateTime TimeBegin, TDateTime TimeEnd,
                            bool SkipValues, double SkipValue, bool VerticalSteps);

// The points of Data that a plot Columns pixels wide shows between X0 and X1: every
// point when there are few, else per pixel column the first, the smallest, the largest
// and the last point (in x order), plus the neighbours just outside the window so that
// lines run to the plot's edges. Gaps are kept. Out is replaced.
void ThinSeriesForView(const TChartSeriesData& Data, double X0, double X1, int32_t Columns, QList<QPointF>& Out);

// The points a line draws for Points (thinned chart points, gaps as NaN): a gap drops to
// 0 and the next step rises from 0 at its own start, so a line never ramps across time
// without a value (a unit that is off, a source without a value). Points is replaced.
void GapsAsDropsToZero(QList<QPointF>& Points);

// The common look of time-series charts: no frames, walls or drop shadows, flat grid
// lines; line and area series get a pen 2 pixels wide when fewer than 181 days are
// shown, a hairline otherwise; bar series an outline in their own colour.
void ApplyTimeSeriesChartStyle(QChart* Chart, int32_t DaysShown);

}  // namespace kx
