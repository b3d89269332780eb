#include "compare/ui/CompareUi.h"

#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "compare/ui/CompareOverviewFrm.h"
#include "compare/ui/EcoGraphCompare.h"
#include "compare/ui/InvestKeyFiguresCompare.h"
#include "compare/ui/KeyFiguresDraftTool.h"

namespace kx {

void RegisterCompareUi()
{
    MainFormServices().ShowCompareOverview = [](TKXMainForm& Form) { ShowCompareOverview(&Form); };
    MainFormServices().ShowDraftComparison = [](TKXMainForm&) { ShowKeyFiguresDraftTool(); };
    RegisterEcoGraphCompare();
    RegisterInvestKeyFiguresCompare();
}

void UnregisterCompareUi()
{
    MainFormServices().ShowCompareOverview = {};
    MainFormServices().ShowDraftComparison = {};
    UnregisterInvestKeyFiguresCompare();
    UnregisterEcoGraphCompare();
}

}  // namespace kx
