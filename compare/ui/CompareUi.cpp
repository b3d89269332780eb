#include "compare/ui/CompareUi.h"

#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "compare/ui/CompareOverviewFrm.h"

namespace kx {

void RegisterCompareUi()
{
    MainFormServices().ShowCompareOverview = [](TKXMainForm& Form) { ShowCompareOverview(&Form); };
}

void UnregisterCompareUi()
{
    MainFormServices().ShowCompareOverview = {};
}

}  // namespace kx
