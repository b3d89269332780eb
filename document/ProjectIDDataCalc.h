// The calculation-side object of the project identification (id 100): the door
// through which the other subsystems ask how the project is set up (modules,
// calculation method, steps per hour); it also fills the project part of the meta
// information and assembles the warnings of the mixed-integer method.
#pragma once

#include "document/ProjectIDData.h"
#include "document/RootDataRegister.h"

#include <functional>

namespace kx {

class TProjectIDCalc : public TRootBaseData {
public:
    TProjectIDCalc() : TRootBaseData(ridProjectIDCalc) {}

    // The cached item; fetched from the current alternative when nothing is cached
    // (nullptr when that has no project identification).
    TProjectID* GetData();
    TProjectID* Data() { return GetData(); }

    void Clear() override { FData = nullptr; }
    void FillMetaInformation() override;
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;

    bool DesignModuleSelected() { return GetData()->DesignModuleSelected(); }
    void SetDesignModuleSelected(bool v) { GetData()->SetDesignModuleSelected(v); }
    bool InvestModuleSelected() { return GetData()->InvestModuleSelected(); }
    void SetInvestModuleSelected(bool v) { GetData()->SetInvestModuleSelected(v); }
    bool OperationModuleSelected() { return GetData()->OperationModuleSelected(); }
    void SetOperationModuleSelected(bool v) { GetData()->SetOperationModuleSelected(v); }
    bool BudgetModuleSelected() { return GetData()->BudgetModuleSelected(); }
    void SetBudgetModuleSelected(bool v) { GetData()->SetBudgetModuleSelected(v); }
    bool ProcessModuleSelected() { return GetData()->ProcessModuleSelected(); }
    void SetProcessModuleSelected(bool v) { GetData()->SetProcessModuleSelected(v); }
    bool StartingUpSelected() { return GetData()->StartingUPSelected(); }
    void SetStartingUpSelected(bool v) { GetData()->SetStartingUPSelected(v); }
    bool NetWorkModuleSelected() { return GetData()->NetworkModuleSelected(); }
    void SetNetWorkModuleSelected(bool v) { GetData()->SetNetworkModuleSelected(v); }
    bool FuelProducingUnitsSelected() { return GetData()->FuelProducingUnitsSelected(); }
    void SetFuelProducingUnitsSelected(bool v) { GetData()->SetFuelProducingUnitsSelected(v); }
    bool UseMilpSolver() { return GetData()->UseMilpSolver(); }
    void SetUseMilpSolver(bool v) { GetData()->SetUseMilpSolver(v); }
    bool ProjectUsesFuelBusLines() { return GetData()->ProjectUsesFuelBusLines(); }

    const QStringList& ID() { return GetData()->ID(); }
    const QStringList& ExtRem() { return GetData()->ExtRem(); }

    // 60 divided by the current alternative's calculation step, rounded half to even.
    // A step that no calculation accepts counts as 60 minutes (the item reports it).
    int32_t TimestepsPerHour();
    // The first child item of the project-identification node, or nullptr.
    TKVBaseData* GetProjectReports();

    bool RaiseMilpSolverWarnings(const QString& AUIWarnStr);
    static QString MilpIslandOperationWarning(const QString& AInitWarnings);
    static QString MilpAllowInFixedperiodsWarning(const QString& AInitWarnings);
    static QString MilpHighLowPrioWarning(const QString& AInitWarnings);
    static QString MilpRegionsBoilerWarning(const QString& AInitWarnings);
    static QString MilpUserDefinedWarning(const QString& AInitWarnings);
    static QString MilpNonLiniearFunctionUsedWarning(const QString& AInitWarnings);

    void RequestFuelBusLineChange(bool NewValue);

private:
    TProjectID* FData = nullptr;
};

// What the warnings of the mixed-integer method ask the later subsystems; each
// answers false until its subsystem installs it.
struct TMilpWarningProbes {
    std::function<bool()> IslandOperationActive;       // strategy: island mode not iomNone
    std::function<bool()> AnyHighLowPriority;          // a unit with automatic priority High or Low
    std::function<bool()> RegionBoilerWarningForHeat;  // energy-plant calc object, heat
    std::function<bool()> StrategyUserDefined;         // strategy mode smUserDefined
    std::function<bool()> PaymentsUseNonLinear;        // payments use Max, Min or If
};
TMilpWarningProbes& MilpWarningProbes();
// The diagram's fuel-bus flag of the current project.
extern std::function<void(bool)> OnSetDiagramFuelBus;

// The current alternative's object (id 100), or nullptr; never creates one.
TProjectIDCalc* GetProjectIDCalc();
// Marks the current alternative's project identification calculation-changed.
void MarkProjectIDCalcChanged();
// Adds the factory of TProjectIDCalc to the factory list (the unit's place at start-up).
void RegisterProjectIDCalcUnit();

}  // namespace kx
