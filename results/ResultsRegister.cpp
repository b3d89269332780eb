#include "results/ResultsRegister.h"

#include "document/RepFormDataRegister.h"
#include "results/InvestigatorSelector.h"
#include "results/MonthReport.h"

namespace kx {

void RegisterResultsUnits()
{
    RegisterReportFormClass(QStringLiteral("TMonthReport"), [] { return std::make_unique<TMonthReport>(); });
    RegisterReportFormClass(QStringLiteral("TTimeseriesInvestigatorSelectorform"),
                            [] { return std::make_unique<TTimeseriesInvestigatorSelectorform>(); });
}

void FinalizeResultsUnits()
{
    UnregisterReportFormClass(QStringLiteral("TMonthReport"));
    UnregisterReportFormClass(QStringLiteral("TTimeseriesInvestigatorSelectorform"));
}

}  // namespace kx
