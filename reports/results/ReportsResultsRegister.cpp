/*
 * Puts factories for three report windows into the form register under their class names, gives
 * two of them a visibility condition, and takes everything out again under the same names.
 */
#include "reports/results/ReportsResultsRegister.h"

#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "reports/results/EnergyConvSummary.h"
#include "reports/results/MainResultForm.h"
#include "reports/results/ProdPlanRep.h"

namespace kx {

void RegisterReportsResultsUnits()
{
    RegisterReportFormClass(QStringLiteral("TMainResultForm"), [] { return std::make_unique<TMainResultForm>(); });
    RegisterReportFormClass(QStringLiteral("TEnergyConversionSummary"),
                            [] { return std::make_unique<TEnergyConversionSummary>(); });
    RegisterReportFormClass(QStringLiteral("TProductionPlan"), [] { return std::make_unique<TProductionPlan>(); });
    // The summary belongs to the investment and budget modules, the plan to operation alone.
    ReportVisibilityConditions()[QStringLiteral("TEnergyConversionSummary")] = [] {
        // Looked up on each call, so the answer follows the current project; without a project or
        // its data the report stays hidden.
        TProjectIDCalc* pid = GetProjectIDCalc();
        return pid && pid->GetData() && (pid->InvestModuleSelected() || pid->BudgetModuleSelected());
    };
    ReportVisibilityConditions()[QStringLiteral("TProductionPlan")] = [] {
        TProjectIDCalc* pid = GetProjectIDCalc();
        return pid && pid->GetData() && pid->OperationModuleSelected() && !pid->BudgetModuleSelected() &&
               !pid->InvestModuleSelected() && !pid->DesignModuleSelected();
    };
}

void FinalizeReportsResultsUnits()
{
    // Must list each name registered above. TMainResultForm has no condition, and removing an
    // absent key does nothing.
    for (const char* c : {"TMainResultForm", "TEnergyConversionSummary", "TProductionPlan"}) {
        UnregisterReportFormClass(QString::fromLatin1(c));
        ReportVisibilityConditions().remove(QString::fromLatin1(c));
    }
}

}  // namespace kx
