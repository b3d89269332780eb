// The calculation set-up of the project on the ribbon: calculation method with the
// mixed-integer solver settings, time settings, three advanced features, the
// synchronisation with the reference, and the module and units-of-measure boxes of the
// main window; kept in step with the project identification of the alternatives.
#pragma once

#include "app/ProjectIDInterpretor.h"
#include "app/ui/RibbonTabBase.h"
#include "document/ProjectIDData.h"

#include <vector>

class QComboBox;
class QWidget;

namespace kx {

struct TSolverChoice {
    TKxSolverEngine Engine = solvEngHiGHS;
    int32_t ExternalHandle = 0;
};

class TCalcMethodControls : public TOptionalSyncControlsGroup {
public:
    TCalcMethodControls(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc, TDataModInAltFunc ModInAlt);
    TKXBarEditItem* SolverBox;
    std::vector<TSolverChoice> SolverChoices;
    TKXBarEditItem* PrivateWire;
    TKXBarEditItem* MaxCalcLabel;
    TKXBarEditItem* MaxCalcCombo;
    TKXBarEditItem* IgnoreWarn;
    TKXBarEditItem* GapLabel;
    TKXBarEditItem* GapBox;
    QWidget* MILPSettingsButton;
};

class TCalcTimeControls : public TOptionalSyncControlsGroup {
public:
    TCalcTimeControls(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc, TDataModInAltFunc ModInAlt);
    TKXBarEditItem* calcLengthBox;
    TKXBarEditItem* asynchWarnCheckBox;
    TKXBarEditItem* optimisePeriodBox;
    TKXBarEditItem* TransStorageCheckBox;
    TKXBarEditItem* ExtendTSeriesSpin;
    TKXBarEditItem* ShowCalcTimeCheckBox;
};

class TSettingsBoxes : public TOptionalSyncControlsGroup {
public:
    TSettingsBoxes(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc, TDataModInAltFunc ModInAlt);
    TKXBarEditItem* StartUpBox;
    TKXBarEditItem* FixPeriodBox;
    TKXBarEditItem* HydraulicTransBox;
};

class TCompareSyncControls : public TRibbonControlsGroup {
public:
    TCompareSyncControls(TKXRibbonGroup* RibbonGroup, TNotifyEvent OnChanged);
    TKXBarEditItem* SyncCheckbox;
};

// What the main window hands over on a module change.
struct TChangeIdentificationVars {
    bool DuringReadProject = false;
    TKXBarEditItem* comboBox = nullptr;
};

class TProjectIDRibbon : public TRibbonTabInstance {
public:
    int32_t TabID() const override { return 100; }
    void ReleaseControlGroups() override;

    void AssignCalcMethodControls(TKXRibbonGroup* RibbonGroup);
    void AssignCalcTimeControls(TKXRibbonGroup* RibbonGroup);
    void AssignSettingsControls(TKXRibbonGroup* RibbonGroup);
    void AssignSyncControls(TKXRibbonGroup* RibbonGroup);

    // Data of the current alternative into the items.
    void UpdateIndexFromData(TKXBarEditItem& ComboBox);
    void UpdateSettingsFromData();
    void UpdateTimeFromData();
    void UpdateCalcMethodFromData();
    void UpdateMeassuringUnitsFromData(QComboBox& ComboBox);
    void UpdateSyncFromData();
    void UpdateCalcMethodControls();
    void SetupMILPSolvers();

    // Items into the data of one alternative.
    void OnCalcMethodChanged(TKVMain& AKVMain);
    void OnTimeChanged(TKVMain& AKVMain);
    void OnSettingsChanged(TKVMain& AKVMain);
    void OnMeassureUnitsChanged(QComboBox& ComboBox);
    void OnSyncControlsChanged(QObject* Sender);
    void ChangeIdentificationModule(const TChangeIdentificationVars& CIMVars);
    static bool CheckForRefSync(TKVMain& AKVMain);
    void SolverBoxValidate(TKXBarEditItem* Sender, const QString& NewText, bool& Accept);

    std::vector<int32_t> PeriodMinuteList;
    TCalcMethodControls* CalcMethodControls = nullptr;
    TCalcTimeControls* CalcTimeControls = nullptr;
    TSettingsBoxes* SettingsControls = nullptr;
    TCompareSyncControls* SyncControls = nullptr;
};

TProjectIDRibbon& GetProjectIDRibbon();

// The calculation method the project uses shown on the ribbon under Window: the
// method button's caption ("MILP" or "Analytic") and the tick of "Use MILP Solver". The
// caption is the command's own, so the button and a collapsed group's menu row both
// show it (a caption set on the button alone goes back to the command's at its next
// change).
void ShowCalcMethodOnRibbon(QWidget& Window, const TProjectID* Pid);

}  // namespace kx
