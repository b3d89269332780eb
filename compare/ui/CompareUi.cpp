/*
 * Connects the comparison windows to the main form by filling two of its service callbacks and
 * calling each window's own registration; unregistering undoes both.
 */
#include "compare/ui/CompareUi.h"

#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "compare/ui/CompareOverviewFrm.h"
#include "compare/ui/EcoGraphCompare.h"
#include "compare/ui/ExportDashboardFrm.h"
#include "compare/ui/InvestKeyFiguresCompare.h"
#include "compare/ui/KeyFiguresDraftTool.h"
#include "compare/ui/SankeyFrm.h"

namespace kx {

void RegisterCompareUi()
{
    MainFormServices().ShowCompareOverview = [](TKXMainForm& Form) { ShowCompareOverview(&Form); };
    MainFormServices().ShowDraftComparison = [](TKXMainForm&) { ShowKeyFiguresDraftTool(); };
    RegisterEcoGraphCompare();
    RegisterInvestKeyFiguresCompare();
    RegisterSankeyForm();
    RegisterDashboardReportForm();
}

void UnregisterCompareUi()
{
    // The callbacks are emptied first, so the main form can no longer open these windows; the
    // other registrations are then undone in reverse order.
    MainFormServices().ShowCompareOverview = {};
    MainFormServices().ShowDraftComparison = {};
    UnregisterDashboardReportForm();
    UnregisterSankeyForm();
    UnregisterInvestKeyFiguresCompare();
    UnregisterEcoGraphCompare();
}

}  // namespace kx
