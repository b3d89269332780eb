// The definition of a result graph as the result graph window builds it: a data part
// (title, value-axis unit, category labels, one array of values per series, or for a
// percent line a two-row matrix) and a visual part (kind of graph, printed size and
// offset, legend, whether printing moves the report's line below the graph). The units
// fill it for the graphs of their forms; the caller owns it.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

// Stacked or side-by-side bars over named categories, stepped lines over the months of
// the planning period, or a line of percent over percent.
enum TGraphType : int32_t { gtBarSeriesStacked, gtBarSeries, gtLineSeriesXTime, gtLineSeriesXValue };

struct TGraphDataSpec {
    // Bar graphs: the label of category k.
    QStringList FColNameList;
    QString FGraphName;
    // Bar and time graphs: one array per series, value k of category or month k.
    std::vector<std::vector<double>> FSeriesDataList;
    // gtLineSeriesXValue: row 0 the x values, row 1 the y values (percent).
    std::vector<std::vector<double>> FSeriesDataMat;
    QStringList FSeriesNameList;
    // The value axis's title (the horizontal axis's for gtLineSeriesXValue).
    QString FyAxisUnit;
};

// The printed size and offset are in report units (millimetres).
inline constexpr int32_t kGraphDefaultWidth = 75;
inline constexpr int32_t kGraphDefaultHeight = 50;
inline constexpr int32_t kGraphDefaultLeftPos = 5;

struct TGraphVisSpec {
    TGraphType FGraphType = gtBarSeriesStacked;
    int32_t FHeight = kGraphDefaultHeight;
    int32_t FLeftPos = kGraphDefaultLeftPos;
    bool FShiftYPos = true;
    bool FShowLegend = true;
    // Building the chart resets width, height and offset to the defaults.
    bool FUseDefault = true;
    int32_t FWidth = kGraphDefaultWidth;
};

struct TGraphResultDefine {
    TGraphResultDefine() : FGraphDataSpec(std::make_unique<TGraphDataSpec>()), FGraphVisualSpec(std::make_unique<TGraphVisSpec>()) {}
    std::unique_ptr<TGraphDataSpec> FGraphDataSpec;
    std::unique_ptr<TGraphVisSpec> FGraphVisualSpec;
};

}  // namespace kx
