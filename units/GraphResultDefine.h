// The definition of a result chart as the result views draw it: its data (name, y-axis
// unit, column and series names, one row of values per series) and its look. The
// units fill it for the charts of their forms.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <vector>

namespace kx {

// gtLineSeriesXValue: the first row of the data holds the x values, the following
// rows the y values of one line each.
enum TGraphType : int32_t { gtLineSeries, gtLineSeriesXValue };

struct TGraphResultDefine {
    QString GraphName;
    QString yAxisUnit;
    QStringList ColumnNames;
    QStringList SeriesNames;
    std::vector<std::vector<double>> SeriesDataMat;

    bool ShowLegend = false;
    bool UseDefault = true;
    bool ShiftYPos = false;
    int32_t Width = 0;
    int32_t Height = 0;
    TGraphType GraphType = gtLineSeries;
};

}  // namespace kx
