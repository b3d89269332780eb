#include "providers/ProvidersRegister.h"

#include "providers/sql/MssqlStoredProcedure.h"

namespace kx {

void RegisterProviderUnits()
{
    RegisterStoredProcedureProvider();
}

void FinalizeProviderUnits()
{
}

}  // namespace kx
