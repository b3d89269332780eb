/*
 * Turns step-wise time values into chart points and prepares them for drawing. Points go from the
 * full step function, through a per-column reduction for the visible window, to a form without NaN
 * that a line can draw. NaN in Y marks a gap through the first two stages, and the last one
 * replaces it with drops to zero. The binary searches here need X in ascending order. A separate
 * function gives an existing chart's axes and series their flat look.
 */
#include "formula/ui/KVCChartSeries.h"

#include "formula/KVCTimeValue.h"

#include <QtCharts/QAbstractAxis>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

// Two times are the same when they fall on the same millisecond.
bool SameMs(TDateTime a, TDateTime b)
{
    // Day fractions reached by different arithmetic can differ in their last bits; at 86,400,000
    // milliseconds a day, 0.5 becomes 43,200,000 either way.
    return std::llround(a * 86400000.0) == std::llround(b * 86400000.0);
}

}  // namespace

void TChartSeriesData::AddNull(double x)
{
    Add(x, std::numeric_limits<double>::quiet_NaN());
}

double TChartSeriesData::MaxX() const
{
    return X.empty() ? -std::numeric_limits<double>::infinity() : *std::max_element(X.begin(), X.end());
}

// Binary search, so X must ascend. With X = 1, 2, 2, 3 and x = 2 the result is 2, the later of the
// equal points; an x past the end gives the last index.
int32_t TChartSeriesData::StepIndexAt(double x) const
{
    const auto it = std::upper_bound(X.begin(), X.end(), x);
    return int32_t(it - X.begin()) - 1;
}

bool TChartSeriesData::YRange(double& Min, double& Max) const
{
    bool any = false;
    for (double y : Y) {
        if (std::isnan(y)) continue;
        if (!any) {
            Min = Max = y;
            any = true;
        } else {
            Min = std::min(Min, y);
            Max = std::max(Max, y);
        }
    }
    return any;
}

// A value holds from its time to the next one, so pass i sees the step from t[i - 1] to t[i] and
// the start of the one after. Times 10, 11, 12 with values 5, 7, 9, window 10.5 to 11.5 and
// VerticalSteps give (10.5, 5), (11, 5), (11, 7), (11.5, 7).
void TimeValueToChartSeries(const TTimeValue* TV, TChartSeriesData& Series, TDateTime TimeBegin, TDateTime TimeEnd,
                            bool SkipValues, double SkipValue, bool VerticalSteps)
{
    if (!TV || TV->Count() == 0) return;
    const auto& t = TV->Times();
    const auto& v = TV->ValuesArray();
    if (TimeBegin == 0) TimeBegin = t.front();
    if (TimeEnd == 0) TimeEnd = t.back();
    const auto skipped = [&](double value) { return SkipValues && value == SkipValue; };
    const auto add = [&](double x, double y) {
        if (skipped(y))
            Series.AddNull(x);
        else
            Series.Add(x, y);
    };
    // With one time there is no pair for the loop; its value runs level across the window.
    if (t.size() == 1) {
        add(TimeBegin, v[0]);
        add(TimeEnd, v[0]);
        return;
    }
    bool first = true;
    for (size_t i = 1; i < t.size(); ++i) {
        const double curT = t[i];
        if (curT < TimeBegin && !SameMs(curT, TimeBegin)) continue;
        const double prevT = t[i - 1], prevV = v[i - 1], curV = v[i];
        if (TimeEnd < prevT) break;
        // The first step that reaches the window opens the line at TimeBegin itself, with the
        // value in force there. A window that begins before the series shows the first value from
        // its start.
        if (first) {
            first = false;
            if (skipped(prevV))
                Series.AddNull(TimeBegin);
            else if (SameMs(curT, TimeBegin))
                add(TimeBegin, curV);
            else
                add(TimeBegin, prevV);
        }
        // A step that begins after the end is not shown: the window ends inside the
        // previous step.
        const bool beyond = curT > TimeEnd && !SameMs(curT, TimeEnd);
        if (VerticalSteps) {
            if (skipped(prevV))
                Series.AddNull(std::min(curT, TimeEnd));
            else
                Series.Add(std::min(curT, TimeEnd), prevV);
        }
        if (beyond) break;
        add(curT, curV);
        if (SameMs(curT, TimeEnd)) break;
    }
    // Every point lies before the window: the last step covers all of it.
    if (first && t.back() < TimeBegin) add(TimeBegin, v.back());
    // Without VerticalSteps the last point can lie before the window's end; one more point carries
    // the value to the edge. The millisecond test avoids a second point at the same time.
    const double atEnd = TV->Value(TimeEnd);
    if (skipped(atEnd))
        Series.AddNull(TimeEnd);
    else if (Series.MaxX() < TimeEnd && !SameMs(Series.MaxX(), TimeEnd))
        Series.Add(TimeEnd, atEnd);
}

