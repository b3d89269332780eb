// The series of the result chart window as the window keeps them: each chart's series
// with their kind (line, area, bar), sort key (Tag), stacking, group role and the
// values of each calculation step. The window draws them into its charts (stacked
// series as running sums from the bottom up) and draws them again when one is
// switched on or off, so a stack always sums what is shown.
#pragma once

#include "formula/ui/KVCChartSeries.h"

#include <QtCore/QString>
#include <QtGui/QColor>

#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

class TKVBaseData;

// How the window's grouping check boxes treat a line: the hidden total of a kind
// (glGroup) or one of its single lines (glNotGroup).
enum TGroupLine : uint8_t { glGroup, glNotGroup, glGroupInDep };
enum TDataGroupType : uint8_t { dgtDemand, dgtConsumption, dgtTransmissions, dgtLosses, dgtOther };

enum class TResultSeriesKind : uint8_t { Line, Area, Bar };

struct TResultSeries {
    virtual ~TResultSeries() = default;
    // The series class it stands for ("TUpdateAreaSeriesWeather", "TLineSeriesSpec", ...).
    QString ClassName;
    TResultSeriesKind Kind = TResultSeriesKind::Line;
    // A TLineSeriesSpec or one of its descendants: has the group fields below.
    bool LineSpec = false;
    QString Title;
    QColor Color;
    bool ShowInLegend = true;
    bool Active = true;
    bool Stacked = false;
    int64_t Tag = 0;
    bool VisibleDefault = false;
    TGroupLine GroupLine = glNotGroup;
    TDataGroupType DataGroupType = dgtOther;
    // The history series of the live updates (none when no history is mapped).
    const TKVBaseData* BaseWeather = nullptr;
    // The payment of a payment overlay (its live updates).
    const TKVBaseData* BasePayment = nullptr;
    // Steps of exactly 0 are gaps (the balance series), or drawn (the overlays, and the
    // sole line of a production-cost or carrier chart).
    bool ZeroIsGap = true;
    // Steps of exactly 2147483647 (the missing-value marker of prices and bids) are gaps.
    bool MissingIsGap = false;
    // The value of each step from StepX[k] to StepX[k + 1] (the last one to EndX),
    // in graph units.
    std::vector<double> StepX, StepY;
    double EndX = 0;
    // What the chart draws for the series (its own values, or for a stacked series
    // the top of its part of the stack).
    TChartSeriesData Drawn;

    bool Filled() const { return Kind != TResultSeriesKind::Line; }
};

using TResultSeriesList = std::vector<std::unique_ptr<TResultSeries>>;

// The series comparer of the result charts: a line after an area or bar series (1),
// an area or bar series before a line (-1), two series of one kind by Tag; any other
// pair (an area and a bar series) compares equal (0).
int32_t CompareResultSeries(const TResultSeries& Left, const TResultSeries& Right);
// Orders a chart's series: filled series before lines, each by ascending Tag, series
// that tie keeping their order. (The comparer above answers 0 for an area against a
// bar but not for two areas of different tags, so it is no strict weak order; the sort
// uses that key instead.)
void SortResultSeries(TResultSeriesList& Series);

// What each series draws: the step values with the gap rule (steps of exactly 0 are
// gaps unless the series draws its zeros), stacked series as running sums of the active stacked series of their kind
// (filled ones and lines apart) in list order from the bottom up.
void StackResultSeries(TResultSeriesList& Series);

}  // namespace kx
