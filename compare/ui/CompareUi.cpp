#include "compare/ui/CompareUi.h"

#include "compare/ui/EcoGraphCompare.h"
#include "compare/ui/InvestKeyFiguresCompare.h"

namespace kx {

void RegisterCompareUi()
{
    RegisterEcoGraphCompare();
    RegisterInvestKeyFiguresCompare();
}

void UnregisterCompareUi()
{
    UnregisterInvestKeyFiguresCompare();
    UnregisterEcoGraphCompare();
}

}  // namespace kx
