// The data-entry window of the project identification: the calculation module, the
// calculation method and MILP solver, the advanced settings, the export of the
// production plan, the measuring units and the project's meta information.
#pragma once

#include "app/ProjectIDInterpretor.h"
#include "document/ui/KVBaseSiteForm.h"

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace kx {

class TProjectMetaInformationForm;
class TProjectID;
class TUnitTemplateform;

// One editing round is GetData, the user's changes, then SetData. The public handlers are the
// slots of the widgets, and GetData also calls vModuleClick and cbSaveProdPlanClick directly to
// bring dependent widgets into line.
class TProjectIDForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TProjectIDForm(QWidget* parent = nullptr);
    ~TProjectIDForm() override;
    QString FormClassName() const override { return QStringLiteral("TProjectIDForm"); }
    void GetData() override;
    void SetData() override;
    bool WantsToBeWidder() const override { return true; }
    bool WantsToBeHigher() const override { return true; }

    void vModuleClick(QRadioButton* Sender);
    void cbMarketsChanged();
    void cblAdvancedClickCheck();
    void cbSaveProdPlanClick();
    void rgCheckDataClick();
    void FillcbPeriodLength();
    void PIDMemo1Changed();
    // Falls back to the DESIGN button for a value outside the enumeration.
    QRadioButton* ModuleButton(TModuleTypes Module) const;

    // True while GetData fills the widgets; handlers test it to tell loading from a user's edit.
    bool GetdataInProgress = false;
    // Minutes for each row of cbPeriodLength, in the same order.
    std::vector<int32_t> PeriodMinuteList;
    // The solver entry's engine number, or above 4 an external set-up's handle.
    std::vector<int32_t> SolverTags;
    // Owned by the tsUnits page through Qt's parent relation.
    TUnitTemplateform* TemplateForm = nullptr;
    // Null until GetData has run with a project item, so SetData tests it.
    TProjectMetaInformationForm* MetaInfoFrm = nullptr;

    // The widgets below are created in the constructor and deleted by their Qt parents.
    QTabWidget* pcPages = nullptr;
    QPlainTextEdit* PIDMemo1 = nullptr;
    QPlainTextEdit* PIDMemo2 = nullptr;
    QGroupBox* rgProjecting = nullptr;
    QRadioButton* vDesign = nullptr;
    QRadioButton* vInvest = nullptr;
    QRadioButton* vBudget = nullptr;
    QRadioButton* vOperation = nullptr;
    QCheckBox* cbMarkets = nullptr;
    QSpinBox* seMilpMaxSec = nullptr;
    QDoubleSpinBox* ceMilpRatio = nullptr;
    QCheckBox* cbIgnoreMilpMaxRuntime = nullptr;
    QGroupBox* rgSolverType = nullptr;
    // Button ids are indexes into SolverTags; -1 means that nothing is checked.
    QButtonGroup* SolverButtons = nullptr;
    QCheckBox* cbEnablePrivateWireOperation = nullptr;
    QListWidget* cblAdvanced = nullptr;
    QComboBox* cbPeriodLength = nullptr;
    QCheckBox* warnTimeStepCheckBox = nullptr;
    QComboBox* rgOptiPeriod = nullptr;
    QCheckBox* cbTransferStoMonth = nullptr;
    QRadioButton* rbFullCheck = nullptr;
    QRadioButton* rbLocalCheck = nullptr;
    // Its hidden state carries meaning: SetData erases the export settings when the group is
    // hidden.
    QGroupBox* paSaveCSV = nullptr;
    QCheckBox* cbSaveProdPlan = nullptr;
    QLabel* laCsvPath = nullptr;
    QLineEdit* edCsvPath = nullptr;
    QPushButton* buSavePath = nullptr;
    QSpinBox* edExtendTSDays = nullptr;
    QCheckBox* cbxShowCalcTime = nullptr;
    QWidget* tsUnits = nullptr;
    QWidget* tsMeta = nullptr;

private:
    // The form's data as a project item, or null.
    TProjectID* Item() const;
    void FillSolvers(TProjectID& Item);
    void ShowCsvGroup(bool Visible);
};

// Makes the form available under its class name and connects the skin's colours to the panels.
void RegisterProjectIDForm();

}  // namespace kx
