#include "results/ResultsRegister.h"

#include "document/RepFormDataRegister.h"
#include "results/MonthReport.h"

namespace kx {

void RegisterResultsUnits()
{
    RegisterReportFormClass(QStringLiteral("TMonthReport"), [] { return std::make_unique<TMonthReport>(); });
}

void FinalizeResultsUnits() { UnregisterReportFormClass(QStringLiteral("TMonthReport")); }

}  // namespace kx
