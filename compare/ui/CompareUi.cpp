#include "compare/ui/CompareUi.h"

#include "app/ui/MainFormServices.h"
#include "compare/ui/KeyFiguresDraftTool.h"

namespace kx {

void RegisterCompareUi()
{
    MainFormServices().ShowDraftComparison = [](TKXMainForm&) { ShowKeyFiguresDraftTool(); };
}

void UnregisterCompareUi()
{
    MainFormServices().ShowDraftComparison = nullptr;
}

}  // namespace kx
