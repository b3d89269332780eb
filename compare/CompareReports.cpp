#include "compare/CompareReports.h"

namespace kx {

void RegisterCompareReports() {}

void FinalizeCompareReports() {}

}  // namespace kx
