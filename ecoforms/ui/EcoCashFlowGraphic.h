// "Cash flow, graphic" (report 10020): month by month over the calculation period the
// cash account and the remaining debt of the loans, as two step lines in thousands of
// the currency. With one alternative a check box adds the pay-back time of the
// investment (the project seen as a green field project) to the title. Printed, the
// chart fills the upper half of a portrait page.
#pragma once

#include "economy/EcoKeyFigures.h"
#include "formula/ui/KVCChartSeries.h"
#include "results/ui/TimeSeries.h"

#include <QtGui/QColor>

#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QToolButton;

namespace kx {

class TKxChart;

// The two title lines of the chart: "Cash Account", then, with ShowPayback, the
// pay-back time found in List (FindPaybackMonth) or "Payback time not found", else
// an empty line.
QStringList CashFlowTitleLines(const TCashFlowGraphicList& List, bool ShowPayback);

// What a double click keeps of the chart: its series with their looks and its title, so
// that printing draws the chart as the user left it.
struct TCashFlowChartCopy {
    struct TSeries {
        QString Title;
        TChartSeriesData Data;
        QColor Color;
        double PenWidth = 1;
    };
    std::vector<TSeries> Series;
    QStringList TitleLines;
    QString LeftTitle;
};

class TEcoCashFlowGraphicfrm : public TTimeSeriesForm {
    Q_OBJECT
public:
    explicit TEcoCashFlowGraphicfrm(QWidget* Parent = nullptr);
    ~TEcoCashFlowGraphicfrm() override;

    QString ClassName() const override { return QStringLiteral("TEcoCashFlowGraphicfrm"); }
    bool NeedCalculationUncond() override { return false; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void FreeData() override;
    void PrintReport() override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    void DoShowHint(TKxChart* Chart, const QPoint& Pos, QString& HintStr, bool& CanShow) override;
    void ChartDblClick(TKxChart* Chart) override;
    void ChartEdited(TKxChart* Chart) override;

    void chkShowPaybackTimeClick();
    void imCloseClick();

    // The chart's title lines as they stand.
    const QStringList& TitleLines() const { return FTitleLines; }
    // The picture rectangle of the last print (millimetres of the page).
    QRectF LastPrintRect;

    QGroupBox* cxGroupBox2 = nullptr;
    QCheckBox* chkShowPaybackTime = nullptr;
    QToolButton* imClose = nullptr;
    // The copy taken at the last double click (or chart edit); empty otherwise.
    std::unique_ptr<TCashFlowChartCopy> TeeStream;

private:
    TKxChart* CreateCashFlowChart(const QStringList& AxisTitles, QWidget* Parent, bool WhiteBackground);
    void FillCashFlowChart(TKxChart* Chart);
    void UpdateCashFlowTitle();
    // The window's first chart as it is now.
    TCashFlowChartCopy CopyOfChart() const;
    QStringList FTitleLines;
};

void RegisterEcoCashFlowGraphic();
void UnregisterEcoCashFlowGraphic();

}  // namespace kx
