#include "providers/ProvidersRegister.h"

namespace kx {

void RegisterProviderUnits()
{
}

void FinalizeProviderUnits()
{
}

}  // namespace kx
