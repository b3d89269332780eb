// The engine's node graph: for one node and one energy type of the model, the units'
// priorities and the step's balance (units' loads, dump, demand, supply, consumers), the
// storage, the transmissions and (for the mixed-integer run) the prices over all steps
// of the period. It reads the model only; the model must
// outlive the window. Opened by the engine debug window's "New Graph".
#pragma once

#include <QtWidgets/QWidget>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QPointF;

namespace kx {

class TeEngCalculation;
class TeEngNode;
class TeEngNodeEnergyTypeSpecific;

class TeEngGraphForm : public QWidget {
    Q_OBJECT
public:
    TeEngGraphForm(TeEngCalculation& Calc, bool ShowCost, QWidget* Parent = nullptr);

    QComboBox* cbNode = nullptr;
    QComboBox* cbEnergyType = nullptr;
    QCheckBox* showMaxLoadCheckBox = nullptr;
    QCheckBox* exactLoadsCheckBox = nullptr;
    QCheckBox* showStorageLossCheckBox = nullptr;
    QCheckBox* showMasPrioCheckBox = nullptr;
    QCheckBox* dumpAllowedCheckBox = nullptr;
    QWidget* Panel2 = nullptr;
    QChartView *chPrio = nullptr, *chDemand = nullptr, *chStorage = nullptr, *chTrans = nullptr, *chCost = nullptr;

    TeEngCalculation* FCalc = nullptr;
    int32_t FChartsVisible = 0;
    bool FShowCost = false;

    void cbNodeClick();
    void cbEnergyTypeClick();
    // Each shown chart gets Panel2's height divided by the number of charts shown.
    void ResizeCharts();

    TeEngNode* SelectedNode() const;
    TeEngNodeEnergyTypeSpecific* SelectedBalance() const;
    // The hint of a chart at a position of its view: the step's start and each series'
    // value there ("TotalProd" when the bars add up to more than 0); empty outside the
    // plot area.
    QString HintAt(QChartView* View, const QPointF& ViewPos) const;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool FShownOnce = false;
};

// Opens a node graph of Calc; the window frees itself when closed. Modal: returns (with
// nullptr) when the window has closed; otherwise returns the shown window.
TeEngGraphForm* ShowEngineGraph(TeEngCalculation& Calc, bool ShowCost, bool Modal);

}  // namespace kx
