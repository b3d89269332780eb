// The production plan's set-up: which resource (energy type) the plan shows. The
// preview's "Resource setup" opens it; OK stores the choice in
// TReportSetupConfig::FuelIndex, Cancel sets the set-up cancel flag.
#pragma once

#include <QtWidgets/QDialog>

class QComboBox;
class QGroupBox;
class QPushButton;

namespace kx {

class TKVBaseReportForm;
class TReportSetupConfig;

class TSetUpProdPlanForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetUpProdPlanForm(QWidget* Owner = nullptr);

    QGroupBox* gbWholeForm = nullptr;
    QGroupBox* gbShowPayLines = nullptr;
    QComboBox* cxComboBox1 = nullptr;
    QGroupBox* gbButtom = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    TKVBaseReportForm* lRepForm = nullptr;
    TReportSetupConfig* lRepSetUp = nullptr;

    // The names of every energy type in fuel order; the current FuelIndex selected.
    void FillResourceList();
    void btnOKClick();
    void btnCancelClick();
};

// Shows the dialog modally for the report window.
void ShowProductionPlanSetup(TKVBaseReportForm& ReportForm);

// Fills the preview's resource-selection hook (from RegisterReportsUi).
void RegisterProductionPlanSetup();

}  // namespace kx
