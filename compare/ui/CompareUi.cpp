#include "compare/ui/CompareUi.h"

#include "compare/ui/SankeyFrm.h"

namespace kx {

void RegisterCompareUi()
{
    RegisterSankeyForm();
}

void UnregisterCompareUi()
{
    UnregisterSankeyForm();
}

}  // namespace kx
