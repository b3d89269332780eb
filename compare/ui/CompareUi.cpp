#include "compare/ui/CompareUi.h"

namespace kx {

void RegisterCompareUi() {}

void UnregisterCompareUi() {}

}  // namespace kx
