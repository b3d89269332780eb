/*
 * Adds two report windows to the factory by class name and sets the visibility conditions of two
 * others; the finalizing function removes all four entries. Both functions use the same strings as
 * keys, so a name changed in one must change in the other.
 */
#include "results/ResultsRegister.h"

#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "results/InvestigatorSelector.h"
#include "results/MonthReport.h"
#include "sites/DemandDataCalc.h"

namespace kx {

void RegisterResultsUnits()
{
    RegisterReportFormClass(QStringLiteral("TMonthReport"), [] { return std::make_unique<TMonthReport>(); });
    RegisterReportFormClass(QStringLiteral("TTimeseriesInvestigatorSelectorform"),
                            [] { return std::make_unique<TTimeseriesInvestigatorSelectorform>(); });
    // The windows of these two reports live in results/ui; when they show is decided here.
    ReportVisibilityConditions()[QStringLiteral("TNetModelGraphicForm")] = [] {
        // Fetched on each call and not at registration, so the answer follows the present project
        // data. Without that data the condition is false.
        TProjectIDCalc* pid = GetProjectIDCalc();
        return pid && pid->GetData() && pid->GetData()->IncludeTransmissionConstraints();
    };
    ReportVisibilityConditions()[QStringLiteral("TDurationCurveForm")] = [] {
        TDemandCalc* d = GetDemandCalc();
        return d && d->GetDataCountD() > 0;
    };
}

void FinalizeResultsUnits()
{
    UnregisterReportFormClass(QStringLiteral("TMonthReport"));
    UnregisterReportFormClass(QStringLiteral("TTimeseriesInvestigatorSelectorform"));
    ReportVisibilityConditions().remove(QStringLiteral("TNetModelGraphicForm"));
    ReportVisibilityConditions().remove(QStringLiteral("TDurationCurveForm"));
}

}  // namespace kx
