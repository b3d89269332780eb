// The small charts of the unit editors: a chart of plain numbers (no dates) drawn from a
// result chart definition, in the skin's colours on a see-through background, whose
// double click opens the chart editor.
#pragma once

#include "formula/ui/KxChartView.h"
#include "units/GraphResultDefine.h"

#include <QtCore/QPointF>
#include <QtCore/QString>

#include <vector>

namespace kx {

// The lines of a definition: with gtLineSeriesXValue the first data row holds the x
// values and each further row one line (named by FSeriesNameList in order), column 0 being
// the label slot; with gtLineSeries every row is a line over the column positions. The
// points of a line are in ascending x.
struct TUnitChartLine {
    QString Name;
    std::vector<QPointF> Points;
};
std::vector<TUnitChartLine> UnitChartLines(const TGraphResultDefine& G);

class TUnitEditorChart : public TKxChart {
    Q_OBJECT
public:
    explicit TUnitEditorChart(QWidget* Parent = nullptr);

    // Replaces the series by the lines of G, with its title and the given axis titles.
    void Draw(const TGraphResultDefine& G, const QString& BottomTitle, const QString& LeftTitle);
    // Skin colours and the see-through background again (after a change of skin).
    void ApplyLook();
};

}  // namespace kx