void ThinSeriesForView(const TChartSeriesData& Data, double X0, double X1, int32_t Columns, QList<QPointF>& Out)
{
    Out.clear();
    if (Data.Empty()) return;
    Columns = std::max<int32_t>(Columns, 1);
    const auto& xs = Data.X;
    const auto& ys = Data.Y;
    // The neighbours just outside the window, so the lines reach the edges.
    int64_t from = int64_t(std::lower_bound(xs.begin(), xs.end(), X0) - xs.begin()) - 1;
    int64_t to = int64_t(std::upper_bound(xs.begin(), xs.end(), X1) - xs.begin());
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, int64_t(xs.size()) - 1);
    const auto point = [&](int64_t i) { return QPointF(xs[size_t(i)], ys[size_t(i)]); };
    const int64_t n = to - from + 1;
    // With 100 columns, up to 400 points pass unthinned. An empty or reversed window also ends
    // here, before its width would be used as a divisor.
    if (n <= 4 * int64_t(Columns) || !(X1 > X0)) {
        Out.reserve(qsizetype(n));
        for (int64_t i = from; i <= to; ++i) Out.append(point(i));
        return;
    }
    Out.reserve(qsizetype(4 * Columns + 4));
    const double width = (X1 - X0) / Columns;
    int64_t i = from;
    // The point left of the window stands alone.
    if (xs[size_t(i)] < X0) Out.append(point(i++));
    while (i <= to) {
        const double x = xs[size_t(i)];
        if (x > X1) {
            Out.append(point(i++));
            continue;
        }
        // A point exactly at X1 would fall into a column past the last: 0 to 10 in 5 columns gives
        // 10 / 2 = 5, held to 4.
        const int64_t column = std::min<int64_t>(int64_t((x - X0) / width), Columns - 1);
        const double columnEnd = X0 + double(column + 1) * width;
        int64_t first = i, last = i, lo = -1, hi = -1, gap = -1;
        // The column's first point is always taken: rounding can put columnEnd at or below
        // a point near a column border, and the loop must move on.
        for (; i <= to && xs[size_t(i)] <= X1 && (i == first || xs[size_t(i)] < columnEnd || column == Columns - 1);
             ++i) {
            last = i;
            const double y = ys[size_t(i)];
            if (std::isnan(y)) {
                if (gap < 0) gap = i;
                continue;
            }
            if (lo < 0 || y < ys[size_t(lo)]) lo = i;
            if (hi < 0 || y > ys[size_t(hi)]) hi = i;
        }
        // Sorting the indices brings the points back into x order; unused entries (-1) and repeats
        // are then passed over. First 12, lowest 15, highest 12, no gap and last 18 keep 12, 15,
        // 18.
        int64_t keep[5] = {first, lo, hi, gap, last};
        std::sort(std::begin(keep), std::end(keep));
        int64_t previous = -1;
        for (int64_t k : keep)
            if (k >= 0 && k != previous) {
                Out.append(point(k));
                previous = k;
            }
    }
}

// Points (1, 5), (2, gap), (3, 7) become (1, 5), (2, 5), (2, 0), (3, 0), (3, 7): the value holds
// up to the gap, then the line lies on zero. A gap at the end leaves the line at zero.
void GapsAsDropsToZero(QList<QPointF>& Points)
{
    QList<QPointF> out;
    out.reserve(Points.size() + Points.size() / 2);
    bool afterGap = false;
    for (const QPointF& p : Points) {
        if (std::isnan(p.y())) {
            // A gap at the series' start or after another gap draws nothing.
            if (!out.isEmpty() && !afterGap) {
                out.append(QPointF(p.x(), out.back().y()));
                out.append(QPointF(p.x(), 0));
            }
            afterGap = true;
            continue;
        }
        if (afterGap && !out.isEmpty()) out.append(QPointF(p.x(), 0));
        afterGap = false;
        out.append(p);
    }
    Points = std::move(out);
}

void ApplyTimeSeriesChartStyle(QChart* Chart, int32_t DaysShown)
{
    if (!Chart) return;
    Chart->setBackgroundRoundness(0);
    Chart->setDropShadowEnabled(false);
    Chart->setPlotAreaBackgroundVisible(false);
    Chart->setMargins(QMargins(2, 2, 2, 2));
    QColor gridColor = QColor(0xd0, 0xd0, 0xd0);
    // The vertical axes come first because the horizontal axis lines take their grid colour;
    // without a vertical axis the grey above is used.
    for (QAbstractAxis* axis : Chart->axes(Qt::Vertical)) {
        QPen grid = axis->gridLinePen();
        grid.setWidth(0);
        axis->setGridLinePen(grid);
        axis->setLineVisible(false);
        axis->setMinorGridLineVisible(false);
        gridColor = grid.color();
    }
    for (QAbstractAxis* axis : Chart->axes(Qt::Horizontal)) {
        QPen grid = axis->gridLinePen();
        grid.setWidth(0);
        axis->setGridLinePen(grid);
        axis->setLineVisible(true);
        axis->setLinePen(QPen(gridColor, 0));
    }
    const int width = DaysShown < 181 ? 2 : 0;
    for (QAbstractSeries* s : Chart->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(s)) {
            QPen pen = line->pen();
            pen.setWidth(width);
            line->setPen(pen);
        } else if (auto* area = qobject_cast<QAreaSeries*>(s)) {
            QPen pen = area->pen();
            pen.setWidth(width);
            pen.setStyle(Qt::NoPen);
            area->setPen(pen);
        } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(s)) {
            for (QBarSet* set : bars->barSets()) set->setPen(QPen(set->color(), width));
        }
    }
}

}  // namespace kx
