// The program's table of report windows, from which every alternative's report tree
// is built. Each window is created by its own folder's windows layer; the table keeps
// the class names, node texts, ids and expand types, and asks the report's own unit
// (ReportVisibilityConditions, ReportChildListProviders) for its shown condition and
// its child reports.
#pragma once

#include "document/RepFormDataRegister.h"
#include "document/Setting.h"

namespace kx {

void RegisterProgramReportForms(TRepFormDataRegister& Register, TMainApplication MainApplication);

}  // namespace kx
