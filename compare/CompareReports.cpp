#include "compare/CompareReports.h"

#include "compare/EcoCompareReports.h"

namespace kx {

void RegisterCompareReports()
{
    RegisterEcoCompareReports();
}

void FinalizeCompareReports()
{
    FinalizeEcoCompareReports();
}

}  // namespace kx
