// The comparison reports of this folder in the report windows' factory; called from
// the program's start-up, also for headless runs.
#pragma once

namespace kx {

void RegisterCompareReports();
void FinalizeCompareReports();

}  // namespace kx
