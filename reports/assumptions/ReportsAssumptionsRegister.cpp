/*
 * Registers the assumptions form's factory under a name and removes it by that same name, so the
 * text in both calls must match.
 */
#include "reports/assumptions/ReportsAssumptionsRegister.h"

#include "document/RepFormDataRegister.h"
#include "reports/assumptions/AssumptionsForm.h"

#include <memory>

namespace kx {

void RegisterReportsAssumptionsUnits()
{
    RegisterReportFormClass(QStringLiteral("TTAssumptionsForm"), [] { return std::make_unique<TTAssumptionsForm>(); });
}

void FinalizeReportsAssumptionsUnits() { UnregisterReportFormClass(QStringLiteral("TTAssumptionsForm")); }

}  // namespace kx
