#include "reports/results/ReportsResultsRegister.h"

#include "document/RepFormDataRegister.h"
#include "reports/results/MainResultForm.h"

namespace kx {

void RegisterReportsResultsUnits()
{
    RegisterReportFormClass(QStringLiteral("TMainResultForm"), [] { return std::make_unique<TMainResultForm>(); });
}

void FinalizeReportsResultsUnits() { UnregisterReportFormClass(QStringLiteral("TMainResultForm")); }

}  // namespace kx
