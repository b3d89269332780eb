/*
 * Turns the number matrix of a result chart definition into named lines of points and shows them
 * as chart series. UnitChartLines converts without touching a widget; Draw replaces the series
 * with its result, then sets titles, bottom range and legend. The look is applied at construction
 * and again at the end of each Draw.
 */
#include "editors/ui/UnitEditorCharts.h"

#include "formula/ui/ChartUtils.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>

#include <algorithm>

namespace kx {

std::vector<TUnitChartLine> UnitChartLines(const TGraphResultDefine& G)
{
    std::vector<TUnitChartLine> lines;
    const auto& m = G.FGraphDataSpec->FSeriesDataMat;
    if (G.FGraphVisualSpec->FGraphType == gtLineSeriesXValue) {
        if (m.empty()) return lines;
        const std::vector<double>& x = m[0];
        for (size_t r = 1; r < m.size(); ++r) {
            TUnitChartLine l;
            l.Name = G.FGraphDataSpec->FSeriesNameList.value(qsizetype(r - 1));
            // The shorter row sets the length: x = {0, 20, 10} with a row {0, 5, 7, 9} gives (20,
            // 5) and (10, 7), and 9 is dropped for want of an x.
            for (size_t c = 1; c < std::min(x.size(), m[r].size()); ++c) l.Points.emplace_back(x[c], m[r][c]);
            // Stable, so points that share an x keep their matrix order.
            std::stable_sort(l.Points.begin(), l.Points.end(),
                             [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
            lines.push_back(std::move(l));
        }
    } else {
        for (size_t r = 0; r < m.size(); ++r) {
            TUnitChartLine l;
            l.Name = G.FGraphDataSpec->FSeriesNameList.value(qsizetype(r));
            for (size_t c = 0; c < m[r].size(); ++c) l.Points.emplace_back(double(c), m[r][c]);
            lines.push_back(std::move(l));
        }
    }
    return lines;
}

TUnitEditorChart::TUnitEditorChart(QWidget* Parent) : TKxChart(Parent)
{
    SetBottomDateTime(false);
    ZoomEnabled = false;
    connect(this, &TKxChart::DoubleClicked, this, [](TKxChart* C) { ShowChartEditor(C); });
    ApplyLook();
}

void TUnitEditorChart::Draw(const TGraphResultDefine& G, const QString& BottomTitle, const QString& LeftTitle)
{
    RemoveAllSeries();
    for (const TUnitChartLine& l : UnitChartLines(G)) {
        TChartSeriesData d;
        for (const QPointF& p : l.Points) d.Add(p.x(), p.y());
        AddSeries(l.Name, std::move(d));
    }
    SetTitleText(G.FGraphDataSpec->FGraphName);
    SetBottomTitle(BottomTitle);
    SetLeftTitle(LeftTitle);
    double lo = 0, hi = 0;
    // A single x of 5 would leave the axis without width, so it becomes 5 to 6.
    if (XRange(lo, hi)) SetBottomRange(lo, hi > lo ? hi : lo + 1);
    chart()->legend()->setVisible(G.FGraphVisualSpec->FShowLegend);
    ApplyLook();
}

void TUnitEditorChart::ApplyLook()
{
    ApplySkinColorsToChart(chart());
    MakeChartBackTransparent(this);
}

}  // namespace kx
