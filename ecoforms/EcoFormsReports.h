// The economy reports of this folder in the report windows' factory and their
// visibility by the selected module; called from the program's start-up.
#pragma once

namespace kx {

void RegisterEcoFormsReports();
void FinalizeEcoFormsReports();

}  // namespace kx
