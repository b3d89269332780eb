// The engine's load graph: the load lines of one unit of the model over its whole
// operating range at one chosen step, and a load turned back into an operating point
// ("Calc"). It reads the model only; the model must outlive the window. Opened by the
// engine debug window's "Show ECUs".
#pragma once

#include <QtWidgets/QWidget>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace kx {

class TeEngBaseDataLoads;
class TeEngCalculation;
class TeEngEnergyConversionUnit;
class TeEngNode;

class TeEngLoadGraphForm : public QWidget {
    Q_OBJECT
public:
    TeEngLoadGraphForm(TeEngCalculation& Calc, QWidget* Parent = nullptr);

    QChartView* chLoadView = nullptr;
    QChart* chLoad = nullptr;
    QComboBox* cbNode = nullptr;
    QComboBox* cbECU = nullptr;
    QComboBox* eTypeComboBox = nullptr;
    QLineEdit* loadValueEdit = nullptr;
    QPushButton* calcDeltaButton = nullptr;
    QLabel* deltaValueLabel = nullptr;
    QPlainTextEdit* MiscMemo = nullptr;
    QSpinBox* cxPeriodSpinEdit = nullptr;

    TeEngCalculation* FCalc = nullptr;

    void cbNodeClick();
    void cbECUClick();
    void periodSpinEditChange();
    // The operating point of the entered load on the chosen line at the chosen step; a
    // text that is no number is refused with a message.
    void calcDeltaButtonClick();

    TeEngNode* SelectedNode() const;
    TeEngEnergyConversionUnit* SelectedUnit() const;
    TeEngBaseDataLoads* SelectedLine() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void DrawUnit(TeEngEnergyConversionUnit* U);
    bool FShownOnce = false;
};

// Opens a load graph of Calc; the window frees itself when closed. Modal: returns (with
// nullptr) when the window has closed; otherwise returns the shown window.
TeEngLoadGraphForm* ShowEngineLoadGraph(TeEngCalculation& Calc, bool Modal);

}  // namespace kx
