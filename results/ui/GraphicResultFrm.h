// The result graph window: a small chart that other windows embed or print into a
// printed report, built from a graph definition (units/GraphResultDefine.h): stacked or
// side-by-side bars over named categories, stepped lines over the months of the
// planning period, or a line of percent over percent. Bar graphs hint the category and
// every series' value under the mouse.
#pragma once

#include "units/GraphResultDefine.h"

#include <QtWidgets/QWidget>

class QChart;
class QChartView;
class QGroupBox;

namespace kx {

class TReportCanvas;

class TGraphicResultForm : public QWidget {
    Q_OBJECT
public:
    explicit TGraphicResultForm(QWidget* Parent = nullptr);
    ~TGraphicResultForm() override;

    // Builds the chart from ADefine (nullptr: the sample bar chart) in Parent.
    void ShowGraphicResult(TGraphResultDefine* ADefine, QWidget* Parent);
    void ShowStackedGraphicResult(TGraphResultDefine* ADefine, QWidget* Parent);
    void ShowLineSeriesGraphicResult(TGraphResultDefine* ADefine, QWidget* Parent);
    void BuildResultChart(TGraphResultDefine* ADefine);
    // The bar hint at a position of the chart view; false for line graphs and outside
    // the plot.
    virtual bool ChartShowHint(const QPoint& Pos, QString& HintStr) const;
    void Chart1DblClick();
    void FormResize();

    // The definition of the sample chart.
    static std::unique_ptr<TGraphResultDefine> SampleDefinition();

    QGroupBox* chPanel = nullptr;
    QChartView* Chart1 = nullptr;
    TGraphType MyGraphtype = gtBarSeriesStacked;
    // The category labels and series of the bar graph shown (for the hint).
    QStringList FCategories, FSeriesNames;
    std::vector<std::vector<double>> FSeriesValues;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

// Prints the graph of ADefine into the current printed report at its left offset from
// the section's left edge and the report's current position, FWidth x FHeight report
// units, and with FShiftYPos moves the report's line below it.
void PrintGraphResult(TReportCanvas& ReportPrinter, TGraphResultDefine* ADefine);

}  // namespace kx
