#include "providers/ProvidersRegister.h"

#include "providers/files/DataProviderQelStoreFile.h"
#include "providers/files/DataProviderQorn.h"
#include "providers/files/DataProviderTermisFile.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "providers/sql/MssqlStoredProcedure.h"

namespace kx {

void RegisterProviderUnits()
{
    RegisterSqliteStoreProvider();
    RegisterFileStoreProvider();
    RegisterQornProvider();
    RegisterTermisFileProvider();
    RegisterStoredProcedureProvider();
}

void FinalizeProviderUnits()
{
}

}  // namespace kx
