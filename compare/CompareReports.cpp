/*
 * Enters the energy conversion comparison in the report factory, lets it show from two
 * alternatives on, and then has the economy comparisons registered. Finalizing removes the same
 * names again, so both functions depend on identical spelling.
 */
#include "compare/CompareReports.h"

#include "compare/EcoCompareReports.h"
#include "compare/MainResultCompareForm.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/RepFormDataRegister.h"

namespace kx {

namespace {

// Names that FinalizeCompareReports takes out; one registered below but absent here would keep its
// entries.
const char* const kClasses[] = {"TMainResultCompareForm"};

// A comparison needs something to compare with.
bool IsMoreThanOneAlternative()
{
    return KVMainList().Count() > 1;
}

}  // namespace

void RegisterCompareReports()
{
    RegisterReportFormClass(QStringLiteral("TMainResultCompareForm"),
                            [] { return std::make_unique<TMainResultCompareForm>(); });
    ReportVisibilityConditions()[QStringLiteral("TMainResultCompareForm")] = IsMoreThanOneAlternative;
    RegisterEcoCompareReports();
}

void FinalizeCompareReports()
{
    for (const char* c : kClasses) {
        UnregisterReportFormClass(QString::fromLatin1(c));
        ReportVisibilityConditions().remove(QString::fromLatin1(c));
    }
    FinalizeEcoCompareReports();
}

}  // namespace kx
